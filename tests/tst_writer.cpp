/*
 * Exercises SettlementWriter::save end to end on every engine: which header and detail columns a
 * draft writes, how an edit rewrites detail rows and moves the settled amounts on invoice headers,
 * and that a refused or failed save leaves nothing behind. Tests that expect failure take a
 * snapshot first, compare it afterwards and check that no transaction is still open. A statement
 * hook on the Connection throws at a chosen statement, to show that each write step rolls back and
 * is reported under its routine's name. Race tests run two saver processes at once and keep only
 * runs whose transactions overlapped.
 */
#include "allocation.h"
#include "basdividozori.h"
#include "cancellation.h"
#include "consistency.h"
#include "drafts.h"
#include "outstandinginvoices.h"
#include "reload.h"
#include "settling.h"
#include "sources.h"
#include "testsupport.h"
#include "textforms.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QScopeGuard>
#include <ctime>
#include <functional>
#include <optional>

class TestWriter : public QObject {
    Q_OBJECT
private slots:
    // Engine rows only; each of these tests holds its whole case in its body.
    void updateStampIsTheDesksClock_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void updateStampIsTheDesksClock();
    void invoiceOverSettledFromTwoDesks_data();
    void invoiceOverSettledFromTwoDesks();
    void twiceListedInvoiceInAnEdit_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void twiceListedInvoiceInAnEdit();
    void negativeLineIsRefused_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void negativeLineIsRefused();
    void settlesToTheCent_data();
    void settlesToTheCent();
    void detailRows_data();
    void detailRows();
    void exactCents();
    void detailRowsInListOrder_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void detailRowsInListOrder();
    void sourceColumns_data();
    void sourceColumns();
    void editRewritesAndGivesBack_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void editRewritesAndGivesBack();
    void faultAtEachWriteStep_data();
    void faultAtEachWriteStep();
    void twoDesks_data()
    {
        TestDatabase::addEngineColumn();
        // The race tests take their engines from addRaceEngineRows instead of addEngineRows.
        TestDatabase::addRaceEngineRows();
    }
    void twoDesks();
    void twoDesksSpendOneShopDocument_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addRaceEngineRows();
    }
    void twoDesksSpendOneShopDocument();
    void refused_data();
    void refused();
    void editOfAShopSource_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void editOfAShopSource();
    void editRefusedOverAnotherDesksMove_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void editRefusedOverAnotherDesksMove();
    void rowNamingTwoInvoices_data();
    void rowNamingTwoInvoices();
};

void TestWriter::detailRows_data()
{
    // code is the line's invoice type, settle its amount; the other columns say whether a detail
    // comes out, whether it names an invoice, and the shop it gets.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("settle");
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("hasKind");
    QTest::addColumn<int>("shop");
    QTest::newRow("head-office invoice keeps shop 0") << "HSERVICE"
                                                      << "10.00" << true << true << 0;
    QTest::newRow("head-office debit keeps shop 0") << "HDEBIT"
                                                    << "10.00" << true << true << 0;
    QTest::newRow("shop invoice takes its shop") << "SSALES"
                                                 << "10.00" << true << true << 7;
    QTest::newRow("payment takes its shop") << "payment"
                                            << "1" << true << true << 7;
    QTest::newRow("zero is skipped") << "SSALES"
                                     << "0.00" << false << true << 0;
    QTest::newRow("letter case decides") << "ssales"
                                         << "10.00" << true << false << 0;
}

void TestWriter::detailRows()
{
    QFETCH(QString, code);
    QFETCH(QString, settle);
    QFETCH(bool, written);
    QFETCH(bool, hasKind);
    QFETCH(int, shop);
    // The line has invoice id 42 and shop 7 and becomes detail 3. A zero amount gives no detail,
    // head-office codes get shop 0 instead of 7, and a code in the wrong letter case gives a
    // detail with no reference and no shop.
    const auto d =
        detailFromLine(Drafts::line("Central Shop", "SS1", "80.00", settle, 42, code, 7), 3);
    QCOMPARE(bool(d), written);
    if (!d)
        return;
    // The reference pair's second member holds the invoice id, so seeing 42 shows the line's id
    // reached the detail.
    QCOMPARE(d->references.size(), hasKind ? 1 : 0);
    QCOMPARE(d->detailId, qint16(3));
    if (hasKind) {
        QCOMPARE(d->references[0].second, 42);
        QCOMPARE(d->shopId.value_or(-1), shop);
    } else {
        QVERIFY(!d->shopId);
    }
}

void TestWriter::exactCents()
{
    // One engine is enough; the cents come from the writer's arithmetic.
    TestDatabase db(QStringLiteral("sqlite"));
    Connection &c = db.connection();
    // Receipt 105 is set to 0.30 so that lines of 0.10 and 0.20 spend it exactly.
    c.execute(QStringLiteral(
        "update receiptvoucherheader set advanceamount = 0.30 where receiptid = 105"));
    SettlementDraft d = Drafts::evergreen();
    d.rows = Drafts::numbered(
        {Drafts::line("Central Shop", "SA934", "900.00", "0.10", 934, "SSERVICE", 1),
            Drafts::line("Central Shop", "SS935", "900.00", "0.20", 935, "SSALES", 1)});
    QVERIFY_SQL(SettlementWriter(c).save(d, Drafts::audit()));
    // The details add up to exactly 0.30 and the receipt has 0.00 left, with no rounding
    // remainder.
    QCOMPARE(TextForms::toMoney(c.scalar(
                 QStringLiteral(
                     "select sum(settlementamount) from customersettlementdetail where csid = ?"),
                 {d.settlementId})),
        *Money::parse(u"0.30"));
    QCOMPARE(
        TextForms::toMoney(c.scalar(QStringLiteral(
            "select rptamt - settledamt from vwadvancepaidreceiptsamounts where receiptid = 105"))),
        Money());
    // Nothing is left: the receipt is no longer offered, and one cent more is refused.
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from vwadvancepaidreceiptsamounts where "
                                     "receiptid = 105 and rptamt > settledamt"))
                 .toInt(),
        0);
    // A fresh draft asks one more cent from the spent receipt; save must throw SaveRefusal instead
    // of writing it.
    SettlementDraft more = Drafts::evergreen();
    more.rows = Drafts::numbered(
        {Drafts::line("Central Shop", "SS935", "900.00", "0.01", 935, "SSALES", 1)});
    QVERIFY_THROWS_EXCEPTION(SaveRefusal, SettlementWriter(c).save(more, Drafts::audit()));
}

