/*
 * Finds where stored settlement data disagrees, using only select statements. check runs three
 * passes that each append to one Findings. The first compares each invoice kind's stored settled
 * amount with the sum of live settlement rows. The second recomputes the open amount of every
 * source document a live settlement uses. The third, when the schema has history tables, compares
 * the last share each history recorded with what the live rows hold now. Findings::lines turns the
 * three lists into report text in the order the passes found them.
 */
#include "consistency.h"

#include "connection.h"
#include "schema.h"
#include "settling.h"
#include "sources.h"
#include "textforms.h"

#include <QMap>

namespace Consistency {

namespace {

// Trimmed, so a padded name prints without its padding and a blank one comes back empty, which
// shopText then shows as unknown.
QString shopName(Connection &c, qint32 shopId)
{
    return c.scalar(QStringLiteral("select shopname from ashops where shopid = ?"), {shopId})
        .toString()
        .trimmed();
}

// A document as a reader finds it: by its number, with the id beside it.
QString named(const QString &number, const QString &idText)
{
    // For example named("A12", "id 7") gives "A12 (id 7)", and an empty number gives "without a
    // number (id 7)", so every listed document has some handle.
    return (number.isEmpty() ? QStringLiteral("without a number") : number) + QStringLiteral(" (") +
        idText + u')';
}

// An empty name prints as "unknown (id 12)" for shop 12.
QString shopText(const QString &name, qint32 shopId)
{
    return (name.isEmpty() ? QStringLiteral("unknown") : name) +
        QStringLiteral(" (id %1)").arg(shopId);
}

// The reader-facing word for each source kind; the empty string after the switch is reached only
// by a value outside the enum.
QString kindName(SourceKind kind)
{
    switch (kind) {
    case SourceKind::AdvanceReceipt: return QStringLiteral("advance receipt");
    case SourceKind::CreditNote: return QStringLiteral("credit note");
    case SourceKind::GoodsReturn: return QStringLiteral("goods return note");
    case SourceKind::SpecialReturn: return QStringLiteral("special invoice return");
    case SourceKind::ShopCreditNote: return QStringLiteral("shop credit note");
    }
    return {};
}

// Kinds without a settled table keep no stored amount and are skipped. The derived table sums the
// settlement amounts of rows under headers not cancelled, per company, invoice id and shop. It is
// left joined, so an invoice with no live rows is compared against zero. The SQL keeps only
// differences of at least 0.00005, half a unit of the fourth decimal.
void checkInvoices(Connection &c, Findings &f)
{
    for (const InvoiceKindInfo &k : invoiceKinds()) {
        if (!k.settledTable)
            continue;
        // Every invoice of the kind whose stored amount is not what its live
        // settlement rows add up to; an invoice no settlement touches must
        // hold zero.
        RecordSet rs =
            c.openRecordSet(QStringLiteral(
                "select x.%6, x.%3, x.%4, coalesce(x.%2, 0), coalesce(v.xamount, 0), x.%7, "
                "s.shopname from %1 x left join ashops s on s.shopid = x.%4 "
                "left join (select d.companyid as xco, d.%5 as xid, d.shopid as xshop, "
                "sum(d.settlementamount) as xamount "
                "from CustomerSettlementHeader h, CustomerSettlementDetail d "
                "where h.csid = d.csid and h.companyid = d.companyid and h.cancelled = 0 "
                "and d.%5 is not null group by d.companyid, d.%5, d.shopid) v "
                "on v.xid = x.%3 and v.xshop = x.%4 and v.xco = x.%6 "
                "where abs(coalesce(x.%2, 0) - coalesce(v.xamount, 0)) >= 0.00005 "
                "order by x.%6, x.%3, x.%4")
                                .arg(QLatin1String(k.settledTable), QLatin1String(k.settledColumn),
                                    QLatin1String(k.idColumn), QLatin1String(k.shopColumn),
                                    QLatin1String(k.detailColumn), QLatin1String(k.companyColumn),
                                    QLatin1String(k.numberColumn)));
        // Fields by position: 0 company, 1 invoice id, 2 shop, 3 stored, 4 expected, 5 number, 6
        // shop name.
        for (; !rs.eof(); rs.moveNext()) {
            InvoiceFinding i;
            i.companyId = qint16(rs.field(0).toInt());
            i.kind = QLatin1String(k.code);
            i.invoiceId = rs.field(1).toInt();
            i.shopId = rs.field(2).toInt();
            i.number = rs.field(5).toString().trimmed();
            i.shopName = rs.field(6).toString().trimmed();
            i.stored = TextForms::toMoney(rs.field(3));
            i.expected = TextForms::toMoney(rs.field(4));
            // Compared again once both sides are Money, so a difference the SQL kept but the
            // conversion rounds away is not reported.
            if (i.stored != i.expected)
                f.invoices << i;
        }
    }
}

// For each source kind, the distinct company, document, customer and shop of every live settlement
// are read in full first, with a null shop read as 0. A document used under two customers or shops
// yields one entry for each.
void checkSources(Connection &c, Findings &f)
{
    for (const SourceKindInfo &k : sourceKinds()) {
        RecordSet rs = c.openRecordSet(
            QStringLiteral("select distinct companyid, %1, customerid, coalesce(shopid, 0) "
                           "from CustomerSettlementHeader where cancelled = 0 and %1 is not null "
                           "order by 1, 2")
                .arg(QLatin1String(k.column)));
        QList<SourceFinding> used;
        QList<qint32> customers;
        for (; !rs.eof(); rs.moveNext()) {
            SourceFinding s;
            s.companyId = qint16(rs.field(0).toInt());
            s.kind = k.kind;
            s.documentId = rs.field(1).toInt();
            s.shopId = rs.field(3).toInt();
            used << s;
            customers << rs.field(2).toInt();
        }
        // Closed before the per-document reads below open their own queries on the same
        // connection.
        rs.close();
        for (int i = 0; i < used.size(); ++i) {
            SourceFinding &s = used[i];
            // Apart from settlement 0, which no settlement is: all live ones count.
            s.open = Sources::openAmountApartFrom(
                c, s.kind, s.companyId, 0, s.documentId, customers[i], s.shopId);
            // Only an overspent document is reported, and its number and shop name are read for
            // those alone.
            if (!Settling::open(s.open).isNegative())
                continue;
            s.number = Sources::documentNumber(c, s.kind, s.companyId, s.documentId, s.shopId);
            // Shop names only for kinds kept by shop; head-office documents leave the name empty.
            if (sourceKindInfo(s.kind).needsShop)
                s.shopName = shopName(c, s.shopId);
            f.sources << s;
        }
    }
}

// History detail is read in historyid and line order, so for each invoice of a settlement a later
// event overwrites an earlier one and the last recorded share remains. For example, events that
// record an invoice at 100 and then 60, against live rows summing to 40, give recorded 60 and held
// 40, which is one finding.
void checkHistories(Connection &c, Findings &f)
{
    if (!Schema::hasHistory(c))
        return;
    using Key = QPair<qint16, qint32>; // company, settlement
    struct Share {
        Money recorded, held;
        QString invoiceNo;
    };
    // Keyed by company and settlement, then by invoice. An invoice that only the rows name keeps a
    // default recorded amount, and one only in history keeps a default held amount.
    QMap<Key, QMap<InvoiceRef, Share>> settlements;
    QMap<Key, QString> numbers;
    // Each invoice's share after the last event that changed it.
    RecordSet history =
        c.openRecordSet(QStringLiteral("select h.companyid, h.csid, h.csno, d.invoicetype, "
                                       "d.invoiceid, d.shopid, d.invoiceno, d.settledafter "
                                       "from customersettlementhistory h "
                                       "join customersettlementhistorydetail d "
                                       "on d.historyid = h.historyid "
                                       "order by h.historyid, d.lineno"));
    for (; !history.eof(); history.moveNext()) {
        const Key key {qint16(history.field(0).toInt()), history.field(1).toInt()};
        numbers[key] = history.field(2).toString();
        // A history row whose type code names no known kind is left out of the comparison.
        const auto kind = invoiceKindFromCode(history.field(3).toString());
        if (!kind)
            continue;
        Share &s = settlements[key][InvoiceRef {
            *kind, history.field(4).toInt(), history.field(5).toInt()}];
        s.recorded = TextForms::toMoney(history.field(7));
        s.invoiceNo = history.field(6).toString();
    }
    history.close();
    // What the rows of those settlements hold now.
    QStringList columns;
    // One detail column per kind in invoiceKinds order, so field 5 + i below is kind i.
    for (const InvoiceKindInfo &k : invoiceKinds())
        columns << QStringLiteral("d.") + QLatin1String(k.detailColumn);
    RecordSet rows = c.openRecordSet(
        QStringLiteral("select d.companyid, d.csid, h.cancelled, coalesce(d.shopid, 0), "
                       "d.settlementamount, %1 from customersettlementdetail d "
                       "join customersettlementheader h on h.companyid = d.companyid "
                       "and h.csid = d.csid where exists (select 1 from "
                       "customersettlementhistory e where e.companyid = d.companyid "
                       "and e.csid = d.csid)")
            .arg(columns.join(QStringLiteral(", "))));
    for (; !rows.eof(); rows.moveNext()) {
        if (rows.field(2).toInt() != 0)
            continue; // a cancelled settlement holds nothing
        const Key key {qint16(rows.field(0).toInt()), rows.field(1).toInt()};
        const Money amount = TextForms::toMoney(rows.field(4));
        // A row can name invoices of several kinds; each one it names is credited the row's whole
        // amount under the row's shop, or shop 0 when the shop is null.
        for (int i = 0; i < int(invoiceKinds().size()); ++i)
            if (!rows.field(5 + i).isNull())
                settlements[key][InvoiceRef {invoiceKinds()[i].kind, rows.field(5 + i).toInt(),
                                     rows.field(3).toInt()}]
                    .held += amount;
    }
    for (auto s = settlements.cbegin(); s != settlements.cend(); ++s)
        for (auto i = s.value().cbegin(); i != s.value().cend(); ++i) {
            if (i->recorded == i->held)
                continue;
            HistoryFinding h;
            h.companyId = s.key().first;
            h.settlementId = s.key().second;
            // The rows query keeps only settlements that have history, so every key here was seen
            // in the first loop and has a number.
            h.settlementNo = numbers.value(s.key());
            h.kind = QLatin1String(invoiceKindInfo(i.key().kind).code);
            h.invoiceId = i.key().invoiceId;
            h.shopId = i.key().shopId;
            h.invoiceNo = i->invoiceNo;
            h.recorded = i->recorded;
            h.held = i->held;
            f.histories << h;
        }
}

} // namespace

// The three passes run in this order and each only appends, so lines lists findings in the same
// order.
Findings check(Connection &c)
{
    Findings f;
    checkInvoices(c, f);
    checkSources(c, f);
    checkHistories(c, f);
    return f;
}

// The difference is stored minus expected, so a positive one means the invoice holds more settled
// than its live rows add up to.
QStringList Findings::lines() const
{
    QStringList out;
    for (const InvoiceFinding &i : invoices)
        out << QStringLiteral("invoice %1, shop %2, company %3: stored %4, expected %5, "
                              "difference %6")
                   .arg(named(i.number, QStringLiteral("%1 id %2").arg(i.kind).arg(i.invoiceId)),
                       shopText(i.shopName, i.shopId))
                   .arg(i.companyId)
                   .arg(i.stored.toPlainString(), i.expected.toPlainString(),
                       i.difference().toPlainString());
    for (const SourceFinding &s : sources) {
        // The handle used when the document has no number names the kind, the header column that
        // points to it, and its id.
        QString where = named(s.number,
            QStringLiteral("%1, %2 %3")
                .arg(kindName(s.kind), QLatin1String(sourceKindInfo(s.kind).column))
                .arg(s.documentId));
        if (sourceKindInfo(s.kind).needsShop)
            where += QStringLiteral(", shop ") + shopText(s.shopName, s.shopId);
        // open is below zero here, so its negation prints the overspend as a positive amount: an
        // open amount of -25 prints as settled 25 beyond what it holds.
        out << QStringLiteral("source %1, company %2: settled %3 beyond what it holds")
                   .arg(where)
                   .arg(s.companyId)
                   .arg((-s.open).toPlainString());
    }
    for (const HistoryFinding &h : histories)
        out << QStringLiteral("history of settlement %1, invoice %2, company %3: the history "
                              "ends at %4, the rows hold %5")
                   .arg(named(h.settlementNo, QStringLiteral("id %1").arg(h.settlementId)),
                       named(h.invoiceNo,
                           QStringLiteral("%1 id %2, shop %3")
                               .arg(h.kind)
                               .arg(h.invoiceId)
                               .arg(h.shopId)))
                   .arg(h.companyId)
                   .arg(h.recorded.toPlainString(), h.held.toPlainString());
    return out;
}

} // namespace Consistency
