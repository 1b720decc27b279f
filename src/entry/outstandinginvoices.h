#pragma once

#include "connection.h"
#include "records.h"

// The suite's procedure spCustomerSettlement: the customer's documents that
// can still be settled, with what is open on each, oldest first. Department
// 0 means every department; head-office payments and fines belong to none
// and are always listed.
BoundQuery spCustomerSettlementQuery(const Connection &connection, qint32 customerId, qint32 departmentId, qint16 companyId);
RecordSet spCustomerSettlement(Connection &connection, qint32 customerId, qint32 departmentId,
                               qint16 companyId);

// What is still open on a source document, as its view computes it; null
// when the document has no row. The customer matters for receipts and credit
// notes, the shop for the three shop kinds.
QVariant sourceOpenAmount(Connection &connection, SourceKind kind, qint16 companyId, qint32 documentId,
                          qint32 customerId, qint32 shopId);