void TestWriter::detailRowsInListOrder()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    SettlementDraft d = Drafts::evergreen();
    // Four lines: 2.00, a zero line, 3.00 on a lower-case code and 4.00 on a head-office debit.
    // The zero line is skipped and the detail ids 1 to 3 follow the order of the lines that are
    // written.
    d.rows =
        Drafts::numbered({Drafts::line("Central Shop", "SS935", "900.00", "2.00", 935, "SSALES", 1),
            Drafts::line("Central Shop", "SS935", "900.00", "0.00", 935, "SSALES", 1),
            Drafts::line("Central Shop", "X1", "50.00", "3.00", 77, "ssales", 1),
            Drafts::line("Head Quarters", "DN210", "75.25", "4.00", 210, "HDEBIT", 9)});
    QVERIFY_SQL(SettlementWriter(db.connection()).save(d, Drafts::audit()));
    // A code in another letter case names no invoice and no shop.
    QCOMPARE(dump(db.connection(),
                 QStringLiteral(
                     "select csdetailid, losinvoiceid, dcnid, shopid from customersettlementdetail "
                     "where csid = ? order by csdetailid"),
                 {d.settlementId}),
        (QStringList {"1|935||1", "2|||", "3||210|0"}));
    // Detail n holds (n + 1) × 100 cents: 1 gets 2.00, 2 gets 3.00, 3 gets 4.00, which confirms
    // the order.
    for (int line = 1; line <= 3; ++line)
        QCOMPARE(TextForms::toMoney(db.connection().scalar(
                     QStringLiteral("select settlementamount from customersettlementdetail where "
                                    "csid = ? and csdetailid = ?"),
                     {d.settlementId, line})),
            Money::fromCents(100 * (line + 1)));
}

void TestWriter::sourceColumns_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("document");
    QTest::addColumn<int>("shop"); // 0: no shop chosen
    QTest::addColumn<QString>(
        "columns"); // receiptid|dcnid|losgoodsreturnnoteid|losdcnid|losshopdcnid|shopid
    // Each kind fills only its own source column; shop is written only where a shop was chosen.
    QTest::newRow("advance receipt") << int(SourceKind::AdvanceReceipt) << 105 << 0 << "105|||||";
    QTest::newRow("credit note") << int(SourceKind::CreditNote) << 209 << 0 << "|209||||";
    QTest::newRow("goods return note") << int(SourceKind::GoodsReturn) << 503 << 1 << "||503|||1";
    QTest::newRow("special invoice return")
        << int(SourceKind::SpecialReturn) << 405 << 1 << "|||405||1";
    QTest::newRow("shop credit note leaves dcnid empty")
        << int(SourceKind::ShopCreditNote) << 305 << 1 << "||||305|1";
}

void TestWriter::sourceColumns()
{
    QFETCH(int, kind);
    QFETCH(int, document);
    QFETCH(int, shop);
    QFETCH(QString, columns);
    TestDatabase db(QStringLiteral("sqlite"));
    SettlementDraft d = Drafts::evergreen();
    d.kind = SourceKind(kind);
    d.documentId = document;
    // With shop 0 shopId stays unset, so the header's shopid is NULL and the dump shows an empty
    // last field.
    if (shop)
        d.shopId = shop;
    d.rows = Drafts::numbered(
        {Drafts::line("Head Quarters", "HS605", "249.99", "1.00", 605, "HSERVICE", 7)});
    QVERIFY_SQL(SettlementWriter(db.connection()).save(d, Drafts::audit()));
    QCOMPARE(
        dump(db.connection(),
            QStringLiteral(
                "select receiptid, dcnid, losgoodsreturnnoteid, losdcnid, losshopdcnid, shopid "
                "from customersettlementheader where csid = ?"),
            {d.settlementId}),
        QStringList {columns});
    // A head-office invoice is stored with shop 0 whatever its row said.
    QCOMPARE(dump(db.connection(),
                 QStringLiteral(
                     "select accinvoiceid, shopid from customersettlementdetail where csid = ?"),
                 {d.settlementId}),
        QStringList {"605|0"});
}

void TestWriter::editRewritesAndGivesBack()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    SettlementDraft d = Drafts::evergreen();
    d.rows[1].settleAmount = *Money::parse(u"50.00");
    QVERIFY_SQL(SettlementWriter(c).save(d, Drafts::audit()));
    // Other demo settlements already sit on these invoices, so the amounts after the first save
    // are a baseline and the edit is checked by difference.
    const Money sales = settledOn(c, "losinvoiceheader", "ihsettledamount", "ihinvoiceid", 935);
    const Money service =
        settledOn(c, "losaccountsinvoiceheader", "aisettledamount", "aiinvoiceid", 934);
    const Money utility =
        settledOn(c, "lostenantservicebillheader", "tbhsettledamount", "tbhbillid", 940);
    QCOMPARE(utility, *Money::parse(u"30.00"));

    // A copy of the saved draft keeps the settlementId the first save filled in, so the edit
    // targets that settlement.
    SettlementDraft edit = d;
    edit.edit = true;
    edit.mode = QStringLiteral("E");
    // The edit also moves the header to department 2, checked below.
    edit.departmentChosen = 2;
    edit.rows[1].settleAmount = *Money::parse(u"80.00"); // 50 -> 80
    edit.rows[0].settleAmount = *Money::parse(u"0.00"); // 10 -> 0: given back
    edit.rows.removeLast(); // not shown: stays as saved
    QVERIFY_SQL(SettlementWriter(c).save(edit, Drafts::audit()));
    // SS935 gains 30.00 (50 to 80) and SA934 gives back 10.00 (10 to 0).
    QCOMPARE(settledOn(c, "losinvoiceheader", "ihsettledamount", "ihinvoiceid", 935) - sales,
        *Money::parse(u"30.00"));
    QCOMPARE(
        service - settledOn(c, "losaccountsinvoiceheader", "aisettledamount", "aiinvoiceid", 934),
        *Money::parse(u"10.00"));
    // The bill whose line was dropped from the draft keeps its 30.00.
    QCOMPARE(settledOn(c, "lostenantservicebillheader", "tbhsettledamount", "tbhbillid", 940),
        *Money::parse(u"30.00"));
    // Detail 2 (the line set to zero) is deleted and not renumbered, and detail 3 stays as saved.
    // Multiplying by 100 and casting compares whole cents on every engine.
    QCOMPARE(dump(c,
                 QStringLiteral("select csdetailid, losinvoiceid, utilitybillid, "
                                "cast(settlementamount * 100 as integer) "
                                "from customersettlementdetail where csid = ? order by csdetailid"),
                 {d.settlementId}),
        (QStringList {"1|935||8000", "3||940|3000"}));
    // The number stays the same while the department becomes 2.
    QCOMPARE(dump(c,
                 QStringLiteral(
                     "select csno, departmentid from customersettlementheader where csid = ?"),
                 {d.settlementId}),
        QStringList {d.settlementNo + QStringLiteral("|2")});
    // The edit leaves an update stamp on the header.
    QVERIFY(
        !c.scalar(QStringLiteral("select updatetime from customersettlementheader where csid = ?"),
              {d.settlementId})
             .isNull());
    // Each save adds one audit row carrying its mode, first N, then E.
    QCOMPARE(dump(c, QStringLiteral("select mode from auserauditing order by auditid")),
        (QStringList {"N", "E"}));
}

