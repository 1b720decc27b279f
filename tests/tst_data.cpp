/*
 * Qt Test suite for the data layer: connections, transactions, schema creation, the demo data, the
 * dialect helpers and the conversion of read values to Money. Most tests are data-driven over an
 * engine column, so each one runs once per engine that TestDatabase::engines() reports. Each test
 * builds its own TestDatabase; the Fill argument picks an empty database, the schema alone, or the
 * demo rows that tests built without it rely on, such as five users. Failures arrive as DbError,
 * RuntimeError or ConnectionLost exceptions, which are checked with try/catch or
 * QVERIFY_THROWS_EXCEPTION, while calls that must succeed are wrapped in QVERIFY_SQL.
 */
#include "connection.h"
#include "demodata.h"
#include "records.h"
#include "schema.h"
#include "testsupport.h"
#include "textforms.h"

#include <QScopeGuard>
#include <QTest>
#include <ctime>
#include <limits>

// Each private slot is a test that QTest runs; a slot named with _data fills the rows that its
// namesake fetches with QFETCH.
class TestData : public QObject {
    Q_OBJECT
private slots:
    // Has no _data slot, so it runs once, against PostgreSQL alone.
    void lostServerIsToldOnceAndReopened();
    // Shared row builder: one "engine" column with a row per engine; the other engine-driven _data
    // slots delegate here, so all of them cover the same engines.
    void schemaOnBothEngines_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void schemaOnBothEngines();
    void valuesAreBoundNotPasted_data() { schemaOnBothEngines_data(); }
    void valuesAreBoundNotPasted();
    void settlementKeys_data() { schemaOnBothEngines_data(); }
    void settlementKeys();
    void partialRowsAccepted_data() { schemaOnBothEngines_data(); }
    void partialRowsAccepted();
    void transactionRollsBackUnlessCommitted_data() { schemaOnBothEngines_data(); }
    void transactionRollsBackUnlessCommitted();
    void moneyRoundTrips_data() { schemaOnBothEngines_data(); }
    void moneyRoundTrips();
    void openAmountViewsCountLiveSettlementsOnly_data() { schemaOnBothEngines_data(); }
    void openAmountViewsCountLiveSettlementsOnly();
    void demoIsDeterministic();
    void badAddress();
    void kindTablesFollowTheCodes();
    void invoiceViewsListEveryKind_data() { schemaOnBothEngines_data(); }
    void invoiceViewsListEveryKind();
    void existsLeavesTheCallersTransactionOpen_data();
    void existsLeavesTheCallersTransactionOpen();
    void toMoneyRefusesWhatAnAmountCannotHold_data();
    void toMoneyRefusesWhatAnAmountCannotHold();
    void amountsBeyondRangeReadBackAreRefused_data();
    void amountsBeyondRangeReadBackAreRefused();
    void failedStatementKeepsItsTextNotItsValues_data() { schemaOnBothEngines_data(); }
    void failedStatementKeepsItsTextNotItsValues();
    void digitsOnlyTakesDigitsAlone_data();
    void digitsOnlyTakesDigitsAlone();
    void companyLockHoldsOtherDesksOfThatCompany_data() { schemaOnBothEngines_data(); }
    void companyLockHoldsOtherDesksOfThatCompany();
    void localTimestampIsTheDesksClock_data() { schemaOnBothEngines_data(); }
    void localTimestampIsTheDesksClock();
};

// Starts from an empty database, so exists() must first be false; create() must then make it true
// and must leave no transaction open behind it.
void TestData::schemaOnBothEngines()
{
    QFETCH(QString, engine);
    TestDatabase db(engine, TestDatabase::Fill::Empty);
    QVERIFY(!Schema::exists(db.connection()));
    QVERIFY_SQL(Schema::create(db.connection()));
    QVERIFY(Schema::exists(db.connection()));
    QVERIFY(!db.connection().inTransaction());
    // Every view answers.
    for (const char *view :
        {"vwfinyearperiod", "vwadvancepaidreceiptsamounts", "vwadvancepaidcreditsamounts",
            "vwshopcustomercreditnotes", "vwgoodsreturnamount", "vwspecialreturninvoicetosettle",
            "vwtotalinvoicereceiptamount", "vwdebitcreditnote", "vwcustomersettlementheader"})
        QVERIFY_SQL(
            db.connection().scalar(QStringLiteral("select count(*) from ") + QLatin1String(view)));
}

