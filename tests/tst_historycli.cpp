/*
 * Runs the command-line host as a separate process against a test database and checks its exact
 * standard output, standard error and exit status. The helpers build the fixtures: a settlement
 * saved, edited twice and cancelled, or a database with its history tables dropped. They also run
 * the host with no display and mask its timestamps so that the outputs compare exactly. The tests
 * cover a settlement's history as text and as PDF, an invoice's trail, refusals of unknown numbers
 * and of bad arguments, and the schema upgrade, including a failed one. Exit status 0 comes with
 * output on standard output. Status 1 comes with a failed lookup or upgrade reported on standard
 * error. Status 2 means an argument was refused before any database was opened.
 */
#include "cancellation.h"
#include "drafts.h"
#include "history.h"
#include "historyview.h"
#include "reload.h"
#include "schema.h"
#include "testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The literal must parse, because the result of Money::parse is dereferenced without a check; it
// is meant only for well-formed amounts written in the tests.
Money m(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// Reopens the saved settlement with this id and marks it as an edit, so that saving it records an
// Edited event. Each pair's amount goes to every row with that invoice number. A number that is on
// no row changes nothing.
SettlementDraft edited(
    Connection &c, qint32 id, const QList<std::pair<const char *, const char *>> &amounts)
{
    SettlementDraft d = Reload::openForEdit(c, 1, id);
    d.sessionDepartment = 1;
    d.mode = QStringLiteral("E");
    for (const auto &[number, amount] : amounts)
        for (InvoiceLine &l : d.rows)
            if (l.invoiceNo == QLatin1String(number))
                l.settleAmount = m(amount);
    return d;
}

// Evergreen's ST/11 saved, edited twice and cancelled by the clerk.
void createdEditedTwiceCancelled(Connection &c)
{
    // Saved with a total of 10.00 + 20.00 + 30.00 = 60.00.
    SettlementDraft d = Drafts::evergreen(); // SA934 10.00, SS935 20.00, UB940 30.00
    SettlementWriter(c).save(d, Drafts::audit());
    // The first edit turns 60.00 into 4.50 + 50.00 + 30.00 = 84.50; UB940 is left as it was.
    SettlementDraft e1 = edited(c, d.settlementId, {{"SS935", "50.00"}, {"SA934", "4.50"}});
    SettlementWriter(c).save(e1, Drafts::audit());
    // The second edit takes UB940 from 30.00 to 0.00, so 84.50 becomes 54.50.
    SettlementDraft e2 = edited(c, d.settlementId, {{"UB940", "0.00"}});
    SettlementWriter(c).save(e2, Drafts::audit());
    // The clerk, audit user 2, cancels it with a reason, and every remaining amount goes to 0.00.
    Cancellation::cancel(c, 1, d.settlementId, QStringLiteral("Paid twice"), Drafts::audit(2));
}

// After these drops, Schema::version reports 1, as upgrade() and failedUpgradeKeepsNothing() check
// before they run the host.
void withoutHistory(Connection &c)
{
    c.execute(QStringLiteral("drop table customersettlementhistorydetail"));
    c.execute(QStringLiteral("drop table customersettlementhistory"));
    c.execute(QStringLiteral("drop table k2vs5017schema"));
    c.execute(QStringLiteral("drop index ix_csh_number"));
}

// A run that does not finish in time keeps status -1 and empty output. A run that ends abnormally
// also keeps -1, but its output is still read.
struct Run {
    int status = -1;
    QString out, err;
};

// The host as a support engineer runs it over ssh: no display. A desk's
// time of day, which differs from run to run, reads dd/mm/yyyy hh:mm:ss.
Run host(const QStringList &arguments, const QString &folder = QDir::tempPath())
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // QT_QPA_PLATFORM is removed as well, so a platform set for the test process does not reach
    // the host.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    // A relative --pdf name such as st11.pdf is written to this folder, and unknownNumbers checks
    // that this folder stays empty.
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral(HOST), arguments);
    Run r;
    // After two minutes the run is given up. QProcess kills the process when p is destroyed on
    // return.
    if (!p.waitForFinished(120000))
        return r;
    // Only standard output is masked. A stamp such as 10/12/2026 14:03:59 becomes the literal
    // dd/mm/yyyy hh:mm:ss, which has the same 19 characters, so the columns after it stay aligned.
    // A date with no time after it, like the 10/12/2026 in a heading, does not match and stays as
    // it is.
    static const QRegularExpression stamp(
        QStringLiteral("\\d\\d/\\d\\d/\\d\\d\\d\\d \\d\\d:\\d\\d:\\d\\d"));
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput())
                .replace(stamp, QStringLiteral("dd/mm/yyyy hh:mm:ss"));
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    // After a crash the exit code means nothing, so a crash is reported as -1.
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

