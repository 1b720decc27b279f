/*
 * The component's host-facing side. clsDiviDozori holds the session values the host sets; Show
 * copies them into the BasDiviDozori globals and runs the browser window modally. The extern "C"
 * functions record the library's path in an INI file, create an instance for a matching id, report
 * whether the library may unload, and open a checked database connection for the host. The
 * constructor and destructor keep an atomic count of live instances, so DllCanUnloadNow answers 0
 * only when none are alive.
 */
#include "clsdividozori.h"

#include "basdividozori.h"
#include "connection.h"
#include "frmmaster.h"
#include "passwordprompt.h"
#include "reportpreview.h"
#include "schema.h"

#include <QApplication>
#include <QAtomicInt>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <dlfcn.h>
#include <memory>

namespace {
QAtomicInt instances;
constexpr const char *ProgId = "k2vs5017.clsDiviDozori";

QString registryPath()
{
    // The registration file is components.ini under the user's generic config location.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QStringLiteral("/varnet/components.ini");
}

QString libraryPath()
{
    // dladdr on one of this library's own functions gives the path of the loaded file. An empty
    // result makes DllRegisterServer return 1.
    Dl_info info {};
    if (dladdr(reinterpret_cast<void *>(&DllRegisterServer), &info) && info.dli_fname)
        return QDir::cleanPath(QString::fromLocal8Bit(info.dli_fname));
    return {};
}
} // namespace

clsDiviDozori::clsDiviDozori(QObject *parent)
    : QObject(parent)
{
    instances.ref();
}

clsDiviDozori::~clsDiviDozori()
{
    // Only the connection made here is deleted; a connection set by the host is left alone.
    delete m_freshConnection;
    instances.deref();
}

int clsDiviDozori::liveInstances()
{
    return instances.loadRelaxed();
}

QObject *clsDiviDozori::adocon()
{
    // The QPointer becomes null once the host's object is destroyed. From then on, a Connection
    // made here is created on first use and kept.
    return m_adocon ? m_adocon.data() : freshConnection();
}

Connection *clsDiviDozori::freshConnection()
{
    if (!m_freshConnection)
        m_freshConnection = new Connection;
    return m_freshConnection;
}

void clsDiviDozori::Show()
{
    std::unique_ptr<QApplication> ownApp;
    // Without any application object, Show makes one for this call alone. argc and argv are static
    // because QApplication keeps references to them while it lives.
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "k2vs5017";
        static char *argv[] = {name, nullptr};
        ownApp = std::make_unique<QApplication>(argc, argv);
    } else if (!qobject_cast<QApplication *>(QCoreApplication::instance())) {
        qWarning("k2vs5017: Show needs a QApplication; the host runs a console application");
        return;
    }
    // The host's object is used only if it is a Connection; anything else falls back to the
    // connection made here.
    auto *connection = qobject_cast<Connection *>(m_adocon);
    BasDiviDozori::GAdoCon = connection ? connection : freshConnection();
    BasDiviDozori::GIntCompanyID = m_companyId;
    BasDiviDozori::GIntUserID = m_userId;
    BasDiviDozori::GIntFinancialID = m_financialId;
    BasDiviDozori::GIntDepartmentID = m_departmentId;
    BasDiviDozori::GDtProcessDate = m_processDate;
    BasDiviDozori::GStrMsgboxCaption = m_caption;
    BasDiviDozori::GBlnSessionLoaded = false;

    FrmMaster form;
    // Blocks until the window closes. The form is destroyed when Show returns.
    form.showModal();
    // Previews outlive the browser in the host's application; one of our own
    // ends here, and they close with it.
    if (ownApp)
        ReportPreview::closeAll();
}

extern "C" {

int DllRegisterServer(void)
{
    const QString path = libraryPath();
    if (path.isEmpty())
        return 1;
    QSettings registry(registryPath(), QSettings::IniFormat);
    registry.beginGroup(QLatin1String(ProgId));
    registry.setValue(QStringLiteral("library"), path);
    registry.setValue(QStringLiteral("class"), QStringLiteral("clsDiviDozori"));
    registry.endGroup();
    registry.sync();
    // 0 means the path was written, and 1 means writing it failed.
    return registry.status() == QSettings::NoError ? 0 : 1;
}

int DllUnregisterServer(void)
{
    QSettings registry(registryPath(), QSettings::IniFormat);
    registry.remove(QLatin1String(ProgId));
    registry.sync();
    return registry.status() == QSettings::NoError ? 0 : 1;
}

QObject *DllGetClassObject(const char *progId)
{
    // The id matches after trimming and with case ignored. On a match the caller gets a new,
    // parentless instance to own.
    if (!progId ||
        QString::fromUtf8(progId).trimmed().compare(QLatin1String(ProgId), Qt::CaseInsensitive) !=
            0)
        return nullptr;
    return new clsDiviDozori;
}

const char *k2vs5017Version(void)
{
    return K2VS5017_VERSION;
}

int DllCanUnloadNow(void)
{
    // 0 means no instance is alive and the library may be unloaded.
    return clsDiviDozori::liveInstances() == 0 ? 0 : 1;
}

QObject *OpenConnection(const char *address)
{
    if (!address || !*address) {
        qWarning("k2vs5017: no database address given");
        return nullptr;
    }
    const DatabaseAddress parsed = DatabaseAddress::parse(QString::fromUtf8(address));
    if (!parsed.isValid()) {
        qWarning("k2vs5017: %s", qPrintable(parsed.error()));
        return nullptr;
    }
    const QString shown = parsed.shown();
    auto connection = std::make_unique<Connection>();
    connection->setPasswordPrompt(PasswordPrompt::forThisProgram());
    QString error;
    if (!connection->open(parsed, &error)) {
        // A SQLite failure prints the error alone. Other engines prefix it with the address as
        // shown.
        if (parsed.engine() == Dialect::Engine::SQLite)
            qWarning("k2vs5017: %s", qPrintable(error));
        else
            qWarning(
                "k2vs5017: cannot open the database %s: %s", qPrintable(shown), qPrintable(error));
        return nullptr;
    }
    // Schema::exists may throw RuntimeError. The error text is passed through the address's scrub
    // before it is printed.
    try {
        if (!Schema::exists(*connection)) {
            qWarning("k2vs5017: %s does not hold the suite's tables; create them with "
                     "--create-empty or --create-demo",
                qPrintable(shown));
            return nullptr;
        }
    } catch (const RuntimeError &e) {
        qWarning("k2vs5017: cannot read the database %s: %s", qPrintable(shown),
            qPrintable(parsed.scrub(e.description())));
        return nullptr;
    }
    // Ownership passes to the caller. Every earlier return lets the unique_ptr destroy the
    // connection.
    return connection.release();
}

} // extern "C"