// The hostile text would delete every user if it were spliced into the SQL; bound as a value, it
// is stored verbatim instead.
void TestData::valuesAreBoundNotPasted()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    const QString hostile = QStringLiteral("x'; delete from ausers; --");
    QVERIFY_SQL(
        c.execute(QStringLiteral("update ausers set username = ? where userid = ?"), {hostile, 5}));
    QCOMPARE(
        c.scalar(QStringLiteral("select username from ausers where userid = ?"), {5}).toString(),
        hostile);
    // The demo holds five users, so a count of 5 shows the delete inside the string never ran.
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from ausers")).toInt(), 5);
    // Ids bound as 16-bit integers compare as numbers on both engines.
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from acustomermaster where companyid = ?"),
                  {qint16(1)})
                 .toInt(),
        8);
}

// The demo already has settlement ST/1 and CSID 2 in company 1, so each insert here collides with
// one unique key: the number in the first case, the id in the second.
void TestData::settlementKeys()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    const QString insert = QStringLiteral("insert into customersettlementheader (companyid, csid, "
                                          "csno, csdate, customerid, cancelled) "
                                          "values (?, ?, ?, ?, ?, 0)");
    // A successful execute reaches QFAIL; only a DbError carrying IntegrityViolation passes, so
    // any other kind of failure also fails the test.
    try {
        c.execute(insert, {1, 50, QStringLiteral("ST/1"), QDate(2026, 12, 1), 1});
        QFAIL("a second ST/1 in company 1 was accepted");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), DbErrorNumber::IntegrityViolation);
    }
    try {
        c.execute(insert, {1, 2, QStringLiteral("ST/99"), QDate(2026, 12, 1), 1});
        QFAIL("a second CSID 2 in company 1 was accepted");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), DbErrorNumber::IntegrityViolation);
    }
    // The same number in another company is another settlement.
    QVERIFY_SQL(c.execute(insert, {2, 1, QStringLiteral("ST/1"), QDate(2026, 12, 1), 101}));
    // A detail row needs its header.
    QVERIFY_THROWS_EXCEPTION(DbError,
        c.execute(QStringLiteral("insert into customersettlementdetail (companyid, csid, "
                                 "csdetailid) values (1, 9999, 1)")));
}

// Only the schema is loaded; these inserts name just the key columns, so every other column must
// be nullable or have a default.
void TestData::partialRowsAccepted()
{
    QFETCH(QString, engine);
    TestDatabase db(engine, TestDatabase::Fill::Schema);
    Connection &c = db.connection();
    // Other modules write the suite's tables; rows naming only a few columns must fit.
    QVERIFY_SQL(c.execute(QStringLiteral(
        "insert into losinvoiceheader (ihcompanyid, ihshopid, ihinvoiceid) values (1, 1, 1)")));
    QVERIFY_SQL(c.execute(QStringLiteral("insert into lostenantservicebillheader (tbhcompanyid, "
                                         "tbhshopid, tbhbillid) values (1, 1, 1)")));
    // An unset settled amount stays NULL in the table rather than taking a default value.
    QVERIFY(c.scalar(QStringLiteral("select tbhsettledamount from lostenantservicebillheader"))
                .isNull());
    // toMoney reads a NULL as zero Money, so callers can add to it without checking for NULL
    // first.
    QCOMPARE(TextForms::toMoney(
                 c.scalar(QStringLiteral("select ihsettledamount from losinvoiceheader"))),
        Money());
}

