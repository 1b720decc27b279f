#pragma once

#include "invoiceline.h"

#include <QList>

// How the source amount is spread over the invoice list.
namespace Allocation {

Money settlementSum(const QList<InvoiceLine> &lines);

void clearSettled(QList<InvoiceLine> &lines);

// From the top, each invoice takes its full amount until the source runs
// out; the first that does not fit takes what is left and allocation stops.
void pourFromTop(QList<InvoiceLine> &lines, Money source);

// A line was ticked or cleared in manual mode: the ticked lines are served
// from the top; returns the new total.
Money rebalance(
    QList<InvoiceLine> &lines, const QList<bool> &ticked, int changedLine, Money source);

} // namespace Allocation
