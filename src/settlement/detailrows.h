#pragma once

#include "connection.h"
#include "invoiceline.h"
#include "records.h"

#include <QList>

// A settlement's detail rows as stored, and what a change of them does to
// each invoice's share.
namespace DetailRows {

// In line order.
QList<SettlementDetail> read(Connection &connection, qint16 companyId, qint32 settlementId);

// For each line, the saved row it shows: the first row not yet taken that
// names the line's invoice; -1 where none does. A saved row that no line
// shows was not listed.
QList<qsizetype> shownRows(const QList<InvoiceLine> &lines, const QList<SettlementDetail> &saved);

// This settlement's share of one invoice, before and after a change.
struct ShareChange {
    InvoiceRef invoice;
    Money before;
    Money after;
    Money difference() const { return after - before; }
};

// Every invoice whose share differs between two states of a settlement's
// rows, in the order the rows name them.
QList<ShareChange> changes(
    const QList<SettlementDetail> &before, const QList<SettlementDetail> &after);

} // namespace DetailRows