// Demo user 1 is "manager"; the insert of a second user 1 throws before commit(), so t is
// destroyed uncommitted during unwinding and the earlier update must be rolled back with it.
void TestData::transactionRollsBackUnlessCommitted()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    try {
        Transaction t(c);
        c.execute(QStringLiteral("update ausers set username = 'changed' where userid = 1"));
        c.execute(QStringLiteral("insert into ausers (userid, username) values (1, 'duplicate')"));
        t.commit();
        QFAIL("the duplicate user was accepted");
    } catch (const DbError &) {
    }
    QVERIFY(!c.inTransaction());
    QCOMPARE(c.scalar(QStringLiteral("select username from ausers where userid = 1")).toString(),
        QStringLiteral("manager"));
    {
        // The same sequence with commit() reached keeps the change once t leaves scope.
        Transaction t(c);
        c.execute(QStringLiteral("update ausers set username = 'kept' where userid = 1"));
        t.commit();
    }
    QCOMPARE(c.scalar(QStringLiteral("select username from ausers where userid = 1")).toString(),
        QStringLiteral("kept"));
    // The connection stays usable after a failed statement outside a transaction.
    QVERIFY_THROWS_EXCEPTION(DbError, c.execute(QStringLiteral("select * from nosuchtable")));
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from ausers")).toInt(), 5);
}

// Sums 0 + 0.10 + 0.20 inside the database: rounding each step to 4 places gives exactly 0.3000,
// which then equals both a parsed 0.30 and a bound Money in a where clause.
void TestData::moneyRoundTrips()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    QVERIFY_SQL(c.execute(
        QStringLiteral("update losinvoiceheader set ihsettledamount = 0 where ihinvoiceid = 903")));
    // Running totals are rounded to the stored scale, or SQLite's doubles drift.
    for (const char *part : {"0.10", "0.20"})
        QVERIFY_SQL(c.execute(QStringLiteral("update losinvoiceheader set ihsettledamount = "
                                             "round(ihsettledamount + ?, 4) where ihinvoiceid = ?"),
            {QVariant::fromValue(*Money::parse(QString::fromLatin1(part))), 903}));
    const Money stored = TextForms::toMoney(c.scalar(
        QStringLiteral("select ihsettledamount from losinvoiceheader where ihinvoiceid = 903")));
    QCOMPARE(stored, *Money::parse(u"0.30"));
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from losinvoiceheader where ihinvoiceid = "
                                     "903 and ihsettledamount = ?"),
                  {QVariant::fromValue(*Money::parse(u"0.30"))})
                 .toInt(),
        1);
}

// Checks sums over the demo settlements; cancelled settlements must not count against a receipt or
// a note.
void TestData::openAmountViewsCountLiveSettlementsOnly()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    // Receipt 101 is spent by settlements 1, 2 and 8: 100.00 + 200.00 + 300.25.
    QCOMPARE(TextForms::toMoney(c.scalar(QStringLiteral(
                 "select settledamt from vwadvancepaidreceiptsamounts where receiptid = 101"))),
        *Money::parse(u"600.25"));
    // Receipt 107 belongs to a cancelled settlement only.
    QCOMPARE(TextForms::toMoney(c.scalar(QStringLiteral(
                 "select settledamt from vwadvancepaidreceiptsamounts where receiptid = 107"))),
        Money());
    // A goods return note is one row: summing over it never doubles its amount.
    QVERIFY_SQL(c.execute(
        QStringLiteral("insert into customersettlementheader (companyid, csid, csno, csdate, "
                       "customerid, shopid, losgoodsreturnnoteid, cancelled, financialid) "
                       "values (1, 20, 'ST/20', ?, 5, 1, 505, 0, 3)"),
        {QDate(2026, 12, 5)}));
    // One row for note 505 even though a second settlement header now points at it, so a sum over
    // the view cannot count the note twice.
    QCOMPARE(
        c.scalar(QStringLiteral(
                     "select count(*) from vwgoodsreturnamount where grnhgoodsreturnnoteid = 505"))
            .toInt(),
        1);
    // Adds 0.10 to settlement 20 against note 505, so the note goes 0.10 past its amount.
    QVERIFY_SQL(c.execute(
        QStringLiteral("insert into customersettlementdetail (companyid, csid, csdetailid, "
                       "losinvoiceid, shopid, invoiceamount, settlementamount) "
                       "values (1, 20, 1, 937, 1, 10, 0.1)")));
    // The note was fully spent by settlement 6 (190.40); 0.10 more leaves -0.10 open.
    QCOMPARE(TextForms::toMoney(c.scalar(
                 QStringLiteral("select sum(goodsreturnamt - coalesce(settledamt, 0)) from "
                                "vwgoodsreturnamount where grnhgoodsreturnnoteid = 505"))),
        -*Money::parse(u"0.10"));
}

