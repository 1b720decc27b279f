#include "cancellation.h"

#include "documentlocks.h"
#include "history.h"
#include "records.h"
#include "schema.h"
#include "session.h"
#include "settledamounts.h"
#include "settlementwriter.h"

namespace Cancellation {

namespace {
constexpr int BatchRows = 100;
}

std::optional<QString> reasonRefusal(QStringView reason)
{
    // Characters as the database counts them: a pair of surrogates is one.
    qsizetype characters = 0;
    for (qsizetype i = 0; i < reason.size(); ++i, ++characters) {
        const QChar c = reason[i];
        if (c.isHighSurrogate() && i + 1 < reason.size() && reason[i + 1].isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            return QStringLiteral("The reason holds a character that cannot be stored.");
        // A NUL would cut the statement short; tabs and line breaks would not
        // show in the one-line box.
        const QChar::Category kind = c.category();
        if (kind == QChar::Other_Control || kind == QChar::Separator_Line ||
            kind == QChar::Separator_Paragraph)
            return QStringLiteral(
                "The reason cannot hold control characters such as tabs or line breaks.");
    }
    if (characters > MaxReasonLength)
        return QStringLiteral("The reason can hold at most %1 characters.").arg(MaxReasonLength);
    return std::nullopt;
}

Outcome cancel(Connection &c, qint16 companyId, qint32 settlementId, const QString &reason,
    const AuditRecord &audit, const QString &actionKey)
{
    // A cancelled settlement always says why.
    if (reason.trimmed().isEmpty())
        throw SaveRefusal(QStringLiteral("Enter reason for deletion"));
    const QString key = actionKey.isEmpty() ? History::newActionKey() : actionKey;
    const bool history = Schema::hasHistory(c);
    if (const std::optional<QString> refusal = reasonRefusal(reason))
        throw SaveRefusal(*refusal);
    Transaction transaction(c);
    QString number;
    bool turned = false;
    QList<SettlementDetail> rows;
    QList<DetailRows::ShareChange> changes;
    bool earlier = false;
    // Where the database allows it the settlement and its invoices are guarded
    // by their own rows, so cancellations of other settlements go on at once;
    // elsewhere cancellations and saves of one company queue.
    const bool guarded = Schema::numbersLast(c);
    inStep(SaveStep::Cancel, [&] {
        if (guarded) {
            DocumentLocks::settlement(c, companyId, settlementId);
        } else {
            const BoundQuery lock = c.dialect().lockCompany(InterfaceId, companyId);
            if (!lock.sql.isEmpty())
                c.scalar(lock.sql, lock.params);
        }
        // A repeat of a cancellation whose commit was lost on the way back.
        earlier = history && History::committed(c, key).has_value();
        if (earlier)
            return;
        // Only the desk that turns the flag from 0 to 1 gives the amounts
        // back; a second desk finds nothing to update.
        turned = c.execute(QStringLiteral("update CustomerSettlementHeader set cancelled = 1, "
                                          "cancelledremarks = ? where CSID = ? and CompanyID = ? "
                                          "and cancelled = 0"),
                     {reason, settlementId, companyId}) > 0;
        if (!turned)
            return;
        number = c.scalar(QStringLiteral("select CSNO from CustomerSettlementHeader where "
                                         "CSID = ? and CompanyID = ?"),
                      {settlementId, companyId})
                     .toString();
        rows = DetailRows::read(c, companyId, settlementId);
        changes = DetailRows::changes(rows, {});
        if (guarded)
            DocumentLocks::invoices(c, companyId, changes);
    });
    if (earlier)
        return Outcome::CancelledEarlier;
    if (!turned)
        return Outcome::AlreadyCancelled;
    inStep(SaveStep::GiveBack, [&] { Dividozoriupdate(c, changes); });
    inStep(SaveStep::Cancel, [&] {
        if (history) {
            const auto header = c.openRecordSet(
                QStringLiteral("select shopid, receiptid, dcnid, losgoodsreturnnoteid, losdcnid, "
                               "losshopdcnid from CustomerSettlementHeader "
                               "where CSID = ? and CompanyID = ?"),
                {settlementId, companyId});
            History::Record r;
            History::Event &e = r.event;
            e.companyId = companyId;
            e.settlementId = settlementId;
            e.settlementNo = number;
            e.action = History::Action::Cancelled;
            e.userId = audit.userId;
            e.at = QDateTime::currentDateTime();
            e.reason = reason;
            if (!header.eof()) {
                e.sourceShopId = header.field(0).toInt();
                for (int i = 0; i < int(sourceKinds().size()); ++i)
                    if (!header.field(1 + i).isNull()) {
                        e.sourceKind = sourceKinds()[i].kind;
                        e.sourceId = header.field(1 + i).toInt();
                        break;
                    }
            }
            for (const SettlementDetail &d : rows)
                e.totalBefore += d.settlementAmount;
            r.actionKey = key;
            History::record(c, r, rows, changes);
        }
        writeAudit(c, audit, settlementId, number, QStringLiteral("D"));
    });
    Outcome outcome = Outcome::Cancelled;
    inStep(SaveStep::Cancel, [&] {
        if (History::commitOrAsk(transaction, c, history, key,
                QStringLiteral("The connection to the database was lost while settlement %1 was "
                               "being cancelled, and whether it was cancelled cannot be told "
                               "until the database is back. The list shows it then.")
                    .arg(number),
                QStringLiteral("The connection to the database was lost while settlement %1 was "
                               "being cancelled, and it was not cancelled. It is open again: "
                               "press Delete to cancel it.")
                    .arg(number)))
            outcome = Outcome::CancelledAsConnectionWasLost;
    });
    return outcome;
}

void Dividozoriupdate(Connection &c, const QList<DetailRows::ShareChange> &changes)
{
    // Every kind that keeps a settled amount, export invoices included; a row
    // naming several invoices gives back to each.
    SettledAmounts::apply(c, changes, BatchRows, false);
}

} // namespace Cancellation
