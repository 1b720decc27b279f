#include "frmmaster.h"

#include "basdividozori.h"
#include "flexgrid.h"
#include "settlementlist.h"
#include "suitecomponents.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLayout>
#include <QPushButton>

using namespace BasDiviDozori;

namespace {
const QString FormName = QStringLiteral("FrmMaster");
} // namespace

FrmMaster::FrmMaster(QWidget *parent)
    : QDialog(parent)
{
    buildControls();
}

FrmMaster::~FrmMaster() = default;

BoundQuery FrmMaster::browserQuery(const Connection &connection, qint16 companyId,
    qint16 departmentId, qint16 financialId, const QDate &fromDate)
{
    SessionValues s;
    s.companyId = companyId;
    s.departmentId = departmentId;
    s.financialId = financialId;
    return SettlementList::query(connection, s, fromDate);
}

int FrmMaster::showModal()
{
    Form_Load();
    return exec();
}

void FrmMaster::Form_Load()
{
    trapErrors(FormName, QStringLiteral("Form_Load "), [&] {
        objDb = createSuite<ClsCommonDb>("CommonModule.clsCommonDb", this);
        objGen = createSuite<ClsCommonGen>("CommonModule.clsCommonGen", this);
        // The browser's load always sets the session up anew.
        GBlnSessionLoaded = false;
        LoadSession();

        m_helpFile =
            QCoreApplication::applicationDirPath() + QStringLiteral("/Help/CustomerSettlement.chm");

        move(0, 0);
        setWindowTitle(QStringLiteral("Customer Settlement"));
        objDb->setAdocon(&adoCon());
        GObjFormColor->Applyformcolor(this);

        if (!adoCon().isOpen())
            throw DbError(DbErrorNumber::Unspecified, QStringLiteral("Connection"),
                QStringLiteral("The database connection is not open."));

        // A company without settings starts its window at the process date.
        // The user's group was read with the session above.
        const qint16 previousDays = SettlementList::previousDays(adoCon(), GIntCompanyID);

        dtFromDate = GDtProcessDate.addDays(-previousDays);
        GStrGridTable = QStringLiteral("CustomerSettlementHeader");

        // Lay out before the window shows, so the grid knows its width for the columns.
        layout()->activate();
        fraBrowse->layout()->activate();
        {
            HourGlass wait;
            SessionValues session;
            session.companyId = GIntCompanyID;
            session.departmentId = GIntDepartmentID;
            session.financialId = GIntFinancialID;
            GridPopulate(SettlementList::listing(adoCon(), session, dtFromDate),
                QStringLiteral("CustomerSettlementHeader"), QString());
        }
        UserRights();
    });
    m_loaded = true;
    emit loaded();
}

void FrmMaster::closeEvent(QCloseEvent *event)
{
    if (m_loaded) {
        trapErrors(FormName, QStringLiteral("Form_Unload"), [&] {
            ClsMasterGridSetting settings;
            settings.saveGridSettings(GIntUserID, GIntCompanyID, flexMaster, adoCon());
        });
    }
    QDialog::closeEvent(event);
}

bool FrmMaster::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && cmdnew->isVisible() && cmdnew->isEnabled())
        cmdnew->setFocus();
    return QDialog::event(event);
}

bool FrmMaster::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    bool handled = false;
    trapErrors(FormName, QStringLiteral("Form_KeyPress"), [&] {
        if (ctrl && key->key() == Qt::Key_D) {
            flexMaster->setFocus();
            handled = true;
        } else if (ctrl && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            if (cmdnew->isEnabled())
                cmdNew_Click();
            handled = true;
        }
    });
    if (handled)
        return true;
    if ((watched == cboColNames || watched == cboSearch) &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        int code = 13;
        trapErrors(FormName,
            watched == cboColNames ? QStringLiteral("cboColNames_KeyPress")
                                   : QStringLiteral("cboSearch_KeyPress"),
            [&] { EnterToTab(code); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
