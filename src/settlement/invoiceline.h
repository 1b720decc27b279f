#pragma once

#include "records.h"

#include <QDate>
#include <QString>
#include <optional>

// One invoice of a settlement's list, typed. The kind code travels as stored:
// a code outside the kind table is kept and saved without a reference.
struct InvoiceLine {
    int slNo = 0;
    QString location;
    QString invoiceNo;
    QDate invoiceDate;
    Money invoiceAmount;
    Money settleAmount;
    qint32 invoiceId = 0;
    QString invoiceType;
    qint32 shopId = 0;

    std::optional<InvoiceKind> kind() const { return invoiceKindFromCode(invoiceType); }
    // The invoice as the settled amounts and the history know it (a
    // head-office kind at shop 0); nothing for a kind code it does not know.
    std::optional<InvoiceRef> invoiceRef() const
    {
        const std::optional<InvoiceKind> k = kind();
        if (!k)
            return std::nullopt;
        return InvoiceRef {*k, invoiceId, invoiceKindInfo(*k).headOffice ? 0 : shopId};
    }
    bool sameInvoice(const InvoiceLine &other) const
    {
        return invoiceId == other.invoiceId && invoiceType == other.invoiceType &&
            shopId == other.shopId;
    }
};

Q_DECLARE_TYPEINFO(InvoiceLine, Q_RELOCATABLE_TYPE);

// The detail row a line is saved as; nothing for a line that settles nothing.
std::optional<SettlementDetail> detailFromLine(const InvoiceLine &line, qint16 number);
