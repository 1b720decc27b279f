#pragma once

#include "records.h"

#include <QList>

// How the source amount is spread over the invoice list. Plain functions on
// the rows, so they are tested without a window.
namespace Allocation {

// Sum of the Settle Amount cells, each read as a leading number.
Money settlementSum(const QList<InvoiceRow> &rows);

// Every Settle Amount becomes "0.00".
void clearSettled(QList<InvoiceRow> &rows);

// From the top, each invoice takes its full amount until the source runs
// out; the first that does not fit takes what is left and allocation stops.
// Throws when an invoice amount is not a number.
void pourFromTop(QList<InvoiceRow> &rows, const QString &sourceAmount);

// A row was ticked or cleared in manual mode: the ticked rows are served
// from the top; returns the new total.
Money rebalance(QList<InvoiceRow> &rows, const QList<bool> &ticked, int changedRow,
                const QString &sourceAmount);

} // namespace Allocation
