#include "settledamounts.h"

namespace SettledAmounts {

namespace {

// Moves the settled amounts of one kind's invoices, for a batch of rows:
// each row is (share before, share after, invoice id, shop id).
QString adjustStatement(const InvoiceKindInfo &k, int rows)
{
    QStringList values;
    for (int i = 0; i < rows; ++i)
        values << QStringLiteral(
            "(cast(? as numeric), cast(? as numeric), cast(? as integer), cast(? as integer))");
    // Rounded to the stored scale so running totals never drift; an empty
    // settled amount counts as zero instead of swallowing the change.
    return QStringLiteral("update %1 set %2 = round(coalesce(%2, 0) - v.column1 + v.column2, 4) "
                          "from (values %5) as v where %3 = v.column3 and %4 = v.column4")
        .arg(QLatin1String(k.settledTable), QLatin1String(k.settledColumn),
            QLatin1String(k.idColumn), QLatin1String(k.shopColumn),
            values.join(QStringLiteral(", ")));
}

} // namespace

void apply(Connection &c, const QList<DetailRows::ShareChange> &changes, int batchRows)
{
    for (const InvoiceKindInfo &k : invoiceKinds()) {
        if (!k.settledTable)
            continue;
        QVariantList values;
        int pending = 0;
        auto flush = [&] {
            if (pending > 0)
                c.execute(adjustStatement(k, pending), values);
            values.clear();
            pending = 0;
        };
        for (const DetailRows::ShareChange &ch : changes) {
            if (ch.invoice.kind != k.kind)
                continue;
            values << QVariant::fromValue(ch.before) << QVariant::fromValue(ch.after)
                   << ch.invoice.invoiceId << ch.invoice.shopId;
            if (++pending == batchRows)
                flush();
        }
        flush();
    }
}

} // namespace SettledAmounts