void TestWriter::faultAtEachWriteStep_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("statement"); // the start of the statement that fails
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<QString>("routine");
    QTest::addColumn<int>("batch"); // rows per statement; 1 puts each row in its own
    // "database": the statement fails; "overflow": an amount overflows there;
    // "deferred": a check the database makes at COMMIT refuses; "stored amount":
    // another module stored an invoice amount beyond what an amount can hold;
    // "server": a check on the table that `statement` names refuses every new row.
    QTest::addColumn<QString>("fault");
    // Each row names the failing statement by its start and which occurrence fails, the routine
    // the failure must be reported under, and how many rows go in each statement.
    for (const QString &e : TestDatabase::engines()) {
        auto row = [&](const char *name) {
            return &QTest::newRow(qPrintable(e + QStringLiteral(": ") + QLatin1String(name)));
        };
        *row("all detail rows in one statement")
            << e << false << "insert into CustomerSettlementDetail" << 1 << "UpdateSettlementDetail"
            << 100 << "database";
        // On PostgreSQL a new settlement is numbered last, under the numbering
        // lock; its header goes in with the history moved to its id.
        if (e == u"postgresql") {
            *row("header and history moved to its id")
                << e << false << "with w0 as (insert into CustomerSettlementHeader" << 1
                << "UpdateSettlementHeader" << 1 << "database";
        } else {
            *row("header") << e << false << "insert into CustomerSettlementHeader" << 1
                           << "UpdateSettlementHeader" << 1 << "database";
        }
        *row("id and number") << e << false << "select p.id, p.current, p.prefix" << 1
                              << "GenerateSettlementNo" << 1 << "database";
        *row("first settled amount") << e << false << "update LosAccountsInvoiceHeader" << 1
                                     << "CustomerSettleSave" << 1 << "database";
        *row("second settled amount") << e << false << "update LosInvoiceHeader" << 1
                                      << "CustomerSettleSave" << 1 << "database";
        *row("third settled amount") << e << false << "update losTenantServiceBillHeader" << 1
                                     << "CustomerSettleSave" << 1 << "database";
        *row("first detail row") << e << false << "insert into CustomerSettlementDetail" << 1
                                 << "UpdateSettlementDetail" << 1 << "database";
        *row("last detail row") << e << false << "insert into CustomerSettlementDetail" << 3
                                << "UpdateSettlementDetail" << 1 << "database";
        *row("audit record") << e << false << "insert into auserauditing" << 1 << "cmdOk_Click "
                             << 1 << "database";
        // On PostgreSQL the event goes in with its rows.
        if (e == u"postgresql") {
            *row("history event and its rows")
                << e << false << "with e as (insert into customersettlementhistory " << 1
                << "cmdOk_Click " << 1 << "database";
        } else {
            *row("history event") << e << false << "insert into customersettlementhistory " << 1
                                  << "cmdOk_Click " << 1 << "database";
            *row("history rows") << e << false << "insert into customersettlementhistorydetail" << 1
                                 << "cmdOk_Click " << 1 << "database";
        }
        // Only PostgreSQL rows fail the numbering lock and an invoice's row lock.
        if (e == u"postgresql") {
            *row("numbering lock") << e << false << "select pg_advisory_xact_lock" << 1
                                   << "UpdateSettlementHeader" << 1 << "database";
            *row("an invoice's row lock") << e << false << "select 1 from LosInvoiceHeader" << 1
                                          << "cmdOk_Click " << 1 << "database";
        }
        if (e == u"postgresql") {
            // The writes after the number travel together: the server's own
            // refusal of one of them is told under that write's step.
            *row("server refuses the header") << e << false << "CustomerSettlementHeader" << 1
                                              << "UpdateSettlementHeader" << 1 << "server";
            *row("server refuses a detail row") << e << false << "CustomerSettlementDetail" << 1
                                                << "UpdateSettlementDetail" << 1 << "server";
            *row("server refuses the audit record")
                << e << false << "auserauditing" << 1 << "cmdOk_Click " << 1 << "server";
            // The history's event goes with the numbering lock and the number.
            *row("server refuses the history event") << e << false << "customersettlementhistory"
                                                     << 1 << "cmdOk_Click " << 1 << "server";
        }
        *row("commit") << e << false << "COMMIT" << 1 << "cmdOk_Click " << 1 << "database";
        *row("commit refused by a deferred check")
            << e << false << "" << 1 << "cmdOk_Click " << 1 << "deferred";
        *row("amount overflow adding up settled amounts")
            << e << false << "update LosInvoiceHeader" << 1 << "CustomerSettleSave" << 1
            << "overflow";
        // What is left open comes back with the settled amounts' update.
        *row("amount overflow reading what is open")
            << e << false << "" << 1 << "CustomerSettleSave" << 1 << "stored amount";
        *row("edit: old detail rows") << e << true << "delete from CustomerSettlementDetail" << 1
                                      << "UpdateSettlementDetail" << 1 << "database";
        *row("edit: settled amount") << e << true << "update LosInvoiceHeader" << 1
                                     << "CustomerSettleSave" << 1 << "database";
        *row("edit: stamp") << e << true << "update CustomerSettlementHeader set updatetime" << 1
                            << "cmdOk_Click " << 1 << "database";
        *row("edit: history event")
            << e << true
            << (e == u"postgresql" ? "with e as (insert into customersettlementhistory "
                                   : "insert into customersettlementhistory ")
            << 1 << "cmdOk_Click " << 1 << "database";
        *row("edit: audit record")
            << e << true << "insert into auserauditing" << 1 << "cmdOk_Click " << 1 << "database";
        *row("edit: commit") << e << true << "COMMIT" << 1 << "cmdOk_Click " << 1 << "database";
        *row("edit: commit refused by a deferred check")
            << e << true << "" << 1 << "cmdOk_Click " << 1 << "deferred";
        *row("edit: amount overflow") << e << true << "update LosInvoiceHeader" << 1
                                      << "CustomerSettleSave" << 1 << "overflow";
    }
}

