#include "settledamounts.h"

#include "textforms.h"

namespace SettledAmounts {

namespace {

// Moves the settled amounts of one kind's invoices, for a batch of rows:
// each row is (the share's difference, invoice id, shop id). Each moved
// invoice comes back with what is left open on it, so that the save needs
// no second read to see whether another desk took it first.
QString adjustStatement(const InvoiceKindInfo &k, int rows, bool report)
{
    QStringList values;
    for (int i = 0; i < rows; ++i)
        values << QStringLiteral("(cast(? as numeric), cast(? as integer), cast(? as integer))");
    const QString table = QLatin1String(k.settledTable);
    auto column = [&](const char *name) { return table + u'.' + QLatin1String(name); };
    const QString received =
        QStringLiteral("coalesce((select sum(rd.amountreceived) from receiptvoucherdetails rd "
                       "join receiptvoucherheader rh on rh.companyid = rd.companyid and "
                       "rh.receiptid = rd.receiptid where rh.cancelled = 0 and rd.companyid = %1 "
                       "and rd.%2 = %3 and rd.shopid = %4), 0)")
            .arg(column(k.companyColumn), QLatin1String(k.receiptColumn), column(k.idColumn),
                column(k.shopColumn));
    // Rounded to the stored scale so running totals never drift; an empty
    // settled amount counts as zero instead of swallowing the change.
    const QString update =
        QStringLiteral("update %1 set %2 = round(coalesce(%2, 0) + v.column1, 4) "
                       "from (values %5) as v where %3 = v.column2 and %4 = v.column3")
            .arg(table, QLatin1String(k.settledColumn), QLatin1String(k.idColumn),
                QLatin1String(k.shopColumn), values.join(QStringLiteral(", ")));
    if (!report)
        return update;
    return update +
        QStringLiteral(" returning %1, %2, %3, %4, round(%5 - coalesce(%6, 0) - %7, 4)")
            .arg(column(k.idColumn), column(k.shopColumn), column(k.customerColumn),
                column(k.numberColumn), column(k.amountColumn), column(k.settledColumn), received);
}

} // namespace

QMap<InvoiceRef, Moved> apply(
    Connection &c, const QList<DetailRows::ShareChange> &changes, int batchRows, bool report)
{
    QMap<InvoiceRef, Moved> moved;
    for (const InvoiceKindInfo &k : invoiceKinds()) {
        if (!k.settledTable)
            continue;
        QVariantList values;
        int pending = 0;
        auto flush = [&] {
            if (pending > 0 && !report) {
                c.execute(adjustStatement(k, pending, false), values);
            } else if (pending > 0) {
                RecordSet rs = c.openRecordSet(adjustStatement(k, pending, true), values);
                for (; !rs.eof(); rs.moveNext())
                    moved.insert(InvoiceRef {k.kind, rs.field(0).toInt(), rs.field(1).toInt()},
                        Moved {rs.field(2).toInt(), rs.field(3).toString().trimmed(),
                            TextForms::toMoney(rs.field(4))});
            }
            values.clear();
            pending = 0;
        };
        for (const DetailRows::ShareChange &ch : changes) {
            if (ch.invoice.kind != k.kind)
                continue;
            values << QVariant::fromValue(ch.difference()) << ch.invoice.invoiceId
                   << ch.invoice.shopId;
            if (++pending == batchRows)
                flush();
        }
        flush();
    }
    return moved;
}

} // namespace SettledAmounts
