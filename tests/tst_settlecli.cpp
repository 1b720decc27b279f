// --settle, --cancel and --auto-settle of dividozori-host, run as a user runs
// them, without a display: what they are given is checked before anything is
// written, they refuse with the windows' messages, and a settlement made from
// the command line is the one the entry window makes of the same choices.
#include "consistency.h"
#include "entryfixture.h"
#include "frmpopup.h"
#include "testsupport.h"
#include "textforms.h"

#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QThread>
#include <csignal>

namespace {

// Outcome of one host run. status stays -1 unless the process finished normally within the wait,
// so a timeout, a failed start or a crash never equals the 0, 1, 2 or 130 the tests expect; out
// and err are decoded as UTF-8.
struct Run {
    int status = -1;
    QString out, err;
};

// Copies the test's own environment and takes out everything that could give the host a display,
// so each run takes the path a user without a display takes.
QProcessEnvironment headless()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // QT_QPA_PLATFORM goes too, so a platform chosen for the test process itself does not reach
    // the host.
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    return env;
}

// Runs HOST with --database first and the test's arguments after it, then collects both streams
// once the process has ended. Output is read only after the process ends, never while it runs.
Run host(const QString &database, const QStringList &arguments)
{
    QProcess p;
    p.setProcessEnvironment(headless());
    p.start(QStringLiteral(HOST), QStringList {"--database", database} + arguments);
    Run r;
    // 300000 ms is five minutes; past that, or when the program never started, r is returned with
    // status -1 and empty streams.
    if (!p.waitForFinished(300000))
        return r;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return r;
}

// What a settlement leaves behind, without what tells two desks apart (the
// moment, the audit record's window values, the action's key).
QStringList written(Connection &c)
{
    // Only the first nine entries of snapshot are kept. The history rows are ordered by historyid,
    // and the detail rows by historyid then lineno, while historyid itself is left out of both
    // column lists and detail rows carry the header's csid instead. Two databases that made the
    // same settlements in the same order therefore give equal lists.
    QStringList rows = snapshot(c).mid(0, 9);
    rows << dump(c,
        QStringLiteral("select companyid, csid, csno, action, userid, username, reason, "
                       "sourcecolumn, sourceid, sourceshopid, totalbefore, totalafter "
                       "from customersettlementhistory order by historyid"));
    rows << dump(c,
        QStringLiteral("select h.csid, d.lineno, d.companyid, d.invoicetype, d.invoiceid, "
                       "d.shopid, d.invoiceno, d.location, d.settledbefore, d.settledafter "
                       "from customersettlementhistorydetail d join customersettlementhistory h "
                       "on h.historyid = d.historyid order by h.historyid, d.lineno"));
    return rows;
}

// Counts every settlement header of every company, cancelled ones included. The fixture starts
// with 9, so one new settlement makes it 10 and four make it 13.
int settlements(Connection &c)
{
    return c.scalar(QStringLiteral("select count(*) from customersettlementheader")).toInt();
}

// Sets one line's amount in the amount dialog, as the user does.
void amountInDialog(Entry &e, const QString &invoiceNo, const QString &typed)
{
    // Finds the invoice's row by its number in the list's InvoiceNo column; when it is absent,
    // QVERIFY2 fails with the number as the message.
    const int row = int(e.column(InvoiceListModel::InvoiceNo).indexOf(invoiceNo));
    QVERIFY2(row >= 0, qPrintable(invoiceNo));
    e.form->invoiceList()->selectRow(row);
    // The handler is registered before the double click because the dialog is modal: the double
    // click does not return until the dialog closes. selectAll makes the typed text replace the
    // amount already in the box.
    whenModalShows([&](QWidget *w) {
        auto *p = qobject_cast<frmPopup *>(w);
        p->txtSetAmt->selectAll();
        QTest::keyClicks(p->txtSetAmt, typed);
        p->cmdOk->click();
        p->cmdCancel->click();
    });
    e.form->lvwInvoice_DblClick();
}