// Extracts the PDF's text with the pdftotext tool, keeping its layout and writing to standard
// output. On a timeout or a failure it returns a fixed text, so each following contains check
// fails and names the phrase it looked for.
QString pdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("pdftotext failed");
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Each test whose _data function calls engines() runs once for every engine row. The other tests
// use sqlite, or no database at all.
class TestHistoryCli : public QObject {
    Q_OBJECT
private slots:
    void historyAsText_data() { engines(); }
    void historyAsText();
    void historyOfADemoSettlement();
    void controlCharactersAreShownNotSent();
    void historyAsPdf_data() { engines(); }
    void historyAsPdf();
    void invoiceTrail_data();
    void invoiceTrail();
    void unknownNumbers_data();
    void unknownNumbers();
    void argumentsCheckedFirst_data();
    void argumentsCheckedFirst();
    void upgrade_data() { engines(); }
    void upgrade();
    void failedUpgradeKeepsNothing_data() { engines(); }
    void failedUpgradeKeepsNothing();

private:
    // Adds the engine column and its rows, which each test reads with QFETCH(QString, engine).
    static void engines()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
};

void TestHistoryCli::historyAsText()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    createdEditedTwiceCancelled(db.connection());
    const Run r = host({"--database", db.address(), "--history", "ST/11"});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    // Each event lists only the invoices whose amount it changed, plus the settlement total it
    // moved. The first edit leaves out UB940, which stays at 30.00, and the cancellation leaves it
    // out because it is already 0.00. Column widths here are wider than in the demo settlement's
    // history, whose events have no user. The last empty string is what follows the final newline.
    QCOMPARE(r.out.split(u'\n'),
        (QStringList {"History of settlement ST/11 (10/12/2026, Evergreen Farms, Advance receipt "
                      "RV105, Cancelled: Paid twice)",
            "", "When                 User     Action     Reason",
            "dd/mm/yyyy hh:mm:ss  manager  Saved", "    Invoice No  Location      Before  After",
            "    SA934       Central Shop    0.00  10.00",
            "    SS935       Central Shop    0.00  20.00",
            "    UB940       Central Shop    0.00  30.00", "    Settlement total 0.00 -> 60.00",
            "dd/mm/yyyy hh:mm:ss  manager  Edited", "    Invoice No  Location      Before  After",
            "    SA934       Central Shop   10.00   4.50",
            "    SS935       Central Shop   20.00  50.00", "    Settlement total 60.00 -> 84.50",
            "dd/mm/yyyy hh:mm:ss  manager  Edited", "    Invoice No  Location      Before  After",
            "    UB940       Central Shop   30.00   0.00", "    Settlement total 84.50 -> 54.50",
            "dd/mm/yyyy hh:mm:ss  clerk    Cancelled  Paid twice",
            "    Invoice No  Location      Before  After",
            "    SA934       Central Shop    4.50   0.00",
            "    SS935       Central Shop   50.00   0.00", "    Settlement total 54.50 -> 0.00",
            ""}));
}

void TestHistoryCli::historyOfADemoSettlement()
{
    TestDatabase db(QStringLiteral("sqlite"));
    // Saved before history began: found, with no time and no user.
    const Run r = host({"--database", db.address(), "--history", " ST/10 "});
    // The number was given with spaces around it and was still found, shown in the heading as
    // ST/10.
    QCOMPARE(r.status, 0);
    // A Found event has equal before and after amounts, and its total is 150.25 + 150.00 = 300.25.
    QCOMPARE(r.out,
        QStringLiteral("History of settlement ST/10 (01/12/2026, Adriatic Foods, Advance receipt "
                       "RV101, Live)\n"
                       "\n"
                       "When                User  Action  Reason\n"
                       "when history began        Found\n"
                       "    Invoice No  Location       Before   After\n"
                       "    SS903       Central Shop   150.25  150.25\n"
                       "    PV701       Head Quarters  150.00  150.00\n"
                       "    Settlement total 300.25 -> 300.25\n"));
    // Another financial year has no ST/10.
    const Run other =
        host({"--database", db.address(), "--history", "ST/10", "--financial-year", "2"});
    // When no settlement has that number, the host exits with 1, writes one line on standard error
    // and writes nothing on standard output.
    QCOMPARE(other.status, 1);
    QCOMPARE(other.err,
        QStringLiteral("No settlement is numbered ST/10 in company 1, financial year 2.\n"));
    QCOMPARE(other.out, QString());
}

