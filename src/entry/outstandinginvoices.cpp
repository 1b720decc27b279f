#include "outstandinginvoices.h"

BoundQuery spCustomerSettlementQuery(const Connection &connection, qint32 customerId,
                                     qint32 departmentId, qint16 companyId)
{
    return {QStringLiteral(
                "select location as Location, invoiceno as InvoiceNo, invoicedate as InvoiceDate, "
                "openamount as Invoiceamount, '0.00' as SettleAmount, invoiceid as InvoiceID, "
                "invoicetype as InvoiceType, shopid "
                "from vwcustomeropeninvoices "
                "where customerid = ? and companyid = ? "
                "and (departmentid = ? or departmentid is null or ? = 0) and openamount > 0 "
                "order by invoicedate, ") + connection.textOrder(QStringLiteral("invoicetype")) +
                QStringLiteral(", shopid, invoiceid"),
            {customerId, companyId, departmentId, departmentId}};
}

RecordSet spCustomerSettlement(Connection &connection, qint32 customerId, qint32 departmentId,
                               qint16 companyId)
{
    const BoundQuery q = spCustomerSettlementQuery(connection, customerId, departmentId, companyId);
    return connection.openRecordSet(q.sql, q.params);
}
