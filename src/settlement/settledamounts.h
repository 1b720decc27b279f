#pragma once

#include "connection.h"
#include "detailrows.h"

// The settled amounts that invoice tables keep, moved by a settlement's
// changed shares: a save, an edit and a cancellation alike.
namespace SettledAmounts {

// Each invoice of a kind that keeps one moves by its share's difference, a
// batch of invoices per statement.
void apply(Connection &connection, const QList<DetailRows::ShareChange> &changes, int batchRows);

} // namespace SettledAmounts
