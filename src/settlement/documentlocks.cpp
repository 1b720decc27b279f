#include "documentlocks.h"

#include <QMap>
#include <algorithm>

namespace DocumentLocks {

namespace {

// Shop documents are keyed by shop and id: naming the shop lets the lock go
// by the key instead of reading every document of the company.
struct Key {
    const char *table;
    const char *companyColumn;
    const char *idColumn;
    const char *shopColumn = nullptr; // null: by company and id only
    qint32 shopId = 0;
};

void lockRows(Connection &c, const Key &k, qint16 companyId, QList<qint32> ids)
{
    if (!c.dialect().isPostgres() || ids.isEmpty())
        return;
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    QVariantList params {companyId};
    QString shop;
    if (k.shopColumn) {
        shop = QStringLiteral(" and %1 = ?").arg(QLatin1String(k.shopColumn));
        params << k.shopId;
    }
    for (qint32 id : ids)
        params << id;
    c.execute(
        QStringLiteral("select 1 from %1 where %2 = ?%3 and %4 in (%5) order by %4 for update")
            .arg(QLatin1String(k.table), QLatin1String(k.companyColumn), shop,
                QLatin1String(k.idColumn), QStringList(ids.size(), QStringLiteral("?")).join(u',')),
        params);
}

} // namespace

void settlement(Connection &c, qint16 companyId, qint32 settlementId)
{
    lockRows(c, {"CustomerSettlementHeader", "companyid", "CSID"}, companyId, {settlementId});
}

void source(Connection &c, qint16 companyId, SourceKind kind, qint32 documentId, qint32 shopId)
{
    const SourceKindInfo &k = sourceKindInfo(kind);
    lockRows(c,
        {k.table, k.companyColumn, k.idColumn, k.needsShop ? k.shopColumn : nullptr, shopId},
        companyId, {documentId});
}

void invoices(Connection &c, qint16 companyId, const QList<DetailRows::ShareChange> &changes)
{
    // Kind by kind, shop by shop within a kind, each by id.
    QMap<std::pair<InvoiceKind, qint32>, QList<qint32>> byKey;
    for (const DetailRows::ShareChange &ch : changes) {
        const bool byShop = invoiceKindInfo(ch.invoice.kind).place == DocumentPlace::Shop;
        byKey[{ch.invoice.kind, byShop ? ch.invoice.shopId : 0}] << ch.invoice.invoiceId;
    }
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it) {
        const InvoiceKindInfo &k = invoiceKindInfo(it.key().first);
        const bool byShop = k.place == DocumentPlace::Shop;
        lockRows(c,
            {k.table, k.companyColumn, k.idColumn, byShop ? k.shopColumn : nullptr,
                it.key().second},
            companyId, it.value());
    }
}

} // namespace DocumentLocks