void TestHistoryCli::controlCharactersAreShownNotSent()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Connection &c = db.connection();
    // A name another module stored with an escape sequence in it.
    c.execute(QStringLiteral("update ausers set username = ? where userid = 1"),
        {QStringLiteral("man\u001b[2Jager")});
    SettlementDraft d = Drafts::evergreen();
    SettlementWriter(c).save(d, Drafts::audit());
    const Run r = host({"--database", db.address(), "--history", "ST/11"});
    QCOMPARE(r.status, 0);
    // The escape character 0x1b must not reach the terminal running the host.
    QVERIFY(!r.out.contains(QChar(0x1b)));
    // It is shown as the replacement character U+FFFD, with the rest of the name kept and the
    // column still padded before Saved.
    QVERIFY2(r.out.contains(QStringLiteral("  man\ufffd[2Jager  Saved")), qPrintable(r.out));
}

void TestHistoryCli::historyAsPdf()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    createdEditedTwiceCancelled(db.connection());
    QTemporaryDir dir;
    // The host reports the path of the file it wrote, so the folder is resolved to its canonical
    // form before the two are compared.
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    // User 3 is the auditor, who appears at the foot of the report as Printed by auditor.
    const Run r =
        host({"--database", db.address(), "--history", "ST/11", "--pdf", "st11.pdf", "--user", "3"},
            folder);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    QCOMPARE(r.out,
        QStringLiteral("Wrote %1/st11.pdf (rptSettlementHistory, id 10, 1 page).\n").arg(folder));
    static const QRegularExpression stamp(
        QStringLiteral("\\d\\d/\\d\\d/\\d\\d\\d\\d \\d\\d:\\d\\d:\\d\\d"));
    // simplified() collapses the layout's runs of spaces and line breaks into single spaces, so
    // each phrase matches whatever its columns are. The stamps become <time>.
    const QString text = pdfText(folder + QStringLiteral("/st11.pdf"))
                             .simplified()
                             .replace(stamp, QStringLiteral("<time>"));
    // A row reads its number within the event, then shop, invoice, before, after and change. SS935
    // going from 20.00 to 50.00 changes by 30.00. Numbering restarts in each event, which is why
    // UB940 is row 1 of event 3.
    for (const char *expected : {"Settlement History", "Settlement ST/11",
             "Status Cancelled: Paid twice", "1. Saved, <time>", "User manager",
             "Total before 0.00 Total after 60.00", "1 Central Shop SA934 0.00 10.00 10.00",
             "2. Edited, <time>", "2 Central Shop SS935 20.00 50.00 30.00", "3. Edited, <time>",
             "1 Central Shop UB940 30.00 0.00 -30.00", "4. Cancelled, <time>",
             "User clerk Reason Paid twice", "2 Central Shop SS935 50.00 0.00 -50.00",
             "Printed by auditor"})
        QVERIFY2(text.contains(QLatin1String(expected)), expected);
}

void TestHistoryCli::invoiceTrail_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("says");
    // Settled is a running total across the events. ST/1 gives 200.00, and ST/10's 150.25 brings
    // it to 350.25. The edit of ST/10 down to 100.25 takes 50.00 off, leaving 300.25.
    const QString ss903 = "Trail of invoice SS903 (SSALES, Central Shop)\n"
                          "\n"
                          "When                 User     Settlement  Action  Before   After  "
                          "Settled  Reason\n"
                          "when history began            ST/1        Found   200.00  200.00   "
                          "200.00\n"
                          "when history began            ST/10       Found   150.25  150.25   "
                          "350.25\n"
                          "dd/mm/yyyy hh:mm:ss  manager  ST/10       Edited  150.25  100.25   "
                          "300.25\n";
    QTest::newRow("any shop") << QStringList {"--invoice-history", "SS903"} << 0 << ss903;
    // Shop 1 is Central Shop, where SS903 is, so the same trail is printed as with no shop given.
    QTest::newRow("its shop") << QStringList {"--invoice-history", "SS903", "--shop", "1"} << 0
                              << ss903;
    // Shop 2 has no SS903, so the host exits with 1 and the message names the shop.
    QTest::newRow("another shop") << QStringList {"--invoice-history", "SS903", "--shop", "2"} << 1
                                  << "No invoice is numbered SS903 in company 1 in shop 2.\n";
    // Shop 0 is head office. HS605 is there but no settlement touched it, so the host prints one
    // line in place of a table and exits with 0.
    QTest::newRow("head office, never settled")
        << QStringList {"--invoice-history", "HS605", "--shop", "0"} << 0
        << "Trail of invoice HS605 (HSERVICE, Head Quarters)\n"
           "No settlement has settled any of it.\n";
    QTest::newRow("a shop invoice is not at head office")
        << QStringList {"--invoice-history", "SS903", "--shop", "0"} << 1
        << "No invoice is numbered SS903 in company 1 at head office.\n";
}

