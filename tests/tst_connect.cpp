// Database addresses in every form libpq reads, and the ways into a real
// server: its Unix socket, a password file, a service file, the environment,
// a keyword string, a URI, a password asked for, a server that goes away, and
// PgBouncer in transaction pooling mode in front of it.
#include "basdividozori.h"
#include "clsdividozori.h"
#include "connection.h"
#include "databaseaddress.h"
#include "demodata.h"
#include "entryfixture.h"
#include "flexgrid.h"
#include "frmmaster.h"
#include "passwordprompt.h"
#include "report.h"
#include "reportrequests.h"
#include "testsupport.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QInputDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace BasDiviDozori;

namespace {

const char *const LibpqVariables[] = {"PGHOST", "PGHOSTADDR", "PGPORT", "PGUSER", "PGPASSWORD",
    "PGDATABASE", "PGSERVICE", "PGSERVICEFILE", "PGPASSFILE", "PGAPPNAME", "PGSYSCONFDIR"};

// libpq's variables as a test sets them, all others cleared, and a password
// file and service file of the test's own (empty unless written); the
// desk's own ~/.pgpass and PG* settings are put back afterwards.
class LibpqEnvironment {
public:
    LibpqEnvironment()
    {
        for (const char *v : LibpqVariables) {
            m_saved.append({v, qgetenv(v), qEnvironmentVariableIsSet(v)});
            qunsetenv(v);
        }
        set("PGPASSFILE", passFile());
        set("PGSERVICEFILE", serviceFile());
        set("PGSYSCONFDIR", m_dir.path());
    }
    ~LibpqEnvironment()
    {
        for (const auto &[name, value, was] : m_saved)
            was ? qputenv(name, value) : qunsetenv(name);
    }
    void set(const char *name, const QString &value) { qputenv(name, value.toUtf8()); }
    QString passFile() const { return m_dir.filePath(QStringLiteral("pgpass")); }
    QString serviceFile() const { return m_dir.filePath(QStringLiteral("pg_service.conf")); }
    void write(const QString &file, const QString &text)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
        f.close();
        // libpq ignores a password file that others may read.
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    QString folder() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QList<std::tuple<const char *, QByteArray, bool>> m_saved;
};

// The test server's socket folder, port and password role, as ./test made them.
struct Server {
    QString socket = qEnvironmentVariable("K2_TEST_PG_SOCKET_DIR");
    QString port = qEnvironmentVariable("K2_TEST_PG_PORT");
    QString user = qEnvironmentVariable("K2_TEST_PG_SCRAM_USER");
    QString password = qEnvironmentVariable("K2_TEST_PG_SCRAM_PASSWORD");
    bool ready() const { return !socket.isEmpty() && !user.isEmpty() && !password.isEmpty(); }
    QString fill(QString text) const
    {
        return text.replace(QLatin1String("%SOCKET%"), socket)
            .replace(
                QLatin1String("%SOCKETURI%"), QString::fromLatin1(QUrl::toPercentEncoding(socket)))
            .replace(QLatin1String("%PORT%"), port)
            .replace(QLatin1String("%USER%"), user)
            .replace(QLatin1String("%PASSWORD%"), password);
    }
};

QStringList warningsOf(const std::function<void()> &body)
{
    static QStringList *seen = nullptr;
    QStringList lines;
    seen = &lines;
    const QtMessageHandler old =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
            if (seen)
                seen->append(m);
        });
    body();
    qInstallMessageHandler(old);
    seen = nullptr;
    return lines;
}

struct Run {
    int status = -1;
    QString out;
    QString err;
};

Run host(const QStringList &args, const QString &folder = {})
{
    QProcess p;
    if (!folder.isEmpty())
        p.setWorkingDirectory(folder);
    p.start(QStringLiteral(HOST), args);
    p.waitForFinished(120000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
        QString::fromLocal8Bit(p.readAllStandardOutput()),
        QString::fromLocal8Bit(p.readAllStandardError())};
}

} // namespace

class TestConnect : public QObject {
    Q_OBJECT
private slots:
    void addresses_data();
    void addresses();
    void malformedAddresses_data();
    void malformedAddresses();
    void libpqWaysIn_data();
    void libpqWaysIn();
    void wrongPasswordIsToldWithoutIt();
    void passwordAskedWhenNoneFound();
    void passwordDialog();
    void passwordAskedOnTheTerminal();
    void applicationName();
    void commandTimeOutLeavesNoSetting_data();
    void commandTimeOutLeavesNoSetting();
    void hostNeedsADatabaseOrTheEnvironment();
    void hostVersion();
    void openingNeverCreates_data();
    void openingNeverCreates();
    void reportDataSourceNeverShowsItsPassword();
    void lostServerIsToldOnceWhileTyping();
    void reportsThroughThePooler();
    void desksThroughThePooler();
    void windowsThroughThePooler();
    void statementsKeptOnlyOnTheServersOwnSession_data();
    void statementsKeptOnlyOnTheServersOwnSession();
};

