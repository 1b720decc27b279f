#pragma once

#include "connection.h"
#include "history.h"

#include <QDate>
#include <optional>

// What every view of a history shows beside the events themselves (the
// History window, the invoice trail, the command line and the report): the
// settlement it belongs to and the texts of an event, one form for all.
namespace HistoryView {

// The settlement a history belongs to, as its views head it.
struct Settlement {
    qint32 id = 0;
    QString number;
    QDate date;
    QString customer;
    QString source; // kind and number, "Advance receipt RV105"; empty without one
    bool cancelled = false;
    QString cancelReason;
};
// The source's number is taken from `events` when they name it.
std::optional<Settlement> settlement(Connection &connection, qint16 companyId, qint32 settlementId,
    const QList<History::Event> &events = {});
// The settlement of a company's financial year with this number, as typed.
std::optional<qint32> numbered(
    Connection &connection, qint16 companyId, qint16 financialYear, const QString &number);

// "13/12/2026 14:05:31"; a found entry has no time of its own.
QString when(const History::Event &event);
// "Live", or "Cancelled: " and the reason.
QString status(const Settlement &settlement);
// A source kind as people name it: "Advance receipt", "Credit note", ...
QString sourceKindName(SourceKind kind);

// Said instead of a history on a database that keeps none yet.
QString upgradeNeeded();

} // namespace HistoryView
