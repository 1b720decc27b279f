/*
 * Checks, on every database engine the test support offers, what the Sources and HeaderLists
 * queries return for a settlement's source documents. It covers which advance receipts a session
 * is offered, how much stays open on each kind of document with and without one settlement counted
 * back, and which shops, shop documents and dates are listed. Each data row builds its own
 * TestDatabase, so no row sees another's writes. Results are compared as display text: item texts
 * through texts(), amounts through TextForms::amount.
 */
#include "headerlists.h"
#include "sources.h"
#include "testsupport.h"
#include "textforms.h"

namespace {
// Reduces a list to each item's text, in order, so it can be compared with a literal QStringList;
// an empty list gives an empty list.
QStringList texts(const ListItems &items)
{
    QStringList t;
    for (const ListItem &i : items)
        t << i.text;
    return t;
}

// Builds the session the queries filter by. Company, user, financial year and user group are fixed
// and only the department varies: 0 in most calls, while 1 and 2 show that a receipt of department
// 1 is hidden from department 2.
SessionValues company1(qint16 department = 0)
{
    SessionValues s;
    s.companyId = 1;
    s.userId = 1;
    s.departmentId = department;
    s.financialId = 3;
    s.userGroupId = 1;
    return s;
}
} // namespace

// The source documents and header lists as the engine offers them, without a window.
class TestSources : public QObject {
    Q_OBJECT
private slots:
    void receipts_data();
    void receipts();
    void openAmounts_data();
    void openAmounts();
    void editModeAmounts_data();
    void editModeAmounts();
    // Engine rows only: shopsAndDates keeps all its cases inside its one body.
    void shopsAndDates_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void shopsAndDates();
};

void TestSources::receipts_data()
{
    // Customer and department choose the receipts, an invalid upTo means no date limit, and
    // offered lists the expected receipt texts in their order.
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("customer");
    QTest::addColumn<int>("department");
    QTest::addColumn<QDate>("upTo");
    QTest::addColumn<QStringList>("offered");
    for (const QString &e : TestDatabase::engines()) {
        // Prefixes each row name with the engine so a failure shows which database ran; newRow
        // returns a reference, so the lambda hands back its address and rows are written as
        // *row(...).
        auto row = [&](const char *name) {
            return &QTest::newRow(qPrintable(e + QStringLiteral(": ") + QLatin1String(name)));
        };
        *row("partly settled is still offered") << e << 1 << 0 << QDate() << QStringList {"RV101"};
        *row("another department's session does not see it")
            << e << 1 << 2 << QDate() << QStringList {};
        *row("its own department sees it") << e << 1 << 1 << QDate() << QStringList {"RV101"};
        *row("dated after the settlement date")
            << e << 5 << 0 << QDate(2026, 3, 5) << QStringList {};
        *row("dated on the settlement date")
            << e << 5 << 0 << QDate(2026, 3, 6) << QStringList {"RV105"};
    }
}

void TestSources::receipts()
{
    QFETCH(QString, engine);
    QFETCH(int, customer);
    QFETCH(int, department);
    QFETCH(QDate, upTo);
    QFETCH(QStringList, offered);
    TestDatabase db(engine);
    // An invalid date becomes std::nullopt, meaning no upper limit. RV105 is dated 2026-03-06, so
    // it is offered up to 2026-03-06 but not up to 2026-03-05.
    const auto date = upTo.isValid() ? std::optional<QDate>(upTo) : std::nullopt;
    QCOMPARE(
        texts(Sources::openReceipts(db.connection(), company1(qint16(department)), customer, date)),
        offered);
}

