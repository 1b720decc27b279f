/*
 * Holds one settlement being composed or edited: the chosen customer, department, date, source
 * kind, shop and document, the source's open amount, and the invoice lines it settles. Choosing a
 * source resets whatever depended on the earlier choice, reads the open amount, fills the lines
 * with outstanding invoices and spreads the amount over them, either from the top or by ticks and
 * typed amounts. Opening a saved settlement runs openSaved, then a read of head-office or shop
 * lines, then finishOpening. Saving builds a draft for SettlementWriter.
 */
#include "settlementcomposer.h"

#include "allocation.h"
#include "calendar.h"
#include "connection.h"
#include "detailrows.h"
#include "headerlists.h"
#include "history.h"
#include "outstandinginvoices.h"
#include "settling.h"

namespace {
// Returned with its flag set by chooseDocument when a new settlement's chosen document has no open
// amount left.
const QString NoLongerOpen =
    QStringLiteral("The chosen document is no longer open. Choose another one.");

// Reached when a required choice is missing, or when setAmount gets a row outside the lines.
[[noreturn]] void nothingChosen()
{
    throw RuntimeError(ErrorNumber::InvalidArrayIndex, QStringLiteral("DiviDozori"),
        QStringLiteral("Invalid property array index"));
}
} // namespace

// The date starts at the session's process date, and each composer starts with its own action key.
SettlementComposer::SettlementComposer(Connection &connection, const SessionValues &session,
    Mode mode, qint32 settlementId, QObject *parent)
    : QObject(parent)
    , m_c(&connection)
    , m_session(session)
    , m_mode(mode)
    , m_settlementId(settlementId)
    , m_date(session.processDate)
    , m_actionKey(History::newActionKey())
{
}

// The cached group departments belong to the old session's user group, so they are dropped and
// read again on next use. An edited settlement keeps its saved date.
void SettlementComposer::setSession(Connection &connection, const SessionValues &session)
{
    m_c = &connection;
    m_session = session;
    m_groupDepartments.reset();
    if (isNew())
        m_date = session.processDate;
}

QString SettlementComposer::modeLetter() const
{
    return isNew() ? QStringLiteral("N") : QStringLiteral("E");
}

// Read once and kept until setSession drops them.
QList<qint32> SettlementComposer::userGroupDepartments() const
{
    if (!m_groupDepartments)
        m_groupDepartments = HeaderLists::userGroupDepartments(*m_c, m_session.userGroupId);
    return *m_groupDepartments;
}

ListItems SettlementComposer::departments() const
{
    return HeaderLists::departments(*m_c, userGroupDepartments());
}

ListItems SettlementComposer::customers() const
{
    return HeaderLists::customers(*m_c, m_session, isNew());
}

// With datedUpToSettlement, the settlement's date bounds the receipts; otherwise no date is
// passed. Throws when no customer is chosen.
ListItems SettlementComposer::receipts(bool datedUpToSettlement) const
{
    return Sources::openReceipts(*m_c, m_session, required(m_customer),
        datedUpToSettlement ? std::optional(m_date) : std::nullopt);
}

ListItems SettlementComposer::creditNotes() const
{
    return Sources::openCreditNotes(*m_c, m_session, required(m_customer), m_date);
}

ListItems SettlementComposer::shops() const
{
    return Sources::shops(*m_c, m_session, m_kind, required(m_customer));
}

ListItems SettlementComposer::shopDocuments() const
{
    return Sources::shopDocuments(*m_c, m_kind, required(m_customer), required(m_shop), m_date);
}

// Kinds without a shop pass shop 0; a shop kind with no shop chosen throws.
QDate SettlementComposer::documentDate() const
{
    return Sources::documentDate(*m_c, m_kind, m_session.companyId, required(m_document),
        sourceKindInfo(m_kind).needsShop ? required(m_shop) : 0);
}

qint32 SettlementComposer::required(const std::optional<qint32> &choice) const
{
    if (!choice)
        nothingChosen();
    return *choice;
}

