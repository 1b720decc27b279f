/*
 * Builds and runs the query of a customer's invoices still open for settlement, and reads what
 * remains open on a source document of each kind. spCustomerSettlementQuery returns SQL text with
 * positional parameters, and spCustomerSettlement opens a record set from it on the same
 * connection. sourceOpenAmount chooses one view per SourceKind and returns its single scalar.
 */
#include "outstandinginvoices.h"

BoundQuery spCustomerSettlementQuery(const Connection &connection, qint32 customerId,
                                     qint32 departmentId, qint16 companyId)
{
    // Every row starts with the text '0.00' as its settle amount, and only rows with openamount
    // above zero are listed. The department test keeps rows of the given department, rows with no
    // department, and every row when departmentId is 0; for example, department 4 matches rows of
    // 4 or null.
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

// Receipts and credit notes are matched by customer, the three shop kinds by shop. Each query
// lists its parameters in its own placeholder order.
QVariant sourceOpenAmount(Connection &c, SourceKind kind, qint16 companyId, qint32 documentId,
                          qint32 customerId, qint32 shopId)
{
    switch (kind) {
    case SourceKind::AdvanceReceipt:
        return c.scalar(QStringLiteral("select coalesce(rptamt - settledamt, 0) as ReceiptAmount "
                                       "from vwadvancepaidreceiptsamounts "
                                       "where receiptid = ? and customerid = ? and companyid = ?"),
                        {documentId, customerId, companyId});
    case SourceKind::CreditNote:
        return c.scalar(QStringLiteral("select rptamt - settledamt from vwadvancepaidCreditsamounts "
                                       "where DCNCustomerId = ? and DCNID = ? and DCNcompanyid = ?"),
                        {customerId, documentId, companyId});
    case SourceKind::ShopCreditNote:
        return c.scalar(QStringLiteral("select losdcnamount - settled from vwshopcustomercreditnotes "
                                       "where losdcnid = ? and losdcncompanyid = ? and losdcnshopid = ?"),
                        {documentId, companyId, shopId});
    case SourceKind::SpecialReturn:
        return c.scalar(QStringLiteral("select returnamount - coalesce(settledamt, 0) "
                                       "from vwspecialreturninvoicetosettle "
                                       "where ihinvoiceid = ? and ihcompanyid = ? and ihshopid = ?"),
                        {documentId, companyId, shopId});
    case SourceKind::GoodsReturn:
        // A goods return note is summed over all of its matching rows.
        return c.scalar(QStringLiteral("select sum(goodsreturnamt - coalesce(settledamt, 0)) "
                                       "from vwgoodsreturnamount "
                                       "where GrnhGoodsreturnnoteID = ? and grncompanyid = ? and grnhshopid = ?"),
                        {documentId, companyId, shopId});
    }
    // Reached only for a kind outside the five cases; the result is a null QVariant, as for a
    // document with no row.
    return {};
}