void TestSources::openAmounts_data()
{
    QTest::addColumn<QString>("engine");
    // Kinds travel as int because the data columns hold plain types; the test casts back to
    // SourceKind.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("document");
    QTest::addColumn<int>("customer");
    QTest::addColumn<int>("shop");
    QTest::addColumn<QString>("open"); // "" when the document has no row
    QTest::addColumn<int>("settlement"); // for the open amount apart from a settlement
    QTest::addColumn<QString>("apartFrom");
    for (const QString &e : TestDatabase::engines()) {
        auto row = [&](const char *name) {
            return &QTest::newRow(qPrintable(e + QStringLiteral(": ") + QLatin1String(name)));
        };
        *row("receipt, untouched")
            << e << int(SourceKind::AdvanceReceipt) << 105 << 5 << 0 << "2586.25" << 0 << "2586.25";
        *row("receipt, less its settlement, which counts again when edited")
            << e << int(SourceKind::AdvanceReceipt) << 106 << 6 << 0 << "2453.00" << 9 << "2603.50";
        *row("receipt of another customer")
            << e << int(SourceKind::AdvanceReceipt) << 105 << 6 << 0 << "" << 0 << "0.00";
        *row("shop credit note") << e << int(SourceKind::ShopCreditNote) << 305 << 5 << 1
                                 << "302.50" << 0 << "302.50";
        *row("shop credit note in another shop")
            << e << int(SourceKind::ShopCreditNote) << 305 << 5 << 2 << "" << 0 << "0.00";
        *row("special invoice return")
            << e << int(SourceKind::SpecialReturn) << 405 << 5 << 1 << "420.75" << 0 << "420.75";
        *row("goods return note spent in full by the settlement being edited")
            << e << int(SourceKind::GoodsReturn) << 505 << 5 << 1 << "0.00" << 6 << "190.40";
    }
}

void TestSources::openAmounts()
{
    QFETCH(QString, engine);
    QFETCH(int, kind);
    QFETCH(int, document);
    QFETCH(int, customer);
    QFETCH(int, shop);
    QFETCH(QString, open);
    QFETCH(int, settlement);
    QFETCH(QString, apartFrom);
    TestDatabase db(engine);
    // openAmount is empty when no row matches the document, customer and shop; mapping that to an
    // empty string lets one column hold both outcomes.
    const auto amount =
        Sources::openAmount(db.connection(), SourceKind(kind), 1, document, customer, shop);
    QCOMPARE(amount ? TextForms::amount(*amount) : QString(), open);
    // openAmountApartFrom always gives an amount, 0.00 where nothing matches. With settlement 0 it
    // equals the plain open amount; with settlement 9 receipt 106 gets that settlement's 150.50
    // back, 2453.00 becoming 2603.50.
    QCOMPARE(TextForms::amount(Sources::openAmountApartFrom(
                 db.connection(), SourceKind(kind), 1, settlement, document, customer, shop)),
        apartFrom);
}

void TestSources::editModeAmounts_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("kind");
    // The column differs by kind because the header stores each kind of source in its own field.
    QTest::addColumn<QString>("column"); // header column naming the document
    QTest::addColumn<int>("document");
    QTest::addColumn<int>("otherShop"); // the other settlement's shop; 0 for none
    QTest::addColumn<QString>("apartFromNone");
    for (const QString &e : TestDatabase::engines()) {
        auto row = [&](const char *name) {
            return &QTest::newRow(qPrintable(e + QStringLiteral(": ") + QLatin1String(name)));
        };
        // Another live settlement took 100.00 of the document.
        *row("credit note") << e << int(SourceKind::CreditNote) << "dcnid" << 209 << 0 << "405.50";
        // Shops number their documents alike: another shop's settlement of the same number takes
        // nothing here.
        *row("shop credit note of another shop")
            << e << int(SourceKind::ShopCreditNote) << "losshopdcnid" << 305 << 2 << "302.50";
        *row("shop credit note of this shop")
            << e << int(SourceKind::ShopCreditNote) << "losshopdcnid" << 305 << 1 << "202.50";
        *row("special return of another shop")
            << e << int(SourceKind::SpecialReturn) << "losdcnid" << 405 << 2 << "420.75";
        *row("special return of this shop")
            << e << int(SourceKind::SpecialReturn) << "losdcnid" << 405 << 1 << "320.75";
        *row("goods return note of another shop")
            << e << int(SourceKind::GoodsReturn) << "losgoodsreturnnoteid" << 501 << 2 << "190.00";
        *row("goods return note of this shop")
            << e << int(SourceKind::GoodsReturn) << "losgoodsreturnnoteid" << 501 << 1 << "90.00";
    }
}