void TestHistoryCli::invoiceTrail()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, says);
    TestDatabase db(QStringLiteral("sqlite"));
    Connection &c = db.connection();
    // SS903 of Adriatic Foods: ST/1 took 200.00 and ST/10 150.25 before history.
    SettlementDraft d = edited(c, 8, {{"SS903", "100.25"}});
    SettlementWriter(c).save(d, Drafts::audit());
    const Run r = host(QStringList {"--database", db.address()} + arguments);
    QCOMPARE(r.status, status);
    // A success is read from standard output and an error from standard error, and the other
    // stream must be empty either way.
    QCOMPARE(status == 0 ? r.out : r.err, says);
    QCOMPARE(status == 0 ? r.err : r.out, QString());
}

void TestHistoryCli::unknownNumbers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");
    // With no --company and no --financial-year, the host looks in company 1, financial year 3, as
    // each message shows.
    QTest::newRow("settlement")
        << QStringList {"--history", "ST/99"}
        << "No settlement is numbered ST/99 in company 1, financial year 3.\n";
    QTest::newRow("settlement of another company")
        << QStringList {"--history", "ST/10", "--company", "2"}
        << "No settlement is numbered ST/10 in company 2, financial year 3.\n";
    // With --pdf and an unknown number, no file may be written, which unknownNumbers checks
    // through the empty folder.
    QTest::newRow("settlement as PDF")
        << QStringList {"--history", "ST/99", "--pdf", "x.pdf"}
        << "No settlement is numbered ST/99 in company 1, financial year 3.\n";
    QTest::newRow("invoice") << QStringList {"--invoice-history", "XX999"}
                             << "No invoice is numbered XX999 in company 1.\n";
    // A number is a value, never a piece of a statement.
    QTest::newRow("quote in a number") << QStringList {"--history", "ST/1' or '1'='1"}
                                       << "No settlement is numbered ST/1' or '1'='1 in company "
                                          "1, financial year 3.\n";
}

void TestHistoryCli::unknownNumbers()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    TestDatabase db(QStringLiteral("sqlite"));
    QTemporaryDir dir;
    // The temporary folder is the working directory, so any file the host wrote would appear
    // there.
    const Run r = host(QStringList {"--database", db.address()} + arguments, dir.path());
    QCOMPARE(r.status, 1);
    QCOMPARE(r.err, says);
    QCOMPARE(r.out, QString());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

void TestHistoryCli::argumentsCheckedFirst_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");
    // Numeric options share this message, filled in with their own range. Company, financial year
    // and user take 1 to 32767. Shop takes 0 to 2147483647, 0 being head office.
    const QString whole = "%1 must be a whole number from %2 to %3, not '%4'.\n";
    QTest::newRow("no number") << QStringList {"--history", " "}
                               << "--history needs a number, such as ST/11.\n";
    // Thirty-one sevens is one character more than the 30 allowed. The message quotes the whole
    // text and gives its length.
    QTest::newRow("longer than its column")
        << QStringList {"--history", QString(31, u'7')}
        << "--history takes a number of at most 30 characters; '" + QString(31, u'7') +
            "' has 31.\n";
    // A bell character, u0007, at the end of an otherwise valid number.
    QTest::newRow("a control character")
        << QStringList {"--history", QStringLiteral("ST/1\u0007")}
        << "--history takes a number without control characters.\n";
    QTest::newRow("year in words")
        << QStringList {"--history", "ST/10", "--financial-year", "three"}
        << whole.arg("--financial-year", "1", "32767", "three");
    QTest::newRow("company zero") << QStringList {"--history", "ST/10", "--company", "0"}
                                  << whole.arg("--company", "1", "32767", "0");
    // The folder named in --pdf is checked while the arguments are read, before anything is looked
    // up.
    QTest::newRow("PDF in a folder that is not there")
        << QStringList {"--history", "ST/10", "--pdf", "/nonexistent/st10.pdf"}
        << "The folder of --pdf, '/nonexistent', does not exist.\n";
    // 40000 is above the 32767 allowed for --user.
    QTest::newRow("PDF user beyond the column")
        << QStringList {"--history", "ST/10", "--pdf", "st10.pdf", "--user", "40000"}
        << whole.arg("--user", "1", "32767", "40000");
    QTest::newRow("no invoice number") << QStringList {"--invoice-history", ""}
                                       << "--invoice-history needs a number, such as SS903.\n";
    QTest::newRow("invoice number longer than its column")
        << QStringList {"--invoice-history", QString(51, u'9')}
        << "--invoice-history takes a number of at most 50 characters; '" + QString(51, u'9') +
            "' has 51.\n";
    QTest::newRow("shop in words") << QStringList {"--invoice-history", "SS903", "--shop", "one"}
                                   << whole.arg("--shop", "0", "2147483647", "one");
    // Written as --shop=-1, in one argument, so that -1 is taken as the value and not as an option
    // of its own.
    QTest::newRow("shop below zero") << QStringList {"--invoice-history", "SS903", "--shop=-1"}
                                     << whole.arg("--shop", "0", "2147483647", "-1");
    // The modes exclude one another: any two of them in one call get this message.
    const QString one =
        "Give one of --history, --invoice-history, --upgrade, --report, --check and --create-*.\n";
    QTest::newRow("history and a report")
        << QStringList {"--history", "ST/10", "--report", "rptCustomerSettlement", "--id", "8"}
        << one;
    QTest::newRow("history and a trail")
        << QStringList {"--history", "ST/10", "--invoice-history", "SS903"} << one;
    QTest::newRow("upgrade and a check") << QStringList {"--upgrade", "--check"} << one;
}

