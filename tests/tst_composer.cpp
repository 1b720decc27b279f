// The settlement composer without a window: choosing a source, the amount
// dialog's rule, switching the allocation mode, and the year a save files
// under, told before it writes.
#include "demodata.h"
#include "drafts.h"
#include "settlementcomposer.h"
#include "testsupport.h"
#include "textforms.h"

#include <QSignalSpy>

namespace {

SessionValues manager()
{
    SessionValues s;
    s.companyId = DemoData::CompanyId;
    s.userId = 1;
    s.financialId = DemoData::CurrentYear;
    s.userGroupId = 1;
    s.processDate = DemoData::ProcessDate;
    return s;
}

// Evergreen Farms' receipt RV105 over its open invoices, in department 1.
void evergreen(SettlementComposer &composer)
{
    composer.chooseCustomer(5);
    composer.chooseDepartment(1);
    QCOMPARE(composer.chooseSource(SourceKind::AdvanceReceipt, std::nullopt, 105),
        std::optional<QString>());
}

int rowOf(const SettlementComposer &composer, const QString &invoiceNo)
{
    const QList<InvoiceLine> &rows = composer.lines().rows();
    for (int r = 0; r < rows.size(); ++r)
        if (rows[r].invoiceNo == invoiceNo)
            return r;
    return -1;
}

} // namespace

class TestComposer : public QObject {
    Q_OBJECT
private slots:
    void documentChoice_data();
    void documentChoice();
    void amountRule_data();
    void amountRule();
    void allocationModes();
    void yearToldEvenWhenTheSaveFails_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void yearToldEvenWhenTheSaveFails();
};

void TestComposer::documentChoice_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("customer"); // 0: none chosen
    QTest::addColumn<int>("shop"); // 0: none chosen
    QTest::addColumn<int>("document");
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<bool>("gone");
    QTest::addColumn<QString>("amount"); // empty: none
    const int receipt = int(SourceKind::AdvanceReceipt);
    const int creditNote = int(SourceKind::CreditNote);
    QTest::newRow("a receipt") << receipt << 5 << 0 << 105 << ""
                               << "" << false << "2586.25";
    QTest::newRow("a receipt without a customer") << receipt << 0 << 0 << 105 << ""
                                                  << "Select Customer Name" << false << "";
    // The view has no row of another customer's receipt: nothing open.
    QTest::newRow("another customer's receipt") << receipt << 1 << 0 << 105 << ""
                                                << "" << false << "0.00";
    QTest::newRow("a shop document without a shop")
        << int(SourceKind::GoodsReturn) << 1 << 0 << 501 << ""
        << "Select shop name" << false << "";
    QTest::newRow("a goods return in its shop")
        << int(SourceKind::GoodsReturn) << 1 << 1 << 501 << ""
        << "" << false << "190.00";
    QTest::newRow("a credit note without a customer: its whole amount")
        << creditNote << 0 << 0 << 201 << ""
        << "" << false << "501.50";
    QTest::newRow("a credit note spent at another desk")
        << creditNote << 1 << 0 << 201 << "delete from debitcreditnote where dcnid = 201"
        << "The chosen document is no longer open. Choose another one." << true << "";
}

void TestComposer::documentChoice()
{
    QFETCH(int, kind);
    QFETCH(int, customer);
    QFETCH(int, shop);
    QFETCH(int, document);
    QFETCH(QString, setup);
    QFETCH(QString, refusal);
    QFETCH(bool, gone);
    QFETCH(QString, amount);
    TestDatabase db(QStringLiteral("sqlite"));
    if (!setup.isEmpty())
        db.connection().execute(setup);
    SettlementComposer composer(db.connection(), manager(), SettlementComposer::Mode::New);
    if (customer)
        composer.chooseCustomer(customer);
    composer.chooseKind(SourceKind(kind));
    if (shop)
        composer.chooseShop(shop);
    const SettlementComposer::DocumentChoice choice = composer.chooseDocument(document);
    QCOMPARE(choice.refusal.value_or(QString()), refusal);
    QCOMPARE(choice.gone, gone);
    QCOMPARE(composer.document().has_value(), refusal.isEmpty());
    QCOMPARE(
        composer.sourceAmount() ? TextForms::amount(*composer.sourceAmount()) : QString(), amount);
}

void TestComposer::amountRule_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("earlier"); // an amount set before; empty: none
    QTest::addColumn<QString>("typed"); // "no number" for a text that is none
    QTest::addColumn<QString>("refusal");
    QTest::addColumn<QString>("settled"); // SS935's settle amount, four places
    QTest::addColumn<bool>("ticked");
    const char *format =
        "Enter the settlement amount as a number of at most two decimals, not below zero";
    QTest::newRow("part of the invoice") << ""
                                         << ""
                                         << "40"
                                         << ""
                                         << "40.0000" << true;
    QTest::newRow("all of the invoice") << ""
                                        << ""
                                        << "1293.91"
                                        << ""
                                        << "1293.9100" << true;
    QTest::newRow("more than the invoice")
        << ""
        << ""
        << "1293.92"
        << "Settlement amount can't be greater than invoice amount"
        << "0.0000" << false;
    QTest::newRow("three decimals") << ""
                                    << ""
                                    << "1.005" << format << "0.0000" << false;
    QTest::newRow("below zero") << ""
                                << ""
                                << "-0.01" << format << "0.0000" << false;
    QTest::newRow("no number") << ""
                               << ""
                               << "no number" << format << "0.0000" << false;
    QTest::newRow("zero clears the tick") << ""
                                          << "10"
                                          << "0"
                                          << ""
                                          << "0.0000" << false;
    QTest::newRow("a refusal keeps the amount set before")
        << ""
        << "10"
        << "1300"
        << "Settlement amount can't be greater than invoice amount"
        << "10.0000" << true;
    // Another module stored four places: the amount shown as open takes all.
    QTest::newRow("the amount shown takes what is open to the last unit")
        << "update losinvoiceheader set ihinvoiceamount = 1293.905 where ihinvoiceid = 935"
        << ""
        << "1293.91"
        << ""
        << "1293.9050" << true;
}