// Editing changes only the customer. A new settlement drops the document, source amount, lines and
// total, which belonged to the previous customer.
void SettlementComposer::chooseCustomer(std::optional<qint32> id)
{
    m_customer = id;
    if (isEdit())
        return;
    m_document.reset();
    setSourceAmount(std::nullopt);
    clearLines();
    setSummed(false);
}

void SettlementComposer::chooseDepartment(std::optional<qint32> id)
{
    m_department = id;
}

void SettlementComposer::setDate(const QDate &date)
{
    m_date = date;
}

// The document chosen for the previous kind is always forgotten, and the shop too when the new
// kind needs none.
void SettlementComposer::chooseKind(SourceKind kind)
{
    m_kind = kind;
    m_document.reset();
    if (!sourceKindInfo(kind).needsShop)
        m_shop.reset();
    // A credit note is chosen next to what was shown: its list fills first.
    if (kind != SourceKind::CreditNote) {
        setSourceAmount(std::nullopt);
        clearLines();
        setSummed(false);
    }
}

void SettlementComposer::chooseShop(std::optional<qint32> id)
{
    m_shop = id;
    m_document.reset();
}

// The refusals come before any state changes: an advance receipt needs a customer and a shop kind
// needs a shop. A credit note without a customer, and any document while editing, is taken without
// the open-amount check below.
SettlementComposer::DocumentChoice SettlementComposer::chooseDocument(qint32 id)
{
    const bool shopKind = sourceKindInfo(m_kind).needsShop;
    if (m_kind == SourceKind::AdvanceReceipt && !m_customer)
        return {QStringLiteral("Select Customer Name")};
    if (shopKind && !m_shop)
        return {QStringLiteral("Select shop name")};
    const qint16 company = m_session.companyId;
    if (m_kind == SourceKind::CreditNote && !m_customer) {
        // Without a customer the note's whole amount is shown.
        m_document = id;
        setSourceAmount(Sources::creditNoteAmount(*m_c, company, id));
        setSummed(false);
        clearLines();
        return {};
    }
    // The check above guarantees m_shop is set whenever shopKind, so it can be read here. The open
    // amount is read with this settlement's id passed along. A credit note keeps its lines and
    // total.
    if (isEdit()) {
        m_document = id;
        setSourceAmount(Sources::openAmountApartFrom(*m_c, m_kind, company, m_settlementId, id,
            m_customer.value_or(0), shopKind ? *m_shop : 0));
        if (m_kind != SourceKind::CreditNote) {
            setSummed(false);
            clearLines();
        }
        return {};
    }
    // Receipts and credit notes get here only with a customer chosen; the
    // shop kinds with a shop.
    const auto amount = Sources::openAmount(
        *m_c, m_kind, company, id, m_customer.value_or(0), shopKind ? *m_shop : 0);
    // An advance receipt with no open amount is still taken, at zero. Any other kind loses its
    // document and source amount and is refused.
    if (!amount && m_kind != SourceKind::AdvanceReceipt) {
        // Another desk may have spent or removed it since the list was filled.
        m_document.reset();
        setSourceAmount(std::nullopt);
        return {NoLongerOpen, true};
    }
    m_document = id;
    setSourceAmount(amount.value_or(Money()));
    clearLines();
    setSummed(false);
    return {};
}

void SettlementComposer::dropDocument()
{
    m_document.reset();
    setSourceAmount(std::nullopt);
    clearLines();
    setSummed(false);
}

// The order matters: the kind clears the document, then the document is chosen. A refusal returns
// before any invoice is read, leaving the lines as chooseDocument left them.
std::optional<QString> SettlementComposer::chooseSource(
    SourceKind kind, std::optional<qint32> shop, qint32 id)
{
    chooseKind(kind);
    if (shop)
        chooseShop(shop);
    if (const DocumentChoice choice = chooseDocument(id); choice.refusal)
        return choice.refusal;
    fillLines();
    applyAllocation();
    return std::nullopt;
}

