/*
 * Fills an empty suite database with a fixed demo company. It writes the masters first, then eight
 * customers with one document of every source and invoice kind each, then nine planned settlements
 * with their details. An update then brings each shop invoice's settled amount into line with the
 * live settlements, and bulk settlements for benchmarks follow when asked for. Single rows go
 * through Writer, and the bulk rows go through multi-row batches. Ids come from the Ids counters
 * and amounts from one Sequence, so the plan's fixed ids and every generated amount depend on the
 * order of calls staying as it is. Everything runs in one transaction, committed at the end.
 */
#include "demodata.h"

#include "connection.h"
#include "records.h"

#include <QStringList>
#include <QVariantList>

namespace DemoData {

namespace {

// Builds each insert statement once per table and column list and runs it on the connection with
// the values bound.
class Writer {
public:
    explicit Writer(Connection &c)
        : m_c(c)
    {
    }

    // The first call for a table and column list fixes the number of placeholders, so later calls
    // with the same pair must pass exactly as many values.
    void insert(const char *table, const char *columns, const QVariantList &values)
    {
        // The key joins table and columns, so the same table written with another column list (as
        // shopInvoice does per kind) gets its own statement.
        const QString key = QLatin1String(table) + u'|' + QLatin1String(columns);
        auto it = m_sql.find(key);
        if (it == m_sql.end()) {
            QStringList marks;
            for (qsizetype i = 0; i < values.size(); ++i)
                marks << QStringLiteral("?");
            it = m_sql.insert(key,
                QStringLiteral("insert into %1 (%2) values (%3)")
                    .arg(QLatin1String(table), QLatin1String(columns), marks.join(u',')));
        }
        m_c.execute(*it, values);
    }

private:
    Connection &m_c;
    // Statement text by key; it lives as long as the Writer, which is one generate run.
    QHash<QString, QString> m_sql;
};

// Deterministic numbers, the same on every machine.
class Sequence {
public:
    // A linear congruential step on 32 bits with wrap-around, handing out bits 8 to 31 (a value
    // below 2^24). The fixed seed makes the same order of calls give the same amounts on every
    // run.
    quint32 next()
    {
        m_state = m_state * 1103515245u + 12345u;
        return (m_state >> 8) & 0xFFFFFF;
    }
    // n must be above zero, since it is used as a divisor.
    int below(int n) { return int(next() % quint32(n)); }

private:
    quint32 m_state = 20261210u;
};

// Amounts in the plan are written in cents, so 250000 is 2500.00.
QVariant money(qint64 cents)
{
    return QVariant::fromValue(Money::fromCents(cents));
}

// A type value of the kind table (an SQL literal) as a bound value.
QVariant literal(const char *sql)
{
    // A quoted literal loses its first and last characters ('C' becomes C). Anything else is read
    // as an integer, which gives 0 for text that is no number.
    const QString text = QString::fromLatin1(sql);
    if (text.startsWith(u'\''))
        return text.mid(1, text.size() - 2);
    return text.toInt();
}

// One shop invoice of kind k with its amount; invoices that keep a settled
// amount start with the one given.
void shopInvoice(Writer &w, const InvoiceKindInfo &k, int shop, int id, const QString &number,
    const QDate &date, int customerId, const QVariant &amount, const QVariant &settled = money(0))
{
    // Column names and values are built in the same order, and the optional type and settled
    // columns are appended to both only when the kind has them. Company is always 1.
    QStringList columns {QLatin1String(k.companyColumn), QLatin1String(k.shopColumn),
        QLatin1String(k.idColumn), QLatin1String(k.numberColumn), QLatin1String(k.dateColumn),
        QLatin1String(k.customerColumn), QLatin1String(k.amountColumn)};
    QVariantList values {1, shop, id, number, date, customerId, amount};
    if (k.typeColumn) {
        columns << QLatin1String(k.typeColumn);
        values << literal(k.typeValue);
    }
    if (k.settledColumn) {
        columns << QLatin1String(k.settledColumn);
        values << settled;
    }
    // Each kind gets its own table and column list, and with it its own cached statement in
    // Writer.
    w.insert(k.table, columns.join(QStringLiteral(", ")).toLatin1().constData(), values);
}

// Customer ids are the index plus one, so customer 1 is the first name.
const char *const CustomerNames[] = {
    "Adriatic Foods",
    "Blue Line Hotels",
    "Cedar Pharmacy",
    "Delta Marine",
    "Evergreen Farms",
    "Fjord Logistics",
    "Granite Builders",
    "Harbour Bakery",
};

// Each counter is pre-incremented before use, so the first receipt is 101 and the first shop
// invoice 901. The credit and debit notes share dcn, and head-office and shop fines share fine.
// csid stays 0 until the settlement plan sets it.
struct Ids {
    int receipt = 100, dcn = 200, shopDcn = 300, special = 400, grn = 500, hqInvoice = 600,
        payment = 700, fine = 800, shopInvoice = 900, csid = 0;
};

void masters(Writer &w)
{
    w.insert("acompanymaster", "companyid, companyname", {1, "Varnet Trading Co."});
    w.insert("acompanymaster", "companyid, companyname", {2, "Varnet Services Ltd."});
    w.insert("acurrencymaster", "currencyid, currencyname", {1, "USD"});
    w.insert("acurrencymaster", "currencyid, currencyname", {2, "EUR"});
    const char *fy = "financialid, yearname, startdate, enddate, curfinancialyear";
    // Only year 3 is marked current, which matches CurrentYear in the header.
    w.insert("afinancialyear", fy, {1, "2024-25", QDate(2024, 4, 1), QDate(2025, 3, 31), 0});
    w.insert("afinancialyear", fy, {2, "2025-26", QDate(2025, 4, 1), QDate(2026, 3, 31), 0});
    w.insert("afinancialyear", fy, {3, "2026-27", QDate(2026, 4, 1), QDate(2027, 3, 31), 1});
    w.insert("afinancialyear", fy, {4, "2027-28", QDate(2027, 4, 1), QDate(2028, 3, 31), 0});
    // The opening of 2025-26 closed 2024-25; 2025-26 itself is still open.
    w.insert(
        "aaccountfinyearopening", "financialid, companyid, openingdate", {2, 1, QDate(2025, 4, 1)});
    // PackageDate and FreezeDate come from the demo's fixed calendar in demodata.h.
    w.insert("apackagesettings", "packageid, packagename, packagedate", {1, "Varnet", PackageDate});
    w.insert("miscsettings", "miscid, accountsfreezedate", {1, FreezeDate});
    w.insert("asettings", "companyid, noofpreviousdays", {1, 200});
    w.insert("asettings", "companyid, noofpreviousdays", {2, 30});

    w.insert("ausergroup", "usergroupid, usergroupname", {1, "Accounts"});
    w.insert("ausergroup", "usergroupid, usergroupname", {2, "Sales desk"});
    w.insert("ausergroup", "usergroupid, usergroupname", {3, "Auditors"});
    const char *user = "userid, username, usergroupid";
    w.insert("ausers", user, {1, "manager", 1});
    w.insert("ausers", user, {2, "clerk", 2});
    w.insert("ausers", user, {3, "auditor", 3});
    w.insert("ausers", user, {4, "admin", 1});
    w.insert("ausers", user, {5, "guest", 1});
    const char *right = "userid, interfaceid, functionrights";
    // Interface 5011 gets one rights string per user; users 1 and 2 also get a row for interface
    // 56, user 2 with an empty one.
    w.insert("auserrights", right, {1, 5011, "NEDP"});
    w.insert("auserrights", right, {2, 5011, "ne"});
    w.insert("auserrights", right, {3, 5011, "P"});
    w.insert("auserrights", right, {4, 5011, "ADMIN"});
    w.insert("auserrights", right, {1, 56, "Y"});
    w.insert("auserrights", right, {2, 56, ""});

    const char *dept = "departmentid, companyid, departmentname";
    w.insert("adepartmentmaster", dept, {1, 1, "Wholesale"});
    w.insert("adepartmentmaster", dept, {2, 1, "Retail"});
    w.insert("adepartmentmaster", dept, {3, 2, "Services"});
    // Group 2 sees only department 1, while groups 1 and 3 see both departments of company 1.
    for (auto [group, d] : {std::pair {1, 1}, {1, 2}, {2, 1}, {3, 1}, {3, 2}})
        w.insert("ausergroupdeptdetails", "usergroupid, deptid", {group, d});

    const char *shop = "shopid, companyid, shopname, departmentid, accountable";
    w.insert("ashops", shop, {1, 1, "Central Shop", 1, 1});
    w.insert("ashops", shop, {2, 1, "Harbour Shop", 2, 1});
    // The third shop binds a null for accountable, not 0.
    w.insert("ashops", shop, {3, 1, "Airport Kiosk", 2, QVariant()});

    w.insert("atables", "tableid, tablename", {1, "CustomerSettlementHeader"});
    const char *col = "tableid, columnid, columnname, columnheader";
    w.insert("atablecolumns", col, {1, 0, "CSID", "Settlement Id"});
    w.insert("atablecolumns", col, {1, 1, "CSNo", "Settlment No"});
    w.insert("atablecolumns", col, {1, 2, "CSDate", "Date"});
    w.insert("atablecolumns", col, {1, 3, "ReceiptNo", "Ref No"});
    w.insert("atablecolumns", col, {1, 4, "CustomerName", "Customer Name"});
    w.insert("atablecolumns", col, {1, 5, "Cancelled", "Cancelled"});

    const char *prefix = "prefixid, companyid, interfaceid, departmentid, financialid, prefix";
    // The ST/ and RT/ prefixes are for year 3 (departments 1 and 2); CS is for year 2, which the
    // first settlement, numbered CS0009, belongs to.
    w.insert("aprefix", prefix, {1, 1, 5011, 1, 3, "ST/"});
    w.insert("aprefix", prefix, {2, 1, 5011, 2, 3, "RT/"});
    w.insert("aprefix", prefix, {3, 1, 5011, 1, 2, "CS"});
}

// The customer id doubles as its customer group id in ausergroupcusgroupdetails.
void customer(Writer &w, int company, int id, const QString &name, int currency, int shop)
{
    w.insert("acustomermaster", "companyid, customerid, customername, currencyid",
        {company, id, name, currency});
    // Groups 1 and 3 see every customer; group 2 sees only the customers of shop 1 (odd shop
    // numbers).
    for (int group : {1, 3})
        w.insert("ausergroupcusgroupdetails", "usergroupid, cusgroupid", {group, id});
    if (shop % 2 == 1)
        w.insert("ausergroupcusgroupdetails", "usergroupid, cusgroupid", {2, id});
    w.insert("ashopcustomerdetails", "shopid, customerid", {shop, id});
}

// Every kind of source and invoice for one customer; settled amounts of the
// shop invoices start at zero and follow the settlements below.
void documents(Writer &w, Ids &ids, Sequence &seq, int customerId, int shop, int dept)
{
    // n shifts dates and some amounts per customer, so no two customers share them. For customer
    // 3, the receipt is dated 28 + 3 days after 1 February 2026.
    const int n = customerId;
    auto day = [&](int offset) { return QDate(2026, 2, 1).addDays(offset); };
    auto no = [](const char *prefix, int id) {
        return QString::fromLatin1(prefix) + QString::number(id);
    };

    // Customer k's receipt is 100 + k. The plan's source ids 101, 106 and 107 are the receipts of
    // customers 1, 6 and 7.
    const int r = ++ids.receipt;
    w.insert("receiptvoucherheader",
        "companyid, receiptid, receiptno, receiptdate, customerid, departmentid, receiptamount, "
        "advanceamount, cancelled",
        {1, r, no("RV", r), day(28 + n), customerId, dept, money(250000 + n * 1725),
            money(250000 + n * 1725), 0});
    // The credit note takes the odd dcn id and the debit note below takes the even one: customer 3
    // gets 205 and 206, as the plan's third settlement uses them.
    const int c = ++ids.dcn;
    w.insert("debitcreditnote",
        "dcncompanyid, dcnid, dcnno, dcndate, dcncustomerid, dcndepartmentid, dcntype, dcnamount",
        {1, c, no("CN", c), day(160 + n), customerId, dept, "C", money(50050 + n * 100)});
    const int sc = ++ids.shopDcn;
    w.insert("losdebitcreditnote",
        "losdcncompanyid, losdcnshopid, losdcnid, losdcnno, losdcndate, losdcncustomerid, "
        "losdcntype, losdcnamount",
        {1, shop, sc, no("SCN", sc), day(170 + n), customerId, "C", money(30000 + n * 50)});
    const int sr = ++ids.special;
    w.insert("losspecialinvoiceheader",
        "ihcompanyid, ihshopid, ihinvoiceid, ihinvoiceno, ihinvoicedate, ihcustomerid, ihisreturn, "
        "ihinvoiceamount, ihsettledamount",
        {1, shop, sr, no("SPR", sr), day(175 + n), customerId, 1, money(42075), money(0)});
    const int g = ++ids.grn;
    w.insert("losgoodsreturnnoteheader",
        "grncompanyid, grnhshopid, grnhgoodsreturnnoteid, grnhgoodsreturnnoteno, "
        "grnhgoodsreturnnotedate, grnhcustomerid, grnhamount",
        {1, shop, g, no("GRN", g), day(180 + n), customerId, money(18990 + n * 10)});

    // Head-office invoices.
    const int hi = ++ids.hqInvoice;
    // Its two service lines add up to 2 × 125.00 + 99.99 = 349.99, the invoice amount settlements
    // 1 and 3 use for 601 and 603.
    w.insert("accountsinvoiceheader",
        "companyid, invoiceid, invoiceno, invoicedate, customerid, departmentid",
        {1, hi, no("HS", hi), day(20 + n), customerId, dept});
    w.insert("serviceinvoicedetails", "companyid, invoiceid, lineid, serviceqty, amount",
        {1, hi, 1, 2, money(12500)});
    w.insert("serviceinvoicedetails", "companyid, invoiceid, lineid, serviceqty, amount",
        {1, hi, 2, 1, money(9999)});
    const int hd = ++ids.dcn;
    w.insert("debitcreditnote",
        "dcncompanyid, dcnid, dcnno, dcndate, dcncustomerid, dcndepartmentid, dcntype, dcnamount",
        {1, hd, no("DN", hd), day(30 + n), customerId, dept, "D", money(7525)});
    // Customer k's payment is 700 + k and amounts to 150.00, which is what settlement 8 pays for
    // payment 701.
    const int p = ++ids.payment;
    w.insert("ahqpaymentvoucherheader",
        "phcompanyid, phpaymentid, phpaymentno, phpaymentdate, phcustomerid, phamount, shopid",
        {1, p, no("PV", p), day(40 + n), customerId, money(15000), 0});
    const int f = ++ids.fine;
    w.insert("afineheader",
        "fhfineid, fhcompanyid, fhfineno, fhlastfinecaldate, fhcustomerid, shopid",
        {f, 1, no("FN", f), day(45 + n), customerId, 0});
    // The two fine lines total 150.50; customer 6's head-office fine is 811, the one settlement 9
    // settles.
    w.insert("afinedetail", "fdfineid, fdlineid, fdfineamount", {f, 1, money(10050)});
    w.insert("afinedetail", "fdfineid, fdlineid, fdfineamount", {f, 2, money(5000)});

    // Shop invoices of every kind, with their number prefixes.
    const std::pair<InvoiceKind, const char *> shopKinds[] = {
        {InvoiceKind::SDebit, "SDN"},
        {InvoiceKind::SService, "SA"},
        {InvoiceKind::SSales, "SS"},
        {InvoiceKind::SSpecial, "SP"},
        {InvoiceKind::BookInvoice, "SB"},
        {InvoiceKind::ExportInvoice, "EX"},
        {InvoiceKind::RoomBill, "RB"},
        {InvoiceKind::UtilityBill, "UB"},
    };
    // Each customer takes eight consecutive shop invoice ids in this kind order, five days apart
    // from day 50 + n. Customer k's invoice of position p (1 to 8) is 900 + (k − 1) × 8 + p, so
    // SSales, in position 3, is 903 for customer 1.
    int offset = 50;
    for (const auto &[kind, prefix] : shopKinds) {
        const int id = ++ids.shopInvoice;
        shopInvoice(w, invoiceKindInfo(kind), shop, id, no(prefix, id), day(offset + n), customerId,
            money(50000 + seq.below(90000)));
        offset += 5;
    }
    // The shop fine follows the head-office fine, so each customer uses two fine ids.
    const int sf = ++ids.fine;
    w.insert("afineheader",
        "fhfineid, fhcompanyid, fhfineno, fhlastfinecaldate, fhcustomerid, shopid",
        {sf, 1, no("FN", sf), day(90 + n), customerId, shop});
    w.insert("afinedetail", "fdfineid, fdlineid, fdfineamount", {sf, 1, money(2575)});
}

// One planned settlement header. shop is null for head-office settlements, source picks the column
// that document is written to, and financialYear is the financialid.
struct Settlement {
    int csid;
    QString number;
    QDate date;
    int customer;
    int dept;
    QVariant shop;
    SourceKind source;
    int document;
    int financialYear;
    bool cancelled;
};

void header(Writer &w, const Settlement &s)
{
    // The source column name comes from sourceKindInfo and is spliced into the statement text;
    // only the values are bound.
    const QString columns =
        QStringLiteral("companyid, csid, csno, csdate, customerid, departmentid, shopid, %1, "
                       "cancelled, cancelledremarks, financialid")
            .arg(QLatin1String(sourceKindInfo(s.source).column));
    // A cancelled settlement gets a remark, and one that is not gets null.
    w.insert("customersettlementheader", columns.toLatin1().constData(),
        {1, s.csid, s.number, s.date, s.customer, s.dept, s.shop, s.document, s.cancelled ? 1 : 0,
            s.cancelled ? QVariant(QStringLiteral("Entered against the wrong customer"))
                        : QVariant(),
            s.financialYear});
}

} // namespace

// Throughout, the company id is 1, except for the customer written for company 2.
void generate(Connection &connection, const Options &options)
{
    Transaction transaction(connection);
    Writer w(connection);
    Sequence seq;
    Ids ids;
    masters(w);

    const int customers = int(std::size(CustomerNames));
    for (int i = 0; i < customers; ++i) {
        // Even indexes go to shop 1 and odd ones to shop 2, so odd customer ids are at shop 1. The
        // shop number is also passed as the department. Every third customer (3 and 6) uses
        // currency 2.
        const int shop = i % 2 == 0 ? 1 : 2;
        customer(w, 1, i + 1, QString::fromLatin1(CustomerNames[i]), i % 3 == 2 ? 2 : 1, shop);
        documents(w, ids, seq, i + 1, shop, shop);
    }
    // Company 2's customer gets no documents; it only stands beside company 1's.
    customer(w, 2, 101, QStringLiteral("Northwind Services"), 1, 1);

    // Settlements of every source kind, some outside the browser's window,
    // one frozen, one cancelled.
    auto sales = [](int customer) { return 900 + (customer - 1) * 8 + 3; };
    // The invoice column comes from invoiceKindInfo per kind, so each kind writes through its own
    // cached statement.
    auto detail = [&](int csid, int line, InvoiceKind kind, int id, int shop, qint64 invoiceCents,
                      qint64 settleCents) {
        const QString columns = QStringLiteral(
            "companyid, csid, csdetailid, %1, shopid, invoiceamount, settlementamount")
                                    .arg(QLatin1String(invoiceKindInfo(kind).detailColumn));
        w.insert("customersettlementdetail", columns.toLatin1().constData(),
            {1, csid, line, id, shop, money(invoiceCents), money(settleCents)});
    };
    // Settlement 1 is dated in year 2, and settlement 2 before FreezeDate (30 June 2026).
    // Settlement 7 is cancelled. Numbers ST/10 and ST/9 sort one way as text and the other way as
    // numbers.
    const Settlement plan[] = {
        {1, "CS0009", QDate(2026, 3, 20), 1, 1, QVariant(), SourceKind::AdvanceReceipt, 101, 2,
            false},
        {2, "ST/1", QDate(2026, 6, 15), 1, 1, QVariant(), SourceKind::AdvanceReceipt, 101, 3,
            false},
        {3, "ST/2", QDate(2026, 9, 20), 3, 1, QVariant(), SourceKind::CreditNote, 205, 3, false},
        {4, "RT/1", QDate(2026, 10, 5), 2, 2, 2, SourceKind::ShopCreditNote, 302, 3, false},
        {5, "RT/2", QDate(2026, 10, 18), 4, 2, 2, SourceKind::SpecialReturn, 404, 3, false},
        {6, "ST/3", QDate(2026, 11, 2), 5, 1, 1, SourceKind::GoodsReturn, 505, 3, false},
        {7, "ST/4", QDate(2026, 11, 20), 7, 1, QVariant(), SourceKind::AdvanceReceipt, 107, 3,
            true},
        {8, "ST/10", QDate(2026, 12, 1), 1, 1, QVariant(), SourceKind::AdvanceReceipt, 101, 3,
            false},
        {9, "ST/9", QDate(2026, 12, 3), 6, 2, QVariant(), SourceKind::AdvanceReceipt, 106, 3,
            false},
    };
    for (const Settlement &s : plan) {
        header(w, s);
        // After the loop this holds the last planned csid, 9, and the benchmark settlements
        // continue from 10.
        ids.csid = s.csid;
    }
    // Invoice and settled amounts here are in cents. Line numbers restart at 1 per settlement.
    detail(1, 1, InvoiceKind::HService, 601, 0, 34999, 10000);
    detail(2, 1, InvoiceKind::SSales, sales(1), 1, 60000, 20000);
    detail(3, 1, InvoiceKind::HService, 603, 0, 34999, 34999);
    detail(3, 2, InvoiceKind::HDebit, 206, 0, 7525, 7525);
    // 910 is customer 2's second shop invoice (SService); 932 and 939 below are customer 4's
    // eighth (UtilityBill) and customer 5's seventh (RoomBill).
    detail(4, 1, InvoiceKind::SService, 900 + 8 + 2, 2, 30000, 10000);
    detail(5, 1, InvoiceKind::UtilityBill, 900 + 3 * 8 + 8, 2, 12000, 12000);
    detail(6, 1, InvoiceKind::RoomBill, 900 + 4 * 8 + 7, 1, 19040, 19040);
    detail(7, 1, InvoiceKind::SSales, sales(7), 1, 50000, 50000);
    // Customer 1's sales invoice 903 is settled twice while live, 200.00 and 150.25, so the update
    // below gives it 350.25. Settlement 7 is cancelled, so its 500.00 is left out.
    detail(8, 1, InvoiceKind::SSales, sales(1), 1, 40000, 15025);
    detail(8, 2, InvoiceKind::Payment, 701, 0, 15000, 15000);
    detail(9, 1, InvoiceKind::Fine, 811, 0, 15050, 15050);

    // Shop invoices carry what the live settlements took from them.
    for (const InvoiceKindInfo &k : invoiceKinds())
        if (k.settledColumn)
            connection.execute(
                QStringLiteral("update %1 set %2 = coalesce((select sum(d.settlementamount) "
                               "from customersettlementdetail d join customersettlementheader h "
                               "on h.companyid = d.companyid and h.csid = d.csid "
                               "where h.cancelled = 0 and d.%3 = %4 and d.shopid = %5), 0)")
                    .arg(QLatin1String(k.settledTable), QLatin1String(k.settledColumn),
                        QLatin1String(k.detailColumn), QLatin1String(k.idColumn),
                        QLatin1String(k.shopColumn)));

    // Volume for benchmarks: each settlement spends its own receipt on its own
    // sales invoice, dated inside the window. Rows go in hundreds to a
    // statement: one statement a row costs a server round trip each.
    struct Batch {
        // width is the number of columns, and values holds width values per row, one after the
        // other.
        const char *table, *columns;
        int width;
        QVariantList values;
    };
    // Flushed in this order: receipts, invoices, headers, then details, so the rows a detail names
    // are already in when it goes in.
    Batch batches[] = {
        {"receiptvoucherheader",
            "companyid, receiptid, receiptno, receiptdate, customerid, departmentid, "
            "receiptamount, "
            "advanceamount, cancelled",
            9, {}},
        {"losinvoiceheader",
            "ihcompanyid, ihshopid, ihinvoiceid, ihinvoiceno, ihinvoicedate, ihcustomerid, "
            "ihinvoiceamount, ihsettledamount",
            8, {}},
        {"customersettlementheader",
            "companyid, csid, csno, csdate, customerid, departmentid, shopid, receiptid, "
            "cancelled, "
            "cancelledremarks, financialid",
            11, {}},
        {"customersettlementdetail",
            "companyid, csid, csdetailid, losinvoiceid, shopid, invoiceamount, settlementamount", 7,
            {}},
    };
    auto flush = [&] {
        for (Batch &b : batches) {
            if (b.values.isEmpty())
                continue;
            // One placeholder group per row. For example, 500 header rows of 11 columns give 500
            // groups and 5500 bound values.
            const QString row = u'(' + QStringList(b.width, QStringLiteral("?")).join(u',') + u')';
            const QStringList rows(b.values.size() / b.width, row);
            connection.execute(
                QStringLiteral("insert into %1 (%2) values %3")
                    .arg(QLatin1String(b.table), QLatin1String(b.columns), rows.join(u',')),
                b.values);
            // Cleared so the next flush sends only rows added since.
            b.values.clear();
        }
    };
    // The server planned its key checks once, on tables that were nearly
    // empty; planned afresh they look the growing header up by its key.
    if (options.scaleSettlements > 0 && connection.dialect().isPostgres())
        connection.execute(QStringLiteral("set local plan_cache_mode = force_custom_plan"));
    // Benchmark settlements start after the planned ones, at csid 10.
    const int first = ids.csid + 1;
    for (int k = 0; k < options.scaleSettlements; ++k) {
        const int csid = first + k;
        // Customers cycle from 1 to 8. Odd customers are at shop 1, as in the documents above, and
        // the shop number also serves as the department.
        const int customerId = 1 + k % customers;
        const int shop = customerId % 2 == 1 ? 1 : 2;
        // Dates go back from ProcessDate by at most 89 days, then wrap around.
        const QDate date = ProcessDate.addDays(-(k % 90));
        // One sequence draw per settlement: between 10.00 and 5009.99.
        const qint64 cents = 1000 + seq.below(500000);
        const int receipt = 100000 + k;
        const int invoice = 100000 + k;
        // Every fiftieth settlement, starting with the first (k = 0), is cancelled. Its invoice
        // keeps a settled amount of 0, matching what the live settlements took.
        const bool cancelled = k % 50 == 0;
        batches[0].values << 1 << receipt << QStringLiteral("RV%1").arg(receipt) << date
                          << customerId << shop << money(cents) << money(cents) << 0;
        batches[1].values << 1 << shop << invoice << QStringLiteral("SS%1").arg(invoice) << date
                          << customerId << money(cents) << money(cancelled ? 0 : cents);
        // The shop binds null and the source is the receipt. Every benchmark settlement is in year
        // 3.
        batches[2].values << 1 << csid << QStringLiteral("B/%1").arg(k + 1) << date << customerId
                          << shop << QVariant() << receipt << (cancelled ? 1 : 0)
                          << (cancelled ? QVariant(
                                              QStringLiteral("Entered against the wrong customer"))
                                        : QVariant())
                          << 3;
        batches[3].values << 1 << csid << 1 << invoice << shop << money(cents) << money(cents);
        // Every 500 settlements each batch goes out as one statement, with 500 rows.
        if ((k + 1) % 500 == 0)
            flush();
    }
    // Sends the remainder, fewer than 500 rows, or nothing when no benchmark rows were asked for.
    flush();
    // The plan_cache_mode setting above was made with set local, so it ends with this transaction.
    transaction.commit();
}

} // namespace DemoData