// Adds customers with one receipt and five open invoices each, as the
// bench has them: enough work for a run to be stopped in.
void addCustomers(Connection &c, int count)
{
    // All of the customers' rows go into one transaction, committed at the end, so the run under
    // test never sees a partly added bench.
    Transaction t(c);
    for (int n = 0; n < count; ++n) {
        // Customer n gets id 10000 + n; its invoices get ids id * 10 + i. Customer 10003, for
        // example, has receipt RB10003 and invoices IB100030 to IB100034.
        const int id = 10000 + n;
        c.execute(QStringLiteral("insert into acustomermaster (companyid, customerid, "
                                 "customername, currencyid) values (1, ?, ?, 1)"),
            {id, QStringLiteral("Customer %1").arg(id)});
        c.execute(QStringLiteral("insert into ausergroupcusgroupdetails (usergroupid, "
                                 "cusgroupid) values (1, ?)"),
            {id});
        // The receipt of 500 is dated 2026-01-05, before the invoices of 2026-02-01, and belongs
        // to department 1. Its 500 covers the five invoices of 100 each exactly.
        c.execute(QStringLiteral("insert into receiptvoucherheader (companyid, receiptid, "
                                 "receiptno, receiptdate, customerid, departmentid, "
                                 "advanceamount, cancelled) values (1, ?, ?, ?, ?, 1, 500, 0)"),
            {id, QStringLiteral("RB%1").arg(id), QDate(2026, 1, 5), id});
        for (int i = 0; i < 5; ++i)
            c.execute(QStringLiteral("insert into losinvoiceheader (ihcompanyid, ihshopid, "
                                     "ihinvoiceid, ihinvoiceno, ihinvoicedate, ihcustomerid, "
                                     "ihinvoiceamount, ihsettledamount) "
                                     "values (1, 1, ?, ?, ?, ?, 100, 0)"),
                {id * 10 + i, QStringLiteral("IB%1").arg(id * 10 + i), QDate(2026, 2, 1), id});
    }
    t.commit();
}

} // namespace

// Each test builds its own TestDatabase, so no test depends on what another wrote. The tests that
// run on every engine get their rows from TestDatabase helpers in their _data slots.
class TestSettleCli : public QObject {
    Q_OBJECT
private slots:
    void argumentsCheckedFirst_data();
    void argumentsCheckedFirst();
    void refusalsWriteNothing_data();
    void refusalsWriteNothing();
    void windowAndCommandLineAlike_data();
    void windowAndCommandLineAlike();
    void userGivenIsRecorded();
    void cancel();
    // Uses addRaceEngineRows rather than addEngineRows.
    void raceWithTheWindow_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addRaceEngineRows();
    }
    void raceWithTheWindow();
    void autoSettle_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void autoSettle();
    void autoSettleDepartments();
    void autoSettleStopsBetweenTwo();
    void progressOnATerminalOnly();
};