// Takes a source whose open amount and outstanding invoices the caller already has, so nothing is
// read. The lines are cleared first, and the given invoices are numbered 1, 2, 3… in their given
// order.
void SettlementComposer::chooseKnownSource(SourceKind kind, std::optional<qint32> shop, qint32 id,
    Money open, QList<InvoiceLine> outstanding)
{
    chooseKind(kind);
    if (shop)
        chooseShop(shop);
    m_document = id;
    setSourceAmount(open);
    clearLines();
    for (int i = 0; i < outstanding.size(); ++i)
        outstanding[i].slNo = i + 1;
    m_lines.append(std::move(outstanding));
    applyAllocation();
}

qint32 SettlementComposer::listDepartment() const
{
    // A session bound to a department lists that department's invoices.
    return m_session.departmentId != 0 ? m_session.departmentId : m_department.value_or(0);
}

// The Flush guard's destructor moves whatever was read into the lines, also when
// outstandingInvoices throws midway. The count of lines already held is passed to it.
void SettlementComposer::fillLines()
{
    m_c->setCommandTimeout(0);
    QList<InvoiceLine> read;
    // Lines already read stay even if a later one fails.
    struct Flush {
        SettlementLines &lines;
        QList<InvoiceLine> &read;
        ~Flush() { lines.append(std::move(read)); }
    } flush {m_lines, read};
    outstandingInvoices(*m_c, required(m_customer), listDepartment(), m_session.companyId, m_date,
        m_lines.size(), read);
}

// Automatic clears every settled amount and pours the source amount from the top row down, showing
// the total. Manual drops all ticks and settled amounts and hides the total until a tick or a
// typed amount.
void SettlementComposer::setAllocation(AllocationMode mode)
{
    m_allocation = mode;
    if (mode == AllocationMode::Automatic) {
        const Money source = m_sourceAmount.value_or(Money());
        m_lines.update([&](QList<InvoiceLine> &rows) {
            Allocation::clearSettled(rows);
            Allocation::pourFromTop(rows, source);
        });
        setSummed(true);
        return;
    }
    m_lines.clearTicks();
    m_lines.update([](QList<InvoiceLine> &rows) { Allocation::clearSettled(rows); });
    setSummed(false);
}

// Runs right after lines are filled. Automatic mode pours without clearing first; manual mode sets
// every line to zero.
void SettlementComposer::applyAllocation()
{
    if (m_allocation == AllocationMode::Manual) {
        m_lines.update([](QList<InvoiceLine> &rows) { Allocation::clearSettled(rows); });
        setSummed(false);
        return;
    }
    const Money source = m_sourceAmount.value_or(Money());
    m_lines.update([&](QList<InvoiceLine> &rows) { Allocation::pourFromTop(rows, source); });
    setSummed(true);
}

// In automatic mode only the tick is recorded. In manual mode the amounts are rebalanced from all
// ticks, the changed row and the source amount.
void SettlementComposer::tick(int row, bool ticked)
{
    m_lines.setTicked(row, ticked);
    if (m_allocation != AllocationMode::Manual)
        return;
    const Money source = m_sourceAmount.value_or(Money());
    const QList<bool> ticks = m_lines.ticks();
    m_lines.update(
        [&](QList<InvoiceLine> &rows) { Allocation::rebalance(rows, ticks, row, source); });
    setSummed(true);
}

std::optional<QString> SettlementComposer::setAmount(int row, std::optional<Money> typed)
{
    if (row < 0 || row >= m_lines.size())
        nothingChosen();
    if (!typed || typed->isNegative() || typed->roundedToCents() != *typed)
        return QStringLiteral(
            "Enter the settlement amount as a number of at most two decimals, not below zero");
    const Money invoice = m_lines.rows()[row].invoiceAmount;
    if (!Settling::fits(*typed, invoice))
        return QStringLiteral("Settlement amount can't be greater than invoice amount");
    // The amount shown as open settles the invoice in full, to the last unit.
    const Money settle = Settling::taken(*typed, invoice);
    m_lines.setSettleAmount(row, settle);
    // A stored amount is ticked, so a later tick keeps it while it fits.
    m_lines.setTicked(row, !settle.isZero());
    setSummed(true);
    return std::nullopt;
}

