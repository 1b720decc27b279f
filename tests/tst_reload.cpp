#include "cancellation.h"
#include "consistency.h"
#include "drafts.h"
#include "outstandinginvoices.h"
#include "reload.h"
#include "testsupport.h"
#include "textforms.h"

#include <QMap>
#include <QTest>
#include <tuple>

namespace {

using Key = std::tuple<QString, qint32, qint32>; // kind, invoice, shop

Key keyOf(const InvoiceLine &l)
{
    return {l.invoiceType, l.invoiceId, l.shopId};
}

// Customer 5's outstanding invoices as a new settlement lists them.
QMap<Key, InvoiceLine> outstanding(Connection &c)
{
    QList<InvoiceLine> lines;
    outstandingInvoices(c, 5, 0, 1, QDate(2100, 1, 1), 0, lines);
    QMap<Key, InvoiceLine> byKey;
    for (const InvoiceLine &l : lines)
        byKey.insert(keyOf(l), l);
    return byKey;
}

// One line of `amount` on each invoice, one invoice of every kind.
SettlementDraft onEveryKind(const QMap<Key, InvoiceLine> &open, const char *amount)
{
    Drafts::Draft d(5, SourceKind::AdvanceReceipt, 105);
    QSet<QString> kinds;
    for (InvoiceLine l : open) {
        if (kinds.contains(l.invoiceType))
            continue;
        kinds.insert(l.invoiceType);
        l.settleAmount = *Money::parse(QString::fromLatin1(amount));
        d.add(l);
    }
    return d;
}

Money m(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

} // namespace

class TestReload : public QObject {
    Q_OBJECT
private slots:
    void bothRoadsAgree_data();
    void bothRoadsAgree();
    void fineOfTheDemo_data() { engines(); }
    void fineOfTheDemo();
    void orderAndNumbers_data() { engines(); }
    void orderAndNumbers();
    void invoiceMissingFromTheShopsViewIsLeftOut_data() { engines(); }
    void invoiceMissingFromTheShopsViewIsLeftOut();
    void header_data() { engines(); }
    void header();
    void rowsByTheirShop_data() { engines(); }
    void rowsByTheirShop();
    void twoDebitNotes_data() { engines(); }
    void twoDebitNotes();

private:
    static void engines()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
};

void TestReload::bothRoadsAgree_data()
{
    engines();
}

void TestReload::bothRoadsAgree()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    // Fractional fines too: FN811 holds 100.50 + 50.00.
    // Live receipts against two invoices, a cancelled one against a third.
    c.execute(QStringLiteral("insert into receiptvoucherheader (companyid, receiptid, receiptno, "
                             "receiptdate, customerid, departmentid, receiptamount, "
                             "advanceamount, cancelled) values (1, 9001, 'RV9001', ?, 5, 1, 100, "
                             "0, 0), (1, 9002, 'RV9002', ?, 5, 1, 100, 0, 1)"),
        {QDate(2026, 5, 1), QDate(2026, 5, 1)});
    c.execute(QStringLiteral(
        "insert into receiptvoucherdetails (companyid, receiptid, receiptdetailid, shopid, "
        "amountreceived, posexportid, hqaccountsinvoiceid, posinvoiceid) values "
        "(1, 9001, 1, 1, 40, 938, null, null), (1, 9001, 2, 0, 9, null, 605, null), "
        "(1, 9002, 1, 1, 70, null, null, 935)"));

    const QMap<Key, InvoiceLine> before = outstanding(c);
    SettlementDraft ours = onEveryKind(before, "1.00");
    QCOMPARE(ours.rows.size(), 12); // every kind of the table
    SettlementDraft other = onEveryKind(before, "2.00");
    SettlementDraft cancelled = onEveryKind(before, "4.00");
    SettlementWriter(c).save(ours, Drafts::audit());
    SettlementWriter(c).save(other, Drafts::audit());
    SettlementWriter(c).save(cancelled, Drafts::audit());
    Cancellation::cancel(c, 1, cancelled.settlementId, QStringLiteral("test"), Drafts::audit());
    QCOMPARE(Consistency::check(c).lines(), QStringList());

