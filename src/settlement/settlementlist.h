#pragma once

#include "connection.h"
#include "session.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

// The browser's list of settlements: its statement, its rows typed, its
// headings, and the one row of a settlement just saved.
namespace SettlementList {

enum Column { Id, Number, Date, Reference, Customer, Cancelled, ColumnCount };

// One settlement as the list shows it.
struct Row {
    qint32 id = 0;
    QString number;
    QDate date;
    QString reference; // the source document's number; empty for a shop credit note
    QString customer;
    bool cancelled = false;
};

// The list's six columns, and the joins that give each settlement its source
// document's number; shared by the list and by Search All.
QString columns();
QString sourceJoins();

// A list's statement in two parts, so that the list's own filter can be asked
// about one settlement: which settlements (columns, joins and conditions),
// then their order.
struct Listing {
    QString selection; // ends with a condition
    QVariantList params;
    QString order; // with any limit
    BoundQuery statement() const { return {selection + order, params}; }
    // The row of one settlement when the filter takes it, whatever the order
    // and limit would do; no row when it does not.
    BoundQuery settlement(qint32 id) const;
};

// The company's settlements of the year dated from `fromDate`, shorter numbers first.
Listing listing(const Connection &connection, const SessionValues &session, const QDate &fromDate);
BoundQuery query(const Connection &connection, const SessionValues &session, const QDate &fromDate);

// How many days before the process date the list starts; 0 without settings.
qint16 previousDays(Connection &connection, qint16 companyId);
// The user's group; 0 for a user without a row.
qint16 userGroup(Connection &connection, qint16 userId);

// The rows of a statement with the list's columns; `progress` runs every 100 rows.
std::vector<Row> fetch(
    Connection &connection, const BoundQuery &query, const std::function<void()> &progress = {});
// Its first row; nothing when there is none.
std::optional<Row> fetchOne(Connection &connection, const BoundQuery &query);

// The headings of a table's columns after the hidden id, in column order.
QStringList headings(Connection &connection, const QString &tableName);
// One settlement's row with the list's columns, whatever filter listed it: a
// row already shown is refreshed with what the settlement now is.
BoundQuery settlementRow(qint16 companyId, qint32 settlementId);

} // namespace SettlementList