// Each row gives a command line and the exact text expected on standard error. settle names a
// customer, department and receipt that refusalsWriteNothing_data also uses, so each row breaks
// one thing.
void TestSettleCli::argumentsCheckedFirst_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("says");
    const QStringList settle {"--settle", "--customer", "Evergreen Farms", "--settle-department",
        "Wholesale", "--source", "receipt:RV105"};
    // 9 is a well formed company number that names no company; the next row shows the form itself
    // being refused.
    QTest::newRow("unknown company")
        << (settle + QStringList {"--company", "9"}) << "There is no company 9 in this database.\n";
    QTest::newRow("company that is no number")
        << (settle + QStringList {"--company", "abc"})
        << "--company must be a whole number from 1 to 32767, not 'abc'.\n";
    QTest::newRow("unknown user") << (settle + QStringList {"--user", "77"})
                                  << "There is no user 77 in this database.\n";
    QTest::newRow("another company's department")
        << (settle + QStringList {"--department", "9"}) << "Company 1 has no department 9.\n";
    QTest::newRow("unknown financial year") << (settle + QStringList {"--financial-year", "12"})
                                            << "There is no financial year 12 in this database.\n";
    // 2026-02-30 has the right shape but is no calendar date, so the date is checked as a date and
    // not only as a pattern.
    QTest::newRow("process date no date")
        << (settle + QStringList {"--process-date", "2026-02-30"})
        << "--process-date must be a date written yyyy-mm-dd, not '2026-02-30'.\n";
    QTest::newRow("unknown kind")
        << QStringList {"--settle", "--customer", "5", "--source", "voucher:RV105"}
        << "--source must be KIND:NUMBER, KIND one of receipt, credit-note, shop-credit-note, "
           "special-return, goods-return; not 'voucher:RV105'.\n";
    QTest::newRow("no source") << QStringList {"--settle", "--customer", "5"}
                               << "--settle needs --source.\n";
    // A receipt is a head-office document, so naming a shop for it is refused.
    QTest::newRow("a shop for a head-office document")
        << (settle + QStringList {"--shop", "1"})
        << "--shop is for shop documents; a advance receipt is head office's.\n";
    QTest::newRow("date no date")
        << (settle + QStringList {"--date", "10/12/2026"})
        << "--date must be a date written yyyy-mm-dd, not '10/12/2026'.\n";
    QTest::newRow("invoice without an amount") << (settle + QStringList {"--invoice", "SS935"})
                                               << "--invoice must be NUMBER=AMOUNT, not 'SS935'.\n";
    // 1.005 has three decimals and is refused as given, not rounded.
    QTest::newRow("amount of three decimals")
        << (settle + QStringList {"--invoice", "SS935=1.005"})
        << "--invoice SS935 needs an amount of at most two decimals, not below zero, not "
           "'1.005'.\n";
    QTest::newRow("the same invoice twice")
        << (settle + QStringList {"--invoice", "SS935=1", "--invoice", "SS935=2"})
        << "--invoice names SS935 twice.\n";
    // The name carries an escape character, so the value is refused before it can be echoed to a
    // terminal.
    QTest::newRow("a control character in a name")
        << QStringList {"--settle", "--customer", "Ever\x1b[2Jgreen", "--source", "receipt:RV105"}
        << "--customer takes a value without control characters.\n";
    QTest::newRow("a reason without --cancel")
        << (settle + QStringList {"--reason", "x"}) << "--reason goes with --cancel.\n";
    QTest::newRow("a dry run of --settle")
        << (settle + QStringList {"--dry-run"}) << "--dry-run goes with --auto-settle.\n";
    QTest::newRow("two commands")
        << (settle + QStringList {"--cancel", "ST/1"})
        << "Give one of --settle, --cancel, --auto-settle, --history, --invoice-history, "
           "--upgrade, --report, --check and --create-*.\n";
    QTest::newRow("cancel without a reason")
        << QStringList {"--cancel", "ST/9"} << "--cancel needs --reason.\n";
    // The window's customer box accepts "Evergreen" (see windowAndCommandLineAlike), but the
    // command line wants a customer's whole name.
    QTest::newRow("unknown customer")
        << QStringList {"--settle", "--customer", "Evergreen", "--source", "receipt:RV105"}
        << "No customer among the customers user 1 may settle for is named 'Evergreen'.\n";
    // User 2's group does not cover customer 2, so that customer is reported as unknown to that
    // user.
    QTest::newRow("customer of another user's group")
        << QStringList {"--settle", "--user", "2", "--customer", "2", "--source", "receipt:RV102"}
        << "No customer among the customers user 2 may settle for has the id 2.\n";
    QTest::newRow("unknown department")
        << QStringList {"--settle", "--customer", "5", "--settle-department", "Export", "--source",
               "receipt:RV105"}
        << "No department among the departments of user 1's group is named 'Export'.\n";
    // With no --date the settlement date is 2026-12-10, the date the message gives.
    QTest::newRow("another customer's receipt")
        << QStringList {"--settle", "--customer", "5", "--source", "receipt:RV101"}
        << "Evergreen Farms (5) has no open advance receipt RV101 dated up to 2026-12-10.\n";
    // RV105 is dated after 2026-03-01, so it is not among the documents open on that date.
    QTest::newRow("a document dated after the settlement")
        << (settle + QStringList {"--date", "2026-03-01"})
        << "Evergreen Farms (5) has no open advance receipt RV105 dated up to 2026-03-01.\n";
    QTest::newRow("an invoice the list does not show")
        << (settle + QStringList {"--invoice", "SS903=1"})
        << "Invoice SS903 is not among the open invoices the window lists for Evergreen Farms "
           "(5) on 2026-12-10.\n";
    QTest::newRow("unknown settlement to cancel")
        << QStringList {"--cancel", "ST/99", "--reason", "x"}
        << "No settlement of company 1 is numbered ST/99.\n";
}

