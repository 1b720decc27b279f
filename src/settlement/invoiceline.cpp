#include "invoiceline.h"

std::optional<SettlementDetail> detailFromLine(
    const InvoiceLine &line, qint16 companyId, qint32 csid, qint16 number)
{
    if (line.settleAmount.isZero())
        return std::nullopt;
    SettlementDetail d;
    d.companyId = companyId;
    d.csid = csid;
    d.csDetailId = number;
    d.kind = line.kind();
    d.invoiceAmount = line.invoiceAmount;
    d.settlementAmount = line.settleAmount;
    if (d.kind) {
        d.invoiceId = line.invoiceId;
        d.shopId = invoiceKindInfo(*d.kind).headOffice ? 0 : line.shopId;
    }
    return d;
}