// Two separate sqlite demo builds must give identical invoice rows; a difference means the demo
// depends on something other than its inputs.
void TestData::demoIsDeterministic()
{
    TestDatabase a(QStringLiteral("sqlite"));
    TestDatabase b(QStringLiteral("sqlite"));
    const QString sql = QStringLiteral("select ihinvoiceid, ihinvoiceamount, ihsettledamount from "
                                       "losinvoiceheader order by ihinvoiceid");
    QCOMPARE(dump(a.connection(), sql), dump(b.connection(), sql));
    // The extra argument 120 adds that many settlement headers on top of the demo's nine.
    TestDatabase scaled(QStringLiteral("sqlite"), TestDatabase::Fill::Demo, 120);
    QCOMPARE(scaled.connection()
                 .scalar(QStringLiteral("select count(*) from customersettlementheader"))
                 .toInt(),
        9 + 120);
}

// A file in a folder that does not exist fails with a message and leaves the connection closed; a
// PostgreSQL address on port 1 fails as well.
void TestData::badAddress()
{
    Connection c;
    QString error;
    QVERIFY(!c.open(QStringLiteral("/nonexistent-folder/x/db.sqlite"), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!c.isOpen());
    QVERIFY(!c.open(QStringLiteral("postgresql://nobody@127.0.0.1:1/none"), &error));
    // A statement on a connection that never opened is reported as a DbError rather than going
    // through.
    QVERIFY_THROWS_EXCEPTION(DbError, c.execute(QStringLiteral("select 1")));
}

// Checks the static kind tables against one another without a database: twelve invoice kinds, each
// code mapping back to its kind, and seven of them with a table whose settled amount is adjusted.
void TestData::kindTablesFollowTheCodes()
{
    QCOMPARE(invoiceKinds().size(), std::size_t(12));
    int adjusted = 0;
    for (const InvoiceKindInfo &k : invoiceKinds()) {
        QCOMPARE(invoiceKindFromCode(QString::fromLatin1(k.code)), std::optional(k.kind));
        adjusted += k.settledTable != nullptr;
    }
    QCOMPARE(adjusted, 7);
    QCOMPARE(QLatin1String(sourceKindInfo(SourceKind::ShopCreditNote).column),
        QLatin1String("losshopdcnid"));
    for (const InvoiceKindInfo &k : invoiceKinds()) {
        // The save adjusts a settled amount by the invoice's id and shop.
        if (k.settledColumn)
            QVERIFY(k.idColumn && k.shopColumn);
        // Shop invoices show their shop, and only they have a type in the receipt view.
        QCOMPARE(k.place == DocumentPlace::HeadOffice, k.viewType == nullptr);
        if (k.place != DocumentPlace::HeadOffice)
            QVERIFY(k.shopColumn);
        // A kind takes its amount either from one column or from its lines, never from both and
        // never from neither.
        QCOMPARE(k.amountColumn == nullptr, k.amountLines != nullptr);
    }
    // Settlements of a shop's document are matched on its shop.
    for (const SourceKindInfo &k : sourceKinds())
        QCOMPARE(k.shopColumn != nullptr, k.needsShop);
}

// Each kind in the open-invoice view appears 8 times, once per demo customer of company 1; FINE
// appears twice because fines exist both at head office and at a shop, which makes 13 groups.
void TestData::invoiceViewsListEveryKind()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    // Each demo customer has one document of every kind, and a fine both at
    // head office and at a shop; special invoice returns are sources, not invoices.
    const QString open =
        QStringLiteral(
            "select invoicetype, case when location = 'Head Quarters' then 1 else 0 end as hq, "
            "count(*) from vwcustomeropeninvoices where companyid = 1 "
            "group by invoicetype, hq order by ") +
        c.dialect().textOrder(QStringLiteral("invoicetype")) + QStringLiteral(", 2");
    QCOMPARE(dump(c, open),
        (QStringList {"BOOKINVOICE|0|8", "FINE|0|8", "FINE|1|8", "HDEBIT|1|8", "HSERVICE|1|8",
            "RBI|0|8", "RE|0|8", "SDEBIT|0|8", "SSALES|0|8", "SSERVICE|0|8", "SSPECIAL|0|8",
            "UTB|0|8", "payment|1|8"}));
    const QString total =
        QStringLiteral(
            "select type, count(*) from vwtotalinvoicereceiptamount group by type order by ") +
        c.dialect().textOrder(QStringLiteral("type"));
    // The total view groups by its own nine type codes, again 8 rows each.
    QCOMPARE(dump(c, total),
        (QStringList {
            "FINE|8", "PCI|8", "PDI|8", "PSI|8", "RBI|8", "RE|8", "SBI|8", "SDEBIT|8", "UTB|8"}));
    // Sales invoice 903 (customer 1): 60000 less 200.00 and 150.25 of live settlements.
    QCOMPARE(TextForms::toMoney(
                 c.scalar(QStringLiteral("select invoiceamt from vwtotalinvoicereceiptamount where "
                                         "type = 'PCI' and invoiceid = 903"))) -
            TextForms::toMoney(
                c.scalar(QStringLiteral("select openamount from vwcustomeropeninvoices where "
                                        "invoicetype = 'SSALES' and invoiceid = 903"))),
        *Money::parse(u"350.25"));
}

