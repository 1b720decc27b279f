#include "connection.h"
#include "demodata.h"
#include "records.h"
#include "schema.h"
#include "testsupport.h"
#include "textforms.h"

#include <QTest>

class TestData : public QObject {
    Q_OBJECT
private slots:
    void schemaOnBothEngines_data() { TestDatabase::addEngineColumn(); TestDatabase::addEngineRows(); }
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
    void detailRows_data();
    void detailRows();
    void kindTablesFollowTheCodes();
};

void TestData::schemaOnBothEngines()
{
    QFETCH(QString, engine);
    TestDatabase db(engine, TestDatabase::Fill::Empty);
    QVERIFY(!Schema::exists(db.connection()));
    QVERIFY_SQL(Schema::create(db.connection()));
    QVERIFY(Schema::exists(db.connection()));
    QVERIFY(!db.connection().inTransaction());
    // Every view answers.
    for (const char *view : {"vwfinyearperiod", "vwadvancepaidreceiptsamounts", "vwadvancepaidcreditsamounts",
                             "vwshopcustomercreditnotes", "vwgoodsreturnamount",
                             "vwspecialreturninvoicetosettle", "vwtotalinvoicereceiptamount",
                             "vwdebitcreditnote", "vwcustomersettlementheader"})
        QVERIFY_SQL(db.connection().scalar(QStringLiteral("select count(*) from ") + QLatin1String(view)));
}

void TestData::valuesAreBoundNotPasted()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    const QString hostile = QStringLiteral("x'; delete from ausers; --");
    QVERIFY_SQL(c.execute(QStringLiteral("update ausers set username = ? where userid = ?"), {hostile, 5}));
    QCOMPARE(c.scalar(QStringLiteral("select username from ausers where userid = ?"), {5}).toString(), hostile);
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from ausers")).toInt(), 5);
    // Ids bound as 16-bit integers compare as numbers on both engines.
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from acustomermaster where companyid = ?"),
                      {qint16(1)}).toInt(), 8);
}

void TestData::settlementKeys()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    const QString insert = QStringLiteral(
        "insert into customersettlementheader (companyid, csid, csno, csdate, customerid, cancelled) "
        "values (?, ?, ?, ?, ?, 0)");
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
    QVERIFY_THROWS_EXCEPTION(DbError, c.execute(QStringLiteral(
        "insert into customersettlementdetail (companyid, csid, csdetailid) values (1, 9999, 1)")));
}

void TestData::partialRowsAccepted()
{
    QFETCH(QString, engine);
    TestDatabase db(engine, TestDatabase::Fill::Schema);
    Connection &c = db.connection();
    // Other modules write the suite's tables; rows naming only a few columns must fit.
    QVERIFY_SQL(c.execute(QStringLiteral("insert into losinvoiceheader (ihcompanyid, ihshopid, ihinvoiceid) values (1, 1, 1)")));
    QVERIFY_SQL(c.execute(QStringLiteral("insert into lostenantservicebillheader (tbhcompanyid, tbhshopid, tbhbillid) values (1, 1, 1)")));
    QVERIFY(c.scalar(QStringLiteral("select tbhsettledamount from lostenantservicebillheader")).isNull());
    QCOMPARE(TextForms::toMoney(c.scalar(QStringLiteral("select ihsettledamount from losinvoiceheader"))), Money());
}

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

void TestData::moneyRoundTrips()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    QVERIFY_SQL(c.execute(QStringLiteral("update losinvoiceheader set ihsettledamount = 0 where ihinvoiceid = 903")));
    // Running totals are rounded to the stored scale, or SQLite's doubles drift.
    for (const char *part : {"0.10", "0.20"})
        QVERIFY_SQL(c.execute(QStringLiteral("update losinvoiceheader set ihsettledamount = round(ihsettledamount + ?, 4) where ihinvoiceid = ?"),
                              {QVariant::fromValue(*Money::parse(QString::fromLatin1(part))), 903}));
    const Money stored = TextForms::toMoney(c.scalar(QStringLiteral("select ihsettledamount from losinvoiceheader where ihinvoiceid = 903")));
    QCOMPARE(stored, *Money::parse(u"0.30"));
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from losinvoiceheader where ihinvoiceid = 903 and ihsettledamount = ?"),
                      {QVariant::fromValue(*Money::parse(u"0.30"))}).toInt(), 1);
}

