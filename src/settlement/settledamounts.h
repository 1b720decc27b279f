#pragma once

#include "connection.h"
#include "detailrows.h"

#include <QMap>

// The settled amounts that invoice tables keep, moved by a settlement's
// changed shares: a save, an edit and a cancellation alike.
namespace SettledAmounts {

// An invoice as it stands once moved: whose it is, and what is left open on
// it (its amount less what settlements and live receipts took).
struct Moved {
    qint32 customerId = 0;
    QString invoiceNo;
    Money open;
};

// Each invoice of a kind that keeps one moves by its share's difference, a
// batch of invoices per statement. Returns those it moved, when asked; an
// invoice not there to move is missing from it.
QMap<InvoiceRef, Moved> apply(Connection &connection, const QList<DetailRows::ShareChange> &changes,
    int batchRows, bool report = true);

} // namespace SettledAmounts
