#include "testsupport.h"

#include "basdividozori.h"
#include "demodata.h"
#include "schema.h"
#include "textforms.h"

#include <QApplication>
#include <QAtomicInt>
#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <ctime>

namespace {
QAtomicInt counter;

QTemporaryDir &tempDir()
{
    static QTemporaryDir dir;
    return dir;
}
} // namespace

QStringList TestDatabase::engines()
{
    QStringList e {QStringLiteral("sqlite")};
    if (!qEnvironmentVariableIsEmpty("K2_TEST_PG_URL"))
        e << QStringLiteral("postgresql");
    return e;
}

void TestDatabase::addEngineColumn()
{
    QTest::addColumn<QString>("engine");
}

void TestDatabase::addEngineRows()
{
    for (const QString &e : engines())
        QTest::newRow(qPrintable(e)) << e;
}

QStringList TestDatabase::raceEngines()
{
    QStringList e = engines();
    if (!qEnvironmentVariableIsEmpty("K2_TEST_PGBOUNCER_URL"))
        e << QStringLiteral("pgbouncer");
    return e;
}

void TestDatabase::addRaceEngineRows()
{
    for (const QString &e : raceEngines())
        QTest::newRow(qPrintable(e)) << e;
}

TestDatabase::TestDatabase(const QString &engine, Fill fill, int scale)
    : m_connection(std::make_unique<Connection>())
    , m_postgres(engine == u"postgresql" || engine == u"pgbouncer")
{
    const int n = counter.fetchAndAddRelaxed(1);
    if (m_postgres) {
        const QString adminUrl = qEnvironmentVariable("K2_TEST_PG_URL");
        m_dropName = QStringLiteral("k2t_%1_%2").arg(QCoreApplication::applicationPid()).arg(n);
        Connection admin;
        QString error;
        if (!admin.open(adminUrl, &error))
            qFatal("Cannot reach the test server: %s", qPrintable(error));
        admin.execute(QStringLiteral("drop database if exists ") + m_dropName);
        admin.execute(QStringLiteral("create database ") + m_dropName);
        // Made on the server itself; used through the pooler when asked for.
        QUrl url(engine == u"pgbouncer" ? qEnvironmentVariable("K2_TEST_PGBOUNCER_URL") : adminUrl);
        url.setPath(u'/' + m_dropName);
        m_address = url.toString();
    } else {
        m_tempFile = tempDir().filePath(QStringLiteral("db%1.sqlite").arg(n));
        m_address = m_tempFile;
    }
    QString error;
    if (!m_connection->open(m_address, &error, Connection::OpenMode::Create))
        qFatal("Cannot open the test database: %s", qPrintable(error));
    if (fill != Fill::Empty)
        Schema::create(*m_connection);
    if (fill == Fill::Demo)
        DemoData::generate(*m_connection, {scale});
}

TestDatabase::~TestDatabase()
{
    m_connection->close();
    if (m_postgres) {
        Connection admin;
        if (admin.open(qEnvironmentVariable("K2_TEST_PG_URL"))) {
            try {
                // The pooler may still hold server connections to it.
                admin.execute(
                    QStringLiteral("drop database if exists ") + m_dropName + " with (force)");
            } catch (const DbError &) {
            }
        }
    } else {
        QFile::remove(m_tempFile);
        QFile::remove(m_tempFile + QStringLiteral("-wal"));
        QFile::remove(m_tempFile + QStringLiteral("-shm"));
    }
}

std::unique_ptr<Connection> TestDatabase::openAnother() const
{
    auto c = std::make_unique<Connection>();
    if (!c->open(m_address))
        qFatal("Cannot open a second connection");
    return c;
}

void TestDatabase::makeSession(qint16 company, qint16 user, qint16 department)
{
    using namespace BasDiviDozori;
    GAdoCon = m_connection.get();
    GIntCompanyID = company;
    GIntUserID = user;
    GIntDepartmentID = department;
    GIntFinancialID = DemoData::CurrentYear;
    GDtProcessDate = DemoData::ProcessDate;
    GStrMsgboxCaption = QStringLiteral("Varnet");
    GStrMasterNewEditFlag.clear();
}

MessageRecorder::MessageRecorder()
{
    MessageBoxes::setHandler([this](const MessageRequest &r) {
        messages.append(r);
        return m_answers.isEmpty() ? QMessageBox::Ok : m_answers.takeFirst();
    });
}

MessageRecorder::~MessageRecorder()
{
    MessageBoxes::setHandler({});
}

QStringList MessageRecorder::texts() const
{
    QStringList t;
    for (const MessageRequest &m : messages)
        t << m.text;
    return t;
}

void whenModalShows(std::function<void(QWidget *)> action)
{
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(w);
        }
    });
    timer->start();
}

QStringList dump(Connection &connection, const QString &sql, const QVariantList &params)
{
    QStringList rows;
    RecordSet rs = connection.openRecordSet(sql, params);
    for (; !rs.eof(); rs.moveNext()) {
        QStringList cells;
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const QVariant v = rs.field(i);
            if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::QString)
                cells << (Money::parse(v.toString()) ? TextForms::toMoney(v).toPlainString()
                                                     : v.toString());
            else
                cells << TextForms::fieldText(v);
        }
        rows << cells.join(u'|');
    }
    return rows;
}

QStringList snapshot(Connection &c)
{
    static const QStringList tables {"customersettlementheader", "customersettlementdetail",
        "losinvoiceheader", "losaccountsinvoiceheader", "losspecialinvoiceheader",
        "losserviceinvheader", "losexportheader", "losapartmentbillheader",
        "lostenantservicebillheader", "auserauditing"};
    QStringList all;
    for (const QString &t : tables)
        all << t + u':' +
                dump(c, QStringLiteral("select * from ") + t + QStringLiteral(" order by 1, 2, 3"))
                    .join(u';');
    return all;
}

Money settledOn(
    Connection &c, const char *table, const char *column, const char *idColumn, int invoiceId)
{
    return TextForms::toMoney(
        c.scalar(QStringLiteral("select %1 from %2 where %3 = ?")
                     .arg(QLatin1String(column), QLatin1String(table), QLatin1String(idColumn)),
            {invoiceId}));
}

DeskZone::DeskZone(const char *zone)
    : m_old(qgetenv("TZ"))
    , m_had(qEnvironmentVariableIsSet("TZ"))
{
    qputenv("TZ", zone);
    tzset();
}

DeskZone::~DeskZone()
{
    if (m_had)
        qputenv("TZ", m_old);
    else
        qunsetenv("TZ");
    tzset();
}

QList<QStringList> runDesks(const QString &program, const QList<QStringList> &desks)
{
    const QString start = QString::number(QDateTime::currentMSecsSinceEpoch() + 700);
    QList<QProcess *> running;
    for (QStringList args : desks) {
        args.replaceInStrings(QRegularExpression(QStringLiteral("^@start$")), start);
        auto *p = new QProcess;
        p->start(program, args);
        running << p;
    }
    QList<QStringList> outputs;
    for (QProcess *p : running) {
        QStringList lines;
        if (!p->waitForFinished(120000))
            lines << QStringLiteral("timeout");
        lines << QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        outputs << lines;
        delete p;
    }
    return outputs;
}
