/*
 * Checks that cancelling a customer settlement gives back every settled invoice amount once and
 * leaves the database consistent. It also checks that a cancellation either happens whole or not
 * at all, and that the cancellation reason is stored exactly or refused. Data-driven cases get one
 * row per database engine from engines() and build a fresh TestDatabase each time. Each case saves
 * a settlement through SettlementWriter and then cancels it in one of three ways: by calling
 * Cancellation::cancel directly, by clicking Delete on FrmMaster's grid, or by running another
 * process. Results are compared through snapshot(), settledAmounts() and Consistency::check
 * findings. The dialog cases drive frmcancel with simulated keys, pastes and drops, while
 * MessageRecorder and ModalWatcher answer and record the message boxes and modal windows that
 * appear.
 */
#include "basdividozori.h"
#include "cancellation.h"
#include "consistency.h"
#include "drafts.h"
#include "flexgrid.h"
#include "frmcancel.h"
#include "frmmaster.h"
#include "messagebox.h"
#include "testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace BasDiviDozori;

namespace {

// Evergreen Farms' receipt RV105 over one invoice of every shop kind that
// keeps a settled amount, export invoice included.
SettlementDraft everyKind()
{
    // The source of this draft is the advance receipt with document id 105; checkFindsADifference
    // later expects a finding to name 105 as the source.
    Drafts::Draft d(5, SourceKind::AdvanceReceipt, 105);
    // The settled amounts on the Central Shop lines (10.00 to 30.00 for invoices 934 to 940) are
    // the rises that EveryKindSettled expects. The Head Quarters line for 605 is part of the
    // draft, but it has no entry in EveryKindSettled, so settledAmounts never reads it.
    d.d.rows = Drafts::numbered(
        {Drafts::line("Central Shop", "SA934", "900.00", "10.00", 934, "SSERVICE", 1),
            Drafts::line("Central Shop", "SS935", "900.00", "20.00", 935, "SSALES", 1),
            Drafts::line("Central Shop", "SP936", "900.00", "3.00", 936, "SSPECIAL", 1),
            Drafts::line("Central Shop", "SB937", "900.00", "4.00", 937, "BOOKINVOICE", 1),
            Drafts::line("Central Shop", "EX938", "900.00", "5.00", 938, "RE", 1),
            Drafts::line("Central Shop", "RB939", "900.00", "6.00", 939, "RBI", 1),
            Drafts::line("Central Shop", "UB940", "900.00", "30.00", 940, "UTB", 1),
            Drafts::line("Head Quarters", "HS605", "249.99", "7.00", 605, "HSERVICE", 0)});
    return d;
}

// One watched invoice: the table, its settled-amount column, its key column, the invoice id, and
// the amount everyKind settles on it, written as a decimal string for Money::parse.
struct Settled {
    const char *table, *column, *idColumn;
    int id;
    const char *amount;
};
// Kept in the same order as everyKind's Central Shop lines, so index i of settledAmounts pairs
// with EveryKindSettled[i]. For example, entry 0 reads aisettledamount of invoice 934 and expects
// a rise of 10.00.
const Settled EveryKindSettled[] = {
    {"LosAccountsInvoiceHeader", "aisettledamount", "aiinvoiceid", 934, "10.00"},
    {"LosInvoiceHeader", "ihsettledamount", "ihinvoiceid", 935, "20.00"},
    {"losspecialinvoiceheader", "ihsettledamount", "ihinvoiceid", 936, "3.00"},
    {"losserviceinvheader", "serinvhsettled", "serinvhid", 937, "4.00"},
    {"losexportheader", "rehSettledAmount", "rehExportID", 938, "5.00"},
    {"losApartmentBillHeader", "abhsettledamount", "abhbillid", 939, "6.00"},
    {"losTenantServiceBillHeader", "tbhsettledamount", "tbhbillid", 940, "30.00"},
};

// Reads the entries in array order, so two calls can be compared as whole lists, or element by
// element against EveryKindSettled.
QList<Money> settledAmounts(Connection &c)
{
    QList<Money> out;
    for (const Settled &s : EveryKindSettled)
        out << settledOn(c, s.table, s.column, s.idColumn, s.id);
    return out;
}

// An empty list means the check found no difference; most cases compare against QStringList()
// after each step.
QStringList findings(Connection &c)
{
    return Consistency::check(c).lines();
}

// Saves through SettlementWriter with the test audit details and returns the settlementId read
// from the local draft after save. Tests use that id as the csid to cancel.
qint32 saved(Connection &c, SettlementDraft d)
{
    SettlementWriter(c).save(d, Drafts::audit());
    return d.settlementId;
}

// 255 characters as the database counts them, none of them Latin-1 only:
// letters of three scripts, a character outside the basic plane (two
// UTF-16 units), blanks kept at both ends.
QString widestReason()
{
    // Each pass over this piece adds 17 characters in 18 UTF-16 units: four blanks, six Latin
    // letters, four Cyrillic, two CJK, and one emoji stored as a surrogate pair.
    const QString piece = QString::fromUtf8(" Ørsted Тест 東京 \U0001F600");
    QString reason;
    int characters = 0;
    // A unit counts as a character unless it is a high surrogate, so the surrogate pair is counted
    // once, on its low half. With a limit of 255, fifteen full passes reach it exactly: 255
    // characters in 270 units.
    while (characters < Cancellation::MaxReasonLength) {
        for (QChar c : piece) {
            if (characters == Cancellation::MaxReasonLength)
                break;
            reason += c;
            if (!c.isHighSurrogate())
                ++characters;
        }
    }
    if (reason.back().isHighSurrogate())
        reason.chop(1), --characters;
    // Pads with blanks if the pieces stopped short of the limit; with the piece above and a limit
    // of 255, nothing is added.
    while (characters < Cancellation::MaxReasonLength)
        reason += u' ', ++characters;
    return reason;
}

// The exact refusal texts. They are compared both with SaveRefusal::message() and with the text of
// the message box the dialog shows.
const QString TooLong = QStringLiteral("The reason can hold at most 255 characters.");
const QString Control =
    QStringLiteral("The reason cannot hold control characters such as tabs or line breaks.");
// Shown for a lone high or low surrogate, a unit that is only half a character.
const QString HalfCharacter = QStringLiteral("The reason holds a character that cannot be stored.");

} // namespace

