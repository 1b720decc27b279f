#pragma once

#include "reload.h"
#include "session.h"
#include "settlementlines.h"
#include "settlementwriter.h"
#include "sources.h"
#include "validation.h"

#include <QObject>
#include <functional>
#include <optional>

class Connection;

// One settlement being composed, new or edited: the header's choices, the
// chosen source and what is open on it, the invoice lines with their ticks,
// the allocation mode, and the draft it hands to the writer. The entry
// window shows it and forwards the user's actions; the command line drives
// it the same way. Every refusal comes back as the message the user reads.
class SettlementComposer : public QObject {
    Q_OBJECT
public:
    enum class Mode { New, Edit };
    enum class AllocationMode { Manual, Automatic };

    // `settlementId` names the saved settlement an edit works on (see openSaved).
    SettlementComposer(Connection &connection, const SessionValues &session, Mode mode,
        qint32 settlementId = 0, QObject *parent = nullptr);

    Connection &connection() const { return *m_c; }
    const SessionValues &session() const { return m_session; }
    // The session as the host loaded it (the user's group is known then).
    void setSession(Connection &connection, const SessionValues &session);
    Mode mode() const { return m_mode; }
    bool isNew() const { return m_mode == Mode::New; }
    bool isEdit() const { return m_mode == Mode::Edit; }
    // "N" or "E": how the audit record and the error reports name the mode.
    QString modeLetter() const;

    // What the choices are made from, as the user's group may use them.
    QList<qint32> userGroupDepartments() const;
    ListItems departments() const;
    ListItems customers() const;
    // The customer's open receipts; dated up to the settlement date when asked.
    ListItems receipts(bool datedUpToSettlement) const;
    ListItems creditNotes() const;
    // Shops holding open documents of the chosen shop kind for the customer.
    ListItems shops() const;
    // Open documents of the chosen shop kind in the chosen shop.
    ListItems shopDocuments() const;

    std::optional<qint32> customer() const { return m_customer; }
    std::optional<qint32> department() const { return m_department; }
    QDate date() const { return m_date; }
    SourceKind kind() const { return m_kind; }
    std::optional<qint32> shop() const { return m_shop; }
    std::optional<qint32> document() const { return m_document; }
    // What is open on the chosen document, exactly; nothing before one is chosen.
    std::optional<Money> sourceAmount() const { return m_sourceAmount; }
    // The chosen document's own date; invalid when it has none.
    QDate documentDate() const;

    // A new customer starts the settlement afresh: no document, no lines.
    // An edit keeps its customer; the choice is only recorded.
    void chooseCustomer(std::optional<qint32> id);
    void chooseDepartment(std::optional<qint32> id);
    void setDate(const QDate &date);
    // Another kind drops the chosen document (and a head-office kind the
    // shop); except for credit notes, the amount and the lines go with it.
    void chooseKind(SourceKind kind);
    void chooseShop(std::optional<qint32> id);
    // Reads what is open on the document (an edit: apart from this
    // settlement) and empties the lines for fillLines.
    struct DocumentChoice {
        std::optional<QString> refusal; // the message when it cannot be chosen
        bool gone = false; // it is no longer open: its list should drop it
    };
    DocumentChoice chooseDocument(qint32 id);
    // The document's list was emptied under it: nothing is chosen any more.
    void dropDocument();
    // The whole road of a new settlement's source: kind, shop, document, the
    // outstanding invoices and the allocation mode applied to them.
    std::optional<QString> chooseSource(SourceKind kind, std::optional<qint32> shop, qint32 id);
    // The same with what is open on the document and the invoices already
    // read, for a run that reads every customer's at once.
    void chooseKnownSource(SourceKind kind, std::optional<qint32> shop, qint32 id, Money open,
        QList<InvoiceLine> outstanding);

    SettlementLines &lines() { return m_lines; }
    const SettlementLines &lines() const { return m_lines; }
    // The customer's outstanding invoices for the settlement's department,
    // dated up to the settlement date, added to the lines; lines read before
    // a failure stay.
    void fillLines();