void TestConnect::addresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("shown");
    // The keywords libpq reads from it, "keyword=value" joined by "|".
    QTest::addColumn<QString>("keywords");

    QTest::newRow("SQLite file") << "data/demo.sqlite"
                                 << "sqlite"
                                 << "data/demo.sqlite"
                                 << "";
    QTest::newRow("file name with an equals sign") << "./a=b.sqlite"
                                                   << "sqlite"
                                                   << "./a=b.sqlite"
                                                   << "";
    QTest::newRow("URI with user, password, port and parameters")
        << "postgresql://anna:s3cret@db1:5433/acct?sslmode=require&application_name=desk7"
           "&connect_timeout=5"
        << "postgresql"
        << "postgresql://anna@db1:5433/acct?connect_timeout=5&application_name=desk7"
           "&sslmode=require"
        << "user=anna|password=s3cret|connect_timeout=5|dbname=acct|host=db1|port=5433|"
           "application_name=desk7|sslmode=require";
    QTest::newRow("postgres:// and a host list") << "postgres://db1,db2:5433/acct"
                                                 << "postgresql"
                                                 << "postgres://db1,db2:5433/acct"
                                                 << "dbname=acct|host=db1,db2|port=,5433";
    QTest::newRow("URI with a socket folder as host parameter")
        << "postgresql:///acct?host=/run/pg&port=5433"
        << "postgresql"
        << "postgresql:///acct?host=%2Frun%2Fpg&port=5433"
        << "dbname=acct|host=/run/pg|port=5433";
    QTest::newRow("URI with a socket folder as host") << "postgresql://%2Frun%2Fpg/acct"
                                                      << "postgresql"
                                                      << "postgresql:///acct?host=%2Frun%2Fpg"
                                                      << "dbname=acct|host=/run/pg";
    QTest::newRow("URI with no host: libpq's default") << "postgresql:///acct"
                                                       << "postgresql"
                                                       << "postgresql:///acct"
                                                       << "dbname=acct";
    QTest::newRow("empty URI: all from the environment") << "postgresql://"
                                                         << "postgresql"
                                                         << "postgresql://"
                                                         << "";
    QTest::newRow("keyword string") << "host=db1 dbname=acct user=anna sslmode=require"
                                    << "postgresql"
                                    << "user=anna dbname=acct host=db1 sslmode=require"
                                    << "user=anna|dbname=acct|host=db1|sslmode=require";
    QTest::newRow("quoted keyword values") << "host='my db' password='se cret' dbname = acct"
                                           << "postgresql"
                                           << "dbname=acct host='my db'"
                                           << "password=se cret|dbname=acct|host=my db";
    QTest::newRow("service") << "service=acct"
                             << "postgresql"
                             << "service=acct"
                             << "service=acct";
}

void TestConnect::addresses()
{
    QFETCH(QString, text);
    QFETCH(QString, engine);
    QFETCH(QString, shown);
    QFETCH(QString, keywords);
    const DatabaseAddress a = DatabaseAddress::parse(text);
    QVERIFY2(a.isValid(), qPrintable(a.error()));
    QCOMPARE(a.isPostgres() ? QStringLiteral("postgresql") : QStringLiteral("sqlite"), engine);
    QCOMPARE(a.shown(), shown);
    QStringList read;
    for (const auto &[k, v] : a.parameters())
        read << QString::fromUtf8(k + '=' + v);
    QCOMPARE(read.join(u'|'), keywords);
    if (!a.isPostgres())
        QCOMPARE(a.path(), text);
}