    const QMap<Key, InvoiceLine> now = outstanding(c);
    QList<InvoiceLine> reloaded = Reload::PopulateSettlements(c, 1, ours.settlementId);
    reloaded += Reload::PopulateShopSettlements(c, 1, ours.settlementId, int(reloaded.size()));
    QCOMPARE(reloaded.size(), 12);
    for (const InvoiceLine &l : reloaded) {
        QVERIFY2(now.contains(keyOf(l)), qPrintable(l.invoiceType));
        // What a new settlement sees, plus this settlement's own share.
        QCOMPARE(l.invoiceAmount, now.value(keyOf(l)).invoiceAmount + m("1.00"));
        QCOMPARE(l.settleAmount, m("1.00"));
        // Less the other live settlement only.
        QCOMPARE(l.invoiceAmount, before.value(keyOf(l)).invoiceAmount - m("2.00"));
    }
    // Every kind against the figures of the demo data: Evergreen Farms' open
    // amounts less the other settlement's 2.00, the live receipt's 40.00 on EX938
    // and 9.00 on HS605; the cancelled receipt's 70.00 on SS935 is not taken off;
    // FN809's first line is 100 instead of 100.50.
    QStringList got;
    for (const InvoiceLine &l : reloaded)
        got << QStringLiteral("%1 %2 %3 %4")
                   .arg(l.invoiceType, l.invoiceNo, TextForms::amount(l.invoiceAmount),
                       TextForms::amount(l.settleAmount));
    got.sort();
    QCOMPARE(got,
        (QStringList {"BOOKINVOICE SB937 1014.63 1.00", "FINE FN809 148.50 1.00",
            "HDEBIT DN210 73.25 1.00", "HSERVICE HS605 338.99 1.00", "RBI RB939 395.92 1.00",
            "RE EX938 735.79 1.00", "SDEBIT SDN933 664.31 1.00", "SSALES SS935 1291.91 1.00",
            "SSERVICE SA934 1207.46 1.00", "SSPECIAL SP936 593.30 1.00", "UTB UB940 776.01 1.00",
            "payment PV705 148.00 1.00"}));
}

void TestReload::fineOfTheDemo()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    // ST/9 settled head-office fine FN811 of 100.50 + 50.00 in full.
    const QList<InvoiceLine> lines = Reload::PopulateSettlements(c, 1, 9);
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines[0].invoiceNo, QStringLiteral("FN811"));
    QCOMPARE(lines[0].location, QStringLiteral("Head Quarters"));
    // Its exact amount: never less than what it settled.
    QCOMPARE(lines[0].invoiceAmount, m("150.50"));
    QCOMPARE(lines[0].settleAmount, m("150.50"));
    QCOMPARE(lines[0].invoiceType, QStringLiteral("FINE"));
    // A total beyond 16 bits neither wraps nor fails.
    c.execute(QStringLiteral("update afinedetail set fdfineamount = 70000.5 where fdfineid = 811 "
                             "and fdlineid = 1"));
    QCOMPARE(Reload::PopulateSettlements(c, 1, 9).value(0).invoiceAmount, m("70050.50"));
    QVERIFY(Reload::PopulateShopSettlements(c, 1, 9, 1).isEmpty());
}

void TestReload::orderAndNumbers()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    // ST/10: a shop sales invoice first, then a payment voucher; head office comes first.
    QList<InvoiceLine> lines = Reload::PopulateSettlements(c, 1, 8);
    lines += Reload::PopulateShopSettlements(c, 1, 8, int(lines.size()));
    QStringList got;
    for (const InvoiceLine &l : lines)
        got << QStringLiteral("%1 %2 %3 %4 %5")
                   .arg(l.slNo)
                   .arg(l.location, l.invoiceType, l.invoiceNo, TextForms::amount(l.settleAmount));
    QCOMPARE(got,
        (QStringList {
            "1 Head Quarters payment PV701 150.00", "2 Central Shop SSALES SS903 150.25"}));
    // RT/1 has shop rows only: they start at 1.
    const QList<InvoiceLine> shopOnly = Reload::PopulateShopSettlements(c, 1, 4, 0);
    QCOMPARE(Reload::PopulateSettlements(c, 1, 4).size(), 0);
    QCOMPARE(shopOnly.size(), 1);
    QCOMPARE(shopOnly[0].slNo, 1);
    QCOMPARE(shopOnly[0].invoiceType, QStringLiteral("SSERVICE"));
    QCOMPARE(shopOnly[0].shopId, 2);
}

void TestReload::invoiceMissingFromTheShopsViewIsLeftOut()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    // RT/2 settled one utility bill of shop 2.
    QCOMPARE(Reload::PopulateShopSettlements(c, 1, 5, 0).size(), 1);
    c.execute(QStringLiteral("delete from lostenantservicebillheader where tbhbillid = 932"));
    QCOMPARE(Reload::PopulateShopSettlements(c, 1, 5, 0).size(), 0);
}