void TestWriter::faultAtEachWriteStep()
{
    QFETCH(QString, engine);
    QFETCH(bool, edit);
    QFETCH(QString, statement);
    QFETCH(int, occurrence);
    QFETCH(QString, routine);
    QFETCH(int, batch);
    QFETCH(QString, fault);
    TestDatabase db(engine);
    Connection &c = db.connection();
    SettlementDraft d = Drafts::evergreen();
    if (edit) {
        QVERIFY_SQL(SettlementWriter(c).save(d, Drafts::audit()));
        d.edit = true;
        d.mode = QStringLiteral("E");
        d.rows[1].settleAmount = *Money::parse(u"25.00");
        // Department 1 is the session's for the edit.
        d.sessionDepartment = 1;
    }
    // These faults are set up before the snapshot, so only the failing save's effect is compared.
    if (fault == u"deferred")
        QVERIFY_SQL(refuseAtCommit(c));
    // Invoice 935's amount is set beyond what an amount can hold; the overflow comes when the save
    // reads what is open.
    if (fault == u"stored amount")
        QVERIFY_SQL(c.execute(QStringLiteral("update losinvoiceheader set ihinvoiceamount = "
                                             "950000000000000 where ihinvoiceid = 935")));
    // NOT VALID adds the check without testing existing rows, so only new rows in that table are
    // refused; for server rows the statement column holds a table name.
    if (fault == u"server")
        QVERIFY_SQL(c.execute(QStringLiteral("alter table %1 add constraint refused "
                                             "check (companyid < 0) not valid")
                                  .arg(statement)));
    const QStringList before = snapshot(c);
    int seen = 0;
    // The hook sees every statement. It counts those starting with the prefix, ignoring case, and
    // throws at the chosen occurrence; it stays idle for server faults and empty prefixes, where
    // the database raises the fault itself.
    c.setStatementHook([&](const QString &sql) {
        if (fault == u"server" || statement.isEmpty() ||
            !sql.startsWith(statement, Qt::CaseInsensitive) || ++seen != occurrence)
            return;
        // An overflow_error from a statement must be reported as ErrorNumber::Overflow, as the
        // last branch below checks.
        if (fault == u"overflow")
            throw std::overflow_error("amount out of range");
        throw DbError(
            DbErrorNumber::Statement, QStringLiteral("test"), QStringLiteral("injected fault"));
    });
    try {
        SettlementWriter writer(c);
        // With 100 rows per statement all three detail rows go in one insert; with 1 each row has
        // its own, which lets occurrence 3 hit the last row.
        writer.setBatchRows(batch);
        writer.save(d, Drafts::audit());
        QFAIL("the save went through");
    } catch (const SaveFailure &f) {
        // The failing step must map to the routine name the row expects.
        QCOMPARE(BasDiviDozori::StepRoutine(f.step()), routine);
        if (fault == u"database")
            QCOMPARE(f.description(), QStringLiteral("injected fault"));
        else if (fault == u"deferred" || fault == u"server")
            QCOMPARE(f.number(), DbErrorNumber::IntegrityViolation);
        else
            QCOMPARE(f.number(), ErrorNumber::Overflow);
    }
    // The hook is removed before the checks so their own statements run unhooked.
    c.setStatementHook({});
    // Nothing of the failed save may remain: no open transaction and the same snapshot as before.
    QVERIFY(!c.inTransaction());
    QCOMPARE(snapshot(c), before);
}

namespace {
// Number of fresh databases raceDesks tries before giving up.
constexpr int MaxRaces = 8;

// Two desks saving at the same moment, each time on a fresh demo database that
// `prepare` readies, until their transactions overlapped: a race run one
// after the other would pass without the company lock. `db` keeps the
// database of the race that overlapped; nothing when none did.
// race_saver ADDRESS COUNT DOCUMENT INVOICE AMOUNT START [KIND SHOP].
std::optional<QStringList> raceDesks(std::unique_ptr<TestDatabase> &db, const QString &engine,
    const QStringList &args, const QStringList &kindAndShop = {},
    const std::function<void(Connection &)> &prepare = {})
{
    for (int attempt = 0; attempt < MaxRaces; ++attempt) {
        // Each attempt replaces db, so a run that did not overlap drops its database.
        db = std::make_unique<TestDatabase>(engine);
        if (prepare)
            prepare(db->connection());
        // Both desks get the same arguments: the database's address, the saver's arguments, the
        // @start marker, then kind and shop when given.
        const QStringList desk = QStringList {db->address()} + args +
            QStringList {QStringLiteral("@start")} + kindAndShop;
        // Both desks start the same saver and give back one DeskRun each; desksOverlapped decides
        // whether this attempt counts.
        const QList<DeskRun> runs = runDesksTimed(QStringLiteral(RACE_SAVER), {desk, desk});
        if (!desksOverlapped(runs))
            continue;
        // The output of both desks is merged, so callers count "saved" and "refused" lines, not
        // which desk printed them.
        QStringList lines;
        for (const DeskRun &run : runs)
            lines << run.lines;
        return lines;
    }
    return std::nullopt;
}
} // namespace

void TestWriter::twoDesksSpendOneShopDocument()
{
    QFETCH(QString, engine);
    std::unique_ptr<TestDatabase> db;
    // Shop credit note SCN301 of Central Shop has 300.50 open; both desks take it all at once.
    const auto lines = raceDesks(db, engine, {"1", "301", "903", "300.50"},
        {QString::number(int(SourceKind::ShopCreditNote)), "1"});
    QVERIFY2(lines, "the desks' transactions never overlapped");
    Connection &c = db->connection();
    // Exactly one desk saves and the other is refused, and the note has 0.00 left: it is not spent
    // twice.
    QCOMPARE(lines->filter(QRegularExpression(QStringLiteral("^saved "))).size(), 1);
    QCOMPARE(
        lines->filter(QStringLiteral("refused Can not Settle more than receipt amount")).size(), 1);
    QCOMPARE(TextForms::toMoney(c.scalar(
                 QStringLiteral("select losdcnamount - settled from vwshopcustomercreditnotes "
                                "where losdcnid = 301 and losdcnshopid = 1"))),
        Money());
}

