#pragma once

#include "connection.h"
#include "detailrows.h"
#include "records.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <optional>

// Each settlement's history: who changed which invoice's share, from what to
// what, and when. Written in the transaction of the change it records.
namespace History {

enum class Action {
    Found, // the settlement as it stood when history began; no time or user
    Created,
    Edited,
    Cancelled
};
QString actionName(Action action); // "Found", "Saved", "Edited", "Cancelled"

struct Event {
    qint64 id = 0; // 0: a found entry made up from the rows as they stand
    qint16 companyId = 0;
    qint32 settlementId = 0;
    QString settlementNo;
    Action action = Action::Created;
    qint16 userId = 0;
    QString userName;
    QDateTime at; // the desk's local time; invalid for a found entry
    QString reason; // a cancellation's
    std::optional<SourceKind> sourceKind;
    qint32 sourceId = 0;
    qint32 sourceShopId = 0;
    QString sourceNo;
    Money totalBefore;
    Money totalAfter;
};

// One invoice whose share an event changed.
struct Row {
    InvoiceRef invoice;
    QString invoiceNo;
    QString location;
    Money before;
    Money after;
    Money difference() const { return after - before; }
};

// What an action writes beside its change: who, when, why, and the key the
// desk that sent it can look it up by.
struct Record {
    Event event;
    QString actionKey;
};

// An invoice as people name it.
struct Names {
    QString invoiceNo;
    QString location;
};

// Writes an event and its rows; before the first change of a settlement saved
// before history began, its found entry. `saved` are the settlement's rows
// before the change; `known` names invoices the caller already knows, the
// others are read. Nothing is written for a change that moved no share. The
// caller holds the transaction. Returns the event's id, 0 when none was written.
// With `later`, an event that goes in one statement is handed back there,
// unwritten, for the caller to send with others (its id is then not known:
// the event is found by its action key).
qint64 record(Connection &connection, Record record, const QList<SettlementDetail> &saved,
    const QList<DetailRows::ShareChange> &changes, const QMap<InvoiceRef, Names> &known = {},
    std::optional<BoundQuery> *later = nullptr);

// A settlement's events in order; one found entry when it has none.
QList<Event> events(Connection &connection, qint16 companyId, qint32 settlementId);
// The invoices an event changed; for a found entry, the rows as they stand.
QList<Row> rows(Connection &connection, const Event &event);

// Every event of any settlement that changed one invoice, in order, with the
// invoice's settled amount after it.
struct TrailEntry {
    Event event;
    Row row;
    Money running;
};
QList<TrailEntry> trail(Connection &connection, qint16 companyId, const InvoiceRef &invoice);
// Invoices by number (a number may repeat across shops and kinds).
QList<InvoiceRef> invoicesNumbered(Connection &connection, qint16 companyId,
    const QString &invoiceNo, std::optional<qint32> shopId = std::nullopt);

// The event an action wrote, if it was committed.
struct Outcome {
    qint32 settlementId = 0;
    QString settlementNo;
    Action action = Action::Created;
};
std::optional<Outcome> committed(Connection &connection, const QString &actionKey);
// Commits an action that wrote its event under `actionKey`. If the
// connection drops during the commit, the server may have committed before
// the line went: it is asked, and the action's outcome comes back when it
// did. Otherwise ConnectionLost with `notDone`, or with `unknown` when the
// server cannot be asked yet. Without the history there is no asking: the
// loss goes on as it came.
std::optional<Outcome> commitOrAsk(Transaction &transaction, Connection &connection, bool history,
    const QString &actionKey, const QString &unknown, const QString &notDone);
// A new key for an action.
QString newActionKey();

} // namespace History