// Two rows per engine: one where the tables exist and one where they do not, since exists() may
// take a different path in each case.
void TestData::existsLeavesTheCallersTransactionOpen_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("tables");
    for (const QString &engine : TestDatabase::engines()) {
        QTest::newRow(qPrintable(engine + ", tables there")) << engine << true;
        QTest::newRow(qPrintable(engine + ", no tables yet")) << engine << false;
    }
}

// A table of its own, probe, gives the transaction something to write whether or not the schema
// was loaded.
void TestData::existsLeavesTheCallersTransactionOpen()
{
    QFETCH(QString, engine);
    QFETCH(bool, tables);
    TestDatabase db(engine, tables ? TestDatabase::Fill::Schema : TestDatabase::Fill::Empty);
    Connection &c = db.connection();
    QVERIFY_SQL(c.execute(QStringLiteral("create table probe (n integer)")));
    Transaction t(c);
    QVERIFY_SQL(c.execute(QStringLiteral("insert into probe (n) values (1)")));
    // exists() runs inside the caller's open transaction and must neither end it nor leave it in a
    // failed state.
    QCOMPARE(Schema::exists(c), tables);
    QVERIFY(c.inTransaction());
    // An aborted transaction would refuse this; a rolled-back one would lose row 1.
    QVERIFY_SQL(c.execute(QStringLiteral("insert into probe (n) values (2)")));
    // Rows 1 and 2 both survive the commit, so the sum is 3.
    QVERIFY_SQL(t.commit());
    QCOMPARE(c.scalar(QStringLiteral("select sum(n) from probe")).toInt(), 3);
}

