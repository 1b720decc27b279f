#pragma once

#include "connection.h"

// The suite's procedure spCustomerSettlement: the customer's documents that
// can still be settled, with what is open on each, oldest first. Department
// 0 means every department; head-office payments and fines belong to none
// and are always listed.
BoundQuery spCustomerSettlementQuery(const Connection &connection, qint32 customerId, qint32 departmentId, qint16 companyId);
RecordSet spCustomerSettlement(Connection &connection, qint32 customerId, qint32 departmentId,
                               qint16 companyId);