// Each private slot is a Qt Test case, and each slot ending in _data fills the rows for the case
// of the same name. Most cases take one row per engine from engines(), while twoDesksCancelOnce
// takes race engine rows instead.
class TestCancel : public QObject {
    Q_OBJECT
private slots:
    // Runs before every case and installs an empty message box handler, so no answer set by an
    // earlier case carries over.
    void init() { MessageBoxes::setHandler({}); }
    // Has no _data slot; it runs once, on sqlite only.
    void dataInUse();

    void givesBackEveryKind_data() { engines(); }
    void givesBackEveryKind();
    void reasonIsBound_data() { engines(); }
    void reasonIsBound();
    void emptyReasonIsRefused_data() { engines(); }
    void emptyReasonIsRefused();
    void secondCancellationChangesNothing_data() { engines(); }
    void secondCancellationChangesNothing();
    void faultAtEachStep_data();
    void faultAtEachStep();
    void twoDesksCancelOnce_data()
    {
        TestDatabase::addEngineColumn();
        // Fills the engine rows for the two-process race, which uses its own set of engines.
        TestDatabase::addRaceEngineRows();
    }
    void twoDesksCancelOnce();
    void checkFindsADifference_data() { engines(); }
    void checkFindsADifference();
    void checkFromTheHost_data() { engines(); }
    void checkFromTheHost();
    void checkNamesDocuments_data() { engines(); }
    void checkNamesDocuments();

    void reasonDialog();
    void reasonDialogClosedByTheWindowButton_data();
    void reasonDialogClosedByTheWindowButton();
    void deleteFromTheBrowser_data();
    void deleteFromTheBrowser();
    void deleteAfterAnotherDeskCancelled_data() { engines(); }
    void deleteAfterAnotherDeskCancelled();
    void cancelInASearchedList_data() { engines(); }
    void cancelInASearchedList();
    void reasonStoredExactlyOrRefused_data();
    void reasonStoredExactlyOrRefused();
    void reasonBoxTakesOnlyWhatIsStored_data();
    void reasonBoxTakesOnlyWhatIsStored();
    void reasonDialogEnterAndFrame();
    void longReasonFromTheBrowser_data() { engines(); }
    void longReasonFromTheBrowser();

private:
    // Adds the "engine" column and one row per engine; each case reads it with QFETCH and opens a
    // TestDatabase on it.
    static void engines()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
};

// Saves a settlement that touches every invoice kind, cancels it, and checks that every settled
// amount returns to its earlier value.
void TestCancel::givesBackEveryKind()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    // Starting from clean findings means any difference found later comes from the save or the
    // cancel.
    QCOMPARE(findings(c), QStringList());
    const QList<Money> before = settledAmounts(c);
    const qint32 id = saved(c, everyKind());
    const QList<Money> after = settledAmounts(c);
    // Each amount must rise by exactly its settled line; for example, after[0] - before[0] must
    // equal 10.00 for invoice 934.
    for (int i = 0; i < after.size(); ++i)
        QCOMPARE(
            after[i] - before[i], *Money::parse(QString::fromLatin1(EveryKindSettled[i].amount)));
    QCOMPARE(findings(c), QStringList());

    // Company 1 and the new csid; a first cancellation must report Cancelled.
    QCOMPARE(Cancellation::cancel(c, 1, id, QStringLiteral("Wrong customer"), Drafts::audit()),
        Cancellation::Outcome::Cancelled);
    QCOMPARE(settledAmounts(c), before);
    QCOMPARE(dump(c,
                 QStringLiteral("select cancelled, cancelledremarks from "
                                "customersettlementheader where csid = ? and companyid = 1"),
                 {id}),
        QStringList {"1|Wrong customer"});
    // Cancelling writes one audit row with mode 'D'. ST/11 is the number this saved settlement
    // gets in the demo data.
    QCOMPARE(dump(c,
                 QStringLiteral("select recordno, mode, interfaceid from auserauditing "
                                "where recordid = ? and mode = 'D'"),
                 {id}),
        QStringList {"ST/11|D|5011"});
    QCOMPARE(findings(c), QStringList());
    // Whether it succeeds or fails, cancel must not leave a transaction open on the connection.
    QVERIFY(!c.inTransaction());
}

// The reason holds a quote and SQL text. It must arrive in cancelledremarks exactly as given,
// which shows it is passed as a bound value.
void TestCancel::reasonIsBound()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    const qint32 id = saved(c, Drafts::evergreen());
    const QString reason = QStringLiteral("x', cancelled = 0 where 1 = 1; --");
    Cancellation::cancel(c, 1, id, reason, Drafts::audit());
    QCOMPARE(c.scalar(QStringLiteral("select cancelledremarks from customersettlementheader "
                                     "where csid = ? and companyid = 1"),
                  {id})
                 .toString(),
        reason);
    // Only two rows are cancelled. If the text had run as SQL, "cancelled = 0 where 1 = 1" would
    // have changed every header.
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from customersettlementheader where "
                                     "cancelled = 1 and companyid = 1"))
                 .toInt(),
        2); // the demo's ST/4 and this one
}

// A null reason and a reason of blanks alone must both be refused with the same message, and
// neither may change the database.
void TestCancel::emptyReasonIsRefused()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    const qint32 id = saved(c, Drafts::evergreen());
    const QStringList before = snapshot(c);
    for (const QString &reason : {QString(), QStringLiteral("   ")}) {
        try {
            Cancellation::cancel(c, 1, id, reason, Drafts::audit());
            // Reached only if cancel returns instead of throwing SaveRefusal.
            QFAIL("cancelled without a reason");
        } catch (const SaveRefusal &r) {
            QCOMPARE(r.message(), QStringLiteral("Enter reason for deletion"));
        }
    }
    QCOMPARE(snapshot(c), before);
}