void TestWriter::twoDesks()
{
    QFETCH(QString, engine);
    std::unique_ptr<TestDatabase> db;
    // Receipt 101 has 1917.00 open; two desks settle 1.00 at a time against SS903,
    // on which ST/1 and ST/10 settled 200.00 and 150.25.
    auto lines = raceDesks(db, engine, {"15", "101", "903", "1.00"});
    QVERIFY2(lines, "the desks' transactions never overlapped");
    Connection &c = db->connection();
    // Every save goes through: 30 saved lines and 30 distinct numbers.
    QCOMPARE(lines->filter(QRegularExpression(QStringLiteral("^saved "))).size(), 30);
    QCOMPARE(c.scalar(QStringLiteral("select count(distinct csno) from customersettlementheader "
                                     "where receiptid = 101 and csid > 9"))
                 .toInt(),
        30);
    // Ids carry on from 9, so 30 new settlements end at 39, with no gap and no id used twice.
    QCOMPARE(
        c.scalar(QStringLiteral("select max(csid) from customersettlementheader")).toInt(), 39);
    // The 200.00 and 150.25 already on SS903 plus 30.00 make 380.25.
    QCOMPARE(settledOn(c, "losinvoiceheader", "ihsettledamount", "ihinvoiceid", 903),
        *Money::parse(u"380.25"));
    // 1917.00 less 30.00 leaves 1887.00 on the receipt.
    QCOMPARE(
        TextForms::toMoney(c.scalar(QStringLiteral(
            "select rptamt - settledamt from vwadvancepaidreceiptsamounts where receiptid = 101"))),
        *Money::parse(u"1887.00"));

    // Both desks try to spend all 1917.00 at once, on an invoice that could
    // take it all: one of them is refused.
    lines = raceDesks(db, engine, {"1", "101", "903", "1917.00"}, {}, [](Connection &fresh) {
        // Raising the invoice leaves the receipt's open amount as the only limit on the save.
        fresh.execute(QStringLiteral(
            "update losinvoiceheader set ihinvoiceamount = 1000000 where ihinvoiceid = 903"));
    });
    QVERIFY2(lines, "the desks' transactions never overlapped");
    Connection &d = db->connection();
    // One desk takes the whole 1917.00 and the other gets the receipt-amount refusal.
    QCOMPARE(lines->filter(QRegularExpression(QStringLiteral("^saved "))).size(), 1);
    QCOMPARE(
        lines->filter(QStringLiteral("refused Can not Settle more than receipt amount")).size(), 1);
    QCOMPARE(
        TextForms::toMoney(d.scalar(QStringLiteral(
            "select rptamt - settledamt from vwadvancepaidreceiptsamounts where receiptid = 101"))),
        Money());
}

void TestWriter::invoiceOverSettledFromTwoDesks_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("secondKind");
    QTest::addColumn<int>("secondDocument");
    QTest::addColumn<int>("secondShop");
    QTest::addColumn<QString>("invoice");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    for (const QString &e : TestDatabase::engines()) {
        // SS935 is open for 1293.91, SA934 for 1209.46.
        QTest::newRow(qPrintable(e + ": one receipt, two desks"))
            << e << int(SourceKind::AdvanceReceipt) << 105 << 0 << "SS935"
            << "1000.00"
            << "500.00";
        QTest::newRow(qPrintable(e + ": a receipt and a credit note"))
            << e << int(SourceKind::CreditNote) << 209 << 0 << "SS935"
            << "1000.00"
            << "500.00";
        QTest::newRow(qPrintable(e + ": a receipt and a shop credit note"))
            << e << int(SourceKind::ShopCreditNote) << 305 << 1 << "SA934"
            << "1000.00"
            << "300.00";
    }
}

void TestWriter::invoiceOverSettledFromTwoDesks()
{
    QFETCH(QString, engine);
    QFETCH(int, secondKind);
    QFETCH(int, secondDocument);
    QFETCH(int, secondShop);
    QFETCH(QString, invoice);
    QFETCH(QString, first);
    QFETCH(QString, second);
    TestDatabase db(engine);
    Connection &c = db.connection();
    // The row chooses SS935 or SA934; each has its own open amount and code.
    const bool sales = invoice == u"SS935";
    auto onInvoice = [&](const QString &amount) {
        return sales ? Drafts::line("Central Shop", "SS935", "1293.91", amount, 935, "SSALES", 1)
                     : Drafts::line("Central Shop", "SA934", "1209.46", amount, 934, "SSERVICE", 1);
    };
    // Both desks filled their lists before either saved.
    SettlementDraft a = Drafts::Draft(5, SourceKind::AdvanceReceipt, 105).add(onInvoice(first));
    Drafts::Draft b(5, SourceKind(secondKind), secondDocument);
    if (secondShop)
        b.shop(secondShop);
    SettlementDraft d = b.add(onInvoice(second));
    // After the first save SS935 has 293.91 open, below the second draft's 500.00; SA934 has
    // 209.46, below 300.00.
    QVERIFY_SQL(SettlementWriter(c).save(a, Drafts::audit()));
    const QStringList before = snapshot(c);
    try {
        SettlementWriter(c).save(d, Drafts::audit());
        QFAIL("the invoice was settled beyond what is open on it");
    } catch (const SaveRefusal &r) {
        // The refusal must start with the invoice's number; the message is printed if it does not.
        QVERIFY2(
            r.message().startsWith(QStringLiteral("Invoice ") + invoice), qPrintable(r.message()));
    }
    // The second save leaves no transaction and no write behind.
    QVERIFY(!c.inTransaction());
    QCOMPARE(snapshot(c), before);
}

void TestWriter::twiceListedInvoiceInAnEdit()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    const Money start = settledOn(c, "losinvoiceheader", "ihsettledamount", "ihinvoiceid", 935);
    // SS935 is listed twice, at 20.00 and 30.00, moving its settled amount by 50.00.
    SettlementDraft d =
        Drafts::Draft(5, SourceKind::AdvanceReceipt, 105)
            .add(Drafts::line("Central Shop", "SS935", "1293.91", "20.00", 935, "SSALES", 1))
            .add(Drafts::line("Central Shop", "SS935", "1293.91", "30.00", 935, "SSALES", 1));
    QVERIFY_SQL(SettlementWriter(c).save(d, Drafts::audit()));
    QCOMPARE(settledOn(c, "losinvoiceheader", "ihsettledamount", "ihinvoiceid", 935) - start,
        *Money::parse(u"50.00"));
    d.edit = true;
    d.mode = QStringLiteral("E");
    // Only the first listing changes, 20 to 25, so the invoice ends 55.00 above where it started:
    // the unchanged 30.00 is neither lost nor counted twice.
    d.rows[0].settleAmount = *Money::parse(u"25.00");
    QVERIFY_SQL(SettlementWriter(c).save(d, Drafts::audit()));
    QCOMPARE(settledOn(c, "losinvoiceheader", "ihsettledamount", "ihinvoiceid", 935) - start,
        *Money::parse(u"55.00"));
}