void TestConnect::malformedAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("secret"); // never in the message

    QTest::newRow("port that is no number")
        << "postgresql://db1:notaport/acct"
        << "bad port 'notaport': a port is a number from 1 to 65535"
        << "";
    QTest::newRow("port out of range") << "host=db1 port=99999"
                                       << "bad port '99999'"
                                       << "";
    QTest::newRow("ports not matching hosts") << "host=a,b,c port=1,2"
                                              << "2 ports for 3 hosts"
                                              << "";
    QTest::newRow("one slash") << "postgresql:/broken"
                               << "'postgresql:/broken' is no PostgreSQL URI"
                               << "";
    QTest::newRow("unknown scheme") << "mysql://db1/acct"
                                    << "unknown scheme 'mysql:'"
                                    << "";
    QTest::newRow("unterminated quote") << "host='db1 dbname=acct"
                                        << "unterminated quoted string"
                                        << "";
    QTest::newRow("unknown keyword") << "host=db1 nonsense=1"
                                     << "invalid connection option \"nonsense\""
                                     << "";
    QTest::newRow("unknown URI parameter") << "postgresql://db1/acct?bogus=1"
                                           << "invalid URI query parameter: \"bogus\""
                                           << "";
    QTest::newRow("bad sslmode") << "host=db1 sslmode=maybe"
                                 << "bad sslmode 'maybe'"
                                 << "";
    QTest::newRow("nothing") << "   "
                             << "no database address was given"
                             << "";
    QTest::newRow("libpq quotes the whole URI") << "postgresql://anna:pa%zzss@db1/acct"
                                                << "invalid percent-encoded token"
                                                << "pa%zzss";
    QTest::newRow("unterminated IPv6 host after a password")
        << "postgresql://anna:hunter2pw@[::1/acct"
        << "IPv6 host address"
        << "hunter2pw";
    QTest::newRow("password in a refused keyword string") << "password='hunter2pw host=db1"
                                                          << "unterminated quoted string"
                                                          << "hunter2pw";
}

void TestConnect::malformedAddresses()
{
    QFETCH(QString, text);
    QFETCH(QString, error);
    QFETCH(QString, secret);
    const DatabaseAddress a = DatabaseAddress::parse(text);
    QVERIFY(!a.isValid());
    QVERIFY2(a.error().contains(error), qPrintable(a.error()));
    if (!secret.isEmpty()) {
        QVERIFY2(!a.error().contains(secret), qPrintable(a.error()));
        QVERIFY2(!a.shown().contains(secret), qPrintable(a.shown()));
    }
    // Refused, never taken for a file name.
    Connection c;
    QString why;
    QVERIFY(!c.open(text, &why, Connection::OpenMode::Create));
    QCOMPARE(why, a.error());
}

void TestConnect::libpqWaysIn_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("passFile");
    QTest::addColumn<QString>("serviceFile");
    QTest::addColumn<QStringList>("environment"); // NAME=value
    QTest::addColumn<bool>("socket");

    const QString pass = QStringLiteral("*:*:*:%USER%:%PASSWORD%\n");
    QTest::newRow("password file, keyword string")
        << "host=%SOCKET% port=%PORT% dbname=k2test user=%USER%" << pass << "" << QStringList()
        << true;
    QTest::newRow("service file") << "service=acct"
                                  << ""
                                  << "[acct]\nhost=%SOCKET%\nport=%PORT%\ndbname=k2test\n"
                                     "user=%USER%\npassword=%PASSWORD%\n"
                                  << QStringList() << true;
    QTest::newRow("environment only")
        << "postgresql://"
        << ""
        << ""
        << QStringList {"PGHOST=%SOCKET%", "PGPORT=%PORT%", "PGUSER=%USER%",
               "PGPASSWORD=%PASSWORD%", "PGDATABASE=k2test"}
        << true;
    QTest::newRow("no host: PGHOST's socket")
        << "dbname=k2test user=%USER%" << pass << ""
        << QStringList {"PGHOST=%SOCKET%", "PGPORT=%PORT%"} << true;
    QTest::newRow("keyword string with its password")
        << "host=%SOCKET% port=%PORT% dbname=k2test user=%USER% password=%PASSWORD%"
        << ""
        << "" << QStringList() << true;
    QTest::newRow("URI with a socket host")
        << "postgresql://%USER%@%SOCKETURI%:%PORT%/k2test" << pass << "" << QStringList() << true;
    QTest::newRow("URI with a socket host parameter")
        << "postgresql://%USER%@/k2test?host=%SOCKET%&port=%PORT%" << pass << "" << QStringList()
        << true;
    QTest::newRow("URI over TCP with its password")
        << "postgresql://%USER%:%PASSWORD%@127.0.0.1:%PORT%/k2test"
        << ""
        << "" << QStringList() << false;
}