// Cancelling again from a second connection must report AlreadyCancelled. It must change nothing
// and must not give the amounts back a second time.
void TestCancel::secondCancellationChangesNothing()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    const QList<Money> before = settledAmounts(c);
    const qint32 id = saved(c, everyKind());
    Cancellation::cancel(c, 1, id, QStringLiteral("first"), Drafts::audit());
    const QStringList once = snapshot(c);
    auto other = db.openAnother();
    QCOMPARE(Cancellation::cancel(*other, 1, id, QStringLiteral("second"), Drafts::audit()),
        Cancellation::Outcome::AlreadyCancelled);
    QCOMPARE(snapshot(c), once);
    // Still equal to the amounts before the save, so the second call did not take them down again.
    QCOMPARE(settledAmounts(c), before);
    QVERIFY(!other->inTransaction());
}

// One row per statement of the cancellation at which a fault is injected. "statement" is the
// prefix matched, ignoring case, against each SQL text, and "routine" is what StepRoutine must
// name for the failing step. The trailing blank in "CmdDelete_Click " is part of the expected
// name.
void TestCancel::faultAtEachStep_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("routine");
    // "database": the statement fails; "overflow": an amount overflows there;
    // "deferred": a check the database makes at COMMIT refuses.
    QTest::addColumn<QString>("fault");
    for (const QString &e : TestDatabase::engines()) {
        auto row = [&](const char *name, const char *statement, const char *routine,
                       const char *fault = "database") {
            QTest::newRow(qPrintable(e + QStringLiteral(": ") + QLatin1String(name)))
                << e << QString::fromLatin1(statement) << QString::fromLatin1(routine)
                << QString::fromLatin1(fault);
        };
        row("header", "update CustomerSettlementHeader set cancelled", "CmdDelete_Click ");
        // Targets the table of the first EveryKindSettled entry; the last reversal row targets the
        // table of the last entry.
        row("first reversal", "update LosAccountsInvoiceHeader", "Dividozoriupdate");
        row("export reversal", "update losexportheader", "Dividozoriupdate");
        row("last reversal", "update losTenantServiceBillHeader", "Dividozoriupdate");
        // On PostgreSQL the event goes in with its rows.
        if (e == u"postgresql") {
            row("history event and its rows", "with e as (insert into customersettlementhistory ",
                "CmdDelete_Click ");
        } else {
            row("history event", "insert into customersettlementhistory ", "CmdDelete_Click ");
            row("history rows", "insert into customersettlementhistorydetail", "CmdDelete_Click ");
        }
        row("audit record", "insert into auserauditing", "CmdDelete_Click ");
        row("commit", "COMMIT", "CmdDelete_Click ");
        // The empty statement never matches in the hook, so the only fault is the one
        // refuseAtCommit installs for COMMIT.
        row("commit refused by a deferred check", "", "CmdDelete_Click ", "deferred");
        // The hook throws std::overflow_error on the export update; it must come out as a
        // SaveFailure numbered ErrorNumber::Overflow.
        row("amount overflow", "update losexportheader", "Dividozoriupdate", "overflow");
    }
}

// Injects a fault at one step and checks that cancel throws SaveFailure naming that step, that it
// rolls back everything, and that a retry then succeeds.
void TestCancel::faultAtEachStep()
{
    QFETCH(QString, engine);
    QFETCH(QString, statement);
    QFETCH(QString, routine);
    QFETCH(QString, fault);
    TestDatabase db(engine);
    Connection &c = db.connection();
    const qint32 id = saved(c, everyKind());
    // Installed before the snapshot is taken, so the later comparison with the snapshot includes
    // it.
    if (fault == u"deferred")
        QVERIFY_SQL(refuseAtCommit(c));
    const QStringList before = snapshot(c);
    // The hook sees each statement's SQL before it runs. Throwing from it makes exactly that
    // statement fail, and every other statement runs as normal.
    c.setStatementHook([&](const QString &sql) {
        if (statement.isEmpty() || !sql.startsWith(statement, Qt::CaseInsensitive))
            return;
        if (fault == u"overflow")
            throw std::overflow_error("amount out of range");
        throw DbError(
            DbErrorNumber::Statement, QStringLiteral("test"), QStringLiteral("injected fault"));
    });
    try {
        Cancellation::cancel(c, 1, id, QStringLiteral("reason"), Drafts::audit());
        QFAIL("the cancellation went through");
    } catch (const SaveFailure &f) {
        // The step carried by the failure must map to the routine named in the row.
        QCOMPARE(BasDiviDozori::StepRoutine(f.step()), routine);
        if (fault == u"database")
            QCOMPARE(f.description(), QStringLiteral("injected fault"));
        else if (fault == u"deferred")
            QCOMPARE(f.number(), DbErrorNumber::IntegrityViolation);
        else
            QCOMPARE(f.number(), ErrorNumber::Overflow);
    }
    // The hook is removed before the checks and the retry, so they run without faults.
    c.setStatementHook({});
    QVERIFY(!c.inTransaction());
    // Everything done before the fault must have been undone, leaving the database as it was.
    QCOMPARE(snapshot(c), before);
    // The trigger is dropped so the retry can commit; PostgreSQL needs the table name in DROP
    // TRIGGER.
    if (fault == u"deferred")
        QVERIFY_SQL(c.execute(QStringLiteral("drop trigger commitguard_audit") +
            (c.dialect().isPostgres() ? QStringLiteral(" on auserauditing") : QString())));
    // Nothing half done: the next try goes through whole.
    QCOMPARE(Cancellation::cancel(c, 1, id, QStringLiteral("reason"), Drafts::audit()),
        Cancellation::Outcome::Cancelled);
    // A clean check after the retry shows the failed attempt left nothing half done.
    QCOMPARE(findings(c), QStringList());
}

