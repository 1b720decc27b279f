#pragma once

#include "connection.h"
#include "invoiceline.h"
#include "settlementwriter.h"

#include <QDate>
#include <QList>
#include <optional>

// A saved settlement read back for editing: its header and its invoices,
// each with what is open on it apart from this settlement.
namespace Reload {

struct Header {
    qint32 settlementId = 0;
    QString settlementNo;
    QDate date;
    qint32 customerId = 0;
    std::optional<qint32> departmentId;
    std::optional<qint32> shopId;
    std::optional<SourceKind> kind; // none when no source column is filled
    qint32 documentId = 0;
    qint16 financialYear = 0;
    bool cancelled = false;
};

std::optional<Header> header(Connection &c, qint16 companyId, qint32 settlementId);

// The texts the entry window shows for a saved header.
struct Captions {
    QString customer; // name and currency joined by the arrow
    QString department;
    QString shop;
    QString documentNo;
    QDate documentDate;
};
Captions captions(Connection &c, qint16 companyId, const Header &header);

// Head-office service invoices, debit notes, payment vouchers and fines,
// block by block, numbered from 1. A row naming invoices of two blocks is
// listed once, by the first. Lines are exact: shown to the cent, settled in
// full by what is open on them.
QList<InvoiceLine> PopulateSettlements(Connection &c, qint16 companyId, qint32 settlementId);
// The shop documents, numbered on from `lastSlNo`. An invoice the shops'
// view no longer shows is left out.
QList<InvoiceLine> PopulateShopSettlements(
    Connection &c, qint16 companyId, qint32 settlementId, int lastSlNo);
// The same, appending to `lines` as rows are read: the rows read before a
// failure stay.
void PopulateSettlements(
    Connection &c, qint16 companyId, qint32 settlementId, QList<InvoiceLine> &lines);
void PopulateShopSettlements(
    Connection &c, qint16 companyId, qint32 settlementId, QList<InvoiceLine> &lines);

// A saved row as a user knows it: its invoices' numbers and shops, and its amount.
QString describe(Connection &c, qint16 companyId, const SettlementDetail &row);

// Header and lines as a draft the writer saves as an edit, with the stamp
// it was opened at.
SettlementDraft openForEdit(Connection &c, qint16 companyId, qint32 settlementId);

} // namespace Reload