void TestWriter::negativeLineIsRefused()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    const QStringList before = snapshot(c);
    // A source of 100 split +600 / -500 sums to what it holds, and still must not pass.
    SettlementDraft d =
        Drafts::Draft(5, SourceKind::AdvanceReceipt, 105)
            .add(Drafts::line("Central Shop", "SA934", "1209.46", "600.00", 934, "SSERVICE", 1))
            .add(Drafts::line("Central Shop", "SS935", "1293.91", "-500.00", 935, "SSALES", 1));
    QVERIFY_THROWS_EXCEPTION(SaveRefusal, SettlementWriter(c).save(d, Drafts::audit()));
    // The refused save leaves the database as it was and no transaction open.
    QCOMPARE(snapshot(c), before);
    QVERIFY(!c.inTransaction());
}

void TestWriter::settlesToTheCent_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("receipt"); // what is open on RV105
    QTest::addColumn<QString>("invoice"); // what is open on SS935
    QTest::addColumn<QString>("shown"); // the receipt's amount as offered, and settled
    QTest::addColumn<QString>("written"); // what the detail row and the invoice get
    for (const QString &e : TestDatabase::engines()) {
        // 100.005 is offered and shown as 100.01, yet the detail and the invoice take exactly
        // 100.005.
        QTest::newRow(qPrintable(e + ": half a cent rounds up on both")) << e << "100.005"
                                                                         << "100.005"
                                                                         << "100.01"
                                                                         << "100.005";
        // Below half a cent the rest rounds down in the display, 100.00, while 100.0049 is
        // written.
        QTest::newRow(qPrintable(e + ": a rest below half a cent")) << e << "100.0049"
                                                                    << "500.00"
                                                                    << "100.00"
                                                                    << "100.0049";
        // 0.3333 shows as 0.33 and is written whole.
        QTest::newRow(qPrintable(e + ": thirds")) << e << "0.3333"
                                                  << "500.00"
                                                  << "0.33"
                                                  << "0.3333";
    }
}

void TestWriter::settlesToTheCent()
{
    QFETCH(QString, engine);
    QFETCH(QString, receipt);
    QFETCH(QString, invoice);
    QFETCH(QString, shown);
    QFETCH(QString, written);
    TestDatabase db(engine);
    Connection &c = db.connection();
    SessionValues s;
    s.companyId = 1;
    // Other modules write amounts with more places.
    c.execute(
        QStringLiteral("update receiptvoucherheader set advanceamount = ? where receiptid = 105"),
        {QVariant::fromValue(*Money::parse(receipt))});
    // The invoice amount is lowered by what is open now and raised by the row's value, so SS935's
    // open amount becomes that value and its settled amount stays.
    const Money sales = TextForms::toMoney(
        c.scalar(QStringLiteral("select openamount from vwcustomeropeninvoices where invoicetype = "
                                "'SSALES' and invoiceid = 935")));
    c.execute(QStringLiteral("update losinvoiceheader set ihinvoiceamount = ihinvoiceamount - ? + "
                             "? where ihinvoiceid = 935"),
        {QVariant::fromValue(sales), QVariant::fromValue(*Money::parse(invoice))});
    const Money settledBefore =
        settledOn(c, "losinvoiceheader", "ihsettledamount", "ihinvoiceid", 935);

    // The receipt's open amount, shown rounded to cents.
    const Money source = *Sources::openAmount(c, SourceKind::AdvanceReceipt, 1, 105, 5, 0);
    QCOMPARE(TextForms::amount(source), shown);
    QList<InvoiceLine> lines;
    // Lists customer 5's outstanding invoices as of the process date, then keeps only SS935.
    outstandingInvoices(c, 5, 0, 1, DemoData::ProcessDate, 0, lines);
    lines.removeIf([](const InvoiceLine &l) { return l.invoiceNo != u"SS935"; });
    QCOMPARE(lines.size(), 1);
    // pourFromTop fills the line with the whole source, so it shows the same text.
    Allocation::pourFromTop(lines, source);
    QCOMPARE(TextForms::amount(lines[0].settleAmount), shown);
    // The draft gets the list's lines as its rows, numbered.
    SettlementDraft d = Drafts::Draft(5, SourceKind::AdvanceReceipt, 105);
    d.rows = Drafts::numbered(lines);
    QVERIFY_SQL(SettlementWriter(c).save(d, Drafts::audit()));
    // Exactly what was open: neither document is settled beyond what it holds.
    QCOMPARE(TextForms::toMoney(
                 c.scalar(QStringLiteral("select settlementamount from customersettlementdetail "
                                         "where csid = ?"),
                     {d.settlementId})),
        *Money::parse(written));
    // The invoice's settled amount grows by exactly the written amount.
    QCOMPARE(
        settledOn(c, "losinvoiceheader", "ihsettledamount", "ihinvoiceid", 935) - settledBefore,
        *Money::parse(written));
    // An empty result means the consistency check found nothing to report after the save.
    QCOMPARE(Consistency::check(c).lines(), QStringList());
    // Settled in full: the receipt is offered no more.
    QCOMPARE(Sources::openReceipts(c, s, 5, std::nullopt).size(), 0);
    lines.clear();
    outstandingInvoices(c, 5, 0, 1, DemoData::ProcessDate, 0, lines);
    const bool invoiceLeft = std::any_of(
        lines.cbegin(), lines.cend(), [](const InvoiceLine &l) { return l.invoiceNo == u"SS935"; });
    // SS935 stays listed only when more than a cent beyond the receipt was open on it: with
    // 100.005 on both nothing is left, while 500.00 against 100.0049 leaves it.
    QCOMPARE(invoiceLeft, *Money::parse(invoice) > *Money::parse(receipt) + Money::fromCents(1));
}

void TestWriter::updateStampIsTheDesksClock()
{
    QFETCH(QString, engine);
    // A zone away from UTC, so that a UTC stamp cannot pass for the desk's clock.
    const DeskZone india("IST-5:30");
    TestDatabase db(engine);
    Connection &c = db.connection();
    if (db.isPostgres()) // the server's zone stands in for the desk's
        QVERIFY_SQL(c.execute(QStringLiteral("SET TIME ZONE INTERVAL '+05:30' HOUR TO MINUTE")));
    SettlementDraft d = Drafts::evergreen();
    QVERIFY_SQL(SettlementWriter(c).save(d, Drafts::audit()));
    d.edit = true;
    d.mode = QStringLiteral("E");
    d.sessionDepartment = 1;
    // The second save is an edit; the stamp is read after it.
    QVERIFY_SQL(SettlementWriter(c).save(d, Drafts::audit()));
    const QString wallClock = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const QVariant v =
        c.scalar(QStringLiteral("select updatetime from customersettlementheader where csid = ?"),
            {d.settlementId});
    // Engines return the stamp as a QDateTime or as text; text gets its T replaced and is cut to
    // 19 characters, so both read as yyyy-MM-dd HH:mm:ss.
    const QString read = v.typeId() == QMetaType::QDateTime
        ? v.toDateTime().toString(wallClock)
        : v.toString().replace(u'T', u' ').left(19);
    const QDateTime stamp = QDateTime::fromString(read, wallClock);
    // The desk's current time goes through the same format, losing milliseconds and zone, so both
    // compare as plain wall-clock times.
    const QDateTime desk =
        QDateTime::fromString(QDateTime::currentDateTime().toString(wallClock), wallClock);
    QVERIFY2(stamp.isValid(), qPrintable(v.toString()));
    // Five minutes of slack for a slow run; a UTC stamp would be five and a half hours off.
    QVERIFY2(qAbs(stamp.secsTo(desk)) < 300,
        qPrintable(read + QStringLiteral(" against ") + desk.toString(wallClock)));
}

