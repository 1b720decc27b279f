#pragma once

#include <QStringList>

class Connection;
class Dialect;

// The suite's database as far as this component reads and writes it: the
// suite's tables, the component's own and the views, for both engines.
namespace Schema {

QStringList statements(const Dialect &dialect);
QStringList statements(bool postgres);
// Creates every table, view and index in one transaction.
void create(Connection &connection);
// True when the database already holds the settlement tables.
bool exists(Connection &connection);

} // namespace Schema
