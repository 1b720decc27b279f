#pragma once

#include "audit.h"
#include "connection.h"
#include "invoiceline.h"
#include "refusal.h"

#include <QDate>
#include <QList>
#include <optional>

// What a settlement looked like when a window opened it for editing: an
// edit saves only over the same state, never over another desk's change.
struct EditStamp {
    bool cancelled = false;
    QString updateTime;
    QString detailRows; // count and sums of the detail rows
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
    QList<InvoiceLine> rows; // in SlNo order
    QString mode; // "N" or "E", for the audit record
    std::optional<EditStamp> opened; // edit: as read when opened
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

    // On success the draft carries the settlement's id and number.
    void save(SettlementDraft &draft, const AuditRecord &audit);

    // Rows written per statement; a long settlement goes in a few statements
    // instead of one per row.
    void setBatchRows(int rows) { m_batchRows = qMax(1, rows); }

private:
    void UpdateSettlementHeader(SettlementDraft &draft);
    void CustomerSettleSave(const SettlementDraft &draft);
    void UpdateSettlementDetail(const SettlementDraft &draft);
    void checkNothingNegative(const SettlementDraft &draft) const;
    void checkUnchangedSinceOpened(const SettlementDraft &draft);
    void checkSourceNotOverspent(const SettlementDraft &draft);
    void checkInvoicesNotOverSettled(const SettlementDraft &draft);

    Connection &m_c;
    int m_batchRows = 100;
};
