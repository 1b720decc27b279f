/*
 * Builds row-locking select ... for update statements and runs them only when the dialect is
 * PostgreSQL. Each table key gets one statement, with its ids sorted and made unique, so desks
 * take rows in the same order. settlement and invoices send their statements at once, while
 * sourceAndInvoices hands them back to the caller.
 */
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

// With no ids there is no statement. Parameters go company, then the shop when the key has one,
// then the ids: ids 9, 3, 9 become "in (?,?)" bound to 3 and 9, and are locked in ascending id
// order.
void lockRows(QList<BoundQuery> &locks, const Key &k, qint16 companyId, QList<qint32> ids)
{
    if (ids.isEmpty())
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
    locks << BoundQuery {
        QStringLiteral("select 1 from %1 where %2 = ?%3 and %4 in (%5) order by %4 for update")
            .arg(QLatin1String(k.table), QLatin1String(k.companyColumn), shop,
                QLatin1String(k.idColumn), QStringList(ids.size(), QStringLiteral("?")).join(u',')),
        params};
}

void lockAll(Connection &c, const QList<BoundQuery> &locks)
{
    if (c.dialect().isPostgres())
        c.executeAll(locks);
}

// The shop goes into the key only for source kinds kept by shop.
void lockSource(
    QList<BoundQuery> &locks, qint16 companyId, SourceKind kind, qint32 documentId, qint32 shopId)
{
    const SourceKindInfo &k = sourceKindInfo(kind);
    lockRows(locks,
        {k.table, k.companyColumn, k.idColumn, k.needsShop ? k.shopColumn : nullptr, shopId},
        companyId, {documentId});
}

// QMap orders its keys by kind and then shop, and that gives the lock order. Head-office kinds use
// shop 0, so all their ids share one statement.
void lockInvoices(
    QList<BoundQuery> &locks, qint16 companyId, const QList<DetailRows::ShareChange> &changes)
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
        lockRows(locks,
            {k.table, k.companyColumn, k.idColumn, byShop ? k.shopColumn : nullptr,
                it.key().second},
            companyId, it.value());
    }
}

} // namespace

void settlement(Connection &c, qint16 companyId, qint32 settlementId)
{
    QList<BoundQuery> locks;
    lockRows(locks, {"CustomerSettlementHeader", "companyid", "CSID"}, companyId, {settlementId});
    lockAll(c, locks);
}

void invoices(Connection &c, qint16 companyId, const QList<DetailRows::ShareChange> &changes)
{
    QList<BoundQuery> locks;
    lockInvoices(locks, companyId, changes);
    lockAll(c, locks);
}

QList<BoundQuery> sourceAndInvoices(const Dialect &dialect, qint16 companyId, SourceKind kind,
    qint32 documentId, qint32 shopId, const QList<DetailRows::ShareChange> &changes)
{
    QList<BoundQuery> locks;
    // Other dialects get an empty list, so the caller can always send whatever it gets back.
    if (!dialect.isPostgres())
        return locks;
    lockSource(locks, companyId, kind, documentId, shopId);
    lockInvoices(locks, companyId, changes);
    return locks;
}

} // namespace DocumentLocks
