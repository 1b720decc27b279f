/*
 * Qt Test suite for settlement history, run once per database engine row that engines() supplies,
 * each time on a fresh TestDatabase. Tests save, edit and cancel settlements through
 * SettlementWriter, Reload and Cancellation, then read History events and their rows back as text
 * with shown() and compare them to expected lines. Other tests check that refused or failing saves
 * leave no event, that one invoice's trail keeps a running total, and that action keys make a
 * repeated save or cancel a no-op. The rest cover schema upgrades from a database without history
 * and Consistency::check catching rows changed directly in SQL.
 */
#include "basdividozori.h"
#include "cancellation.h"
#include "consistency.h"
#include "drafts.h"
#include "history.h"
#include "numbering.h"
#include "reload.h"
#include "schema.h"
#include "sources.h"
#include "testsupport.h"
#include "textforms.h"

#include <QTest>

namespace {

Money m(const char *text)
{
    // Turns a literal such as "4.50" into Money for draft edits and comparisons; the parse result
    // is dereferenced directly.
    return *Money::parse(QString::fromLatin1(text));
}

// An event as one line: what, by whom, why, totals; then its rows.
QStringList shown(Connection &c, qint32 settlementId)
{
    QStringList out;
    for (const History::Event &e : History::events(c, 1, settlementId)) {
        // Empty fields still leave their spaces, so a found event with no user reads "Found ST/10
        // RV101|". The last amount fills %7 through a second arg() call.
        out << QStringLiteral("%1 %2 %3 %4|%5 %6 -> %7")
                   .arg(History::actionName(e.action), e.settlementNo, e.userName, e.sourceNo,
                       e.reason, TextForms::amount(e.totalBefore))
                   .arg(TextForms::amount(e.totalAfter));
        // Each row is indented two spaces under its event. The expected lists show an edit listing
        // only the invoices whose amount changed.
        for (const History::Row &r : History::rows(c, e))
            out << QStringLiteral("  %1 %2: %3 -> %4")
                       .arg(r.invoiceNo, r.location, TextForms::amount(r.before),
                           TextForms::amount(r.after));
    }
    return out;
}

SettlementDraft edited(
    Connection &c, qint32 id, const QList<std::pair<const char *, const char *>> &amounts)
{
    // The draft starts from the saved rows, so invoices not named in amounts keep their stored
    // amounts. A name that matches no row changes nothing.
    SettlementDraft d = Reload::openForEdit(c, 1, id);
    d.sessionDepartment = 1;
    d.mode = QStringLiteral("E");
    for (const auto &[number, amount] : amounts)
        for (InvoiceLine &l : d.rows)
            if (l.invoiceNo == QLatin1String(number))
                l.settleAmount = m(amount);
    return d;
}

} // namespace

class TestHistory : public QObject {
    Q_OBJECT
private slots:
    // Clears any message box handler before each test so no handler carries over from the previous
    // one.
    void init() { MessageBoxes::setHandler({}); }
    void createEditEditCancel_data() { engines(); }
    void createEditEditCancel();
    void savedBeforeHistoryBegan_data() { engines(); }
    void savedBeforeHistoryBegan();
    void refusedSaveWritesNoEvent_data() { engines(); }
    void refusedSaveWritesNoEvent();
    void trailOfOneInvoice_data() { engines(); }
    void trailOfOneInvoice();
    void repeatedKeyIsNotSavedTwice_data() { engines(); }
    void repeatedKeyIsNotSavedTwice();
    void upgrade_data() { engines(); }
    void upgrade();
    void upgradeMakesSourceViewsAgain_data() { engines(); }
    void upgradeMakesSourceViewsAgain();
    void checkHoldsHistoryAgainstRows_data() { engines(); }
    void checkHoldsHistoryAgainstRows();

private:
    // Adds an "engine" column and one row per engine, so each test with a _data slot runs once per
    // engine and reads it through QFETCH.
    static void engines()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
};

