#include "documentlocks.h"

#include <QMap>
#include <algorithm>

namespace DocumentLocks {

namespace {

void lockRows(Connection &c, const char *table, const char *companyColumn, const char *idColumn,
    qint16 companyId, QList<qint32> ids)
{
    if (!c.dialect().isPostgres() || ids.isEmpty())
        return;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    QVariantList params {companyId};
    for (qint32 id : ids)
        params << id;
    c.execute(QStringLiteral("select 1 from %1 where %2 = ? and %3 in (%4) order by %3 for update")
                  .arg(QLatin1String(table), QLatin1String(companyColumn), QLatin1String(idColumn),
                      QStringList(ids.size(), QStringLiteral("?")).join(u',')),
        params);
}

} // namespace

void settlement(Connection &c, qint16 companyId, qint32 settlementId)
{
    lockRows(c, "CustomerSettlementHeader", "companyid", "CSID", companyId, {settlementId});
}

void source(Connection &c, qint16 companyId, SourceKind kind, qint32 documentId)
{
    const SourceKindInfo &k = sourceKindInfo(kind);
    lockRows(c, k.table, k.companyColumn, k.idColumn, companyId, {documentId});
}

void invoices(Connection &c, qint16 companyId, const QList<DetailRows::ShareChange> &changes)
{
    QMap<InvoiceKind, QList<qint32>> byKind;
    for (const DetailRows::ShareChange &ch : changes)
        byKind[ch.invoice.kind] << ch.invoice.invoiceId;
    for (auto it = byKind.cbegin(); it != byKind.cend(); ++it) {
        const InvoiceKindInfo &k = invoiceKindInfo(it.key());
        lockRows(c, k.table, k.companyColumn, k.idColumn, companyId, it.value());
    }
}

} // namespace DocumentLocks
