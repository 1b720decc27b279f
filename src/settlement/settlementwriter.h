#pragma once

#include "audit.h"
#include "connection.h"
#include "detailrows.h"
#include "invoiceline.h"
#include "numbering.h"
#include "refusal.h"
#include "settledamounts.h"

#include <QDate>
#include <QList>
#include <optional>

// What a settlement looked like when a window opened it for editing: an
// edit saves only over the same state, never over another desk's change.
struct EditStamp {
    bool cancelled = false;
    QString updateTime;
    // Stamps are to the second; the rows themselves tell two saves of one
    // second apart, down to an amount moved between two invoices.
    QList<SettlementDetail> rows;
    bool operator==(const EditStamp &) const = default;
};
EditStamp readEditStamp(Connection &connection, qint16 companyId, qint32 settlementId);

// Everything the save writes, as the entry form holds it.
struct SettlementDraft {
    bool edit = false;
    qint32 settlementId = 0; // edit: the settlement being edited
    QString settlementNo; // edit: its number
    qint16 companyId = 0;
    qint16 financialYear = 0; // the year of the settlement date
    qint16 sessionDepartment = 0;
    std::optional<qint32> departmentChosen;
    QDate date;
    qint32 customerId = 0;
    std::optional<qint32> shopId;
    SourceKind kind = SourceKind::AdvanceReceipt;
    qint32 documentId = 0;
    // In SlNo order. An edit changes only the saved rows its lines show (the
    // first saved row naming each line's invoice); the others stay as saved.
    QList<InvoiceLine> rows;
    QString mode; // "N" or "E", for the audit record
    std::optional<EditStamp> opened; // edit: as read when opened
    // What the desk looks the save up by if the connection is lost while it
    // commits; the same key again is never saved twice. Empty: the save
    // makes one of its own.
    QString actionKey;
    // No save has been handed this key before: nothing can have been
    // committed under it, so the save need not look.
    bool freshKey = false;
};

// How a save ended, when it did not fail.
enum class SaveOutcome {
    Saved, // written now
    SavedEarlier, // this action's key was committed before: nothing written again
    SavedAsConnectionWasLost // the line dropped during the commit, which the server had made
};

// Writes a settlement in one transaction: header and number (new), shop
// invoices' settled amounts, detail rows, update stamp (edit), audit record.
// Saves of one company queue behind each other, so ids, numbers and
// settled amounts never collide, and neither the source nor any invoice is
// settled beyond what is open on it, whatever other desks saved before.
class SettlementWriter {
public:
    explicit SettlementWriter(Connection &connection)
        : m_c(connection)
    {
    }

    // On success the draft carries the settlement's id and number. A
    // connection lost while committing is asked about once it is back: saved
    // is an outcome, anything else a ConnectionLost that says what is known.
    SaveOutcome save(SettlementDraft &draft, const AuditRecord &audit);

    // Rows written per statement; a long settlement goes in a few statements
    // instead of one per row.
    void setBatchRows(int rows) { m_batchRows = qMax(1, rows); }

    // The detail rows a draft leaves behind, given the rows saved before it:
    // the lines' rows, numbered in list order around the saved rows it keeps.
    static QList<SettlementDetail> rowsAfter(
        const SettlementDraft &draft, const QList<SettlementDetail> &before);

private:
    void lockCompany(qint16 companyId);
    BoundQuery headerInsert(const SettlementDraft &draft) const;
    void UpdateSettlementHeader(SettlementDraft &draft);
    // Under the company's lock: the id and number, then in one round trip
    // the header, the history's event (of `eventKey`, under id 0, written
    // already or `event` to send) moved to it, the detail rows and the audit row.
    void takeNumber(SettlementDraft &draft, const Numbering::Request &numbering,
        const QString &eventKey, const std::optional<BoundQuery> &event,
        const QList<SettlementDetail> &before, const QList<SettlementDetail> &after,
        const AuditRecord &audit);
    QMap<InvoiceRef, SettledAmounts::Moved> CustomerSettleSave(
        const QList<DetailRows::ShareChange> &changes);
    qint64 recordHistory(const SettlementDraft &draft, const AuditRecord &audit,
        const QString &actionKey, const QList<SettlementDetail> &before,
        const QList<SettlementDetail> &after, const QList<DetailRows::ShareChange> &changes,
        std::optional<BoundQuery> *later = nullptr);
    void UpdateSettlementDetail(const SettlementDraft &draft, const QList<SettlementDetail> &before,
        const QList<SettlementDetail> &after);
    QList<BoundQuery> detailWrites(const SettlementDraft &draft,
        const QList<SettlementDetail> &before, const QList<SettlementDetail> &after) const;
    void checkNothingNegative(const SettlementDraft &draft) const;
    void checkUnchangedSinceOpened(
        const SettlementDraft &draft, const QList<SettlementDetail> &rows);
    // Whether the save takes more from its source than it held before.
    static bool mayOverspend(const SettlementDraft &draft, const QList<SettlementDetail> &before,
        const QList<SettlementDetail> &after);
    void checkInvoicesNotOverSettled(const SettlementDraft &draft,
        const QList<DetailRows::ShareChange> &changes,
        const QMap<InvoiceRef, SettledAmounts::Moved> &moved);

    Connection &m_c;
    int m_batchRows = 100;
};