// Two processes cancel the same settlement at once; exactly one may report "cancelled" and the
// other "already cancelled".
void TestCancel::twoDesksCancelOnce()
{
    QFETCH(QString, engine);
    // Again on a fresh database until the two cancellations overlapped: one
    // after the other they would pass without the company lock.
    for (int attempt = 0; attempt < 8; ++attempt) {
        TestDatabase db(engine);
        Connection &c = db.connection();
        const QList<Money> before = settledAmounts(c);
        const QString id = QString::number(saved(c, everyKind()));
        const QStringList args {
            QStringLiteral("cancel"), db.address(), id, QStringLiteral("@start")};
        // Both desks run RACE_SAVER with identical arguments: the cancel command, the database
        // address and the csid.
        const QList<DeskRun> runs = runDesksTimed(QStringLiteral(RACE_SAVER), {args, args});
        if (!desksOverlapped(runs))
            continue;
        QStringList lines = runs[0].lines + runs[1].lines;
        // Sorting makes the result independent of which desk won; "already cancelled" sorts before
        // "cancelled".
        lines.sort();
        QCOMPARE(lines, (QStringList {"already cancelled", "cancelled"}));
        QCOMPARE(settledAmounts(c), before);
        QCOMPARE(findings(c), QStringList());
        return;
    }
    QFAIL("the desks' cancellations never overlapped");
}

// Corrupts one invoice and then one source, and checks which document each finding names.
void TestCancel::checkFindsADifference()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    const qint32 id = saved(c, Drafts::evergreen());
    // Invoice 938 should hold no settled amount after the evergreen save, so its expected value is
    // an empty Money while 12.50 is stored.
    c.execute(QStringLiteral(
        "update losexportheader set rehsettledamount = 12.5 where rehexportid = 938"));
    const Consistency::Findings f = Consistency::check(c);
    QCOMPARE(f.invoices.size(), 1);
    QCOMPARE(f.invoices[0].kind, QStringLiteral("RE"));
    QCOMPARE(f.invoices[0].invoiceId, 938);
    QCOMPARE(f.invoices[0].shopId, 1);
    QCOMPARE(f.invoices[0].stored, *Money::parse(u"12.50"));
    QCOMPARE(f.invoices[0].expected, Money());
    QVERIFY(f.sources.isEmpty());
    // A source spent beyond what it holds.
    c.execute(QStringLiteral("update customersettlementdetail set settlementamount = 999999 "
                             "where csid = ? and companyid = 1 and losinvoiceid = 935"),
        {id});
    c.execute(QStringLiteral("update losinvoiceheader set ihsettledamount = ihsettledamount "
                             "- 20 + 999999 where ihinvoiceid = 935"));
    const Consistency::Findings g = Consistency::check(c);
    // The invoice finding for 938 is still there; the new finding is the overspent source, receipt
    // 105.
    QCOMPARE(g.invoices.size(), 1);
    QCOMPARE(g.sources.size(), 1);
    QCOMPARE(g.sources[0].kind, SourceKind::AdvanceReceipt);
    QCOMPARE(g.sources[0].documentId, 105);
}

// Runs the HOST program with --check. Exit code 0 means no differences, and 1 means one printed
// line per difference.
void TestCancel::checkFromTheHost()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    auto run = [&](QString *out) {
        QProcess host;
        host.start(QStringLiteral(HOST), {"--database", db.address(), "--check"});
        // Returns -1 when the process does not finish within 120 seconds, so the exit code
        // comparison fails.
        if (!host.waitForFinished(120000))
            return -1;
        *out = QString::fromUtf8(host.readAllStandardOutput());
        return host.exitCode();
    };
    QString out;
    QCOMPARE(run(&out), 0);
    QCOMPARE(out, QStringLiteral("No differences found.\n"));
    c.execute(QStringLiteral("update losexportheader set rehsettledamount = 12.5 "
                             "where rehexportid = 938"));
    const QStringList before = snapshot(c);
    QCOMPARE(run(&out), 1);
    // Amounts are printed with four decimals: 12.5 stored and 0 expected give a difference of
    // 12.5000.
    QCOMPARE(out,
        QStringLiteral("invoice EX938 (RE id 938), shop Central Shop (id 1), company 1: stored "
                       "12.5000, expected 0.0000, difference 12.5000\n"));
    // Snapshots are equal before and after the check, so running it changed nothing.
    QCOMPARE(snapshot(c), before); // it only reads
}

// Breaks one shop invoice, one head-office source and one shop source. Each printed line must name
// its document by number, kind, key column, shop where there is one, and company.
void TestCancel::checkNamesDocuments()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    // A shop invoice, a head-office source and a shop's source, each wrong.
    c.execute(QStringLiteral("update losexportheader set rehsettledamount = 12.5 "
                             "where rehexportid = 938"));
    c.execute(QStringLiteral("update receiptvoucherheader set advanceamount = 100 "
                             "where receiptid = 101 and companyid = 1"));
    c.execute(QStringLiteral("update losgoodsreturnnoteheader set grnhamount = 1 "
                             "where grnhgoodsreturnnoteid = 505 and grnhshopid = 1"));
    QProcess host;
    host.start(QStringLiteral(HOST), {"--database", db.address(), "--check"});
    QVERIFY(host.waitForFinished(120000));
    QCOMPARE(host.exitCode(), 1);
    QCOMPARE(QString::fromUtf8(host.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts),
        (QStringList {"invoice EX938 (RE id 938), shop Central Shop (id 1), company 1: stored "
                      "12.5000, expected 0.0000, difference 12.5000",
            "source RV101 (advance receipt, receiptid 101), company 1: settled 500.2500 beyond "
            "what it holds",
            "source GRN505 (goods return note, losGoodsreturnnoteID 505), shop Central Shop "
            "(id 1), company 1: settled 189.4000 beyond what it holds"}));
}

// Opening the dialog clears the caller's string. OK stays disabled until the box holds more than
// blanks, typed apostrophes are dropped, and OK hands back the text with its blanks kept.
void TestCancel::reasonDialog()
{
    QString reason = QStringLiteral("left over");
    frmcancel dialog(reason);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Reason for deletion"));
    QCOMPARE(reason, QString());
    auto *text = dialog.findChild<QLineEdit *>(QStringLiteral("txtcanreason"));
    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("cmdok"));
    QVERIFY(!ok->isEnabled());
    QTest::keyClicks(text, QStringLiteral("  "));
    QVERIFY(!ok->isEnabled());
    QTest::keyClicks(text, QStringLiteral("it's wrong "));
    // Typing "it's wrong " after two blanks leaves "  its wrong ", because the apostrophe is
    // dropped.
    QCOMPARE(text->text(), QStringLiteral("  its wrong "));
    QVERIFY(ok->isEnabled());
    text->selectAll();
    QTest::keyClick(text, Qt::Key_Delete);
    QVERIFY(!ok->isEnabled());
    QTest::keyClicks(text, QStringLiteral(" dup "));
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(reason, QStringLiteral(" dup "));
    // After OK the button is disabled again and the dialog is hidden with Accepted.
    QVERIFY(!ok->isEnabled());
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