// The largest Money is the largest qlonglong with its last four digits taken as decimals,
// 922337203685477.5807; anything beyond it in either direction must raise Overflow rather than
// wrap around or lose its value.
void TestData::toMoneyRefusesWhatAnAmountCannotHold_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("expected"); // empty: error 6
    QTest::newRow("double past the top") << QVariant(1e15) << QString();
    QTest::newRow("double past the bottom") << QVariant(-1e15) << QString();
    QTest::newRow("integer past the top")
        << QVariant(qlonglong(1'000'000'000'000'000)) << QString();
    // The largest qlonglong is out of range as a Money, because four of its digits are needed for
    // decimals.
    QTest::newRow("largest integer")
        << QVariant(std::numeric_limits<qlonglong>::max()) << QString();
    QTest::newRow("unsigned past the top")
        << QVariant(std::numeric_limits<qulonglong>::max()) << QString();
    QTest::newRow("numeric text past the top")
        << QVariant(QStringLiteral("1000000000000000")) << QString();
    QTest::newRow("numeric text past the bottom")
        << QVariant(QStringLiteral("-99999999999999999.25")) << QString();
    QTest::newRow("numeric text at the top") << QVariant(QStringLiteral("922337203685477.5807"))
                                             << QStringLiteral("922337203685477.5807");
    QTest::newRow("integer that fits")
        << QVariant(qlonglong(922337203685477)) << QStringLiteral("922337203685477.0000");
    QTest::newRow("double that fits") << QVariant(2517.25) << QStringLiteral("2517.2500");
    // 900000000000000.25 is still exact as a double, so its cents must survive the conversion.
    QTest::newRow("large double keeps its cents")
        << QVariant(900000000000000.25) << QStringLiteral("900000000000000.2500");
    // A fifth decimal rounds into the fourth: 12.34565 becomes 12.3457.
    QTest::newRow("extra decimals round")
        << QVariant(QStringLiteral("12.34565")) << QStringLiteral("12.3457");
    QTest::newRow("text that is no number reads as zero")
        << QVariant(QStringLiteral("abc")) << QStringLiteral("0.0000");
    QTest::newRow("null reads as zero") << QVariant() << QStringLiteral("0.0000");
}

// Each row must take exactly one branch: a value is only accepted when an expected text exists,
// and an exception is only accepted when it is empty and carries Overflow with the description
// "Overflow".
void TestData::toMoneyRefusesWhatAnAmountCannotHold()
{
    QFETCH(QVariant, value);
    QFETCH(QString, expected);
    try {
        const Money m = TextForms::toMoney(value);
        QVERIFY2(!expected.isEmpty(), qPrintable(QStringLiteral("read as ") + m.toPlainString()));
        QCOMPARE(m.toPlainString(), expected);
    } catch (const RuntimeError &e) {
        QVERIFY2(expected.isEmpty(), qPrintable(e.description()));
        QCOMPARE(e.number(), ErrorNumber::Overflow);
        QCOMPARE(e.description(), QStringLiteral("Overflow"));
    }
}

// The column's numeric(19,4) holds 15 whole digits, so values between the Money limit and 10^15
// can be stored and then fail only when they are read back.
void TestData::amountsBeyondRangeReadBackAreRefused_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected"); // empty: error 6
    // An amount column holds up to 15 whole digits, more than an amount does.
    for (const QString &engine : TestDatabase::engines()) {
        QTest::newRow(qPrintable(engine + ", whole amount past the top"))
            << engine << QStringLiteral("950000000000000") << QString();
        QTest::newRow(qPrintable(engine + ", amount with cents past the bottom"))
            << engine << QStringLiteral("-950000000000000.5") << QString();
        QTest::newRow(qPrintable(engine + ", amount just inside keeps its cents"))
            << engine << QStringLiteral("900000000000000.25")
            << QStringLiteral("900000000000000.2500");
    }
}

void TestData::amountsBeyondRangeReadBackAreRefused()
{
    QFETCH(QString, engine);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    TestDatabase db(engine, TestDatabase::Fill::Schema);
    Connection &c = db.connection();
    // The text is cast to numeric(19,4) in SQL so that each engine stores the exact decimal rather
    // than a double.
    QVERIFY_SQL(c.execute(
        QStringLiteral(
            "insert into losinvoiceheader (ihcompanyid, ihshopid, ihinvoiceid, ihinvoiceamount) "
            "values (1, 1, 1, cast(? as numeric(19,4)))"),
        {stored}));
    const QVariant read = c.scalar(QStringLiteral("select ihinvoiceamount from losinvoiceheader"));
    try {
        const Money m = TextForms::toMoney(read);
        QVERIFY2(!expected.isEmpty(), qPrintable(QStringLiteral("read as ") + m.toPlainString()));
        QCOMPARE(m.toPlainString(), expected);
    } catch (const RuntimeError &e) {
        QVERIFY2(expected.isEmpty(), qPrintable(e.description()));
        QCOMPARE(e.number(), ErrorNumber::Overflow);
    }
}