void TestWriter::editRefusedOverAnotherDesksMove()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    SettlementDraft created = Drafts::evergreen(); // lines 10.00, 20.00, 30.00
    QVERIFY_SQL(SettlementWriter(c).save(created, Drafts::audit()));
    // The draft is read back before the other desk's change.
    SettlementDraft d = Reload::openForEdit(c, 1, created.settlementId);
    d.sessionDepartment = 1;
    d.mode = QStringLiteral("E");
    // Another desk moves amounts between the three invoices within the same
    // stamp: count, total and line-weighted total all stay as they were.
    c.execute(QStringLiteral("update customersettlementdetail set settlementamount = case "
                             "csdetailid when 1 then 12 when 2 then 16 else 32 end "
                             "where csid = ?"),
        {created.settlementId});
    // 12 + 16 + 32 = 60 as 10 + 20 + 30 did, and 1·12 + 2·16 + 3·32 = 140 as 1·10 + 2·20 + 3·30
    // did; only the amount on each line differs, and the save must still notice.
    const QStringList before = snapshot(c);
    // The edit changes a line so the save has something to write.
    d.rows[0].settleAmount = *Money::parse(u"5.00");
    try {
        SettlementWriter(c).save(d, Drafts::audit());
        QFAIL("saved over another desk's change");
    } catch (const SaveRefusal &r) {
        QVERIFY2(r.message().contains(QStringLiteral("was saved at another desk")),
            qPrintable(r.message()));
    }
    QCOMPARE(snapshot(c), before);
    QVERIFY(!c.inTransaction());
}

void TestWriter::rowNamingTwoInvoices_data()
{
    QTest::addColumn<QString>("engine");
    // The remaining columns locate the second invoice's settled amount; listedAs is the kind its
    // reload shows.
    QTest::addColumn<QString>("column"); // the second reference of SS935's row
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("settled");
    QTest::addColumn<QString>("idColumn");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("listedAs");
    for (const QString &e : TestDatabase::engines()) {
        QTest::newRow(qPrintable(e + ": sales and special invoice"))
            << e << "losspinvoiceid"
            << "losspecialinvoiceheader"
            << "ihsettledamount"
            << "ihinvoiceid" << 936 << "SSPECIAL";
        QTest::newRow(qPrintable(e + ": sales invoice and utility bill"))
            << e << "utilitybillid"
            << "lostenantservicebillheader"
            << "tbhsettledamount"
            << "tbhbillid" << 940 << "SSALES";
    }
}

void TestWriter::rowNamingTwoInvoices()
{
    QFETCH(QString, engine);
    QFETCH(QString, column);
    QFETCH(QString, table);
    QFETCH(QString, settled);
    QFETCH(QString, idColumn);
    QFETCH(int, id);
    QFETCH(QString, listedAs);
    TestDatabase db(engine);
    Connection &c = db.connection();
    auto sales = [&] {
        return settledOn(c, "losinvoiceheader", "ihsettledamount", "ihinvoiceid", 935);
    };
    auto second = [&] {
        return settledOn(c, qPrintable(table), qPrintable(settled), qPrintable(idColumn), id);
    };
    // Baselines before anything is saved, for checking the final cancel.
    const Money sales0 = sales(), second0 = second();
    SettlementDraft created = Drafts::evergreen(); // SS935's line settles 20.00
    QVERIFY_SQL(SettlementWriter(c).save(created, Drafts::audit()));
    // Another module's row: SS935's line names a second invoice, which holds
    // the same share.
    c.execute(QStringLiteral("update customersettlementdetail set %1 = ? where csid = ? and "
                             "losinvoiceid = 935")
                  .arg(column),
        {id, created.settlementId});
    // The second invoice's settled amount is raised by the same 20 so that the books agree before
    // the writer sees the row.
    c.execute(
        QStringLiteral("update %1 set %2 = %2 + 20 where %3 = ?").arg(table, settled, idColumn),
        {id});
    // Written that way outside the component, it has no history of its own.
    c.execute(QStringLiteral("delete from customersettlementhistorydetail"));
    c.execute(QStringLiteral("delete from customersettlementhistory"));
    // Nothing is reported before the edit.
    QCOMPARE(Consistency::check(c).lines(), QStringList());
    const Money sales1 = sales(), second1 = second();
    // The save itself put 20.00 on SS935.
    QCOMPARE(sales1 - sales0, *Money::parse(u"20.00"));

    // Listed once, under the kind the shops' routine tests first.
    SettlementDraft d = Reload::openForEdit(c, 1, created.settlementId);
    d.sessionDepartment = 1;
    d.mode = QStringLiteral("E");
    QStringList kinds;
    for (const InvoiceLine &l : d.rows)
        kinds << l.invoiceType;
    // Reload shows three lines, and the row naming two invoices appears once, under listedAs.
    QCOMPARE(kinds.size(), 3);
    QCOMPARE(kinds.count(listedAs), 1);
    const qsizetype line = kinds.indexOf(listedAs);
    // That line carries the row's 20.00.
    QCOMPARE(d.rows[line].settleAmount, *Money::parse(u"20.00"));

    // An edit that changes nothing moves nothing, and the row keeps both names.
    QVERIFY_SQL(SettlementWriter(c).save(d, Drafts::audit()));
    QCOMPARE(sales(), sales1);
    QCOMPARE(second(), second1);
    QCOMPARE(dump(c,
                 QStringLiteral("select count(*) from customersettlementdetail where csid = ? "
                                "and losinvoiceid = 935 and %1 = ?")
                     .arg(column),
                 {created.settlementId, id}),
        QStringList {"1"});
    QCOMPARE(Consistency::check(c).lines(), QStringList());

    // Raised by 0.40: both invoices move by 0.40.
    d = Reload::openForEdit(c, 1, created.settlementId);
    d.sessionDepartment = 1;
    d.mode = QStringLiteral("E");
    // Raising 20.00 to 20.40 must move each named invoice by 0.40.
    d.rows[line].settleAmount = *Money::parse(u"20.40");
    QVERIFY_SQL(SettlementWriter(c).save(d, Drafts::audit()));
    QCOMPARE(sales() - sales1, *Money::parse(u"0.40"));
    QCOMPARE(second() - second1, *Money::parse(u"0.40"));
    QCOMPARE(Consistency::check(c).lines(), QStringList());

    // Cancelled: each gives back all it held.
    Cancellation::cancel(c, 1, created.settlementId, QStringLiteral("test"), Drafts::audit());
    QCOMPARE(sales(), sales0);
    QCOMPARE(second(), second0);
    QCOMPARE(Consistency::check(c).lines(), QStringList());
}