void TestHistory::createEditEditCancel()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    // The saved total is 60.00.
    SettlementDraft d = Drafts::evergreen(); // SA934 10.00, SS935 20.00, UB940 30.00
    QVERIFY_SQL(SettlementWriter(c).save(d, Drafts::audit()));
    // Up on one invoice, down on another.
    SettlementDraft e1 = edited(c, d.settlementId, {{"SS935", "50.00"}, {"SA934", "4.50"}});
    // SA934 goes 10.00 -> 4.50 and SS935 goes 20.00 -> 50.00, so the total becomes 60.00 - 5.50 +
    // 30.00 = 84.50.
    QVERIFY_SQL(SettlementWriter(c).save(e1, Drafts::audit()));
    // Saved again unchanged: no event.
    SettlementDraft same = Reload::openForEdit(c, 1, d.settlementId);
    same.sessionDepartment = 1;
    same.mode = QStringLiteral("E");
    // The expected list below has no event for this unchanged save.
    QVERIFY_SQL(SettlementWriter(c).save(same, Drafts::audit()));
    // One invoice set to nothing.
    SettlementDraft e2 = edited(c, d.settlementId, {{"UB940", "0.00"}});
    // UB940 goes 30.00 -> 0.00, giving 84.50 - 30.00 = 54.50.
    QVERIFY_SQL(SettlementWriter(c).save(e2, Drafts::audit()));
    // Audit user 2 shows as "clerk". The cancel event lists only SA934 and SS935 because UB940
    // already stands at 0.00.
    QCOMPARE(
        Cancellation::cancel(c, 1, d.settlementId, QStringLiteral("Paid twice"), Drafts::audit(2)),
        Cancellation::Outcome::Cancelled);

    QCOMPARE(shown(c, d.settlementId),
        (QStringList {"Saved ST/11 manager RV105| 0.00 -> 60.00",
            "  SA934 Central Shop: 0.00 -> 10.00", "  SS935 Central Shop: 0.00 -> 20.00",
            "  UB940 Central Shop: 0.00 -> 30.00", "Edited ST/11 manager RV105| 60.00 -> 84.50",
            "  SA934 Central Shop: 10.00 -> 4.50", "  SS935 Central Shop: 20.00 -> 50.00",
            "Edited ST/11 manager RV105| 84.50 -> 54.50", "  UB940 Central Shop: 30.00 -> 0.00",
            "Cancelled ST/11 clerk RV105|Paid twice 54.50 -> 0.00",
            "  SA934 Central Shop: 4.50 -> 0.00", "  SS935 Central Shop: 50.00 -> 0.00"}));
    // Each event at the desk's time, in order, by the user named.
    const QList<History::Event> events = History::events(c, 1, d.settlementId);
    QCOMPARE(events.size(), 4);
    // Event times must never go backwards along the list.
    for (int i = 1; i < events.size(); ++i)
        QVERIFY(events[i - 1].at <= events[i].at);
    // The cancel is stamped with the current time, allowing two minutes of slack.
    QVERIFY(qAbs(events.last().at.secsTo(QDateTime::currentDateTime())) < 120);
    QCOMPARE(events.last().userId, qint16(2));
    // After all four events, the consistency check finds nothing.
    QCOMPARE(Consistency::check(c).lines(), QStringList());
}

void TestHistory::savedBeforeHistoryBegan()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    // ST/10 of the demo: SS903 150.25 and PV701 150.00, saved before history.
    QCOMPARE(shown(c, 8),
        (QStringList {"Found ST/10  RV101| 300.25 -> 300.25",
            "  SS903 Central Shop: 150.25 -> 150.25", "  PV701 Head Quarters: 150.00 -> 150.00"}));
    const QList<History::Event> found = History::events(c, 1, 8);
    QVERIFY(!found.first().at.isValid());
    QCOMPARE(found.first().userId, qint16(0));
    // Its first change keeps how it stood, as found, before the edit.
    SettlementDraft d = edited(c, 8, {{"PV701", "100.00"}});
    // PV701 goes 150.00 -> 100.00, so the total becomes 300.25 - 50.00 = 250.25, while the found
    // event keeps its original amounts.
    QVERIFY_SQL(SettlementWriter(c).save(d, Drafts::audit()));
    QCOMPARE(shown(c, 8),
        (QStringList {"Found ST/10  RV101| 300.25 -> 300.25",
            "  SS903 Central Shop: 150.25 -> 150.25", "  PV701 Head Quarters: 150.00 -> 150.00",
            "Edited ST/10 manager RV101| 300.25 -> 250.25",
            "  PV701 Head Quarters: 150.00 -> 100.00"}));
    // After the first change, the found event comes back with a positive id.
    QCOMPARE(History::events(c, 1, 8).first().id > 0, true);
}