// Status 2 marks arguments refused before any work. stdout stays empty, and the written rows are
// compared before and after to show that the refusal changed nothing.
void TestSettleCli::argumentsCheckedFirst()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, says);
    TestDatabase db(QStringLiteral("sqlite"));
    const QStringList before = written(db.connection());
    const Run r = host(db.address(), arguments);
    QCOMPARE(r.err, says);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.status, 2);
    QCOMPARE(written(db.connection()), before);
}

// setup is SQL run before the baseline is taken; an empty setup means none. These refusals use the
// windows' own messages, as the window would show them, and exit with 1 rather than 2.
void TestSettleCli::refusalsWriteNothing_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("says");
    const QStringList evergreen {
        "--settle", "--customer", "Evergreen Farms", "--source", "receipt:RV105"};
    QTest::newRow("no department") << evergreen << ""
                                   << "Select the department\n";
    // The department is given by id here and by name in the other tests; both forms are accepted.
    const QStringList settle = evergreen + QStringList {"--settle-department", "1"};
    QTest::newRow("beyond the invoice")
        << (settle + QStringList {"--invoice", "SS935=1293.92"}) << ""
        << "Settlement amount can't be greater than invoice amount\n";
    // 1293.91 + 1209.46 + 100 = 2603.37, which is 17.12 more than the 2586.25 that autoSettle
    // spends of RV105.
    QTest::newRow("beyond the receipt")
        << (settle +
               QStringList {"--invoice", "SS935=1293.91", "--invoice", "SA934=1209.46", "--invoice",
                   "SP936=100"})
        << ""
        << "Can not Settle more than receipt amount\n";
    QTest::newRow("nothing to settle") << (settle + QStringList {"--invoice", "SS935=0"}) << ""
                                       << "Enter settlement amount\n";
    // A date equal to the freeze date is refused; only a later one passes.
    QTest::newRow("dated on the freeze date")
        << (settle + QStringList {"--date", "2026-06-30"}) << ""
        << "The date must be later than Accounts Freeze Date\n";
    // The rights string lacks N, and the message names that right. Only the row for interface 5011
    // is changed.
    QTest::newRow("no right to create")
        << settle
        << "update auserrights set functionrights = 'EDP' where userid = 1 and interfaceid = 5011"
        << "User 1 may not create settlements (right N).\n";
    // The window would ask this question. Standard input here is a pipe, so the host takes the
    // answer as No and says why.
    QTest::newRow("a year not open to the user, no terminal to ask")
        << (settle + QStringList {"--date", "2027-04-15"}) << ""
        << "Date entered does not fall in the current financial year Do you want to continue ? "
           "No: there is no terminal to answer on.\n";
    // ST/1 is dated before the freeze date, ST/4 is already cancelled, and ST/9 can be cancelled,
    // so the reason rows that follow fail on their reasons alone.
    QTest::newRow("cancel: frozen")
        << QStringList {"--cancel", "ST/1", "--reason", "x"} << ""
        << "This entry cannot be deleted because the date is before account freeze date\n";
    QTest::newRow("cancel: already cancelled")
        << QStringList {"--cancel", "ST/4", "--reason", "x"} << ""
        << "Settlement ST/4 is already cancelled; nothing was changed.\n";
    // A reason made only of spaces counts as no reason.
    QTest::newRow("cancel: empty reason")
        << QStringList {"--cancel", "ST/9", "--reason", "  "} << ""
        << "Enter reason for deletion\n";
    QTest::newRow("cancel: a reason longer than its column")
        << QStringList {"--cancel", "ST/9", "--reason", QString(256, u'x')} << ""
        << "The reason can hold at most 255 characters.\n";
    QTest::newRow("cancel: a line break in the reason")
        << QStringList {"--cancel", "ST/9", "--reason", "paid\ntwice"} << ""
        << "The reason cannot hold control characters such as tabs or line breaks.\n";
    // NEP lacks D, the right the message names.
    QTest::newRow("cancel: no right to delete")
        << QStringList {"--cancel", "ST/9", "--reason", "x"}
        << "update auserrights set functionrights = 'NEP' where userid = 1 and interfaceid = 5011"
        << "User 1 may not cancel settlements (right D).\n";
}