Money SettlementComposer::sum() const
{
    return Allocation::settlementSum(m_lines.rows());
}

// Nothing while the total is hidden, as after a new document clears the lines.
std::optional<Money> SettlementComposer::total() const
{
    return m_summed ? std::optional(sum()) : std::nullopt;
}

void SettlementComposer::showTotal()
{
    setSummed(true);
}

// Signals even when the flag does not change.
void SettlementComposer::setSummed(bool summed)
{
    m_summed = summed;
    emit totalChanged();
}

void SettlementComposer::setSourceAmount(std::optional<Money> amount)
{
    m_sourceAmount = amount;
    emit sourceAmountChanged();
}

void SettlementComposer::clearLines()
{
    m_lines.clear();
    emit linesCleared();
}

ValidationInput SettlementComposer::validationInput() const
{
    ValidationInput in;
    in.edit = isEdit();
    in.settlementId = m_settlementId;
    in.date = m_date;
    in.sourceAmount = m_sourceAmount.value_or(Money());
    in.total = sum();
    // negativeLine ends true when any line's settle amount is below zero.
    for (const InvoiceLine &l : m_lines.rows())
        in.negativeLine = in.negativeLine || l.settleAmount.isNegative();
    in.departmentChosen = m_department.has_value();
    in.customerChosen = m_customer.has_value();
    in.kind = m_kind;
    in.documentChosen = m_document.has_value();
    in.companyId = m_session.companyId;
    in.userId = m_session.userId;
    return in;
}

ValidationResult SettlementComposer::validate(const std::function<bool(const QString &)> &ask) const
{
    return validateSettlement(*m_c, validationInput(), ask);
}

ValidationResult SettlementComposer::validateDate(
    const std::function<bool(const QString &)> &ask) const
{
    return validateNewDate(*m_c, m_date, m_session.userId, ask);
}

ValidationResult SettlementComposer::validateChoices() const
{
    return ::validateChoices(validationInput());
}

// Cached per date: the year is looked up again only when the date differs from the last call's.
qint16 SettlementComposer::financialYearOfDate()
{
    // The periods do not move while a settlement is composed.
    if (!m_yearOfDate || m_yearOfDate->first != m_date)
        m_yearOfDate = std::pair(m_date, financialYearOf(*m_c, m_date));
    return m_yearOfDate->second;
}

// Throws when no customer or no document is chosen. The year is the one found for the date once
// financialYearOfDate has run, else the session's. freshKey stays true until a save has been tried
// with the current key.
SettlementDraft SettlementComposer::draft() const
{
    SettlementDraft d;
    d.edit = isEdit();
    d.settlementId = m_settlementId;
    d.settlementNo = m_settlementNo;
    d.companyId = m_session.companyId;
    d.financialYear = m_yearOfDate ? m_yearOfDate->second : m_session.financialId;
    d.sessionDepartment = m_session.departmentId;
    d.departmentChosen = m_department;
    d.date = m_date;
    d.customerId = required(m_customer);
    d.shopId = m_shop;
    d.kind = m_kind;
    d.documentId = required(m_document);
    d.rows = m_lines.rows();
    d.mode = modeLetter();
    if (d.edit)
        d.opened = m_opened;
    d.actionKey = m_actionKey;
    d.freshKey = !m_keyTried;
    return d;
}

