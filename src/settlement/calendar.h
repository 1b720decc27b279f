#pragma once

#include <QDate>

class Connection;

// The financial year whose period holds the date; 0 when none does.
qint16 financialYearOf(Connection &connection, const QDate &date);

// The accounts freeze date: nothing dated on or before it may change.
QDate accountsFreezeDate(Connection &connection);
// True when a freeze date is set and the date is on or before it.
bool isFrozenDate(Connection &connection, const QDate &date);