// Closing by the window button behaves like OK when the box has text; when the box is empty, the
// dialog closes and leaves the reason empty.
void TestCancel::reasonDialogClosedByTheWindowButton_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");
    QTest::newRow("with text: OK runs") << "duplicate"
                                        << "duplicate";
    QTest::newRow("empty: closes without a reason") << ""
                                                    << "";
}

void TestCancel::reasonDialogClosedByTheWindowButton()
{
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    QString got;
    frmcancel dialog(got);
    dialog.show();
    QTest::keyClicks(dialog.findChild<QLineEdit *>(QStringLiteral("txtcanreason")), typed);
    dialog.close();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(got, reason);
}

// In "answer", 0 means no answer is set because no question is expected. A null "typed" means the
// reason dialog must never show, while an empty one means it shows and closes empty. "cancelled"
// is the row's state afterwards.
void TestCancel::deleteFromTheBrowser_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("answer"); // to the question; 0 when none is asked
    QTest::addColumn<QString>("typed"); // into the reason dialog; null when it never shows
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("cancelled");
    const QString question = QStringLiteral("Are you sure you want to delete the entry - 'ST/9' ?");
    for (const QString &e : TestDatabase::engines()) {
        auto row = [&](const char *name) {
            // Returns a pointer to the new QTestData so each row below can chain its values onto
            // it.
            return &QTest::newRow(qPrintable(e + QStringLiteral(": ") + QLatin1String(name)));
        };
        *row("yes") << e << "ST/9" << int(QMessageBox::Yes) << "Paid twice"
                    << QStringList {question} << true;
        *row("no") << e << "ST/9" << int(QMessageBox::No) << QString() << QStringList {question}
                   << false;
        *row("empty reason") << e << "ST/9" << int(QMessageBox::Yes) << ""
                             << QStringList {question, "Enter reason for deletion"} << false;
        *row("already cancelled") << e << "ST/4" << 0 << QString() << QStringList() << true;
        *row("frozen") << e << "ST/3" << 0 << QString()
                       << QStringList {"This entry cannot be deleted because the date is before "
                                       "account freeze date"}
                       << false;
    }
}

// Deletes a row from the browser grid and checks the messages, the reason dialog, the row's look
// and state, and the stored record.
void TestCancel::deleteFromTheBrowser()
{
    QFETCH(QString, engine);
    QFETCH(QString, number);
    QFETCH(int, answer);
    QFETCH(QString, typed);
    QFETCH(QStringList, messages);
    QFETCH(bool, cancelled);
    TestDatabase db(engine);
    Connection &c = db.connection();
    // ST/3 lies on the freeze date.
    c.execute(
        QStringLiteral("update miscsettings set accountsfreezedate = ?"), {QDate(2026, 11, 2)});
    db.makeSession();
    FrmMaster form;
    form.Form_Load();
    form.show();
    QApplication::setActiveWindow(&form);
    FlexGrid *grid = form.grid();
    int r = 1;
    // Searches for the settlement number from row 1 down; the QVERIFY that follows fails the case
    // if it is missing.
    while (r < grid->rows() && grid->textMatrix(r, FrmMaster::ColNumber) != number)
        ++r;
    QVERIFY(r < grid->rows());
    grid->selectWholeRow(r);
    const QString id = grid->textMatrix(r, FrmMaster::ColId);
    const QStringList before = snapshot(c);

    MessageRecorder recorder;
    if (answer)
        recorder.answer(QMessageBox::StandardButton(answer));
    // When the reason dialog shows, it types the row's text and closes the window. Per
    // reasonDialogClosedByTheWindowButton, closing with text accepts and closing empty cancels.
    ModalWatcher reason([&](QWidget *w) {
        if (auto *text = w->findChild<QLineEdit *>(QStringLiteral("txtcanreason")))
            QTest::keyClicks(text, typed);
        w->close();
    });
    // Delete is disabled on a frozen row; the handler still refuses on its own.
    auto *deleteButton = form.findChild<QPushButton *>(QStringLiteral("CmdDelete"));
    // On a frozen row the button is disabled, so the handler is called directly to show that it
    // also refuses.
    if (deleteButton->isEnabled())
        deleteButton->click();
    else
        form.CmdDelete_Click();

    QCOMPARE(recorder.texts(), messages);
    if (answer)
        QCOMPARE(recorder.messages[0].defaultButton, QMessageBox::No);
    reason.stop();
    QCOMPARE(reason.seen(), typed.isNull() ? QStringList() : QStringList {"frmcancel"});
    // The selection stays on the same row whatever happened.
    QCOMPARE(grid->row(), r);
    // The commands as the row now stands, whatever was answered.
    QVERIFY(form.findChild<QPushButton *>(QStringLiteral("CmdEdit"))->isEnabled());
    // Delete is enabled only on a row that is still live and not frozen.
    QCOMPARE(deleteButton->isEnabled(), !cancelled && number != u"ST/3");
    QCOMPARE(grid->textMatrix(r, FrmMaster::ColCancelled), cancelled ? "Yes" : "No");
    if (cancelled) {
        QCOMPARE(grid->rowForeColor(r), QColor(255, 0, 0));
        QVERIFY(!form.findChild<QPushButton *>(QStringLiteral("CmdDelete"))->isEnabled());
    }
    // Only the "yes" row types text. The header must store it after "1|", with one 'D' audit row;
    // every other row must leave the database untouched.
    if (!typed.isEmpty()) {
        QCOMPARE(dump(c,
                     QStringLiteral("select cancelled, cancelledremarks from "
                                    "customersettlementheader where csid = ? and companyid = 1"),
                     {id}),
            QStringList {"1|" + typed});
        QCOMPARE(c.scalar(QStringLiteral("select count(*) from auserauditing where recordid = ? "
                                         "and mode = 'D'"),
                      {id})
                     .toInt(),
            1);
    } else {
        QCOMPARE(snapshot(c), before);
    }
    QCOMPARE(findings(c), QStringList());
    QVERIFY(!c.inTransaction());
}

