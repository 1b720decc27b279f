#pragma once

#include "audit.h"
#include "connection.h"
#include "detailrows.h"

#include <optional>

// Marks a settlement cancelled and gives back what it had settled, in one
// transaction under the company's lock, so it never races a save's re-check.
namespace Cancellation {

enum class Outcome {
    Cancelled, // this call cancelled it and gave its amounts back
    AlreadyCancelled, // another desk did first: nothing was written
    // The line dropped while this call committed, which the server had made.
    CancelledAsConnectionWasLost,
    // This action's key was committed before (its answer was lost): nothing
    // was written again.
    CancelledEarlier
};

// The most characters a reason holds: what its column holds.
constexpr int MaxReasonLength = 255;

// Why a reason cannot be stored exactly as it is (too long, a control
// character, half a character); nothing when it can. The reason box refuses
// the same input.
std::optional<QString> reasonRefusal(QStringView reason);

// Throws SaveRefusal for an empty reason or one reasonRefusal refuses, SaveFailure (step
// Cancel or GiveBack) for a run-time error; either way
// nothing is written and no transaction is left open. `actionKey` is what
// the desk looks the cancellation up by if the connection drops while it
// commits; the same key again never cancels twice.
Outcome cancel(Connection &connection, qint16 companyId, qint32 settlementId, const QString &reason,
    const AuditRecord &audit, const QString &actionKey = {});

// Takes the cancelled settlement's shares back off every invoice kind that
// keeps a settled amount; the caller holds the transaction and the lock.
void Dividozoriupdate(Connection &connection, const QList<DetailRows::ShareChange> &changes);

} // namespace Cancellation
