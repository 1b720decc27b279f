#pragma once

#include "connection.h"
#include "invoiceline.h"

#include <QList>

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