void TestSettleCli::refusalsWriteNothing()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, setup);
    QFETCH(QString, says);
    TestDatabase db(QStringLiteral("sqlite"));
    // The setup runs before the baseline is taken, so the rights change is not counted as
    // something the host wrote.
    if (!setup.isEmpty())
        db.connection().execute(setup);
    const QStringList before = written(db.connection());
    const Run r = host(db.address(), arguments);
    QCOMPARE(r.err, says);
    QCOMPARE(r.out, QString());
    QCOMPARE(r.status, 1);
    QCOMPARE(written(db.connection()), before);
}

// One pair of rows per engine. The goods-return row names customer and department by id, while the
// window picks Adriatic and Wholesale by name; the comparison in the test only holds if both name
// the same ones.
void TestSettleCli::windowAndCommandLineAlike_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QStringList>("arguments");
    for (const QString &e : TestDatabase::engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(": receipt poured over the oldest")))
            << e
            << QStringList {"--settle", "--customer", "Evergreen Farms", "--settle-department",
                   "Wholesale", "--source", "receipt:RV105"};
        QTest::newRow(qPrintable(e + QStringLiteral(": goods return, amounts by hand")))
            << e
            << QStringList {"--settle", "--customer", "1", "--settle-department", "1", "--source",
                   "goods-return:GRN501", "--invoice", "SS903=150", "--invoice", "SA902=40"};
    }
}

void TestSettleCli::windowAndCommandLineAlike()
{
    QFETCH(QString, engine);
    QFETCH(QStringList, arguments);
    // Two fresh databases of the same engine: one is written by the window and the other by the
    // host, so each starts from the same rows.
    TestDatabase byWindow(engine), byHost(engine);
    {
        // The window's work sits in its own scope, so the Entry is gone before the host runs and
        // before the databases are compared.
        Entry e(byWindow);
        MessageRecorder messages;
        Entry::pick(e.form->cboDept, QStringLiteral("Wholesale"));
        // The row is recognised by its --invoice arguments: it is the goods return with amounts
        // typed by hand. Every other row is the receipt spread automatically over the oldest
        // invoices.
        if (arguments.contains(QStringLiteral("--invoice"))) {
            Entry::pick(e.form->cboCustomer, QStringLiteral("Adriatic"));
            e.form->optGoodsReturn->click();
            Entry::pick(e.form->cboShop, QStringLiteral("Central"));
            Entry::pick(e.form->cbogoodsreturn, QStringLiteral("GRN501"));
            amountInDialog(e, QStringLiteral("SS903"), QStringLiteral("150"));
            amountInDialog(e, QStringLiteral("SA902"), QStringLiteral("40"));
        } else {
            Entry::pick(e.form->cboCustomer, QStringLiteral("Evergreen"));
            Entry::pick(e.form->cboReceipt, QStringLiteral("RV105"));
            e.form->optAuto->click();
        }
        e.form->cmdOk->click();
        // An empty list shows that the window raised no message box while saving.
        QCOMPARE(messages.texts(), QStringList());
        // ST/11 follows the fixture's settlements, and the host must report the same number.
        QCOMPARE(e.form->settlementNo(), QStringLiteral("ST/11"));
    }
    const Run r = host(byHost.address(), arguments);
    QCOMPARE(r.err, QString());
    QCOMPARE(r.out, QStringLiteral("ST/11\n"));
    QCOMPARE(r.status, 0);
    const QStringList window = written(byWindow.connection());
    const QStringList commandLine = written(byHost.connection());
    QCOMPARE(commandLine, window);
    // The last entry is the history-detail dump. Finding the row's invoice there (SS903 for the
    // goods return, SA934 for the receipt) rules out two equal but empty histories.
    QVERIFY(window.last().contains(u"SS903") || window.last().contains(u"SA934"));
}