void TestWriter::refused_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    for (const QString &e : TestDatabase::engines()) {
        // Adds one row per engine with the case kind and the exact refusal text.
        auto row = [&](const char *name, const char *kind, const char *message) {
            QTest::newRow(qPrintable(e + QStringLiteral(": ") + QLatin1String(name)))
                << e << QString::fromLatin1(kind) << QString::fromLatin1(message);
        };
        row("another customer's invoice", "other customer",
            "Invoice SS903 is no longer open: nothing was saved.");
        row("an invoice deleted meanwhile", "deleted",
            "Invoice SS935 is no longer open: nothing "
            "was saved.");
        row("an edit above what the receipt holds", "edit above source",
            "Can not Settle more than receipt amount");
        row("an edit above what is open on an invoice", "edit above invoice",
            "Invoice SS935 has only 1293.91 open now: another desk settled it meanwhile. Nothing "
            "was saved; choose the source again to refresh the list.");
    }
}

void TestWriter::refused()
{
    QFETCH(QString, engine);
    QFETCH(QString, kind);
    QFETCH(QString, message);
    TestDatabase db(engine);
    Connection &c = db.connection();
    // Evergreen Farms' RV105 (2586.25) over SA934 10.00, SS935 20.00 and UB940 30.00;
    // SS935 is open for 1293.91, SA934 for 1209.46, UB940 for 778.01.
    SettlementDraft d = Drafts::evergreen();
    if (kind.startsWith(u"edit")) {
        QVERIFY_SQL(SettlementWriter(c).save(d, Drafts::audit()));
        d.edit = true;
        d.mode = QStringLiteral("E");
        d.sessionDepartment = 1;
        // The stamp read after the first save goes into opened, as when an edit is opened.
        d.opened = readEditStamp(c, 1, d.settlementId);
        if (kind == u"edit above source") {
            // 1209.46 + 1293.91 + 778.01 = 3281.38, each within its invoice.
            d.rows[0].settleAmount = *Money::parse(u"1209.46");
            d.rows[1].settleAmount = *Money::parse(u"1293.91");
            // Index 3 is the bill's line; the others stay as saved.
            d.rows[3].settleAmount = *Money::parse(u"778.01");
        } else {
            // SS935's whole 1293.91 is open apart from this settlement: one cent more.
            d.rows[1].settleAmount = *Money::parse(u"1293.92");
        }
    } else if (kind == u"other customer") {
        // Adriatic Foods' sales invoice in Evergreen Farms' settlement.
        d.rows[1] = Drafts::line("Central Shop", "SS903", "400.00", "20.00", 903, "SSALES", 1);
        // slNo 2 keeps the replaced line's place in the list.
        d.rows[1].slNo = 2;
    } else {
        // Deleting SS935's header makes the invoice vanish after the draft was built.
        QVERIFY_SQL(
            c.execute(QStringLiteral("delete from losinvoiceheader where ihinvoiceid = 935")));
    }
    const QStringList before = snapshot(c);
    try {
        SettlementWriter(c).save(d, Drafts::audit());
        QFAIL("the save went through");
    } catch (const SaveRefusal &r) {
        // The refusal text is compared in full.
        QCOMPARE(r.message(), message);
    }
    QVERIFY(!c.inTransaction());
    // A refusal leaves no transaction and no change.
    QCOMPARE(snapshot(c), before);
}

void TestWriter::editOfAShopSource()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    // RT/1: Blue Line Hotels' shop credit note SCN302 of Harbour Shop, 100.00 on SA910.
    SettlementDraft d = Reload::openForEdit(c, 1, 4);
    QCOMPARE(d.settlementNo, QStringLiteral("RT/1"));
    QCOMPARE(d.kind, SourceKind::ShopCreditNote);
    QCOMPARE(d.shopId, std::optional<qint32>(2));
    QCOMPARE(d.rows.size(), 1);
    // The note's open amount in shop 2 before the edit.
    const Money noteOpen = *Sources::openAmount(c, SourceKind::ShopCreditNote, 1, 302, 2, 2);
    const Money invoiceSettled =
        settledOn(c, "losaccountsinvoiceheader", "aisettledamount", "aiinvoiceid", 910);
    QCOMPARE(invoiceSettled, *Money::parse(u"100.00"));
    d.mode = QStringLiteral("E");
    d.sessionDepartment = 2;
    // 100.00 to 125.50 takes 25.50 more from the note and adds it to SA910.
    d.rows[0].settleAmount = *Money::parse(u"125.50");
    QVERIFY_SQL(SettlementWriter(c).save(d, Drafts::audit()));
    // The detail keeps invoice 910 and shop 2; the amount reads back with four places.
    QCOMPARE(dump(c,
                 QStringLiteral("select csdetailid, losaccinvoiceid, shopid, settlementamount from "
                                "customersettlementdetail where csid = 4 and companyid = 1")),
        QStringList {"1|910|2|125.5000"});
    QCOMPARE(settledOn(c, "losaccountsinvoiceheader", "aisettledamount", "aiinvoiceid", 910),
        *Money::parse(u"125.50"));
    // The note's open amount falls by exactly the 25.50 added.
    QCOMPARE(*Sources::openAmount(c, SourceKind::ShopCreditNote, 1, 302, 2, 2),
        noteOpen - *Money::parse(u"25.50"));
    // The header still names note 302 in shop 2 and is not cancelled.
    QCOMPARE(dump(c,
                 QStringLiteral("select losshopdcnid, shopid, cancelled from "
                                "customersettlementheader where csid = 4 and companyid = 1")),
        QStringList {"302|2|0"});
    QCOMPARE(Consistency::check(c).lines(), QStringList());
    QVERIFY(!c.inTransaction());
}

QTEST_MAIN(TestWriter)
#include "tst_writer.moc"
