/*
 * Reads, for the settlement form and writer, the documents a customer can settle from: advance
 * receipts, credit notes, goods return notes, special invoice returns and shop credit notes. A
 * table of statements per kind, picked by the kind's numeric value, drives the shop lists, each
 * shop's open documents, open and whole amounts, dates and how other settlements count against a
 * document. Each statement's placeholder order is kept beside it, and the open tests use
 * Settling's rounded threshold, so a list offers only what has a cent or more open.
 * openAmountApartFromQuery only builds a statement; the caller runs it and reads the single row
 * back through openAmountApartFrom.
 */
#include "sources.h"

#include "connection.h"
#include "settling.h"
#include "textforms.h"

#include <tuple>

namespace Sources {

namespace {

// Appends the condition and its parameter together, so it must come after every other placeholder
// of the statement is bound; a session department of zero adds nothing and leaves all departments
// in.
void departmentFilter(
    const SessionValues &s, const char *column, QString &sql, QVariantList &params)
{
    if (s.departmentId == 0)
        return;
    sql += QStringLiteral(" and ") + QLatin1String(column) + QStringLiteral(" = ?");
    params << s.departmentId;
}

// What each source kind reads, in the kind table's order.
struct KindQueries {
    // Null for the two kinds that are not kept per shop, which makes shops() and shopDocuments()
    // return empty lists for them.
    const char *shops; // shops with open documents of the kind (shop kinds)
    const char *shopDocument; // open documents in one shop
    const char *open; // open amount of one document
    // Holds Bind values; for example, the credit note's {Customer, Document, Company} follows its
    // statement, which names the customer first.
    QList<int> openOrder; // binding order of (document, customer, company, shop) for `open`
    const char *full; // whole amount of one document
    QList<int> fullOrder;
    // Pasted after the company and settlement conditions in openAmountApartFromQuery; its first
    // placeholder is always the document.
    const char *taken; // condition on the settlement header naming the document
    bool takenByCustomer; // ... binding the customer after the document
    bool takenByShop; // ... and then the shop: shops number their documents alike
    // Binds the document and the company, then the shop when dateByShop is set.
    const char *date;
    bool dateByShop;
};

// Stored as plain ints in the order lists and matched back by bound().
enum Bind { Document, Customer, Company, Shop };

// The entry is picked by the kind's value, so the rows must stay in SourceKind's order; the
// static_assert fixes only their count at five.
const KindQueries &queries(SourceKind kind)
{
    // The shop kinds' shops and shopDocument statements contain "{open}", which is replaced with
    // Settling's threshold before they run.
    static const KindQueries table[] = {
        // Advance receipt
        {nullptr, nullptr,
            "select coalesce(rptamt - settledamt, 0) as ReceiptAmount from "
            "vwadvancepaidreceiptsamounts "
            "where receiptid = ? and customerid = ? and companyid = ?",
            {Document, Customer, Company},
            "select rptamt from vwadvancepaidreceiptsamounts where receiptid = ? and customerid = "
            "? and companyid = ?",
            {Document, Customer, Company}, "h.ReceiptID = ? and h.customerid = ?", true, false,
            "select ReceiptDate from receiptvoucherheader where receiptid = ? and companyid = ?",
            false},
        // Credit note
        {nullptr, nullptr,
            "select rptamt - settledamt from vwadvancepaidCreditsamounts "
            "where DCNCustomerId = ? and DCNID = ? and DCNcompanyid = ?",
            {Customer, Document, Company},
            "select dcnamount from debitcreditnote where dcncustomerid = ? and dcncompanyid = ? "
            "and dcnid = ?",
            {Customer, Company, Document}, "h.dcnid = ?", false, false,
            "select DCNDate from debitcreditnote where dcnid = ? and dcncompanyid = ?", false},
        // Goods return note
        {"select distinct grnhshopid, shopname from ashops s, vwgoodsreturnamount "
         "where GrnhCustomerID = ? and s.shopid = grnhshopid and s.accountable is not null "
         "group by grnhshopid, shopname, grnhgoodsreturnnoteid, GrnhGoodsreturnnoteNO, "
         "departmentid "
         "having max(goodsreturnamt) - sum(coalesce(settledamt, 0)) > {open}",
            "select distinct GrnhGoodsreturnnoteID, GrnhGoodsreturnnoteNO from vwgoodsreturnamount "
            "where GrnhCustomerID = ? and grnhshopid = ? and GrnhGoodsreturnnoteDate <= ? "
            "group by grnhgoodsreturnnoteid, GrnhGoodsreturnnoteNO "
            "having max(goodsreturnamt) - sum(coalesce(settledamt, 0)) > {open}",
            "select sum(goodsreturnamt - coalesce(settledamt, 0)) from vwgoodsreturnamount "
            "where GrnhGoodsreturnnoteID = ? and grncompanyid = ? and grnhshopid = ?",
            {Document, Company, Shop},
            "select max(goodsreturnamt) from vwgoodsreturnamount "
            "where GrnhGoodsreturnnoteID = ? and grncompanyid = ? and grnhshopid = ?",
            {Document, Company, Shop},
            "h.losGoodsreturnnoteID = ? and h.CustomerID = ? and h.shopid = ?", true, true,
            "select GrnhGoodsreturnnoteDate from losgoodsreturnnoteheader "
            "where GrnhGoodsreturnnoteID = ? and GrnCompanyID = ? and grnhshopid = ?",
            true},
        // Special invoice return
        {"select distinct s.shopid, s.shopname from vwspecialreturninvoicetosettle sp, ashops s "
         "where ihcustomerid = ? and returnamount - settledamt > {open} "
         "and s.accountable is not null and sp.ihshopid = s.shopid",
            "select distinct ihinvoiceid, ihinvoiceNO from vwspecialreturninvoicetosettle sp "
            "where sp.ihCustomerID = ? and ihshopid = ? and returnamount - settledamt > {open} "
            "and ihinvoicedate <= ?",
            "select returnamount - coalesce(settledamt, 0) from vwspecialreturninvoicetosettle "
            "where ihinvoiceid = ? and ihcompanyid = ? and ihshopid = ?",
            {Document, Company, Shop},
            "select returnamount from vwspecialreturninvoicetosettle "
            "where ihinvoiceid = ? and ihcompanyid = ? and ihshopid = ?",
            {Document, Company, Shop}, "h.losdcnid = ? and h.shopid = ?", false, true,
            "select IhInvoiceDate from losspecialinvoiceheader "
            "where ihinvoiceid = ? and ihcompanyid = ? and ihshopid = ?",
            true},
        // Shop credit note
        {"select distinct s.shopid, s.shopname from vwshopcustomercreditnotes sp, ashops s "
         "where sp.losdcncustomerid = ? and losdcnamount - settled > {open} "
         "and sp.losdcnshopid = s.shopid and s.accountable is not null",
            "select losdcnid, losdcnno from vwshopcustomercreditnotes sp "
            "where sp.losdcncustomerid = ? and losdcnamount - settled > {open} and losdcnshopid = "
            "? "
            "and losDCNDate <= ?",
            "select losdcnamount - settled from vwshopcustomercreditnotes "
            "where losdcnid = ? and losdcncompanyid = ? and losdcnshopid = ?",
            {Document, Company, Shop},
            "select losdcnamount from vwshopcustomercreditnotes "
            "where losdcnid = ? and losdcncompanyid = ? and losdcnshopid = ?",
            {Document, Company, Shop}, "h.losshopdcnid = ? and h.shopid = ?", false, true,
            "select losDCNDate from losdebitcreditnote "
            "where losdcnid = ? and losdcncompanyid = ? and losdcnshopid = ?",
            true},
    };
    // Keeps the table at one row per kind, so the indexing below cannot fall past its end.
    static_assert(std::size(table) == 5);
    return table[std::size_t(kind)];
}

// Maps each Bind to its value; any value other than Document, Customer or Company binds the shop.
// Example: order {Customer, Company, Document} with document 7, customer 12 and company 1 binds
// (12, 1, 7).
QVariantList bound(
    const QList<int> &order, qint32 document, qint32 customer, qint16 company, qint32 shop)
{
    QVariantList params;
    for (int b : order)
        params << (b == Document ? QVariant(document)
                : b == Customer  ? QVariant(customer)
                : b == Company   ? QVariant(company)
                                 : QVariant(shop));
    return params;
}

} // namespace

// Column 0 is kept as the raw id value, and column 1 as trimmed text; a statement that returns no
// rows gives an empty list.
ListItems readList(Connection &c, const QString &sql, const QVariantList &params)
{
    ListItems list;
    for (RecordSet rs = c.openRecordSet(sql, params); !rs.eof(); rs.moveNext())
        list.append({rs.field(0), rs.field(1).toString().trimmed()});
    return list;
}

// Without upTo the receipts are not limited by date; the parameters go customer, company, then the
// date, then the department, as the statement grows.
ListItems openReceipts(
    Connection &c, const SessionValues &s, qint32 customerId, std::optional<QDate> upTo)
{
    QString sql =
        QStringLiteral(
            "select r.receiptid, r.receiptno from Receiptvoucherheader r, "
            "vwadvancepaidreceiptsamounts v "
            "where r.companyid = v.companyid and r.customerid = v.customerid and r.customerid = ? "
            "and r.companyid = ? and r.receiptid = v.receiptid and ") +
        Settling::isOpenSql(QStringLiteral("v.rptamt - v.settledamt"));
    QVariantList params {customerId, s.companyId};
    if (upTo) {
        sql += QStringLiteral(" and r.ReceiptDate <= ?");
        params << *upTo;
    }
    departmentFilter(s, "r.DepartmentID", sql, params);
    return readList(c, sql, params);
}

// Unlike receipts, credit notes are always limited to those dated on or before upTo.
ListItems openCreditNotes(
    Connection &c, const SessionValues &s, qint32 customerId, const QDate &upTo)
{
    QString sql =
        QStringLiteral(
            "select dcn.dcnid, dcn.dcnno from debitcreditnote dcn, vwadvancepaidCreditsamounts vw "
            "where dcn.DCNcompanyid = vw.DCNcompanyid and dcn.DCNcustomerid = vw.DCNcustomerid "
            "and dcn.DCNcustomerid = ? and dcn.DCNID = vw.DCNID and dcn.DCNcompanyid = ? "
            "and dcn.DCNDate <= ? and ") +
        Settling::isOpenSql(QStringLiteral("vw.rptamt - vw.settledamt"));
    QVariantList params {customerId, s.companyId, upTo};
    departmentFilter(s, "dcn.dcnDepartmentID", sql, params);
    return readList(c, sql, params);
}

// The department is matched on the shop's column, so a shop outside the session's department is
// not listed.
ListItems shops(Connection &c, const SessionValues &s, SourceKind kind, qint32 customerId)
{
    const char *sql = queries(kind).shops;
    if (!sql)
        return {};
    QString text = Settling::withOpenTests(sql);
    QVariantList params {customerId};
    departmentFilter(s, "s.DepartmentID", text, params);
    return readList(c, text, params);
}

// Binds customer, shop and date limit, the placeholder order shared by all three shop kinds'
// statements; no department filter is applied here.
ListItems shopDocuments(
    Connection &c, SourceKind kind, qint32 customerId, qint32 shopId, const QDate &upTo)
{
    const char *sql = queries(kind).shopDocument;
    if (!sql)
        return {};
    return readList(c, Settling::withOpenTests(sql), {customerId, shopId, upTo});
}

// A null scalar gives nullopt, so a caller can tell "nothing found" from an amount of zero; the
// receipt statement coalesces a null difference to zero, so for receipts only a missing row reads
// as nullopt.
std::optional<Money> openAmount(Connection &c, SourceKind kind, qint16 companyId, qint32 documentId,
    qint32 customerId, qint32 shopId)
{
    const KindQueries &q = queries(kind);
    const QVariant v = c.scalar(
        QLatin1String(q.open), bound(q.openOrder, documentId, customerId, companyId, shopId));
    if (v.isNull())
        return std::nullopt;
    return TextForms::toMoney(v);
}

// Returns rptamt from the view as it stands, with nothing settled taken off.
Money creditNoteAmount(Connection &c, qint16 companyId, qint32 documentId)
{
    return TextForms::toMoney(c.scalar(
        QStringLiteral(
            "select rptamt from vwadvancepaidCreditsamounts where DCNID = ? and DCNcompanyid = ?"),
        {documentId, companyId}));
}

// One statement returns the document's whole amount and the sum other uncancelled settlements of
// the company took from it, leaving out settlementId so an edit does not count against itself. The
// whole amount's own parameters come first, then company, settlement id and document, then the
// customer and shop as the kind's condition needs. Example: a shop credit note binds (document,
// company, shop, company, settlement, document, shop).
BoundQuery openAmountApartFromQuery(SourceKind kind, qint16 companyId, qint32 settlementId,
    qint32 documentId, qint32 customerId, qint32 shopId)
{
    const KindQueries &q = queries(kind);
    QVariantList params = bound(q.fullOrder, documentId, customerId, companyId, shopId);
    // Only this company's settlements: document ids are numbered per company.
    params << companyId << settlementId << documentId;
    if (q.takenByCustomer)
        params << customerId;
    if (q.takenByShop)
        params << shopId;
    // Headers first: without gathered statistics SQLite would otherwise walk
    // every detail row of the company.
    return {
        QStringLiteral(
            "select (%1 limit 1), (select sum(SettlementAmount) from customersettlementheader h "
            "cross join customersettlementdetail d where h.csid = d.csid and "
            "h.companyid = d.companyid and h.companyid = ? and h.Cancelled = 0 and "
            "h.csid <> ? and %2)")
            .arg(QLatin1String(q.full), QLatin1String(q.taken)),
        params};
}

// Reads the one row, then closes the record set before returning. Example: a whole amount of
// 500.00 with 320.00 taken elsewhere gives 180.00 open.
Money openAmountApartFrom(RecordSet &rs)
{
    const Money full = TextForms::toMoney(rs.field(0));
    const Money taken = TextForms::toMoney(rs.field(1));
    rs.close();
    return full - taken;
}

// Builds and runs the statement at once, for a caller that does not batch it with other
// statements.
Money openAmountApartFrom(Connection &c, SourceKind kind, qint16 companyId, qint32 settlementId,
    qint32 documentId, qint32 customerId, qint32 shopId)
{
    const BoundQuery q =
        openAmountApartFromQuery(kind, companyId, settlementId, documentId, customerId, shopId);
    RecordSet rs = c.openRecordSet(q.sql, q.params);
    return openAmountApartFrom(rs);
}

// Only the shop kinds' statements have a third placeholder, so the shop is bound only where
// sourceKindInfo says the kind needs one; the number is returned trimmed.
QString documentNumber(
    Connection &c, SourceKind kind, qint16 companyId, qint32 documentId, qint32 shopId)
{
    // In the kind table's order; the shop kinds match the shop too.
    static const char *const numbers[] = {
        "select receiptno from receiptvoucherheader where receiptid = ? and companyid = ?",
        "select dcnno from debitcreditnote where dcnid = ? and dcncompanyid = ?",
        "select GrnhGoodsreturnnoteNO from losgoodsreturnnoteheader "
        "where GrnhGoodsreturnnoteID = ? and GrnCompanyID = ? and grnhShopid = ?",
        "select IhInvoiceNo from losspecialinvoiceheader "
        "where IhInvoiceID = ? and IhCompanyId = ? and IhShopID = ?",
        "select losdcnno from losDebitCreditNote "
        "where losdcnid = ? and losdcnCompanyID = ? and losdcnshopid = ?",
    };
    static_assert(std::size(numbers) == 5);
    QVariantList params {documentId, companyId};
    if (sourceKindInfo(kind).needsShop)
        params << shopId;
    return c.scalar(QLatin1String(numbers[std::size_t(kind)]), params).toString().trimmed();
}

// Follows the date statement of the kind table, binding the shop only for kinds kept per shop.
QDate documentDate(
    Connection &c, SourceKind kind, qint16 companyId, qint32 documentId, qint32 shopId)
{
    const KindQueries &q = queries(kind);
    QVariantList params {documentId, companyId};
    if (q.dateByShop)
        params << shopId;
    return TextForms::toDate(c.scalar(QLatin1String(q.date), params));
}

// Gathers every kind's open documents for the company up to upTo into one list, for all customers
// at once, and then orders it.
QList<OpenDocument> openDocuments(Connection &c, const SessionValues &s, const QDate &upTo)
{
    // In the kind table's order: id, number, customer, date, department,
    // shop, open amount; the open tests and filters of the lists above.
    static const char *const kinds[] = {
        "select r.receiptid, r.receiptno, r.customerid, r.receiptdate, r.departmentid, null, "
        "v.rptamt - v.settledamt from Receiptvoucherheader r, vwadvancepaidreceiptsamounts v "
        "where r.companyid = v.companyid and r.customerid = v.customerid "
        "and r.receiptid = v.receiptid and r.companyid = ? and r.ReceiptDate <= ? "
        "and v.rptamt - v.settledamt > {open}",
        "select dcn.dcnid, dcn.dcnno, dcn.dcncustomerid, dcn.dcndate, dcn.dcndepartmentid, null, "
        "vw.rptamt - vw.settledamt from debitcreditnote dcn, vwadvancepaidCreditsamounts vw "
        "where dcn.DCNcompanyid = vw.DCNcompanyid and dcn.DCNcustomerid = vw.DCNcustomerid "
        "and dcn.DCNID = vw.DCNID and dcn.DCNcompanyid = ? and dcn.DCNDate <= ? "
        "and vw.rptamt - vw.settledamt > {open}",
        "select g.grnhgoodsreturnnoteid, g.grnhgoodsreturnnoteno, g.grnhcustomerid, "
        "g.grnhgoodsreturnnotedate, s.departmentid, g.grnhshopid, "
        "g.goodsreturnamt - coalesce(g.settledamt, 0) from vwgoodsreturnamount g, ashops s "
        "where s.shopid = g.grnhshopid and s.accountable is not null and g.grncompanyid = ? "
        "and g.grnhgoodsreturnnotedate <= ? "
        "and g.goodsreturnamt - coalesce(g.settledamt, 0) > {open}",
        "select sp.ihinvoiceid, sp.ihinvoiceno, sp.ihcustomerid, sp.ihinvoicedate, "
        "s.departmentid, sp.ihshopid, sp.returnamount - coalesce(sp.settledamt, 0) "
        "from vwspecialreturninvoicetosettle sp, ashops s where sp.ihshopid = s.shopid "
        "and s.accountable is not null and sp.ihcompanyid = ? and sp.ihinvoicedate <= ? "
        "and sp.returnamount - sp.settledamt > {open}",
        "select sp.losdcnid, sp.losdcnno, sp.losdcncustomerid, sp.losdcndate, s.departmentid, "
        "sp.losdcnshopid, sp.losdcnamount - sp.settled from vwshopcustomercreditnotes sp, "
        "ashops s where sp.losdcnshopid = s.shopid and s.accountable is not null "
        "and sp.losdcncompanyid = ? and sp.losdcndate <= ? "
        "and sp.losdcnamount - sp.settled > {open}",
    };
    // For the shop kinds the department is the shop's, as in shops(); for the other two it is the
    // document's own column.
    static const char *const departmentColumn[] = {"r.DepartmentID", "dcn.dcnDepartmentID",
        "s.DepartmentID", "s.DepartmentID", "s.DepartmentID"};
    static_assert(std::size(kinds) == 5 && std::size(departmentColumn) == 5);
    QList<OpenDocument> documents;
    // Runs one statement per kind that sourceKinds() returns, each indexed by the kind's value
    // like the table above.
    for (const SourceKindInfo &info : sourceKinds()) {
        const auto k = std::size_t(info.kind);
        QString sql = Settling::withOpenTests(kinds[k]);
        // Company and date limit come before departmentFilter appends its placeholder, matching
        // their order in each statement.
        QVariantList params {s.companyId, upTo};
        departmentFilter(s, departmentColumn[k], sql, params);
        for (RecordSet rs = c.openRecordSet(sql, params); !rs.eof(); rs.moveNext()) {
            OpenDocument d;
            d.kind = info.kind;
            d.id = rs.field(0).toInt();
            d.number = rs.field(1).toString().trimmed();
            d.customerId = rs.field(2).toInt();
            d.date = TextForms::toDate(rs.field(3));
            // Department and shop may be null (receipts and credit notes select null for the
            // shop), and are then left unset.
            if (!rs.field(4).isNull())
                d.departmentId = rs.field(4).toInt();
            if (!rs.field(5).isNull())
                d.shopId = rs.field(5).toInt();
            d.open = TextForms::toMoney(rs.field(6));
            documents.append(std::move(d));
        }
    }
    // Orders by customer, date, kind, shop and id, compared in that order. A document without a
    // shop sorts as shop 0, and stable_sort keeps rows that tie on all five in the order they were
    // read.
    std::stable_sort(
        documents.begin(), documents.end(), [](const OpenDocument &a, const OpenDocument &b) {
            return std::tuple(a.customerId, a.date, int(a.kind), a.shopId.value_or(0), a.id) <
                std::tuple(b.customerId, b.date, int(b.kind), b.shopId.value_or(0), b.id);
        });
    return documents;
}

} // namespace Sources
