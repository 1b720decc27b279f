#pragma once

#include "connection.h"
#include "detailrows.h"
#include "records.h"

// What a save, an edit or a cancellation holds until it ends, so that two
// desks never spend the same document at once, while desks that spend other
// documents go on together. On PostgreSQL the rows themselves are locked,
// always in one order (the settlement, its source, then its invoices kind by
// kind, shop by shop, each by id) so that no two desks wait for each other. SQLite's
// immediate transaction already holds the only write lock: nothing to do.
namespace DocumentLocks {

void settlement(Connection &connection, qint16 companyId, qint32 settlementId);
void invoices(
    Connection &connection, qint16 companyId, const QList<DetailRows::ShareChange> &changes);
// The statements that lock the source and then the invoices, for a caller
// that sends them in one round trip with what it reads under them; none on
// SQLite.
QList<BoundQuery> sourceAndInvoices(const Dialect &dialect, qint16 companyId, SourceKind kind,
    qint32 documentId, qint32 shopId, const QList<DetailRows::ShareChange> &changes);

} // namespace DocumentLocks