void TestConnect::libpqWaysIn()
{
    const Server server;
    if (!server.ready())
        QSKIP("needs the password role and socket that ./test sets up");
    QFETCH(QString, address);
    QFETCH(QString, passFile);
    QFETCH(QString, serviceFile);
    QFETCH(QStringList, environment);
    QFETCH(bool, socket);
    LibpqEnvironment env;
    env.write(env.passFile(), server.fill(passFile));
    env.write(env.serviceFile(), server.fill(serviceFile));
    for (const QString &e : environment) {
        const qsizetype eq = e.indexOf(u'=');
        env.set(e.left(eq).toLatin1().constData(), server.fill(e.mid(eq + 1)));
    }
    Connection c;
    bool asked = false;
    c.setPasswordPrompt([&](const QString &) {
        asked = true;
        return std::optional<QString>();
    });
    QString error;
    QVERIFY2(c.open(server.fill(address), &error), qPrintable(error));
    QVERIFY(!asked);
    QCOMPARE(c.scalar(QStringLiteral("select current_user")).toString(), server.user);
    QCOMPARE(c.scalar(QStringLiteral("select inet_server_addr() is null")).toBool(), socket);
    QCOMPARE(
        c.scalar(QStringLiteral("select current_database()")).toString(), QStringLiteral("k2test"));
    QVERIFY(!c.address().shown().contains(server.password));
}

void TestConnect::wrongPasswordIsToldWithoutIt()
{
    const Server server;
    if (!server.ready())
        QSKIP("needs the password role and socket that ./test sets up");
    LibpqEnvironment env;
    const QString wrong = QStringLiteral("wrong-") + server.password.left(6) + QStringLiteral("x9");
    for (const QString &address :
        {server.fill(QStringLiteral("postgresql://%USER%:") + wrong + "@127.0.0.1:%PORT%/k2test"),
            server.fill(QStringLiteral("host=%SOCKET% port=%PORT% user=%USER% dbname=k2test "
                                       "password=") +
                wrong)}) {
        Connection c;
        QString error;
        QVERIFY(!c.open(address, &error));
        QVERIFY2(
            error.contains(
                QStringLiteral("password authentication failed for user \"%1\"").arg(server.user)),
            qPrintable(error));
        QVERIFY2(!error.contains(wrong), qPrintable(error));
        // The host's road: the library's message names the address, never the password.
        const QStringList said =
            warningsOf([&] { QVERIFY(!OpenConnection(address.toUtf8().constData())); });
        QCOMPARE(said.size(), 1);
        QVERIFY2(said[0].contains(QStringLiteral("password authentication failed")),
            qPrintable(said[0]));
        QVERIFY2(!said[0].contains(wrong), qPrintable(said[0]));
        const Run run = host({QStringLiteral("--database"), address, QStringLiteral("--check")});
        QCOMPARE(run.status, 1);
        QVERIFY2(run.err.contains(QStringLiteral("password authentication failed")),
            qPrintable(run.err));
        QVERIFY2(!run.err.contains(wrong) && !run.out.contains(wrong), qPrintable(run.err));
    }
}

void TestConnect::passwordAskedWhenNoneFound()
{
    const Server server;
    if (!server.ready())
        QSKIP("needs the password role and socket that ./test sets up");
    LibpqEnvironment env;
    const QString address =
        server.fill(QStringLiteral("host=%SOCKET% port=%PORT% user=%USER% dbname=k2test"));
    QStringList questions;
    Connection c;
    c.setPasswordPrompt([&](const QString &question) {
        questions << question;
        return std::optional<QString>(server.password);
    });
    QString error;
    QVERIFY2(c.open(address, &error), qPrintable(error));
    QCOMPARE(questions.size(), 1);
    QVERIFY2(questions[0].startsWith(QStringLiteral("Password for user=") + server.user),
        qPrintable(questions[0]));
    // The answer is kept for opening again, and shown nowhere.
    QVERIFY(!c.address().shown().contains(server.password));
    QCOMPARE(c.scalar(QStringLiteral("select current_user")).toString(), server.user);

    // No answer: libpq's own message stands.
    Connection refused;
    refused.setPasswordPrompt([](const QString &) { return std::optional<QString>(); });
    QVERIFY(!refused.open(address, &error));
    QVERIFY2(error.contains(QStringLiteral("no password supplied")), qPrintable(error));
}