// The grid still shows ST/11 as live while a second connection cancels it. This desk's Delete must
// then report the earlier cancellation, change nothing, and refresh the row.
void TestCancel::deleteAfterAnotherDeskCancelled()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    const QList<Money> before = settledAmounts(c);
    const qint32 id = saved(c, everyKind()); // ST/11
    db.makeSession();
    FrmMaster form;
    form.Form_Load();
    form.show();
    QApplication::setActiveWindow(&form);
    FlexGrid *grid = form.grid();
    int r = 1;
    while (r < grid->rows() && grid->textMatrix(r, FrmMaster::ColNumber) != u"ST/11")
        ++r;
    QVERIFY(r < grid->rows());
    grid->selectWholeRow(r);
    QCOMPARE(grid->textMatrix(r, FrmMaster::ColCancelled), QStringLiteral("No"));

    // Another desk cancels it while this browser still shows it live.
    auto other = db.openAnother();
    QCOMPARE(Cancellation::cancel(*other, 1, id, QStringLiteral("other desk"), Drafts::audit()),
        Cancellation::Outcome::Cancelled);
    const QStringList afterOther = snapshot(c);

    MessageRecorder recorder;
    recorder.answer(QMessageBox::Yes);
    // Types a reason and clicks OK, so the attempt reaches the database.
    ModalWatcher reason([](QWidget *w) {
        QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("txtcanreason")), "Paid twice");
        w->findChild<QPushButton *>(QStringLiteral("cmdok"))->click();
    });
    form.findChild<QPushButton *>(QStringLiteral("CmdDelete"))->click();
    QCOMPARE(reason.seen(), QStringList {"frmcancel"});
    QCOMPARE(recorder.texts(),
        (QStringList {"Are you sure you want to delete the entry - 'ST/11' ?",
            "This settlement was already cancelled at another desk; nothing was changed."}));
    // The other desk's reason is kept, the amounts were given back once.
    QCOMPARE(snapshot(c), afterOther);
    QCOMPARE(dump(c,
                 QStringLiteral("select cancelled, cancelledremarks from customersettlementheader "
                                "where csid = ? and companyid = 1"),
                 {id}),
        QStringList {"1|other desk"});
    QCOMPARE(settledAmounts(c), before);
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from auserauditing where recordid = ? and "
                                     "mode = 'D'"),
                  {id})
                 .toInt(),
        1);
    QCOMPARE(findings(c), QStringList());
    // The row shows what the other desk did.
    QCOMPARE(grid->row(), r);
    QCOMPARE(grid->textMatrix(r, FrmMaster::ColCancelled), QStringLiteral("Yes"));
    QCOMPARE(grid->rowForeColor(r), QColor(255, 0, 0));
    QVERIFY(!form.findChild<QPushButton *>(QStringLiteral("CmdDelete"))->isEnabled());
    QVERIFY(!c.inTransaction());
}

// A statement hook makes the header update fail as if another module held the key. The browser
// must show "Data in Use" and then a Critical box with the database text, and it must leave the
// row unchanged.
void TestCancel::dataInUse()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Connection &c = db.connection();
    db.makeSession();
    FrmMaster form;
    form.Form_Load();
    form.show();
    QApplication::setActiveWindow(&form);
    FlexGrid *grid = form.grid();
    int r = 1;
    while (r < grid->rows() && grid->textMatrix(r, FrmMaster::ColNumber) != u"ST/9")
        ++r;
    grid->selectWholeRow(r);
    const QStringList before = snapshot(c);
    // Another module holds a key the cancellation runs into.
    c.setStatementHook([](const QString &sql) {
        if (sql.startsWith(QLatin1String("update customersettlementheader"), Qt::CaseInsensitive))
            throw DbError(DbErrorNumber::IntegrityViolation, QStringLiteral("test"),
                QStringLiteral("key held elsewhere"));
    });
    MessageRecorder recorder;
    recorder.answer(QMessageBox::Yes);
    ModalWatcher reason([&](QWidget *w) {
        QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("txtcanreason")), "Paid twice");
        w->close();
    });
    // The failure is also logged as a Qt warning; declaring it expected keeps it from failing the
    // case.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("key held elsewhere")));
    form.findChild<QPushButton *>(QStringLiteral("CmdDelete"))->click();
    QCOMPARE(reason.seen(), QStringList {"frmcancel"});
    c.setStatementHook({});
    // The three messages are the delete question, "Data in Use", and the error box.
    QCOMPARE(recorder.texts().size(), 3);
    QCOMPARE(recorder.texts()[1], QStringLiteral("Data in Use"));
    QCOMPARE(recorder.messages[2].icon, QMessageBox::Critical);
    QVERIFY2(recorder.texts()[2].contains(u"key held elsewhere"), qPrintable(recorder.texts()[2]));
    QVERIFY(!c.inTransaction());
    QCOMPARE(snapshot(c), before);
    QCOMPARE(grid->textMatrix(r, FrmMaster::ColCancelled), QStringLiteral("No"));
}

