#pragma once

#include <QStringList>

class Dialect;

// The schema by area; Schema::statements joins them in this order.
namespace Schema {

// The suite's masters, source documents and invoices, with their indexes.
QStringList suiteTables(const Dialect &dialect);
// Settlement header and detail, auditing, grid settings and the error log.
QStringList settlementTables(const Dialect &dialect);
// The views the component reads.
QStringList views(const Dialect &dialect);
// Each settlement's history: events and the invoices each changed.
QStringList historyTables(const Dialect &dialect);
// What Search All finds numbers by.
QStringList searchIndexes(const Dialect &dialect, bool ifMissing);

} // namespace Schema