void TestHistory::refusedSaveWritesNoEvent()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    // Counts every row in the history table.
    auto events = [&] {
        return c.scalar(QStringLiteral("select count(*) from customersettlementhistory")).toInt();
    };
    // More than RV105 holds.
    SettlementDraft d =
        Drafts::Draft(5, SourceKind::AdvanceReceipt, 105)
            .add(Drafts::line("Central Shop", "SS935", "1293.91", "1293.91", 935, "SSALES", 1))
            .add(Drafts::line("Central Shop", "SA934", "1209.46", "1209.46", 934, "SSERVICE", 1))
            .add(Drafts::line("Central Shop", "RB939", "397.92", "397.92", 939, "RBI", 1));
    // The three lines total 1293.91 + 1209.46 + 397.92 = 2901.29, which is more than RV105 holds,
    // so the save is refused before any history is written.
    QVERIFY_THROWS_EXCEPTION(SaveRefusal, SettlementWriter(c).save(d, Drafts::audit()));
    QCOMPARE(events(), 0);
    // A failure at the history's own statements leaves nothing either; on
    // PostgreSQL the event goes in with its rows.
    const QList<const char *> statements = engine == u"postgresql"
        ? QList<const char *> {"with e as (insert into customersettlementhistory "}
        : QList<const char *> {"insert into customersettlementhistory ",
              "insert into customersettlementhistorydetail"};
    for (const char *statement : statements) {
        SettlementDraft ok = Drafts::evergreen();
        const QStringList before = snapshot(c);
        // The hook throws on any statement that starts with the chosen prefix, which mimics a
        // database error at that step.
        c.setStatementHook([statement](const QString &sql) {
            if (sql.startsWith(QLatin1String(statement)))
                throw DbError(DbErrorNumber::Statement, QStringLiteral("test"),
                    QStringLiteral("injected fault"));
        });
        try {
            SettlementWriter(c).save(ok, Drafts::audit());
            QFAIL("the save went through");
        } catch (const SaveFailure &f) {
            // The failure is reported as a step of the cmdOk_Click routine, and the expected text
            // keeps its trailing space.
            QCOMPARE(BasDiviDozori::StepRoutine(f.step()), QStringLiteral("cmdOk_Click "));
        }
        c.setStatementHook({});
        // The whole save is rolled back: the data is unchanged, no event is written and no
        // transaction is left open.
        QCOMPARE(snapshot(c), before);
        QCOMPARE(events(), 0);
        QVERIFY(!c.inTransaction());
    }
}

void TestHistory::trailOfOneInvoice()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    // SS903 of Adriatic Foods: ST/1 took 200.00 and ST/10 150.25 before history.
    SettlementDraft d = edited(c, 8, {{"SS903", "100.25"}});
    QVERIFY_SQL(SettlementWriter(c).save(d, Drafts::audit()));
    QStringList got;
    const QList<History::TrailEntry> trail =
        History::trail(c, 1, InvoiceRef {InvoiceKind::SSales, 903, 1});
    // The running total adds each settlement's current share: 200.00, then +150.25 = 350.25, then
    // the edit swaps 150.25 for 100.25, giving 300.25.
    for (const History::TrailEntry &t : trail)
        got << QStringLiteral("%1 %2 %3 -> %4 = %5")
                   .arg(History::actionName(t.event.action), t.event.settlementNo,
                       TextForms::amount(t.row.before), TextForms::amount(t.row.after),
                       TextForms::amount(t.running));
    QCOMPARE(got,
        (QStringList {"Found ST/1 200.00 -> 200.00 = 200.00",
            "Found ST/10 150.25 -> 150.25 = 350.25", "Edited ST/10 150.25 -> 100.25 = 300.25"}));
    // The invoice header's settled amount matches the trail's last running total.
    QCOMPARE(settledOn(c, "losinvoiceheader", "ihsettledamount", "ihinvoiceid", 903), m("300.25"));
    // Looking up the number SS903 finds exactly this one invoice.
    QCOMPARE(History::invoicesNumbered(c, 1, QStringLiteral("SS903")),
        (QList<InvoiceRef> {InvoiceRef {InvoiceKind::SSales, 903, 1}}));
}

void TestHistory::repeatedKeyIsNotSavedTwice()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    SettlementDraft d = Drafts::evergreen();
    // The key is set before the first save, so a retry that reuses it can be recognised.
    d.actionKey = History::newActionKey();
    QCOMPARE(SettlementWriter(c).save(d, Drafts::audit()), SaveOutcome::Saved);
    const QStringList after = snapshot(c);
    SettlementDraft again = Drafts::evergreen();
    again.actionKey = d.actionKey;
    // The second save with the same key writes nothing, reports SavedEarlier and fills in the
    // number the first save got.
    QCOMPARE(SettlementWriter(c).save(again, Drafts::audit()), SaveOutcome::SavedEarlier);
    QCOMPARE(again.settlementNo, d.settlementNo);
    QCOMPARE(snapshot(c), after);
    // committed() finds the saved settlement by its key, and a fresh key finds nothing.
    QCOMPARE(History::committed(c, d.actionKey)->settlementNo, QStringLiteral("ST/11"));
    QVERIFY(!History::committed(c, History::newActionKey()));
    // A cancellation asked again by its key is not written again either.
    const QString cancelKey = History::newActionKey();
    QCOMPARE(Cancellation::cancel(
                 c, 1, d.settlementId, QStringLiteral("first"), Drafts::audit(), cancelKey),
        Cancellation::Outcome::Cancelled);
    const QStringList cancelled = snapshot(c);
    QCOMPARE(Cancellation::cancel(
                 c, 1, d.settlementId, QStringLiteral("again"), Drafts::audit(), cancelKey),
        Cancellation::Outcome::CancelledEarlier);
    QCOMPARE(snapshot(c), cancelled);
}