// Filters the grid to live settlements, cancels one, and checks that the row stays shown as
// cancelled and that a second Delete asks nothing.
void TestCancel::cancelInASearchedList()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    db.makeSession();
    FrmMaster form;
    form.Form_Load();
    form.show();
    QApplication::setActiveWindow(&form);
    FlexGrid *grid = form.grid();
    MessageRecorder recorder;

    // Search All on "Cancelled" = No lists the live settlements only.
    auto *column = form.findChild<QComboBox *>(QStringLiteral("cboSearch"));
    column->setFocus();
    // Arrow keys are used instead of setCurrentText, so the form reacts as it would to a user.
    while (column->currentText() != u"Cancelled")
        QTest::keyClick(column, Qt::Key_Down);
    form.findChild<QCheckBox *>(QStringLiteral("chkSearchAll"))->setChecked(true);
    auto *text = form.findChild<QLineEdit *>(QStringLiteral("txtsearch"));
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral("No"));
    QTest::keyClick(text, Qt::Key_Return);
    QStringList flags;
    for (int r = 1; r < grid->rows(); ++r)
        flags << grid->textMatrix(r, FrmMaster::ColCancelled);
    // The demo data has seven live settlements, and the search lists only them.
    QCOMPARE(flags, QStringList(7, QStringLiteral("No")));

    int r = 1;
    while (r < grid->rows() && grid->textMatrix(r, FrmMaster::ColNumber) != u"ST/9")
        ++r;
    QVERIFY(r < grid->rows());
    grid->selectWholeRow(r);
    auto *deleteButton = form.findChild<QPushButton *>(QStringLiteral("CmdDelete"));
    QVERIFY(deleteButton->isEnabled());
    recorder.answer(QMessageBox::Yes);
    // Fills in the reason and clicks OK in the next modal window.
    whenModalShows([&](QWidget *w) {
        QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("txtcanreason")), "Paid twice");
        QTest::mouseClick(w->findChild<QPushButton *>(QStringLiteral("cmdok")), Qt::LeftButton);
    });
    deleteButton->click();
    QCOMPARE(recorder.texts(),
        QStringList {QStringLiteral("Are you sure you want to delete the entry - 'ST/9' ?")});
    QCOMPARE(c.scalar(QStringLiteral("select cancelled from customersettlementheader "
                                     "where companyid = 1 and csno = 'ST/9'"))
                 .toInt(),
        1);

    // The row shows what the settlement now is, though the search would no longer list it.
    QCOMPARE(grid->row(), r);
    QCOMPARE(grid->textMatrix(r, FrmMaster::ColNumber), QStringLiteral("ST/9"));
    QCOMPARE(grid->textMatrix(r, FrmMaster::ColCancelled), QStringLiteral("Yes"));
    QCOMPARE(grid->rowForeColor(r), QColor(255, 0, 0));
    QVERIFY(!deleteButton->isEnabled());
    // Delete again, by its key: nothing is asked and nobody else is blamed.
    form.CmdDelete_Click();
    QCOMPARE(recorder.texts().size(), 1);
    QCOMPARE(findings(c), QStringList());
}

// Reasons on each side of every rule. 255 emoji are 510 UTF-16 units but 255 characters and are
// stored, while 256 of either kind are refused as too long. NUL, tab, line feed, carriage return,
// DEL, NEL and the line separator are refused as control characters, and a lone surrogate as half
// a character.
void TestCancel::reasonStoredExactlyOrRefused_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("refusal"); // empty: stored as it is
    const QString emoji = QString::fromUtf8("\U0001F600");
    for (const QString &e : TestDatabase::engines()) {
        auto row = [&](const char *name, const QString &reason, const QString &refusal) {
            QTest::newRow(qPrintable(e + QStringLiteral(": ") + QLatin1String(name)))
                << e << reason << refusal;
        };
        row("255 characters", QString(255, u'x'), QString());
        row("255 of three scripts, blanks at both ends", widestReason(), QString());
        row("255 characters of two units each", emoji.repeated(255), QString());
        row("256 characters", QString(256, u'x'), TooLong);
        row("256 characters of two units each", emoji.repeated(256), TooLong);
        row("NUL", QStringLiteral("paid") + QChar(0) + QStringLiteral("twice"), Control);
        row("tab", QStringLiteral("paid\ttwice"), Control);
        row("line feed", QStringLiteral("paid\ntwice"), Control);
        row("carriage return", QStringLiteral("paid\rtwice"), Control);
        row("delete", QStringLiteral("paid") + QChar(0x7f), Control);
        row("next line", QStringLiteral("paid") + QChar(0x85), Control);
        row("line separator", QStringLiteral("paid") + QChar(0x2028), Control);
        row("half a character, first half", QStringLiteral("paid") + QChar(0xd83d), HalfCharacter);
        row("half a character, second half", QChar(0xde00) + QStringLiteral("paid"), HalfCharacter);
    }
}

// The refusal from cancel must equal reasonRefusal for the same text, so the dialog and the
// database path apply the same rules.
void TestCancel::reasonStoredExactlyOrRefused()
{
    QFETCH(QString, engine);
    QFETCH(QString, reason);
    QFETCH(QString, refusal);
    TestDatabase db(engine);
    Connection &c = db.connection();
    const qint32 id = saved(c, Drafts::evergreen());
    const QStringList before = snapshot(c);
    const int logged = c.scalar(QStringLiteral("select count(*) from aerrorlog")).toInt();
    QString refused;
    try {
        QCOMPARE(Cancellation::cancel(c, 1, id, reason, Drafts::audit()),
            Cancellation::Outcome::Cancelled);
    } catch (const SaveRefusal &r) {
        refused = r.message();
    } catch (const SaveFailure &f) {
        QFAIL(qPrintable(QStringLiteral("the database refused it: ") + f.description()));
    }
    QCOMPARE(refused, refusal);
    QCOMPARE(Cancellation::reasonRefusal(reason).value_or(QString()), refusal);
    if (refusal.isEmpty()) {
        QCOMPARE(c.scalar(QStringLiteral("select cancelledremarks from customersettlementheader "
                                         "where csid = ? and companyid = 1"),
                      {id})
                     .toString(),
            reason);
    } else {
        QCOMPARE(snapshot(c), before);
    }
    // Neither storing nor refusing a reason may add a row to aerrorlog.
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from aerrorlog")).toInt(), logged);
    QVERIFY(!c.inTransaction());
}

