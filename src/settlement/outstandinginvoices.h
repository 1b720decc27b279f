#pragma once

#include "connection.h"
#include "invoiceline.h"

#include <QList>
#include <optional>

// The suite's procedure spCustomerSettlement: the customer's documents that
// can still be settled, with what is open on each, oldest first. Department
// 0 means every department; head-office payments and fines belong to none
// and are always listed.
BoundQuery spCustomerSettlementQuery(
    const Connection &connection, qint32 customerId, qint32 departmentId, qint16 companyId);
RecordSet spCustomerSettlement(
    Connection &connection, qint32 customerId, qint32 departmentId, qint16 companyId);

// The outstanding invoices dated up to the settlement date, as list lines
// numbered on from `lastSlNo`. Lines read before a failure are kept in `lines`.
void outstandingInvoices(Connection &connection, qint32 customerId, qint32 departmentId,
    qint16 companyId, const QDate &settlementDate, int lastSlNo, QList<InvoiceLine> &lines);

// One customer's outstanding invoice as a run over every customer reads it,
// with the department it belongs to (none: every department's).
struct OpenInvoice {
    qint32 customerId = 0;
    std::optional<qint32> departmentId;
    InvoiceLine line;
};

// The outstanding invoices of these customers of the company dated up to
// `settlementDate`: per customer in the procedure's order, oldest first.
// Read a few hundred customers a statement, so that what is open is worked
// out for them only, however many customers the company has.
QList<OpenInvoice> outstandingInvoicesOf(Connection &connection, qint16 companyId,
    const QList<qint32> &customerIds, const QDate &settlementDate);
