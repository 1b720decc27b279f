#pragma once

#include "connection.h"
#include "session.h"

#include <QList>
#include <QStringList>
#include <functional>

// The browser's list of settlements: its query, the rows as the grid shows
// them, its headings, and the one row of a settlement just saved.
namespace SettlementList {

enum Column { Id, Number, Date, Reference, Customer, Cancelled, ColumnCount };

// The list's six columns, and the joins that give each settlement its source
// document's number; shared by the list and by Search All.
QString columns();
QString sourceJoins();

// The company's settlements of the year dated from `fromDate`, shorter numbers first.
BoundQuery query(const Connection &connection, const SessionValues &session, const QDate &fromDate);

// How many days before the process date the list starts; 0 without settings.
qint16 previousDays(Connection &connection, qint16 companyId);
// The user's group; 0 for a user without a row.
qint16 userGroup(Connection &connection, qint16 userId);

struct Rows {
    int fields = 0;
    QList<QStringList> rows;
};
// Rows of a list query as cell texts; `progress` runs every 100 rows.
Rows fetch(
    Connection &connection, const BoundQuery &query, const std::function<void()> &progress = {});
// The same, each row handed over as it is read, so a long list is not held twice.
// Returns the number of fields.
int fetchEach(Connection &connection, const BoundQuery &query,
    const std::function<void(QStringList &&cells)> &row,
    const std::function<void()> &progress = {});
// The headings of a table's columns after the hidden id, in column order.
QStringList headings(Connection &connection, const QString &tableName);
// The list query narrowed by a condition, its order dropped: one settlement's row.
BoundQuery narrowed(
    const BoundQuery &listQuery, const QString &condition, const QVariantList &params);
// One settlement's row with the list's columns, whatever filter listed it: a
// row already shown is refreshed with what the settlement now is.
BoundQuery settlementRow(qint16 companyId, qint32 settlementId);

} // namespace SettlementList