// "before" is pasted in first, "text" is then entered by "way", and "after" is what the box must
// hold. Input that would break a rule is refused whole: for example, 250 characters plus 6 pasted
// would make 256, so the box stays at 250 and TooLong is shown. An apostrophe is refused without a
// message.
void TestCancel::reasonBoxTakesOnlyWhatIsStored_data()
{
    QTest::addColumn<QString>("way");
    QTest::addColumn<QString>("before"); // already in the box
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("message");
    const QString full(255, u'x');
    QTest::newRow("typing past 255") << "type" << full << "y" << full << TooLong;
    QTest::newRow("Ctrl+V of 256") << "ctrl+v"
                                   << "" << QString(256, u'x') << "" << TooLong;
    QTest::newRow("Ctrl+V past 255 with text in the box")
        << "ctrl+v" << QString(250, u'x') << "123456" << QString(250, u'x') << TooLong;
    QTest::newRow("the menu's Paste with a NUL")
        << "menu"
        << "" << QStringLiteral("a") + QChar(0) + QStringLiteral("b") << "" << Control;
    QTest::newRow("a drop with a line break") << "drop"
                                              << "ok "
                                              << "paid\ntwice"
                                              << "ok " << Control;
    QTest::newRow("Ctrl+V with a tab") << "ctrl+v"
                                       << ""
                                       << "paid\ttwice"
                                       << "" << Control;
    QTest::newRow("an apostrophe pasted: refused without a word") << "menu"
                                                                  << ""
                                                                  << "it's"
                                                                  << ""
                                                                  << "";
    QTest::newRow("255 of three scripts pasted: taken exactly")
        << "ctrl+v"
        << "" << widestReason() << widestReason() << "";
    QTest::newRow("dropped: taken exactly") << "drop"
                                            << ""
                                            << "Paid twice"
                                            << "Paid twice"
                                            << "";
}

// Enters text into the reason box by typing, Ctrl+V, the context menu's Paste, or a drop, then
// checks the box's text and the information message shown.
void TestCancel::reasonBoxTakesOnlyWhatIsStored()
{
    QFETCH(QString, way);
    QFETCH(QString, before);
    QFETCH(QString, text);
    QFETCH(QString, after);
    QFETCH(QString, message);
    QString reason;
    frmcancel dialog(reason);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    auto *box = dialog.findChild<QLineEdit *>(QStringLiteral("txtcanreason"));
    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("cmdok"));
    box->setFocus();
    MessageRecorder recorder;
    if (!before.isEmpty()) {
        QApplication::clipboard()->setText(before);
        // The clipboard puts the starting text in the box, and the comparison proves the paste was
        // taken.
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(box->text(), before);
    }
    if (way == u"type") {
        QTest::keyClicks(box, text);
    } else if (way == u"ctrl+v") {
        QApplication::clipboard()->setText(text);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    } else if (way == u"menu") {
        QVERIFY2(pasteFromContextMenu(box, text), "the context menu offered no Paste");
    } else {
        dropText(box, text);
    }
    // Gives events still queued from the paste or drop 20 ms to run before the box is read.
    QTest::qWait(20);
    QCOMPARE(box->text(), after);
    QCOMPARE(recorder.texts(), message.isEmpty() ? QStringList() : QStringList {message});
    if (!message.isEmpty())
        QCOMPARE(recorder.messages[0].icon, QMessageBox::Information);
    // If the box holds more than blanks, OK must hand back its text exactly, including the
    // three-script reason with its 270 units.
    if (!after.trimmed().isEmpty()) {
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(reason, after);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
    }
}

// The dialog has a title and a close button but no minimise or maximise buttons. The first Enter
// moves focus to OK and the second presses it.
void TestCancel::reasonDialogEnterAndFrame()
{
    QString reason;
    frmcancel dialog(reason);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    const Qt::WindowFlags flags = dialog.windowFlags();
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(flags & Qt::WindowTitleHint);
    auto *box = dialog.findChild<QLineEdit *>(QStringLiteral("txtcanreason"));
    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("cmdok"));
    box->setFocus();
    QTest::keyClicks(box, QStringLiteral("Paid twice"));
    // Enter in the box moves on to OK; Enter on OK presses it.
    QTest::keyClick(box, Qt::Key_Return);
    QVERIFY(ok->hasFocus());
    // Still open after the first Enter, so that Enter did not accept.
    QVERIFY(dialog.isVisible());
    QTest::keyClick(ok, Qt::Key_Return);
    QCOMPARE(reason, QStringLiteral("Paid twice"));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

// Pastes 256 characters into the browser's reason dialog, which are refused with TooLong, then
// pastes the exact 255. The second text must be stored unchanged.
void TestCancel::longReasonFromTheBrowser()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    db.makeSession();
    FrmMaster form;
    form.Form_Load();
    form.show();
    QApplication::setActiveWindow(&form);
    FlexGrid *grid = form.grid();
    int r = 1;
    while (r < grid->rows() && grid->textMatrix(r, FrmMaster::ColNumber) != u"ST/9")
        ++r;
    grid->selectWholeRow(r);
    const QString id = grid->textMatrix(r, FrmMaster::ColId);
    MessageRecorder recorder;
    recorder.answer(QMessageBox::Yes);
    const QString reason = widestReason();
    bool pasted = false;
    ModalWatcher dialog([&](QWidget *w) {
        auto *box = w->findChild<QLineEdit *>(QStringLiteral("txtcanreason"));
        box->setFocus();
        // The second paste runs only if the first found a Paste entry, and "pasted" records
        // whether both did.
        pasted = pasteFromContextMenu(box, reason + u'x') // one too many: refused whole
            && pasteFromContextMenu(box, reason);
        w->findChild<QPushButton *>(QStringLiteral("cmdok"))->click();
    });
    form.findChild<QPushButton *>(QStringLiteral("CmdDelete"))->click();
    dialog.stop();
    QVERIFY2(pasted, "the context menu offered no Paste");
    QCOMPARE(dialog.seen(), QStringList {"frmcancel"});
    QCOMPARE(recorder.texts(),
        (QStringList {"Are you sure you want to delete the entry - 'ST/9' ?", TooLong}));
    QCOMPARE(c.scalar(QStringLiteral("select cancelledremarks from customersettlementheader "
                                     "where csid = ? and companyid = 1"),
                  {id})
                 .toString(),
        reason);
    QCOMPARE(grid->textMatrix(r, FrmMaster::ColCancelled), QStringLiteral("Yes"));
    QCOMPARE(findings(c), QStringList());
}

// QTEST_MAIN creates the QApplication the widget cases need and runs every slot, with init before
// each one.
QTEST_MAIN(TestCancel)
#include "tst_cancel.moc"