// A settlement not wholly read is refused before anything is written. The draft is taken before
// m_keyTried is set, so a retry after a failed save sends the same key marked not fresh. After a
// save, the writer's id and number are kept and a new key is made.
SaveOutcome SettlementComposer::save(const AuditRecord &audit)
{
    if (!m_whole)
        throw SaveRefusal(QStringLiteral("Not every invoice of this settlement could be read, so "
                                         "it cannot be saved. Close it and open it again."));
    const qint16 year = financialYearOfDate();
    emit financialYearChosen(year);
    // The detail lines are numbered in SlNo order, whatever order the list shows.
    m_lines.sortBy(false, [](const InvoiceLine &l) { return l.slNo; });
    SettlementDraft d = draft();
    m_keyTried = true;
    const SaveOutcome outcome = SettlementWriter(*m_c).save(d, audit);
    m_settlementId = d.settlementId;
    m_settlementNo = d.settlementNo;
    newActionKey();
    return outcome;
}

// The edit stamp is read before the header. A header without a kind sets advance receipt and
// leaves the document as it was. m_read is emptied to collect the lines that readHeadOfficeLines
// or readShopLines add; finishOpening then moves them into the list.
SettlementComposer::Opened SettlementComposer::openSaved()
{
    const qint16 company = m_session.companyId;
    // Read before anything else: whatever another desk saves from here on
    // makes this settlement's save refuse.
    m_opened = readEditStamp(*m_c, company, m_settlementId);
    const auto h = Reload::header(*m_c, company, m_settlementId);
    if (!h)
        throw RuntimeError(ErrorNumber::InvalidArrayIndex, QStringLiteral("DiviDozori"),
            QStringLiteral("The settlement is no longer there."));
    Opened opened {*h, Reload::captions(*m_c, company, *h)};
    m_settlementNo = h->settlementNo;
    m_date = h->date;
    m_customer = h->customerId;
    m_department = h->departmentId;
    m_shop = h->shopId;
    m_kind = h->kind.value_or(SourceKind::AdvanceReceipt);
    if (h->kind)
        m_document = h->documentId;
    m_read.clear();
    return opened;
}

void SettlementComposer::readHeadOfficeLines()
{
    Reload::PopulateSettlements(*m_c, m_session.companyId, m_settlementId, m_read);
}

void SettlementComposer::readShopLines()
{
    Reload::PopulateShopSettlements(*m_c, m_session.companyId, m_settlementId, m_read);
}

// Lists the opened stamp's rows that no read line matches, each one described. The list is empty
// when nothing was opened.
QStringList SettlementComposer::unlistedRows() const
{
    QStringList unlisted;
    if (!m_opened)
        return unlisted;
    const QList<qsizetype> shown = DetailRows::shownRows(m_read, m_opened->rows);
    for (qsizetype j = 0; j < m_opened->rows.size(); ++j)
        if (!shown.contains(j))
            unlisted << Reload::describe(*m_c, m_session.companyId, m_opened->rows[j]);
    return unlisted;
}

// whole decides whether save later accepts this settlement.
void SettlementComposer::finishOpening(bool whole)
{
    m_whole = whole;
    clearLines();
    m_lines.append(std::move(m_read));
    m_read.clear();
    // The rows this settlement settles open ticked: in manual mode a tick
    // elsewhere would otherwise set them to zero.
    for (int r = 0; r < m_lines.size(); ++r)
        m_lines.setTicked(r, !m_lines.rows()[r].settleAmount.isZero());
    setSummed(true);
}

void SettlementComposer::newActionKey()
{
    m_actionKey = History::newActionKey();
    m_keyTried = false;
}

// Returns to an empty new settlement with a fresh key. The date and the allocation mode stay as
// they were.
void SettlementComposer::startAgain()
{
    m_settlementId = 0;
    m_settlementNo.clear();
    m_customer.reset();
    m_department.reset();
    m_kind = SourceKind::AdvanceReceipt;
    m_shop.reset();
    m_document.reset();
    setSourceAmount(std::nullopt);
    clearLines();
    setSummed(false);
    newActionKey();
}
