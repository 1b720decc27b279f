#pragma once

#include "connection.h"
#include "records.h"
#include "session.h"

#include <QDate>
#include <QList>
#include <QVariant>
#include <optional>

class Connection;

// One entry of a choice list: the id it stands for and the text shown.
struct ListItem {
    QVariant id;
    QString text;
};
using ListItems = QList<ListItem>;

// A document with something left to settle, as a run over every customer
// reads them.
struct OpenDocument {
    SourceKind kind = SourceKind::AdvanceReceipt;
    qint32 id = 0;
    QString number;
    qint32 customerId = 0;
    QDate date;
    std::optional<qint32> departmentId; // its own, or its shop's
    std::optional<qint32> shopId;
    Money open;
};

// The documents a settlement can spend, per source kind: what is offered,
// where they lie, when they were dated and what is still open on them. A
// session bound to a department sees only that department's documents.
namespace Sources {

// The rows of a statement that selects an id and a text, as list entries.
ListItems readList(Connection &c, const QString &sql, const QVariantList &params);

// Advance receipts of the customer with something left to settle; dated up
// to `upTo` when given.
ListItems openReceipts(
    Connection &c, const SessionValues &s, qint32 customerId, std::optional<QDate> upTo);
// Head-office credit notes of the customer with something left, dated up to `upTo`.
ListItems openCreditNotes(
    Connection &c, const SessionValues &s, qint32 customerId, const QDate &upTo);
// Shops holding open documents of a shop kind for the customer.
ListItems shops(Connection &c, const SessionValues &s, SourceKind kind, qint32 customerId);
// Open documents of a shop kind in one shop, dated up to `upTo`.
ListItems shopDocuments(
    Connection &c, SourceKind kind, qint32 customerId, qint32 shopId, const QDate &upTo);

// What is still open on a document, as its view computes it; nothing when
// the document has no row. The customer matters for receipts and credit
// notes, the shop for the three shop kinds.
std::optional<Money> openAmount(Connection &c, SourceKind kind, qint16 companyId, qint32 documentId,
    qint32 customerId, qint32 shopId);
// A credit note's whole amount, shown while no customer is chosen.
Money creditNoteAmount(Connection &c, qint16 companyId, qint32 documentId);
// Open on a document apart from the settlement being edited: its full
// amount less what the company's other live settlements took from it.
Money openAmountApartFrom(Connection &c, SourceKind kind, qint16 companyId, qint32 settlementId,
    qint32 documentId, qint32 customerId, qint32 shopId);
// The same read as a statement, for a caller that sends it with others, and
// what its row gives.
BoundQuery openAmountApartFromQuery(SourceKind kind, qint16 companyId, qint32 settlementId,
    qint32 documentId, qint32 customerId, qint32 shopId);
Money openAmountApartFrom(RecordSet &row);
// The document's own number, as its list shows it.
QString documentNumber(
    Connection &c, SourceKind kind, qint16 companyId, qint32 documentId, qint32 shopId);
// The document's own date; invalid when it has none.
QDate documentDate(
    Connection &c, SourceKind kind, qint16 companyId, qint32 documentId, qint32 shopId);

// Every open document of the company dated up to `upTo` (of the session's
// department when it is bound to one), as the lists offer them: per
// customer, oldest first.
QList<OpenDocument> openDocuments(Connection &c, const SessionValues &s, const QDate &upTo);

} // namespace Sources
