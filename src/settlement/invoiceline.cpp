#include "invoiceline.h"

std::optional<SettlementDetail> detailFromLine(const InvoiceLine &line, qint16 number)
{
    if (line.settleAmount.isZero())
        return std::nullopt;
    SettlementDetail d;
    d.detailId = number;
    d.invoiceAmount = line.invoiceAmount;
    d.settlementAmount = line.settleAmount;
    // A code outside the kind table names no invoice and leaves the shop empty.
    if (const auto kind = line.kind()) {
        d.references = {{*kind, line.invoiceId}};
        d.shopId = invoiceKindInfo(*kind).headOffice ? 0 : line.shopId;
    }
    return d;
}