void TestConnect::passwordDialog()
{
    std::optional<QString> typed;
    bool hidden = false;
    whenModalShows([&](QWidget *w) {
        QCOMPARE(w->objectName(), QStringLiteral("dlgPassword"));
        auto *edit = w->findChild<QLineEdit *>();
        hidden = edit->echoMode() == QLineEdit::Password;
        QTest::keyClicks(edit, QStringLiteral("typed-secret"));
        w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
    });
    typed = PasswordPrompt::inDialog(QStringLiteral("Password for service=acct: "));
    QVERIFY(hidden);
    QCOMPARE(typed, std::optional<QString>(QStringLiteral("typed-secret")));

    whenModalShows([](QWidget *w) {
        w->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->click();
    });
    QCOMPARE(PasswordPrompt::inDialog(QStringLiteral("Password: ")), std::optional<QString>());
    // A program with windows asks in the dialog.
    QVERIFY(PasswordPrompt::forThisProgram());
}

void TestConnect::passwordAskedOnTheTerminal()
{
    const Server server;
    if (!server.ready())
        QSKIP("needs the password role and socket that ./test sets up");
    LibpqEnvironment env;
    TestDatabase db(QStringLiteral("postgresql"));
    const QString address =
        server.fill(QStringLiteral("host=%SOCKET% port=%PORT% user=%USER% dbname=")) +
        QUrl(db.address()).path().mid(1);
    // The host on a terminal of its own (script's pseudo-terminal), which
    // echoes whatever is typed unless the host turns that off.
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QStringLiteral("script"),
        {QStringLiteral("-qefc"),
            QStringLiteral("'%1' --database '%2' --check").arg(QStringLiteral(HOST), address),
            QStringLiteral("/dev/null")});
    QByteArray seen;
    QElapsedTimer waited;
    waited.start();
    while (!seen.contains("Password for") && waited.elapsed() < 60000) {
        p.waitForReadyRead(500);
        seen += p.readAll();
    }
    QVERIFY2(seen.contains("Password for user=" + server.user.toUtf8()), seen.constData());
    p.write(server.password.toUtf8() + '\n');
    QVERIFY(p.waitForFinished(60000));
    seen += p.readAll();
    QCOMPARE(p.exitCode(), 0);
    QVERIFY2(seen.contains("No differences found."), seen.constData());
    QVERIFY2(!seen.contains(server.password.toUtf8()), seen.constData());
}

void TestConnect::applicationName()
{
    if (!TestDatabase::engines().contains(QStringLiteral("postgresql")))
        QSKIP("needs the PostgreSQL server that ./test starts");
    LibpqEnvironment env;
    const QString server = qEnvironmentVariable("K2_TEST_PG_URL");
    auto nameOf = [](Connection &c) {
        return c
            .scalar(QStringLiteral(
                "select application_name from pg_stat_activity where pid = pg_backend_pid()"))
            .toString();
    };
    Connection c;
    QVERIFY(c.open(server));
    QCOMPARE(nameOf(c), QStringLiteral("k2vs5017"));
    Connection named;
    QVERIFY(named.open(server + QStringLiteral("?application_name=desk%207")));
    QCOMPARE(nameOf(named), QStringLiteral("desk 7"));
    env.set("PGAPPNAME", QStringLiteral("night run"));
    Connection fromEnvironment;
    QVERIFY(fromEnvironment.open(server));
    QCOMPARE(nameOf(fromEnvironment), QStringLiteral("night run"));
}

void TestConnect::commandTimeOutLeavesNoSetting_data()
{
    TestDatabase::addEngineColumn();
    for (const QString &e : TestDatabase::raceEngines())
        if (e != u"sqlite")
            QTest::newRow(qPrintable(e)) << e;
}

void TestConnect::commandTimeOutLeavesNoSetting()
{
    QFETCH(QString, engine);
    TestDatabase db(engine, TestDatabase::Fill::Empty);
    Connection &c = db.connection();
    c.setCommandTimeout(1);
    QElapsedTimer clock;
    clock.start();
    try {
        c.scalar(QStringLiteral("select pg_sleep(20)"));
        QFAIL("the statement outlasted the command time-out");
    } catch (const DbError &e) {
        QCOMPARE(e.description(), QStringLiteral("Query timeout expired"));
    }
    QVERIFY2(clock.elapsed() < 10000, qPrintable(QString::number(clock.elapsed())));
    // Kept by the desk: the server connection keeps its own setting, and the
    // session goes on.
    QCOMPARE(c.scalar(QStringLiteral("show statement_timeout")).toString(), QStringLiteral("0"));
    QCOMPARE(c.scalar(QStringLiteral("select 1")).toInt(), 1);
    c.setCommandTimeout(0);
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from (select pg_sleep(1.2)) s")).toInt(), 1);
}