// A failing statement's error carries the SQL with its placeholders; the comparison with the
// unbound text shows that bound values, here a name, are not put into it.
void TestData::failedStatementKeepsItsTextNotItsValues()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    const QString sql = QStringLiteral("insert into ausers (userid, username) values (?, ?)");
    try {
        c.execute(sql, {1, QStringLiteral("Confidential Name")});
        QFAIL("a second user 1 was accepted");
    } catch (const DbError &e) {
        QCOMPARE(e.number(), DbErrorNumber::IntegrityViolation);
        QCOMPARE(e.statement(), sql);
    }
    try {
        c.scalar(QStringLiteral("select nosuchcolumn from ausers where username = ?"),
            {QStringLiteral("manager")});
        QFAIL("an unknown column was accepted");
    } catch (const DbError &e) {
        // An unknown column is a Statement error, unlike the IntegrityViolation of a broken key
        // above.
        QCOMPARE(e.number(), DbErrorNumber::Statement);
        QCOMPARE(
            e.statement(), QStringLiteral("select nosuchcolumn from ausers where username = ?"));
    }
}

// Seven texts per engine; leading zeros count as digits, while the empty text, signs, spaces,
// letters and decimal points do not.
void TestData::digitsOnlyTakesDigitsAlone_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("digits");
    const std::pair<const char *, bool> cases[] = {
        {"42", true},
        {"0007", true},
        {"", false},
        {"12a", false},
        {"1 2", false},
        {"-12", false},
        {"1.5", false},
    };
    for (const QString &engine : TestDatabase::engines())
        for (const auto &[text, digits] : cases)
            QTest::newRow(qPrintable(QStringLiteral("%1, \"%2\"").arg(engine, QLatin1String(text))))
                << engine << QString::fromLatin1(text) << digits;
}

void TestData::digitsOnlyTakesDigitsAlone()
{
    QFETCH(QString, engine);
    QFETCH(QString, text);
    QFETCH(bool, digits);
    TestDatabase db(engine, TestDatabase::Fill::Empty);
    Connection &c = db.connection();
    // The dialect's expression may repeat the placeholder, so the number of '?' in it decides how
    // many copies of the text are bound; with two of them, QVariantList(2, text) binds text twice.
    const QString test = c.dialect().digitsOnly(QStringLiteral("cast(? as varchar(40))"));
    const int params = int(test.count(u'?'));
    QCOMPARE(c.scalar(QStringLiteral("select case when %1 then 1 else 0 end").arg(test),
                  QVariantList(params, text))
                 .toInt(),
        digits ? 1 : 0);
}

// Connection a holds the company lock inside its saving transaction until the test ends; b is a
// second desk on the same database.
void TestData::companyLockHoldsOtherDesksOfThatCompany()
{
    QFETCH(QString, engine);
    TestDatabase db(engine, TestDatabase::Fill::Schema);
    Connection &a = db.connection();
    const std::unique_ptr<Connection> b = db.openAnother();
    Transaction saving(a);
    const BoundQuery lock = a.dialect().lockCompany(5011, 1);
    // An empty sql means the dialect takes the lock another way, so there is nothing to run.
    if (!lock.sql.isEmpty())
        QVERIFY_SQL(a.scalar(lock.sql, lock.params));
    // PostgreSQL locks with an advisory lock on the pair (5011, company): b cannot take company 1
    // while a holds it, but can take company 2.
    if (db.isPostgres()) {
        Transaction other(*b);
        const QString tryLock = QStringLiteral("select pg_try_advisory_xact_lock(?, ?)");
        QCOMPARE(b->scalar(tryLock, {5011, 1}).toBool(), false);
        QCOMPARE(b->scalar(tryLock, {5011, 2}).toBool(), true);
    } else {
        // The immediate transaction is the lock: a second desk cannot begin.
        QVERIFY(lock.sql.isEmpty());
        // A busy timeout of 0 makes b's begin fail at once instead of waiting for a to finish.
        QVERIFY_SQL(b->scalar(QStringLiteral("PRAGMA busy_timeout = 0")));
        QVERIFY_THROWS_EXCEPTION(DbError, b->beginTrans());
    }
}