void TestHistory::upgrade()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    // A fresh database is already current, so upgrade has no steps to run.
    QCOMPARE(Schema::version(c), Schema::CurrentVersion);
    QCOMPARE(Schema::upgrade(c), QStringList());
    // A database made before history: no version, no history, no number index.
    c.execute(QStringLiteral("drop table customersettlementhistorydetail"));
    c.execute(QStringLiteral("drop table customersettlementhistory"));
    c.execute(QStringLiteral("drop table k2vs5017schema"));
    c.execute(QStringLiteral("drop index ix_csh_number"));
    QCOMPARE(Schema::version(c), 1);
    QVERIFY(!Schema::hasHistory(c));
    // It works as before: a save writes no history.
    SettlementDraft d = Drafts::evergreen();
    // Without history tables, the save still succeeds.
    QVERIFY_SQL(SettlementWriter(c).save(d, Drafts::audit()));
    // Upgrade reports each step in order. Running it again right after returns no steps.
    QCOMPARE(Schema::upgrade(c),
        (QStringList {"version 2: search indexes on settlement numbers",
            "version 2: settlement history tables",
            "version 3: settlement rows checked against their header at the commit",
            "version 4: views that find a source's settlements through its own index",
            "version 4: an index for the highest settlement number of a prefix",
            "the database is now at version 4"}));
    QVERIFY(Schema::hasHistory(c));
    QCOMPARE(Schema::version(c), 4);
    QCOMPARE(Schema::upgrade(c), QStringList());
    // What was saved before shows as found.
    QCOMPARE(History::events(c, 1, d.settlementId).first().action, History::Action::Found);
}

void TestHistory::upgradeMakesSourceViewsAgain()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    // Fjord Logistics' receipt 106 of 2603.50, of which ST/9 took 150.50.
    auto open = [&] { return Sources::openAmount(c, SourceKind::AdvanceReceipt, 1, 106, 6, 0); };
    QCOMPARE(open(), Money::parse(u"2453.00"));
    // A database of version 3 whose receipt view is not this version's (here
    // one that counts nothing settled), without the numbering index.
    c.execute(QStringLiteral("update k2vs5017schema set version = 3"));
    c.execute(QStringLiteral("drop index ix_csh_companyno"));
    const QString other = QStringLiteral(
        "view vwadvancepaidreceiptsamounts as select r.companyid, r.customerid, r.receiptid, "
        "r.advanceamount as rptamt, cast(0 as numeric) as settledamt from receiptvoucherheader r "
        "where r.cancelled = 0 and r.advanceamount > 0");
    // PostgreSQL can replace the view in place; the other engines drop it and create it again.
    if (db.isPostgres()) {
        c.execute(QStringLiteral("create or replace ") + other);
    } else {
        c.execute(QStringLiteral("drop view vwadvancepaidreceiptsamounts"));
        c.execute(QStringLiteral("create ") + other);
    }
    QCOMPARE(open(), Money::parse(u"2603.50"));
    // Only the version-4 steps run, and they rebuild the view, so the open amount returns to
    // 2453.00.
    QCOMPARE(Schema::upgrade(c),
        (QStringList {"version 4: views that find a source's settlements through its own index",
            "version 4: an index for the highest settlement number of a prefix",
            "the database is now at version 4"}));
    QCOMPARE(open(), Money::parse(u"2453.00"));
    QCOMPARE(Schema::version(c), 4);
    // Numbering finds the highest number as before.
    QCOMPARE(Numbering::GenerateSettlementNo(c, {1, DemoData::CurrentYear, 1, 0}),
        QStringLiteral("ST/11"));
}

void TestHistory::checkHoldsHistoryAgainstRows()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    SettlementDraft d = Drafts::evergreen();
    QVERIFY_SQL(SettlementWriter(c).save(d, Drafts::audit()));
    QCOMPARE(Consistency::check(c).lines(), QStringList());
    // Changed behind the component's back, invoice and detail row alike.
    c.execute(QStringLiteral("update customersettlementdetail set settlementamount = 25 "
                             "where csid = ? and losinvoiceid = 935"),
        {d.settlementId});
    c.execute(QStringLiteral("update losinvoiceheader set ihsettledamount = ihsettledamount + 5 "
                             "where ihinvoiceid = 935"));
    // Amounts in the report are printed with four decimals.
    QCOMPARE(Consistency::check(c).lines(),
        QStringList {"history of settlement ST/11 (id 10), invoice SS935 (SSALES id 935, shop 1), "
                     "company 1: the history ends at 20.0000, the rows hold 25.0000"});
}

// QTEST_MAIN supplies main(). The moc include is needed because a Q_OBJECT class is declared in
// this .cpp file.
QTEST_MAIN(TestHistory)
#include "tst_history.moc"