void TestConnect::hostNeedsADatabaseOrTheEnvironment()
{
    LibpqEnvironment env;
    Run run = host({QStringLiteral("--check")});
    QCOMPARE(run.status, 2);
    QVERIFY2(run.err.contains(QStringLiteral("--database is needed")), qPrintable(run.err));
    QVERIFY2(run.err.contains(QStringLiteral("PGSERVICE")), qPrintable(run.err));

    const Server server;
    if (!server.ready())
        return;
    // A service names the database: --database may be left out.
    TestDatabase db(QStringLiteral("postgresql"));
    const QString name = QUrl(db.address()).path().mid(1);
    env.write(env.serviceFile(),
        server.fill(QStringLiteral("[acct]\nhost=%SOCKET%\nport=%PORT%\nuser=%USER%\n"
                                   "password=%PASSWORD%\ndbname=")) +
            name + u'\n');
    env.set("PGSERVICE", QStringLiteral("acct"));
    run = host({QStringLiteral("--check")});
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.contains(QStringLiteral("No differences found.")), qPrintable(run.out));
}

void TestConnect::hostVersion()
{
    const Run run = host({QStringLiteral("--version")});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out.trimmed(), QStringLiteral("dividozori-host 1.0.0"));
    QCOMPARE(QString::fromLatin1(k2vs5017Version()), QStringLiteral("1.0.0"));
}

void TestConnect::openingNeverCreates_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("file"); // must not appear in the working folder
    // No service file lists it, so libpq says so; no file is made either.
    QTest::newRow("service that is not there")
        << QStringList {"--database", "service=acct", "--create-demo"}
        << "definition of service \"acct\" not found"
        << "service=acct";
    QTest::newRow("mistyped path to open")
        << QStringList {"--database", "demo.sqllite", "--check"}
        << "there is no database at demo.sqllite; nothing was created"
        << "demo.sqllite";
    QTest::newRow("broken URI") << QStringList {"--database", "postgresql:/broken", "--check"}
                                << "is no PostgreSQL URI"
                                << "postgresql:";
}

