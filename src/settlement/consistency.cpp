#include "consistency.h"

#include "connection.h"
#include "settling.h"
#include "sources.h"
#include "textforms.h"

namespace Consistency {

namespace {

QString shopName(Connection &c, qint32 shopId)
{
    return c.scalar(QStringLiteral("select shopname from ashops where shopid = ?"), {shopId})
        .toString()
        .trimmed();
}

// A document as a reader finds it: by its number, with the id beside it.
QString named(const QString &number, const QString &idText)
{
    return (number.isEmpty() ? QStringLiteral("without a number") : number) + QStringLiteral(" (") +
        idText + u')';
}

QString shopText(const QString &name, qint32 shopId)
{
    return (name.isEmpty() ? QStringLiteral("unknown") : name) +
        QStringLiteral(" (id %1)").arg(shopId);
}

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
            if (i.stored != i.expected)
                f.invoices << i;
        }
    }
}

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
        rs.close();
        for (int i = 0; i < used.size(); ++i) {
            SourceFinding &s = used[i];
            // Apart from settlement 0, which no settlement is: all live ones count.
            s.open = Sources::openAmountApartFrom(
                c, s.kind, s.companyId, 0, s.documentId, customers[i], s.shopId);
            if (!Settling::open(s.open).isNegative())
                continue;
            s.number = Sources::documentNumber(c, s.kind, s.companyId, s.documentId, s.shopId);
            if (sourceKindInfo(s.kind).needsShop)
                s.shopName = shopName(c, s.shopId);
            f.sources << s;
        }
    }
}

} // namespace

Findings check(Connection &c)
{
    Findings f;
    checkInvoices(c, f);
    checkSources(c, f);
    return f;
}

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
        QString where = named(s.number,
            QStringLiteral("%1, %2 %3")
                .arg(kindName(s.kind), QLatin1String(sourceKindInfo(s.kind).column))
                .arg(s.documentId));
        if (sourceKindInfo(s.kind).needsShop)
            where += QStringLiteral(", shop ") + shopText(s.shopName, s.shopId);
        out << QStringLiteral("source %1, company %2: settled %3 beyond what it holds")
                   .arg(where)
                   .arg(s.companyId)
                   .arg((-s.open).toPlainString());
    }
    return out;
}

} // namespace Consistency