void TestComposer::amountRule()
{
    QFETCH(QString, setup);
    QFETCH(QString, earlier);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    QFETCH(QString, settled);
    QFETCH(bool, ticked);
    TestDatabase db(QStringLiteral("sqlite"));
    if (!setup.isEmpty())
        db.connection().execute(setup);
    SettlementComposer composer(db.connection(), manager(), SettlementComposer::Mode::New);
    evergreen(composer);
    const int row = rowOf(composer, QStringLiteral("SS935"));
    QVERIFY(row >= 0);
    if (!earlier.isEmpty())
        QCOMPARE(composer.setAmount(row, Money::parse(earlier)), std::optional<QString>());
    QSignalSpy totals(&composer, &SettlementComposer::totalChanged);
    const std::optional<Money> amount =
        typed == u"no number" ? std::nullopt : TextForms::convert(typed);
    QCOMPARE(composer.setAmount(row, amount).value_or(QString()), refusal);
    const InvoiceLine &line = composer.lines().rows()[row];
    QCOMPARE(line.settleAmount.toPlainString(), settled);
    QCOMPARE(composer.lines().ticked(row), ticked);
    // A line set is a total shown; a refusal shows nothing new.
    QCOMPARE(totals.count(), refusal.isEmpty() ? 1 : 0);
    if (refusal.isEmpty())
        QCOMPARE(composer.total(), std::optional(line.settleAmount));
}

void TestComposer::allocationModes()
{
    TestDatabase db(QStringLiteral("sqlite"));
    SettlementComposer composer(db.connection(), manager(), SettlementComposer::Mode::New);
    // Manual when it starts: the lines wait for ticks, no total shown.
    evergreen(composer);
    QCOMPARE(composer.total(), std::optional<Money>());
    QCOMPARE(composer.sum(), Money());
    composer.setAllocation(SettlementComposer::AllocationMode::Automatic);
    QCOMPARE(composer.total(), Money::parse(u"2586.25"));
    QCOMPARE(composer.lines().rows()[5].settleAmount, *Money::parse(u"1194.20"));
    // A tick in automatic mode changes no amount.
    composer.tick(8, true);
    QCOMPARE(composer.lines().rows()[8].settleAmount, Money());
    // Manual again clears every amount and every tick.
    composer.setAllocation(SettlementComposer::AllocationMode::Manual);
    QCOMPARE(composer.total(), std::optional<Money>());
    QCOMPARE(composer.sum(), Money());
    QCOMPARE(composer.lines().ticks().count(true), 0);
    composer.tick(6, true);
    QCOMPARE(composer.total(), Money::parse(u"1293.91"));
    composer.tick(0, true);
    QCOMPARE(composer.total(), Money::parse(u"1643.90"));
    // Choosing the source again refills the lines under the mode chosen.
    QCOMPARE(composer.chooseSource(SourceKind::AdvanceReceipt, std::nullopt, 105),
        std::optional<QString>());
    QCOMPARE(composer.lines().ticks().count(true), 0);
    QCOMPARE(composer.total(), std::optional<Money>());
}

void TestComposer::yearToldEvenWhenTheSaveFails()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    SettlementComposer composer(c, manager(), SettlementComposer::Mode::New);
    // April 2027 lies in year 4, not the session's year 3.
    composer.setDate(QDate(2027, 4, 15));
    evergreen(composer);
    composer.setAllocation(SettlementComposer::AllocationMode::Automatic);
    QVERIFY(composer.validate([](const QString &) { return true; }).ok);
    const QStringList before = snapshot(c);
    QSignalSpy years(&composer, &SettlementComposer::financialYearChosen);
    c.setStatementHook([](const QString &sql) {
        if (sql.startsWith(QLatin1String("insert into CustomerSettlementDetail")))
            throw DbError(
                DbErrorNumber::Statement, QStringLiteral("test"), QStringLiteral("disk full"));
    });
    try {
        composer.save(Drafts::audit());
        QFAIL("the save went through");
    } catch (const SaveFailure &f) {
        QCOMPARE(f.step(), SaveStep::DetailRows);
    }
    c.setStatementHook({});
    QCOMPARE(years.count(), 1);
    QCOMPARE(years.first().first().value<qint16>(), qint16(4));
    QCOMPARE(composer.draft().financialYear, qint16(4));
    QCOMPARE(snapshot(c), before);
    QVERIFY(!c.inTransaction());
    // Saved, it is numbered in year 4, which has neither settlements nor a prefix.
    composer.save(Drafts::audit());
    QCOMPARE(composer.settlementNo(), QStringLiteral("1"));
}

QTEST_GUILESS_MAIN(TestComposer)
#include "tst_composer.moc"