void TestData::localTimestampIsTheDesksClock()
{
    QFETCH(QString, engine);
    // A zone away from UTC, so that a UTC clock cannot pass for the local one.
    const DeskZone india("IST-5:30");
    TestDatabase db(engine, TestDatabase::Fill::Empty);
    Connection &c = db.connection();
    // PostgreSQL reads the time from the server's zone, so the session is set to the same offset.
    if (db.isPostgres()) // the server's zone stands in for the desk's
        QVERIFY_SQL(c.execute(QStringLiteral("SET TIME ZONE INTERVAL '+05:30' HOUR TO MINUTE")));
    const QString wallClock = QStringLiteral("yyyy-MM-dd HH:mm:ss");
    const QVariant v = c.scalar(QStringLiteral("select ") + c.dialect().localTimestamp());
    // The driver may return a QDateTime or text; in text, the first 19 characters are the
    // yyyy-MM-dd HH:mm:ss part.
    const QString read = v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(wallClock)
                                                            : v.toString().left(19);
    const QDateTime database = QDateTime::fromString(read, wallClock);
    // The desk time goes through the same format so that milliseconds and zone are dropped and
    // both sides compare as plain wall clocks.
    const QDateTime desk =
        QDateTime::fromString(QDateTime::currentDateTime().toString(wallClock), wallClock);
    QVERIFY2(database.isValid(), qPrintable(v.toString()));
    // Five minutes of slack covers a slow run but not a clock that is 5:30 off.
    QVERIFY2(qAbs(database.secsTo(desk)) < 300,
        qPrintable(read + QStringLiteral(" against ") + desk.toString(wallClock)));
}

// Kills the desk's own server session in the middle of a transaction, then checks that one
// ConnectionLost is raised and that the next call reopens the session.
void TestData::lostServerIsToldOnceAndReopened()
{
    if (!TestDatabase::engines().contains(QStringLiteral("postgresql")))
        QSKIP("needs the PostgreSQL server that ./test starts");
    TestDatabase db(QStringLiteral("postgresql"));
    Connection &c = db.connection();
    std::unique_ptr<Connection> admin = db.openAnother();
    // The server ends this desk's session, as a restart would.
    const int pid = c.scalar(QStringLiteral("select pg_backend_pid()")).toInt();
    c.beginTrans();
    c.execute(QStringLiteral("update ausers set username = 'lost' where userid = 1"));
    // The termination comes from a second connection, because c cannot end its own backend and
    // still be tested afterwards.
    admin->scalar(QStringLiteral("select pg_terminate_backend(?)"), {pid});
    try {
        c.execute(QStringLiteral("update ausers set username = 'lost too' where userid = 2"));
        QFAIL("the statement went through a terminated session");
    } catch (const ConnectionLost &e) {
        QVERIFY2(
            e.description().startsWith(QStringLiteral("The connection to the database was lost")),
            qPrintable(e.description()));
    }
    // The lost session's transaction is gone with it, so the connection must not report itself as
    // still inside one.
    QVERIFY(!c.inTransaction());
    // The next action works, and nothing of the lost one was kept.
    QCOMPARE(
        c.scalar(QStringLiteral("select count(*) from ausers where username like 'lost%'")).toInt(),
        0);
    // A different backend pid shows that the connection reopened a new session.
    QVERIFY(c.scalar(QStringLiteral("select pg_backend_pid()")).toInt() != pid);
}

// Runs the suite without a GUI application; the moc include is needed because the Q_OBJECT class
// is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestData)
#include "tst_data.moc"