    AllocationMode allocation() const { return m_allocation; }
    // Automatic pours the source over the lines from the top; manual clears
    // every amount and tick.
    void setAllocation(AllocationMode mode);
    // The mode applied to freshly filled lines.
    void applyAllocation();
    // A tick set or cleared: in manual mode the ticked lines are served from the top.
    void tick(int row, bool ticked);
    // The amount dialog's rule: at most the invoice's open amount, to the
    // cent, not below zero; the amount shown as open takes all of it. A line
    // with an amount is ticked. `typed` is nothing for a text that is no
    // number. The message when the amount is refused.
    std::optional<QString> setAmount(int row, std::optional<Money> typed);
    // The lines' total, once it is shown; nothing while manual mode waits
    // for its first tick.
    std::optional<Money> total() const;
    Money sum() const;
    // Shows the total after an amount was set another way.
    void showTotal();

    ValidationInput validationInput() const;
    ValidationResult validate(const std::function<bool(const QString &)> &ask) const;
    // The two halves of validate for a new settlement, for a run of many of
    // one date: the date's checks once, the choices' for each.
    ValidationResult validateDate(const std::function<bool(const QString &)> &ask) const;
    ValidationResult validateChoices() const;

    // The financial year the save files the settlement under: the one whose
    // period holds the settlement date.
    qint16 financialYearOfDate();
    SettlementDraft draft() const;
    // Saves what validate accepted: the lines in SlNo order, under the
    // settlement date's year (told by financialYearChosen first, also when
    // the save then fails). Throws as the writer does.
    SaveOutcome save(const AuditRecord &audit);
    qint32 settlementId() const { return m_settlementId; }
    QString settlementNo() const { return m_settlementNo; }
    // What the save is known by until it succeeds (see SettlementDraft).
    QString actionKey() const { return m_actionKey; }
    void setActionKey(const QString &key)
    {
        m_actionKey = key;
        m_keyTried = true;
    }

    // An edit opens in steps, so that each can fail on its own: the saved
    // settlement as it stands now (the stamp first, then the header, which
    // becomes the choices); throws when it is gone.
    struct Opened {
        Reload::Header header;
        Reload::Captions captions;
    };
    Opened openSaved();
    void readHeadOfficeLines();
    void readShopLines();
    // The saved rows that none of the lines read shows, as a user knows them.
    QStringList unlistedRows() const;
    // The lines read become the settlement's, each with an amount ticked.
    // A list that is not whole can be looked at but not saved.
    void finishOpening(bool whole);
    bool isWhole() const { return m_whole; }

    // Ready for the next new settlement of the same session and date: the
    // choices, the source and the lines go, the lists' readings stay.
    void startAgain();

signals:
    void sourceAmountChanged();
    void totalChanged();
    // The lines were emptied to be filled afresh (not merely reordered).
    void linesCleared();
    void financialYearChosen(qint16 year);

private:
    void setSourceAmount(std::optional<Money> amount);
    void clearLines();
    void setSummed(bool summed);
    qint32 required(const std::optional<qint32> &choice) const;
    qint32 listDepartment() const;

    Connection *m_c;
    SessionValues m_session;
    Mode m_mode;
    qint32 m_settlementId = 0;
    QString m_settlementNo;
    std::optional<qint32> m_customer;
    std::optional<qint32> m_department;
    QDate m_date;
    SourceKind m_kind = SourceKind::AdvanceReceipt;
    std::optional<qint32> m_shop;
    std::optional<qint32> m_document;
    std::optional<Money> m_sourceAmount;
    SettlementLines m_lines;
    QList<InvoiceLine> m_read; // an edit's lines while they are read
    AllocationMode m_allocation = AllocationMode::Manual;
    bool m_summed = false;
    bool m_whole = true;
    std::optional<EditStamp> m_opened;
    QString m_actionKey;
    bool m_keyTried = false; // handed to a save that may have committed it
    void newActionKey();
    mutable std::optional<QList<qint32>> m_groupDepartments;
    std::optional<std::pair<QDate, qint16>> m_yearOfDate;
};