void TestConnect::openingNeverCreates()
{
    QFETCH(QStringList, args);
    QFETCH(QString, message);
    QFETCH(QString, file);
    LibpqEnvironment env;
    env.write(env.serviceFile(), QString());
    QTemporaryDir folder;
    const Run run = host(args, folder.path());
    QVERIFY(run.status != 0);
    QVERIFY2(run.err.contains(message), qPrintable(run.err));
    QVERIFY(!QFileInfo::exists(QDir(folder.path()).filePath(file)));
    QCOMPARE(QDir(folder.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestConnect::reportDataSourceNeverShowsItsPassword()
{
    TestDatabase session(QStringLiteral("sqlite"));
    QTemporaryDir dir;
    QFile shipped(
        QCoreApplication::applicationDirPath() + QStringLiteral("/reports/rptcrdrNote.rpt"));
    QVERIFY(shipped.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(shipped.readAll());
    QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("reports"))));
    auto withSource = [&](const QString &source) {
        QFile f(dir.filePath(QStringLiteral("reports/rptcrdrNote.rpt")));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((QStringLiteral("datasource ") + source + u'\n' + text).toUtf8());
    };
    const QString secret = QStringLiteral("pw-7Qx2");
    for (const QString &source :
        {QStringLiteral("postgresql://k2test@127.0.0.1:1/x?password=") + secret,
            QStringLiteral("host=127.0.0.1 port=1 dbname=x password=") + secret,
            QStringLiteral("admindsnv2")}) {
        withSource(source);
        QTemporaryDir working;
        const QString before = QDir::currentPath();
        QDir::setCurrent(working.path());
        try {
            Report::open(session.connection(), ReportRequests::creditNote(dir.path(), 1, 205));
            QFAIL("opened a data source that is not there");
        } catch (const RuntimeError &e) {
            QVERIFY2(e.description().startsWith(QStringLiteral("Cannot open the data source '")),
                qPrintable(e.description()));
            QVERIFY2(!e.description().contains(secret), qPrintable(e.description()));
        }
        // An ODBC name is no file to create.
        QCOMPARE(
            QDir(working.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
        QDir::setCurrent(before);
    }
}

void TestConnect::lostServerIsToldOnceWhileTyping()
{
    if (!TestDatabase::engines().contains(QStringLiteral("postgresql")))
        QSKIP("needs the PostgreSQL server that ./test starts");
    TestDatabase db(QStringLiteral("postgresql"));
    Connection admin;
    QVERIFY(admin.open(qEnvironmentVariable("K2_TEST_PG_URL")));
    const QString name = QUrl(db.address()).path().mid(1);
    db.makeSession();
    MessageRecorder messages;
    FrmMaster form;
    form.Form_Load();
    form.show();
    auto *search = form.findChild<QComboBox *>(QStringLiteral("cboSearch"));
    search->setCurrentIndex(search->findText(QStringLiteral("Customer Name")));
    auto *text = form.findChild<QLineEdit *>(QStringLiteral("txtsearch"));
    text->setFocus();
    QCOMPARE(messages.messages.size(), 0);

    // The server ends the desk's session and takes no new one, as while it restarts.
    admin.execute(QStringLiteral("alter database ") + name + " allow_connections false");
    const int pid = db.connection().scalar(QStringLiteral("select pg_backend_pid()")).toInt();
    admin.scalar(QStringLiteral("select pg_terminate_backend(?)"), {pid});
    QTRY_COMPARE(
        admin.scalar(QStringLiteral("select count(*) from pg_stat_activity where pid = ?"), {pid})
            .toInt(),
        0);
    QTest::keyClicks(text, QStringLiteral("adr"));
    QCOMPARE(text->text(), QStringLiteral("adr"));
    QCOMPARE(messages.texts().size(), 1);
    QVERIFY2(messages.texts()[0].startsWith(QStringLiteral("The connection to the database was "
                                                           "lost, and nothing of this action was "
                                                           "saved.")),
        qPrintable(messages.texts()[0]));
    QVERIFY(!messages.texts()[0].contains(QStringLiteral("67259")));

    // A command while it is still away is told again, in the same words.
    form.findChild<QPushButton *>(QStringLiteral("cmdpreview"))->click();
    QCOMPARE(messages.texts().size(), 2);
    QVERIFY2(messages.texts()[1].startsWith(QStringLiteral("The database cannot be reached yet")),
        qPrintable(messages.texts()[1]));

    // Back again: the next key works without a word.
    admin.execute(QStringLiteral("alter database ") + name + " allow_connections true");
    QTest::keyClick(text, Qt::Key_I);
    QCOMPARE(messages.texts().size(), 2);
    QVERIFY(db.connection().isOpen());
    QCOMPARE(text->text(), QStringLiteral("adri"));
    form.close();
}

void TestConnect::reportsThroughThePooler()
{
    if (!TestDatabase::raceEngines().contains(QStringLiteral("pgbouncer")))
        QSKIP("needs the PgBouncer that ./test starts");
    TestDatabase db(QStringLiteral("pgbouncer"));
    QTemporaryDir dir;
    // Eight shells at once, each its own process through the pooler.
    QList<QProcess *> shells;
    for (int i = 0; i < 8; ++i) {
        auto *p = new QProcess;
        p->start(QStringLiteral(HOST),
            {QStringLiteral("--database"), db.address(), QStringLiteral("--report"),
                QStringLiteral("rptCustomerSettlement"), QStringLiteral("--id"),
                QStringLiteral("8"), QStringLiteral("--pdf"),
                dir.filePath(QStringLiteral("st%1.pdf").arg(i))});
        shells << p;
    }
    for (QProcess *p : shells) {
        QVERIFY(p->waitForFinished(120000));
        QCOMPARE(p->exitStatus(), QProcess::NormalExit);
        QVERIFY2(p->exitCode() == 0, p->readAllStandardError().constData());
        delete p;
    }
    for (int i = 0; i < 8; ++i)
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("st%1.pdf").arg(i))).size() > 1000);
}

void TestConnect::desksThroughThePooler()
{
    if (!TestDatabase::raceEngines().contains(QStringLiteral("pgbouncer")))
        QSKIP("needs the PgBouncer that ./test starts");
    TestDatabase db(QStringLiteral("pgbouncer"));
    // Eight desks save 1.00 at a time against one invoice from receipt 101
    // (1917.00 open), sharing the pooler's four server connections.
    QList<QStringList> desks;
    for (int i = 0; i < 8; ++i)
        desks << QStringList {db.address(), QStringLiteral("10"), QStringLiteral("101"),
            QStringLiteral("903"), QStringLiteral("1.00"), QStringLiteral("@start")};
    QStringList lines;
    for (const QStringList &desk : runDesks(QStringLiteral(RACE_SAVER), desks))
        lines << desk;
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral("^saved "))).size(), 80);
    QCOMPARE(lines.size(), 80);
    QCOMPARE(db.connection()
                 .scalar(QStringLiteral(
                     "select count(distinct csno) from customersettlementheader where csid > 9"))
                 .toInt(),
        80);
}