void TestData::openAmountViewsCountLiveSettlementsOnly()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    // Receipt 101 is spent by settlements 1, 2 and 8: 100.00 + 200.00 + 300.25.
    QCOMPARE(TextForms::toMoney(c.scalar(QStringLiteral("select settledamt from vwadvancepaidreceiptsamounts where receiptid = 101"))),
             *Money::parse(u"600.25"));
    // Receipt 107 belongs to a cancelled settlement only.
    QCOMPARE(TextForms::toMoney(c.scalar(QStringLiteral("select settledamt from vwadvancepaidreceiptsamounts where receiptid = 107"))),
             Money());
    // A goods return note is one row: summing over it never doubles its amount.
    QVERIFY_SQL(c.execute(QStringLiteral(
        "insert into customersettlementheader (companyid, csid, csno, csdate, customerid, shopid, losgoodsreturnnoteid, cancelled, financialid) "
        "values (1, 20, 'ST/20', ?, 5, 1, 505, 0, 3)"), {QDate(2026, 12, 5)}));
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from vwgoodsreturnamount where grnhgoodsreturnnoteid = 505")).toInt(), 1);
    QVERIFY_SQL(c.execute(QStringLiteral(
        "insert into customersettlementdetail (companyid, csid, csdetailid, losinvoiceid, shopid, invoiceamount, settlementamount) "
        "values (1, 20, 1, 937, 1, 10, 0.1)")));
    // The note was fully spent by settlement 6 (190.40); 0.10 more leaves -0.10 open.
    QCOMPARE(TextForms::toMoney(c.scalar(QStringLiteral(
                 "select sum(goodsreturnamt - coalesce(settledamt, 0)) from vwgoodsreturnamount where grnhgoodsreturnnoteid = 505"))),
             -*Money::parse(u"0.10"));
}

void TestData::demoIsDeterministic()
{
    TestDatabase a(QStringLiteral("sqlite"));
    TestDatabase b(QStringLiteral("sqlite"));
    const QString sql = QStringLiteral("select ihinvoiceid, ihinvoiceamount, ihsettledamount from losinvoiceheader order by ihinvoiceid");
    QCOMPARE(dump(a.connection(), sql), dump(b.connection(), sql));
    TestDatabase scaled(QStringLiteral("sqlite"), TestDatabase::Fill::Demo, 120);
    QCOMPARE(scaled.connection().scalar(QStringLiteral("select count(*) from customersettlementheader")).toInt(), 9 + 120);
}

void TestData::badAddress()
{
    Connection c;
    QString error;
    QVERIFY(!c.open(QStringLiteral("/nonexistent-folder/x/db.sqlite"), &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!c.isOpen());
    QVERIFY(!c.open(QStringLiteral("postgresql://nobody@127.0.0.1:1/none"), &error));
    QVERIFY_THROWS_EXCEPTION(DbError, c.execute(QStringLiteral("select 1")));
}

void TestData::detailRows_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("settle");
    QTest::addColumn<bool>("written");
    QTest::addColumn<bool>("hasKind");
    QTest::addColumn<int>("shop");
    QTest::newRow("head-office invoice keeps shop 0") << "HSERVICE" << "10.00" << true << true << 0;
    QTest::newRow("head-office debit keeps shop 0") << "HDEBIT" << "10.00" << true << true << 0;
    QTest::newRow("shop invoice takes its shop") << "SSALES" << "10.00" << true << true << 7;
    QTest::newRow("payment takes its shop") << "payment" << "1" << true << true << 7;
    QTest::newRow("zero is skipped") << "SSALES" << "0.00" << false << true << 0;
    QTest::newRow("text reading zero is skipped") << "SSALES" << "abc" << false << true << 0;
    QTest::newRow("letter case decides") << "ssales" << "10.00" << true << false << 0;
}

void TestData::detailRows()
{
    QFETCH(QString, code);
    QFETCH(QString, settle);
    QFETCH(bool, written);
    QFETCH(bool, hasKind);
    QFETCH(int, shop);
    InvoiceRow row{"1", "Central Shop", "SS1", "01/10/2026", "80.00", settle, "42", code, "7"};
    const auto d = detailFromRow(row, 1, 5, 3);
    QCOMPARE(bool(d), written);
    if (!d)
        return;
    QCOMPARE(bool(d->kind), hasKind);
    QCOMPARE(d->csDetailId, qint16(3));
    if (hasKind) {
        QCOMPARE(d->invoiceId, 42);
        QCOMPARE(d->shopId.value_or(-1), shop);
    } else {
        QVERIFY(!d->shopId);
    }
}

void TestData::kindTablesFollowTheCodes()
{
    QCOMPARE(invoiceKinds().size(), std::size_t(12));
    int adjusted = 0;
    for (const InvoiceKindInfo &k : invoiceKinds()) {
        QCOMPARE(invoiceKindFromCode(QString::fromLatin1(k.code)), std::optional(k.kind));
        adjusted += k.settledTable != nullptr;
    }
    QCOMPARE(adjusted, 7);
    QCOMPARE(QLatin1String(sourceKindInfo(SourceKind::ShopCreditNote).column), QLatin1String("losshopdcnid"));
}

QTEST_GUILESS_MAIN(TestData)
#include "tst_data.moc"
