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
// What is open on the source documents, and the same made again over an
// earlier version's.
QStringList sourceViews(const Dialect &dialect);
QStringList sourceViewsAgain(const Dialect &dialect);
// Each settlement's history: events and the invoices each changed.
QStringList historyTables(const Dialect &dialect);
// What Search All finds numbers by.
QStringList searchIndexes(const Dialect &dialect, bool ifMissing);
// What numbering finds the highest number of a prefix by, whatever its year.
QStringList numberingIndexes(const Dialect &dialect, bool ifMissing);

} // namespace Schema