void TestSources::editModeAmounts()
{
    QFETCH(QString, engine);
    QFETCH(int, kind);
    QFETCH(QString, column);
    QFETCH(int, document);
    QFETCH(int, otherShop);
    QFETCH(QString, apartFromNone);
    TestDatabase db(engine);
    Connection &c = db.connection();
    // Goods return note 501 is customer 1's; the others customer 5's.
    const int customer = document == 501 ? 1 : 5;
    // Adds live settlement 50 of company 1 naming the document in the row's column; the column
    // name goes in through arg() because only values can be bound. Its shop is NULL when otherShop
    // is 0.
    c.execute(QStringLiteral("insert into customersettlementheader (companyid, csid, csno, csdate, "
                             "customerid, shopid, %1, cancelled, financialid) "
                             "values (1, 50, 'X/50', ?, ?, ?, ?, 0, 3)")
                  .arg(column),
        {QDate(2026, 11, 1), customer, otherShop ? QVariant(otherShop) : QVariant(), document});
    // Its one detail row settles 100. That 100.00 is the difference the rows expect: the shop
    // credit note reads 202.50 when the other settlement is in shop 1, but 302.50 when it is in
    // shop 2.
    c.execute(QStringLiteral("insert into customersettlementdetail (companyid, csid, csdetailid, "
                             "accinvoiceid, shopid, invoiceamount, settlementamount) "
                             "values (1, 50, 1, 605, 0, 100, 100)"));
    // Only kinds whose info says they need a shop are asked about shop 1; the others pass 0.
    const int shop = sourceKindInfo(SourceKind(kind)).needsShop ? 1 : 0;
    // Settlement 0 leaves nothing out, so the inserted settlement counts against the document.
    QCOMPARE(TextForms::amount(
                 Sources::openAmountApartFrom(c, SourceKind(kind), 1, 0, document, customer, shop)),
        apartFromNone);
}

void TestSources::shopsAndDates()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    // Customer 5 has shop credit notes at a single shop; a session of department 2 is offered no
    // shop.
    QCOMPARE(texts(Sources::shops(c, company1(), SourceKind::ShopCreditNote, 5)),
        QStringList {"Central Shop"});
    QCOMPARE(texts(Sources::shops(c, company1(2), SourceKind::ShopCreditNote, 5)), QStringList {});
    // Its only goods return note is spent: no shop offers one.
    QCOMPARE(texts(Sources::shops(c, company1(), SourceKind::GoodsReturn, 5)), QStringList {});
    // Shop documents are limited by date: SPR405 is listed up to 2026-12-10 but not up to
    // 2026-07-30.
    QCOMPARE(texts(Sources::shopDocuments(c, SourceKind::SpecialReturn, 5, 1, QDate(2026, 12, 10))),
        QStringList {"SPR405"});
    QCOMPARE(texts(Sources::shopDocuments(c, SourceKind::SpecialReturn, 5, 1, QDate(2026, 7, 30))),
        QStringList {});
    // A receipt's date is read with shop 0; a shop credit note needs its own shop, and shop 2
    // gives an invalid QDate.
    QCOMPARE(Sources::documentDate(c, SourceKind::AdvanceReceipt, 1, 105, 0), QDate(2026, 3, 6));
    QCOMPARE(Sources::documentDate(c, SourceKind::ShopCreditNote, 1, 305, 1), QDate(2026, 7, 26));
    QCOMPARE(Sources::documentDate(c, SourceKind::ShopCreditNote, 1, 305, 2), QDate());
    // User group 999 gets a list holding only department 0.
    QCOMPARE(HeaderLists::userGroupDepartments(c, 999), QList<qint32> {0});
    // Names carry their currency after the arrow.
    QCOMPARE(texts(HeaderLists::customers(c, company1(), true)).filter(QStringLiteral("Evergreen")),
        QStringList {"Evergreen Farms--->USD"});
}

// QTEST_MAIN supplies main(); the moc include is needed because the Q_OBJECT class is declared in
// this source file.
QTEST_MAIN(TestSources)
#include "tst_sources.moc"
