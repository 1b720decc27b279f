#pragma once

#include <QStringList>

class Connection;

// The suite's database as far as this component reads and writes it; one
// statement list that both engines accept.
namespace Schema {

QStringList statements(bool postgres);
// Creates every table, view and index in one transaction.
void create(Connection &connection);
// True when the database already holds the settlement tables.
bool exists(Connection &connection);

} // namespace Schema