void TestSettleCli::userGivenIsRecorded()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Connection &c = db.connection();
    // Gives user 4 the rights N, E, D and P on every interface, not only the settlement one.
    c.execute(QStringLiteral("update auserrights set functionrights = 'NEDP' where userid = 4"));
    const Run r = host(db.address(),
        {"--user", "4", "--settle", "--customer", "Evergreen Farms", "--settle-department", "1",
            "--source", "receipt:RV105", "--invoice", "SS935=12.50"});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.status, 0);
    // The audit row records the user given on the command line, the new number, mode N and
    // "command line" as its details.
    QCOMPARE(dump(c, QStringLiteral("select userid, recordno, mode, details from auserauditing")),
        QStringList {"4|ST/11|N|command line"});
    QCOMPARE(dump(c,
                 QStringLiteral("select userid, username, action from "
                                "customersettlementhistory where csno = 'ST/11'")),
        QStringList {"4|admin|N"});
    // The single line takes 12.50 exactly, compared as Money rather than as text.
    QCOMPARE(TextForms::toMoney(c.scalar(
                 QStringLiteral("select d.settlementamount from customersettlementdetail d "
                                "join customersettlementheader h on h.csid = d.csid "
                                "and h.companyid = d.companyid where h.csno = 'ST/11'"))),
        *Money::parse(u"12.50"));
}

void TestSettleCli::cancel()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Connection &c = db.connection();
    c.execute(QStringLiteral("update auserrights set functionrights = 'NEDP' where userid = 4"));
    // Reads SS903's settled amount before the cancel, so the test checks only the change the
    // cancel makes.
    const Money before = settledOn(c, "losinvoiceheader", "ihsettledamount", "ihinvoiceid", 903);
    // ST/10 took 150.25 of SS903.
    const Run r =
        host(db.address(), {"--user", "4", "--cancel", "ST/10", "--reason", "paid twice"});
    QCOMPARE(r.err, QString());
    QCOMPARE(r.out, QStringLiteral("Cancelled ST/10.\n"));
    QCOMPARE(r.status, 0);
    QCOMPARE(dump(c,
                 QStringLiteral("select cancelled, cancelledremarks from "
                                "customersettlementheader where csno = 'ST/10'")),
        QStringList {"1|paid twice"});
    // Cancelling must return exactly what ST/10 took, 150.25, to the invoice.
    QCOMPARE(settledOn(c, "losinvoiceheader", "ihsettledamount", "ihinvoiceid", 903),
        before - *Money::parse(u"150.25"));
    QCOMPARE(dump(c,
                 QStringLiteral("select userid, action, reason from "
                                "customersettlementhistory where csno = 'ST/10' "
                                "and action = 'D'")),
        QStringList {"4|D|paid twice"});
    // The cancel must leave the tables consistent with each other.
    QVERIFY(Consistency::check(c).clean());
}

void TestSettleCli::raceWithTheWindow()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    Entry e(db);
    MessageRecorder messages;
    e.receiptOf(QStringLiteral("Evergreen"), QStringLiteral("RV105"));
    e.form->optAuto->click();
    // The window spends the whole receipt; inside its save, before it
    // commits, the command line composes a settlement of the same receipt
    // from what it reads then: all of it open.
    std::unique_ptr<Connection> observer = db.openAnother();
    QProcess cli;
    cli.setProcessEnvironment(headless());
    bool waitedForTheWindow = false;
    // The hook runs on this thread inside the window's save, so the window's transaction stays
    // open for as long as the hook blocks. It starts the host once, on the audit insert, and
    // returns at once for every other statement.
    c.setStatementHook([&](const QString &sql) {
        if (cli.state() != QProcess::NotRunning ||
            !sql.startsWith(QLatin1String("insert into auserauditing")))
            return;
        cli.start(QStringLiteral(HOST),
            {"--database", db.address(), "--settle", "--customer", "5", "--settle-department", "1",
                "--source", "receipt:RV105"});
        cli.waitForStarted();
        if (db.isPostgres()) {
            // Seen waiting for a lock the window holds (the receipt's row).
            for (int i = 0; i < 400 && !waitedForTheWindow; ++i) {
                waitedForTheWindow =
                    observer
                        ->scalar(QStringLiteral("select count(*) from pg_locks where not granted"))
                        .toInt() > 0;
                QThread::msleep(50);
            }
        } else {
            // It reads freely, then its save waits for the window's to end.
            QThread::msleep(1500);
            waitedForTheWindow = cli.state() != QProcess::NotRunning;
        }
    });
    e.form->cmdOk->click();
    // The hook is removed so that later statements do not start the host again.
    c.setStatementHook({});
    QVERIFY(cli.waitForFinished(120000));
    QVERIFY(waitedForTheWindow);
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(e.form->settlementNo(), QStringLiteral("ST/11"));
    // The command line's save checked the receipt again under the lock.
    QCOMPARE(QString::fromUtf8(cli.readAllStandardError()),
        QStringLiteral("Can not Settle more than receipt amount\n"));
    QCOMPARE(cli.exitCode(), 1);
    // 9 settlements in the fixture plus the window's one make 10; the host added none.
    QCOMPARE(settlements(c), 10);
    QVERIFY(Consistency::check(c).clean());
}