void TestReload::header()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    const auto h = Reload::header(c, 1, 6); // ST/3, from goods return note 505 of shop 1
    QVERIFY(h);
    QCOMPARE(h->settlementNo, QStringLiteral("ST/3"));
    QCOMPARE(h->date, QDate(2026, 11, 2));
    QCOMPARE(h->customerId, 5);
    QCOMPARE(h->shopId, std::optional<qint32>(1));
    QCOMPARE(h->kind, std::optional<SourceKind>(SourceKind::GoodsReturn));
    QCOMPARE(h->documentId, 505);
    QVERIFY(!h->cancelled);
    const Reload::Captions t = Reload::captions(c, 1, *h);
    QVERIFY2(t.customer.contains(QStringLiteral("--->")), qPrintable(t.customer));
    QVERIFY(!t.customer.contains(QStringLiteral(" --->")));
    QCOMPARE(t.documentNo, QStringLiteral("GRN505"));
    QVERIFY(Reload::header(c, 1, 7)->cancelled); // ST/4
    QVERIFY(!Reload::header(c, 1, 4242));
}

void TestReload::rowsByTheirShop()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    // ST/9 now settles FN812, the fine of Fjord Logistics at the Harbour Shop,
    // and a sales invoice whose row names no shop.
    c.execute(QStringLiteral("update customersettlementdetail set fineid = 812, shopid = 2, "
                             "settlementamount = 5 where csid = 9"));
    c.execute(QStringLiteral("insert into customersettlementdetail (companyid, csid, csdetailid, "
                             "losinvoiceid, shopid, invoiceamount, settlementamount) "
                             "values (1, 9, 2, 943, null, 10, 10)"));
    // A fine with a shop is a shop document; a row without a shop is neither.
    QCOMPARE(Reload::PopulateSettlements(c, 1, 9).size(), 0);
    const QList<InvoiceLine> shop = Reload::PopulateShopSettlements(c, 1, 9, 0);
    QCOMPARE(shop.size(), 1);
    QCOMPARE(shop[0].invoiceType, QStringLiteral("FINE"));
    QCOMPARE(shop[0].invoiceNo, QStringLiteral("FN812"));
    QCOMPARE(shop[0].location, QStringLiteral("Harbour Shop"));
    QCOMPARE(shop[0].invoiceAmount, m("25.75"));
    QCOMPARE(shop[0].settleAmount, m("5.00"));

    // Saved again unchanged, the row the list could not show stays as it was.
    const QStringList rows = dump(c,
        QStringLiteral("select csdetailid, fineid, losinvoiceid, shopid, "
                       "cast(settlementamount * 100 as integer) from customersettlementdetail "
                       "where csid = 9 order by csdetailid"));
    QCOMPARE(rows, (QStringList {"1|812||2|500", "2||943||1000"}));
    SettlementDraft d = Reload::openForEdit(c, 1, 9);
    d.mode = QStringLiteral("E");
    QVERIFY_SQL(SettlementWriter(c).save(d, Drafts::audit()));
    QCOMPARE(dump(c,
                 QStringLiteral("select csdetailid, fineid, losinvoiceid, shopid, "
                                "cast(settlementamount * 100 as integer) from "
                                "customersettlementdetail where csid = 9 order by csdetailid")),
        rows);
}

void TestReload::twoDebitNotes()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    // Evergreen Farms holds DN210 of 75.25; a second note of 120.00 joins it.
    c.execute(QStringLiteral("insert into debitcreditnote (dcncompanyid, dcnid, dcnno, dcndate, "
                             "dcncustomerid, dcndepartmentid, dcntype, dcnamount) "
                             "values (1, 9100, 'DN9100', ?, 5, 1, 'D', 120)"),
        {QDate(2026, 4, 1)});
    const auto note = [](const char *number, const char *listed, const char *settle, int id) {
        return Drafts::line("Head Quarters", QLatin1String(number), QLatin1String(listed),
            QLatin1String(settle), id, QStringLiteral("HDEBIT"), 0);
    };
    // Another settlement took 10.00 of DN210 first.
    SettlementDraft other =
        Drafts::Draft(5, SourceKind::AdvanceReceipt, 105).add(note("DN210", "75.25", "10.00", 210));
    SettlementWriter(c).save(other, Drafts::audit());
    // Saved with amounts as listed then, which are not what the notes hold.
    SettlementDraft ours = Drafts::Draft(5, SourceKind::AdvanceReceipt, 105)
                               .add(note("DN210", "65.25", "20.00", 210))
                               .add(note("DN9100", "100.00", "30.00", 9100));
    SettlementWriter(c).save(ours, Drafts::audit());
    const QList<InvoiceLine> lines = Reload::PopulateSettlements(c, 1, ours.settlementId);
    QStringList got;
    for (const InvoiceLine &l : lines)
        got << l.invoiceNo + u' ' + TextForms::amount(l.invoiceAmount) + u' ' +
                TextForms::amount(l.settleAmount);
    // Each starts from its own note's amount, less the other settlement's share.
    QCOMPARE(got, (QStringList {"DN210 65.25 20.00", "DN9100 120.00 30.00"}));
}

QTEST_MAIN(TestReload)
#include "tst_reload.moc"