void TestConnect::windowsThroughThePooler()
{
    if (!TestDatabase::raceEngines().contains(QStringLiteral("pgbouncer")))
        QSKIP("needs the PgBouncer that ./test starts");
    TestDatabase db(QStringLiteral("pgbouncer"));
    MessageRecorder messages;
    // The browser and a new settlement of Evergreen Farms against RV105, poured
    // automatically and saved with OK, each step on whichever server
    // connection the pooler hands out.
    Entry e(db);
    QCOMPARE(e.browser->grid()->rows() - 1, 8);
    e.receiptOf(QStringLiteral("Evergreen"), QStringLiteral("RV105"));
    e.form->optAuto->click();
    QCOMPARE(e.form->txtSettleSum->text(), QStringLiteral("2586.25"));
    e.form->cmdOk->click();
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(e.form->settlementNo(), QStringLiteral("ST/11"));
    QCOMPARE(dump(db.connection(),
                 QStringLiteral("select csno, receiptid from customersettlementheader "
                                "where csid = ?"),
                 {e.form->settlementId()}),
        QStringList {"ST/11|105"});
}

void TestConnect::statementsKeptOnlyOnTheServersOwnSession_data()
{
    QTest::addColumn<QString>("engine");
    for (const QString &e : TestDatabase::raceEngines())
        if (e != u"sqlite")
            QTest::newRow(qPrintable(e)) << e;
}

void TestConnect::statementsKeptOnlyOnTheServersOwnSession()
{
    QFETCH(QString, engine);
    TestDatabase db(engine, TestDatabase::Fill::Empty);
    Connection &c = db.connection();
    c.execute(QStringLiteral("create table kept (a integer, b integer)"));
    c.execute(QStringLiteral("insert into kept values (1, 2)"));
    const QString read = QStringLiteral("select * from kept where a = ?");
    auto readsOne = [&] { return c.scalar(read, {1}).toInt() == 1; };

    // A statement run again is prepared on a session that is the server's
    // own, never through the pooler. One transaction keeps one server
    // connection, so the count is of the session that ran it.
    c.beginTrans();
    for (int i = 0; i < 3; ++i)
        QVERIFY(readsOne());
    const int prepared =
        c.scalar(QStringLiteral(
                     "select count(*) from pg_prepared_statements where statement like '%kept%'"))
            .toInt();
    c.commitTrans();
    QCOMPARE(prepared, engine == u"postgresql" ? 1 : 0);

    // Its rows change shape: run alone, and first in a transaction.
    c.execute(QStringLiteral("alter table kept drop column b"));
    QVERIFY(readsOne());
    QVERIFY(readsOne());
    c.execute(QStringLiteral("alter table kept add column c text"));
    c.beginTrans();
    QVERIFY(readsOne());
    c.execute(QStringLiteral("insert into kept values (2, 'two')"));
    c.commitTrans();
    QCOMPARE(c.scalar(QStringLiteral("select c from kept where a = 2")).toString(),
        QStringLiteral("two"));
    // The server forgot it.
    c.execute(QStringLiteral("deallocate all"));
    QVERIFY(readsOne());

    // A desk keeps a bounded number prepared: past it, they all go at a
    // moment outside a transaction, and those that come again are prepared
    // again.
    for (int i = 0; i < 300; ++i)
        for (int run = 0; run < 2; ++run)
            QCOMPARE(
                c.scalar(QStringLiteral("select cast(? as integer) + %1").arg(i), {1000}).toInt(),
                1000 + i);
    const int kept =
        c.scalar(QStringLiteral("select count(*) from pg_prepared_statements")).toInt();
    QVERIFY2(kept <= 128, qPrintable(QString::number(kept)));
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from pg_prepared_statements where "
                                     "statement like '%+ 299'"))
                 .toInt(),
        engine == u"postgresql" ? 1 : 0);
    QVERIFY(readsOne());
    QVERIFY(readsOne());

    // Prepared for a value of unknown type, a moment still goes with its zone.
    c.execute(QStringLiteral("create table stamps (t timestamp)"));
    const QString put = QStringLiteral("insert into stamps values (?)");
    for (int i = 0; i < 2; ++i)
        c.execute(put, {QVariant(QMetaType(QMetaType::QString))});
    const QDateTime moment(QDate(2026, 7, 1), QTime(13, 45));
    c.execute(put, {moment});
    QCOMPARE(
        c.scalar(QStringLiteral("select t from stamps where t is not null")).toDateTime(), moment);
}

QTEST_MAIN(TestConnect)
#include "tst_connect.moc"