void TestSettleCli::autoSettle()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    const QStringList before = written(c);
    // A dry run must print the plan and write nothing.
    const Run dry =
        host(db.address(), {"--auto-settle", "--customer", "Evergreen Farms", "--dry-run"});
    QCOMPARE(dry.err, QString());
    QCOMPARE(dry.status, 0);
    QCOMPARE(written(c), before);
    // Oldest document first, each over the oldest invoices left open.
    const QStringList planned {
        "would settle  Evergreen Farms (5)  receipt RV105  2586.25  HS605, DN210, PV705, FN809, "
        "SDN933, SA934",
        "would settle  Evergreen Farms (5)  credit-note CN209  505.50  SA934, SS935",
        "would settle  Evergreen Farms (5)  shop-credit-note SCN305  302.50  SS935",
        "would settle  Evergreen Farms (5)  special-return SPR405  420.75  SS935",
        "Would save 4 settlement(s) of 10 invoice(s), 3815.00 in all; 0 refused."};
    // 2586.25 + 505.50 + 302.50 + 420.75 = 3815.00. The 10 invoices count settlement lines: SA934
    // and SS935 each appear in more than one settlement, so only 7 distinct invoices are named.
    QCOMPARE(dry.out.split(u'\n', Qt::SkipEmptyParts), planned);

    const Run run = host(db.address(), {"--auto-settle", "--customer", "5"});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);
    QStringList saved = planned;
    // The real run prints the same lines, with ST/11 to ST/14 in place of "would settle" and
    // "Saved" in the summary.
    for (int i = 0; i < 4; ++i)
        saved[i].replace(QStringLiteral("would settle"), QStringLiteral("ST/%1").arg(11 + i));
    saved.last().replace(QStringLiteral("Would save"), QStringLiteral("Saved"));
    QCOMPARE(run.out.split(u'\n', Qt::SkipEmptyParts), saved);
    // 9 fixture settlements plus 4 new ones make 13.
    QCOMPARE(settlements(c), 13);
    // The receipt is spent to the last cent; what the notes settle follows on.
    QCOMPARE(TextForms::toMoney(c.scalar(
                 QStringLiteral("select sum(d.settlementamount) from customersettlementdetail d "
                                "join customersettlementheader h on h.csid = d.csid and "
                                "h.companyid = d.companyid where h.csno = 'ST/11'"))),
        *Money::parse(u"2586.25"));
    QVERIFY(Consistency::check(c).clean());

    // A second run finds every document spent and writes nothing, still exiting with 0.
    const Run again = host(db.address(), {"--auto-settle", "--customer", "5"});
    QCOMPARE(again.out, QStringLiteral("Nothing to settle.\n"));
    QCOMPARE(again.status, 0);
    QCOMPARE(settlements(c), 13);
}