void TestHistoryCli::argumentsCheckedFirst()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    QTemporaryDir dir;
    // Refused before the database is opened: the address names none.
    const Run r = host(QStringList {"--database", "not-a-database.sqlite"} + arguments, dir.path());
    QCOMPARE(r.err, says);
    // Status 2 is for a refused argument, apart from the status 1 of a failed lookup or upgrade.
    QCOMPARE(r.status, 2);
    QCOMPARE(r.out, QString());
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList());
}

void TestHistoryCli::upgrade()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    withoutHistory(c);
    // Version 1 is what the database reads once the history tables are dropped.
    QCOMPARE(Schema::version(c), 1);
    // Until it is upgraded, the history says what the database needs.
    for (const QStringList &asked :
        {QStringList {"--history", "ST/10"}, QStringList {"--invoice-history", "SS903"}}) {
        const Run r = host(QStringList {"--database", db.address()} + asked);
        QCOMPARE(r.status, 1);
        // Each history command prints HistoryView::upgradeNeeded() with a newline on standard
        // error and exits with 1.
        QCOMPARE(r.err, HistoryView::upgradeNeeded() + u'\n');
    }
    const Run r = host({"--database", db.address(), "--upgrade"});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    // Each upgrade step prints one line naming its version, from 2 up to 4, and the last line
    // gives the version reached.
    QCOMPARE(r.out,
        QStringLiteral("version 2: search indexes on settlement numbers\n"
                       "version 2: settlement history tables\n"
                       "version 3: settlement rows checked against their header at the commit\n"
                       "version 4: views that find a source's settlements through its own index\n"
                       "version 4: an index for the highest settlement number of a prefix\n"
                       "the database is now at version 4\n"));
    QCOMPARE(Schema::version(c), 4);
    QVERIFY(Schema::hasHistory(c));
    // A second upgrade changes nothing, still exits with 0, and says so.
    const Run again = host({"--database", db.address(), "--upgrade"});
    QCOMPARE(again.status, 0);
    QCOMPARE(
        again.out, QStringLiteral("The database is already at version 4; nothing was changed.\n"));
    // The settlements saved before show as found.
    const Run history = host({"--database", db.address(), "--history", "ST/10"});
    QCOMPARE(history.status, 0);
    // Settlements saved before the upgrade have no recorded time or user, so they show as found
    // when history began.
    QVERIFY2(history.out.contains(u"\nwhen history began        Found\n"), qPrintable(history.out));
}

void TestHistoryCli::failedUpgradeKeepsNothing()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    withoutHistory(c);
    // Something else's table stands where the history's rows would go.
    c.execute(QStringLiteral("create table customersettlementhistorydetail (note integer)"));
    // Creating the history detail table collides with the existing table, so the upgrade fails.
    const Run r = host({"--database", db.address(), "--upgrade"});
    QCOMPARE(r.status, 1);
    QCOMPARE(r.out, QString());
    // The message begins with this sentence, and the database's own error follows it.
    QVERIFY2(
        r.err.contains(u"The upgrade failed, and nothing of it was kept: "), qPrintable(r.err));
    // The version still reads 1, so the index step that is printed first in upgrade() did not stay
    // either.
    QCOMPARE(Schema::version(c), 1);
    QVERIFY(!Schema::hasHistory(c));
}

QTEST_MAIN(TestHistoryCli)
#include "tst_historycli.moc"
