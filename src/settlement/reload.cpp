/*
 * Reads a saved settlement back: its header, the captions the entry window shows, and its detail
 * rows as InvoiceLine entries, each with what its invoice still has open apart from this
 * settlement. kindsPresent counts which invoice references the detail rows use, so only those
 * kinds are queried. headOfficeLines lists head-office rows block by block, and shopLines lists
 * shop rows kind by kind and merges them back into detail-row order. openForEdit runs both over
 * the same list, head office first, so shop lines are numbered after head-office lines. describe
 * turns one saved row into the text a user recognises.
 */
#include "reload.h"

#include "settling.h"
#include "sources.h"
#include "textforms.h"

#include <QSet>

namespace Reload {

namespace {

// Sums what other live settlements have settled on the same invoice. %1 is the detail column
// naming the invoice and %2 an extra condition, either empty or a shop match. `cd.csid <> d.csid`
// leaves this settlement's own rows out, so their amounts count as open again.
const QString Settled = QStringLiteral(
    "coalesce((select sum(cd.settlementamount) from customersettlementdetail cd "
    "join customersettlementheader ch on ch.companyid = cd.companyid and ch.csid = cd.csid "
    "where ch.cancelled = 0 and cd.companyid = d.companyid and cd.csid <> d.csid "
    "and cd.%1 = d.%1%2), 0)");
// Sums receipts on the same invoice, leaving cancelled receipts out. %1 is the receipt column, %2
// the detail column it matches and %3 an optional extra condition.
const QString Received = QStringLiteral(
    "coalesce((select sum(rd.amountreceived) from receiptvoucherdetails rd "
    "join receiptvoucherheader rh on rh.companyid = rd.companyid and rh.receiptid = rd.receiptid "
    "where rh.cancelled = 0 and rd.companyid = d.companyid and rd.%1 = d.%2%3), 0)");

// The order in which a shop row's reference columns decide its kind.
const InvoiceKind ShopOrder[] = {InvoiceKind::SSpecial, InvoiceKind::SSales, InvoiceKind::SService,
    InvoiceKind::SDebit, InvoiceKind::BookInvoice, InvoiceKind::ExportInvoice,
    InvoiceKind::RoomBill, InvoiceKind::UtilityBill, InvoiceKind::Fine};

// The kinds the settlement's rows refer to, so that only their statements run.
QSet<InvoiceKind> kindsPresent(Connection &c, qint16 companyId, qint32 settlementId)
{
    // One count per invoice kind, in invoiceKinds() order, so field i answers kind i. count skips
    // nulls, so a kind whose column is null on every row counts 0 and is left out of the set.
    QStringList counts;
    for (const InvoiceKindInfo &k : invoiceKinds())
        counts << QStringLiteral("count(%1)").arg(QLatin1String(k.detailColumn));
    RecordSet rs = c.openRecordSet(QStringLiteral("select %1 from customersettlementdetail "
                                                  "where csid = ? and companyid = ?")
                                       .arg(counts.join(QStringLiteral(", "))),
        {settlementId, companyId});
    QSet<InvoiceKind> present;
    for (int i = 0; i < int(invoiceKinds().size()); ++i)
        if (!rs.eof() && rs.field(i).toInt() > 0)
            present.insert(invoiceKinds()[i].kind);
    return present;
}

} // namespace

std::optional<Header> header(Connection &c, qint16 companyId, qint32 settlementId)
{
    QStringList sources;
    for (const SourceKindInfo &k : sourceKinds())
        sources << QLatin1String(k.column);
    // The source columns follow the seven fixed ones in sourceKinds() order, so source i is read
    // from field 7 + i.
    RecordSet rs = c.openRecordSet(
        QStringLiteral("select CSNO, CSDate, CustomerID, departmentid, shopid, financialid, "
                       "cancelled, %1 from CustomerSettlementHeader "
                       "where CSID = ? and CompanyID = ?")
            .arg(sources.join(QStringLiteral(", "))),
        {settlementId, companyId});
    // A settlement not found under this company reads as nothing; openForEdit turns that into a
    // refusal.
    if (rs.eof())
        return std::nullopt;
    Header h;
    h.settlementId = settlementId;
    h.settlementNo = rs.field(0).toString();
    h.date = TextForms::toDate(rs.field(1));
    h.customerId = rs.field(2).toInt();
    if (!rs.field(3).isNull())
        h.departmentId = rs.field(3).toInt();
    if (!rs.field(4).isNull())
        h.shopId = rs.field(4).toInt();
    h.financialYear = qint16(rs.field(5).toInt());
    h.cancelled = rs.field(6).toInt() != 0;
    // The first non-null source column decides the kind and the document. A header with none
    // leaves kind unset and documentId at 0.
    for (int i = 0; i < int(sourceKinds().size()); ++i)
        if (!rs.field(7 + i).isNull()) {
            h.kind = sourceKinds()[i].kind;
            h.documentId = rs.field(7 + i).toInt();
            break;
        }
    return h;
}

Captions captions(Connection &c, qint16 companyId, const Header &h)
{
    Captions t;
    // Name and currency are joined in SQL with the arrow the caption shows.
    t.customer = c.scalar(QStringLiteral("select a.customername || '--->' || b.currencyname "
                                         "from Acustomermaster a, acurrencymaster b "
                                         "where a.customerid = ? and a.CompanyId = ? "
                                         "and a.currencyid = b.currencyid"),
                      {h.customerId, companyId})
                     .toString();
    // A header with no department looks up department 0.
    t.department = c.scalar(QStringLiteral("select departmentname from aDepartmentMaster "
                                           "where departmentid = ? and companyid = ?"),
                        {h.departmentId.value_or(0), companyId})
                       .toString();
    // The shop and document captions are read only when the header names a shop or a source;
    // otherwise they keep their defaults.
    if (h.shopId)
        t.shop = c.scalar(QStringLiteral("select shopname from ashops where shopid = ? and "
                                         "companyid = ?"),
                      {*h.shopId, companyId})
                     .toString();
    if (h.kind) {
        // A header with no shop passes shop 0 to the source lookups.
        t.documentNo =
            Sources::documentNumber(c, *h.kind, companyId, h.documentId, h.shopId.value_or(0));
        t.documentDate =
            Sources::documentDate(c, *h.kind, companyId, h.documentId, h.shopId.value_or(0));
    }
    return t;
}

namespace {

// The head-office blocks in the order they list rows; a row naming invoices
// of two blocks is listed once, by the first.
const InvoiceKind HeadOfficeOrder[] = {
    InvoiceKind::HService, InvoiceKind::HDebit, InvoiceKind::Payment, InvoiceKind::Fine};

// Each block's statement joins the detail rows to that kind's own table and works out the open
// amount in SQL. Every later block adds `d.<column> is null` for the columns of earlier present
// blocks, so a row naming invoices of two blocks appears only under the first. For example, a row
// with both HService and HDebit ids is listed by HService, and the HDebit statement excludes it.
void headOfficeLines(Connection &c, qint16 companyId, qint32 settlementId,
    const QSet<InvoiceKind> &present, QList<InvoiceLine> &lines)
{
    // One statement per block reads the rows with their amounts; the figures
    // are those of a lookup per row.
    QStringList earlier;
    for (InvoiceKind kind : HeadOfficeOrder) {
        const InvoiceKindInfo &k = invoiceKindInfo(kind);
        const QString col = QLatin1String(k.detailColumn);
        if (!present.contains(kind))
            continue; // null on every row: nothing to exclude later either
        // A kind without a single amount column supplies an expression, amountLines, which is used
        // as written.
        const QString amount = k.amountColumn ? QStringLiteral("x.") + QLatin1String(k.amountColumn)
                                              : QLatin1String(k.amountLines);
        // The arguments fill %1 to %9 in order: number, date, amount expression, Settled and
        // Received for this column with no extra condition, the detail column, the kind's table,
        // its company column and its id column. %6 appears twice, in the select list and in the
        // join.
        QString sql = QStringLiteral(
            "select x.%1, x.%2, %3, %4, %5, d.settlementamount, d.%6 "
            "from customersettlementdetail d join %7 x on x.%8 = d.companyid and x.%9 = d.%6 "
            "where d.csid = ? and d.companyid = ?")
                          .arg(QLatin1String(k.numberColumn), QLatin1String(k.dateColumn), amount,
                              Settled.arg(col, QString()),
                              Received.arg(QLatin1String(k.receiptColumn), col, QString()), col,
                              QLatin1String(k.table), QLatin1String(k.companyColumn),
                              QLatin1String(k.idColumn));
        // Only fines that name no shop are listed here; fines with a shop fall to shopLines, whose
        // ShopOrder includes Fine.
        if (kind == InvoiceKind::Fine)
            sql += QStringLiteral(" and coalesce(d.shopid, 0) = 0");
        for (const QString &e : earlier)
            sql += QStringLiteral(" and d.%1 is null").arg(e);
        // The column is recorded after its own statement is built, so a block never excludes its
        // own rows.
        earlier << col;
        sql += QStringLiteral(" order by d.csdetailid");
        RecordSet rs = c.openRecordSet(sql, {settlementId, companyId});
        for (; !rs.eof(); rs.moveNext()) {
            InvoiceLine l;
            // slNo follows the list's current size, so numbering continues on from whatever
            // `lines` already held.
            l.slNo = int(lines.size()) + 1;
            l.location = QStringLiteral("Head Quarters");
            l.invoiceNo = rs.field(0).toString();
            l.invoiceDate = TextForms::toDate(rs.field(1));
            // Exact, as the outstanding list gives it: shown to the cent, settled in full.
            l.invoiceAmount = TextForms::toMoney(rs.field(2)) - TextForms::toMoney(rs.field(3)) -
                TextForms::toMoney(rs.field(4));
            l.settleAmount = TextForms::toMoney(rs.field(5));
            l.invoiceId = rs.field(6).toInt();
            l.invoiceType = QLatin1String(k.code);
            l.shopId = 0;
            lines << l;
        }
    }
}

// Rows are gathered per kind together with their csdetailid, and are placed into `lines` only by
// Merge's destructor. That destructor runs on a normal return and also while an exception leaves,
// so lines found before a failing statement are still appended, sorted by detail id and numbered
// on from the list's size.
void shopLines(Connection &c, qint16 companyId, qint32 settlementId,
    const QSet<InvoiceKind> &present, QList<InvoiceLine> &lines)
{
    // Per kind, the rows whose first filled reference is that kind's; merged
    // back into the detail rows' order, also when a later kind fails.
    QList<QPair<int, InvoiceLine>> found;
    struct Merge {
        QList<QPair<int, InvoiceLine>> &found;
        QList<InvoiceLine> &lines;
        ~Merge()
        {
            // Sorting by csdetailid restores the detail rows' order across kinds. For example,
            // rows found as 7 under SSales and 3 under SService are appended 3 first, then 7.
            std::stable_sort(found.begin(), found.end(),
                [](const auto &a, const auto &b) { return a.first < b.first; });
            for (auto &f : found) {
                f.second.slNo = int(lines.size()) + 1;
                lines << f.second;
            }
        }
    } merge {found, lines};
    // Rows a head-office block lists are not listed again here.
    QStringList earlier;
    // The head-office service and debit columns start the exclusion list, so rows listed by those
    // blocks are not listed again. Fine is left out of the list because a fine with a shop is
    // listed here.
    for (InvoiceKind kind : HeadOfficeOrder)
        if (kind != InvoiceKind::Fine)
            earlier << QLatin1String(invoiceKindInfo(kind).detailColumn);
    for (InvoiceKind kind : ShopOrder) {
        const InvoiceKindInfo &k = invoiceKindInfo(kind);
        const QString col = QLatin1String(k.detailColumn);
        if (!present.contains(kind))
            continue; // null on every row: nothing to exclude later either
        // Only rows with a shop are read. The inner joins drop a row whose shop, or whose invoice
        // in the view, is not found. Here the Settled and Received sums also match the shop.
        QString sql = QStringLiteral(
            "select d.csdetailid, s.shopname, d.shopid, v.invoiceno, v.invoicedate, v.invoiceamt, "
            "%1, %2, d.settlementamount, d.%3 "
            "from customersettlementdetail d "
            "join ashops s on s.companyid = d.companyid and s.shopid = d.shopid "
            "join vwtotalinvoicereceiptamount v on v.invoiceid = d.%3 and v.shopid = d.shopid "
            "and v.type = '%4' and v.companyid = d.companyid "
            "where d.csid = ? and d.companyid = ? and coalesce(d.shopid, 0) <> 0 "
            "and d.%3 is not null")
                          .arg(Settled.arg(col, QStringLiteral(" and cd.shopid = d.shopid")),
                              Received.arg(QLatin1String(k.receiptColumn), col,
                                  QStringLiteral(" and rd.shopid = d.shopid")),
                              col, QLatin1String(k.viewType));
        for (const QString &e : earlier)
            sql += QStringLiteral(" and d.%1 is null").arg(e);
        earlier << col;
        // The type is the kind table's own constant, written into the
        // statement so the planner reads only that kind's part of the view.
        RecordSet rs = c.openRecordSet(sql, {settlementId, companyId});
        for (; !rs.eof(); rs.moveNext()) {
            InvoiceLine l;
            l.location = rs.field(1).toString();
            l.shopId = rs.field(2).toInt();
            l.invoiceNo = rs.field(3).toString();
            l.invoiceDate = TextForms::toDate(rs.field(4));
            // The open amount is the invoice amount less what other settlements settled and what
            // receipts took. For example, 1000.00 with 300.00 settled elsewhere and 200.00
            // received gives 500.00.
            l.invoiceAmount = TextForms::toMoney(rs.field(5)) - TextForms::toMoney(rs.field(6)) -
                TextForms::toMoney(rs.field(7));
            l.settleAmount = TextForms::toMoney(rs.field(8));
            l.invoiceId = rs.field(9).toInt();
            l.invoiceType = QLatin1String(k.code);
            // The detail id travels with the line so that Merge can restore the rows' order.
            found.append({rs.field(0).toInt(), l});
        }
    }
}

} // namespace

// Head-office lines only, appended to `lines` and numbered on from its current size.
void PopulateSettlements(
    Connection &c, qint16 companyId, qint32 settlementId, QList<InvoiceLine> &lines)
{
    headOfficeLines(c, companyId, settlementId, kindsPresent(c, companyId, settlementId), lines);
}

void PopulateShopSettlements(
    Connection &c, qint16 companyId, qint32 settlementId, QList<InvoiceLine> &lines)
{
    shopLines(c, companyId, settlementId, kindsPresent(c, companyId, settlementId), lines);
}

QList<InvoiceLine> PopulateSettlements(Connection &c, qint16 companyId, qint32 settlementId)
{
    QList<InvoiceLine> lines;
    PopulateSettlements(c, companyId, settlementId, lines);
    return lines;
}

QList<InvoiceLine> PopulateShopSettlements(
    Connection &c, qint16 companyId, qint32 settlementId, int lastSlNo)
{
    QList<InvoiceLine> lines;
    PopulateShopSettlements(c, companyId, settlementId, lines);
    // shopLines numbers from 1 in this fresh list, so adding lastSlNo continues another list: with
    // lastSlNo 3 the lines read 4, 5, and so on.
    for (InvoiceLine &l : lines)
        l.slNo += lastSlNo;
    return lines;
}

QString describe(Connection &c, qint16 companyId, const SettlementDetail &row)
{
    QStringList invoices;
    for (const InvoiceRef &i : row.invoices()) {
        const InvoiceKindInfo &k = invoiceKindInfo(i.kind);
        // Each invoice the row names is looked up by number in its kind's table. Kinds tied to a
        // shop that are not head office also match the shop, with a null shop counting as 0.
        QString sql = QStringLiteral("select %1 from %2 where %3 = ? and %4 = ?")
                          .arg(QLatin1String(k.numberColumn), QLatin1String(k.table),
                              QLatin1String(k.companyColumn), QLatin1String(k.idColumn));
        QVariantList params {companyId, i.invoiceId};
        if (k.shopColumn && !k.headOffice) {
            sql += QStringLiteral(" and coalesce(%1, 0) = ?").arg(QLatin1String(k.shopColumn));
            params << i.shopId;
        }
        QString number = c.scalar(sql, params).toString().trimmed();
        // A blank or missing number falls back to the kind's code followed by the invoice id.
        if (number.isEmpty())
            number = QStringLiteral("%1 %2").arg(QLatin1String(k.code)).arg(i.invoiceId);
        // A named shop adds " at " and the shop's name, or "shop <id>" when the name is blank.
        if (i.shopId != 0) {
            const QString shop = c.scalar(QStringLiteral("select shopname from ashops where "
                                                         "shopid = ? and companyid = ?"),
                                      {i.shopId, companyId})
                                     .toString()
                                     .trimmed();
            number += QStringLiteral(" at ") +
                (shop.isEmpty() ? QStringLiteral("shop %1").arg(i.shopId) : shop);
        }
        invoices << number;
    }
    // A row naming no invoice is described by its detail id. The amount is appended in parentheses
    // in every case.
    if (invoices.isEmpty())
        invoices << QStringLiteral("line %1 (no invoice named)").arg(row.detailId);
    return QStringLiteral("%1 (%2)").arg(
        invoices.join(QStringLiteral(" and ")), TextForms::amount(row.settlementAmount));
}

// A missing header refuses with a message instead of returning an empty draft, and a header with
// no source column falls back to AdvanceReceipt. One kindsPresent read serves both line builders,
// and head-office rows come before shop rows in d.rows.
SettlementDraft openForEdit(Connection &c, qint16 companyId, qint32 settlementId)
{
    const auto h = header(c, companyId, settlementId);
    if (!h)
        throw SaveRefusal(QStringLiteral("The settlement is no longer there."));
    SettlementDraft d;
    d.edit = true;
    d.settlementId = settlementId;
    d.settlementNo = h->settlementNo;
    d.companyId = companyId;
    d.financialYear = h->financialYear;
    d.departmentChosen = h->departmentId;
    d.date = h->date;
    d.customerId = h->customerId;
    d.shopId = h->shopId;
    d.kind = h->kind.value_or(SourceKind::AdvanceReceipt);
    d.documentId = h->documentId;
    d.opened = readEditStamp(c, companyId, settlementId);
    const QSet<InvoiceKind> present = kindsPresent(c, companyId, settlementId);
    headOfficeLines(c, companyId, settlementId, present, d.rows);
    shopLines(c, companyId, settlementId, present, d.rows);
    return d;
}

} // namespace Reload