void TestSettleCli::autoSettleDepartments()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Connection &c = db.connection();
    // Harbour Bakery's receipt of no department.
    c.execute(QStringLiteral("update receiptvoucherheader set departmentid = null "
                             "where receiptid = 108"));
    const QStringList before = written(c);
    // One document without a department refuses the whole run with status 2, even though the other
    // documents could be settled.
    const Run refused = host(db.address(), {"--auto-settle", "--customer", "Harbour Bakery"});
    QCOMPARE(refused.err,
        QStringLiteral("Nothing was settled: 1 open document(s) have no department of their own "
                       "(receipt RV108 of Harbour Bakery (8)); give --settle-department.\n"));
    QCOMPARE(refused.status, 2);
    QCOMPARE(written(c), before);

    const Run run = host(db.address(),
        {"--auto-settle", "--customer", "Harbour Bakery", "--settle-department", "Wholesale"});
    QCOMPARE(run.err, QString());
    QCOMPARE(run.status, 0);
    // The receipt's settlement is the department given; the other documents
    // keep their own, Retail (the credit note's, the Harbour Shop's), each
    // numbered by its department's prefix.
    QCOMPARE(dump(c,
                 QStringLiteral("select csno, departmentid from customersettlementheader "
                                "where csid > 9 order by csid")),
        (QStringList {"ST/11|1", "RT/3|2", "RT/4|2", "RT/5|2", "RT/6|2"}));
}

void TestSettleCli::autoSettleStopsBetweenTwo()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Connection &c = db.connection();
    // 400 customers give a run too long to end before the interrupt.
    addCustomers(c, 400);
    const int before = settlements(c);
    QProcess p;
    p.setProcessEnvironment(headless());
    // With no --customer the run covers every customer.
    p.start(QStringLiteral(HOST), {"--database", db.address(), "--auto-settle"});
    QVERIFY(p.waitForStarted());
    // The interrupt is sent only after the first output, so it lands while settlements are being
    // saved.
    QVERIFY(p.waitForReadyRead(60000));
    ::kill(pid_t(p.processId()), SIGINT);
    QVERIFY(p.waitForFinished(120000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    // 130 is the usual exit code for a program ended by SIGINT, 128 + 2, and the host reaches it
    // through a normal exit.
    QCOMPARE(p.exitCode(), 130);
    const QStringList lines =
        QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    QVERIFY2(lines.last().startsWith(u"Stopped by Ctrl+C after "), qPrintable(lines.last()));
    // Each settlement told is whole in the database, and none other is there.
    const int told = int(lines.filter(QRegularExpression(QStringLiteral("^ST/\\d+  "))).size());
    QVERIFY(told > 0);
    QVERIFY(told < 400);
    QCOMPARE(settlements(c), before + told);
    QVERIFY(Consistency::check(c).clean());
}

void TestSettleCli::progressOnATerminalOnly()
{
    // script runs the host on a pseudo-terminal; without it the test is skipped.
    const QString script = QStandardPaths::findExecutable(QStringLiteral("script"));
    if (script.isEmpty())
        QSKIP("util-linux's script, which gives a program a terminal, is not installed");
    TestDatabase db(QStringLiteral("sqlite"));
    // Both paths are wrapped in single quotes because script passes the command to a shell.
    const QString command = QStringLiteral("'%1' --database '%2' --auto-settle --customer 5")
                                .arg(QStringLiteral(HOST), db.address());
    QProcess p;
    p.setProcessEnvironment(headless());
    // -q silences script's own messages, -e returns the host's exit code, -f flushes output as it
    // comes, -c gives the command, and /dev/null keeps no typescript file.
    p.start(script, {"-qefc", command, "/dev/null"});
    QVERIFY(p.waitForFinished(120000));
    QCOMPARE(p.exitCode(), 0);
    const QString terminal = QString::fromUtf8(p.readAllStandardOutput());
    // The count runs on the line below the settlements and is wiped before each.
    QVERIFY2(terminal.contains(u"4 of 4 settlements"), qPrintable(terminal));
    // A carriage return followed by the erase sequence is how the progress count is rewritten in
    // place.
    QVERIFY(terminal.contains(u"\r\x1b[K"));
    QVERIFY(terminal.contains(u"Saved 4 settlement(s) of 10 invoice(s), 3815.00 in all"));
    // Through a pipe only the lines come.
    TestDatabase again(QStringLiteral("sqlite"));
    const Run piped = host(again.address(), {"--auto-settle", "--customer", "5"});
    QCOMPARE(piped.err, QString());
    // Through a pipe no escape character appears at all, so no progress line is written.
    QVERIFY(!piped.out.contains(u"\x1b"));
}

// QTEST_MAIN creates the application object and runs every private slot, each _data slot feeding
// the test of the same name.
QTEST_MAIN(TestSettleCli)
#include "tst_settlecli.moc"
