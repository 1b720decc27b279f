#pragma once

#include "records.h"

#include <QStringList>

class Connection;
class Dialect;

// The suite's database as far as this component reads and writes it: the
// suite's tables, the component's own and the views, for both engines.
namespace Schema {

// The version this build writes; a database made by an earlier build holds
// an older one (1 when it records none) until it is upgraded.
constexpr int CurrentVersion = 4;

QStringList statements(const Dialect &dialect);
QStringList statements(bool postgres);
// Creates every table, view and index in one transaction, at the current version.
void create(Connection &connection);
// True when the database already holds the settlement tables.
bool exists(Connection &connection);
// The version a database is at.
int version(Connection &connection);
// True when the database keeps each settlement's history.
bool hasHistory(Connection &connection);
// True when a settlement's rows are checked against its header only at the
// commit, so a new settlement can take its id and number last.
bool numbersLast(Connection &connection);
// What is open on some invoices of one kind, as the outstanding invoices'
// view works it out: invoiceid, shopid, invoiceno, openamount, customerid. It binds, per
// place the kind is kept at (one, or two for fines), the company and then
// `invoices` ids.
QString openAmountsOf(InvoiceKind kind, int invoices);
// Brings a database made by an earlier build up to this one, in one
// transaction; what it did, a line a step. Nothing when it is current.
QStringList upgrade(Connection &connection);

} // namespace Schema
