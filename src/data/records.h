#pragma once

#include "money.h"

#include <QDate>
#include <QString>
#include <array>
#include <optional>

// The five kinds of document whose amount a settlement spends, in the order
// in which their option buttons are tested.
enum class SourceKind { AdvanceReceipt, CreditNote, GoodsReturn, SpecialReturn, ShopCreditNote };

struct SourceKindInfo {
    SourceKind kind;
    const char *option;   // option button
    const char *combo;    // document list
    const char *caption;  // option button caption
    const char *column;   // header column that receives the document id
    bool needsShop;
    const char *missingDocument; // refusal when no document is chosen; none for shop credit notes
};

const std::array<SourceKindInfo, 5> &sourceKinds();
const SourceKindInfo &sourceKindInfo(SourceKind kind);

// Kinds of the documents a settlement settles, as they travel in the invoice
// list's InvoiceType column. Matched exactly, letter case included.
enum class InvoiceKind {
    HService,
    HDebit,
    Payment,
    SDebit,
    SService,
    SSales,
    SSpecial,
    BookInvoice,
    ExportInvoice,
    RoomBill,
    UtilityBill,
    Fine
};

struct InvoiceKindInfo {
    InvoiceKind kind;
    const char *code;
    const char *sourceTable;
    const char *detailColumn;  // detail column that receives InvoiceID
    bool headOffice;           // detail shopid is 0 whatever the row says
    // Settled-amount column the save adjusts, with the invoice's key columns;
    // null for kinds whose invoices keep no settled amount.
    const char *settledTable;
    const char *settledColumn;
    const char *idColumn;
    const char *shopColumn;
    bool settledMayBeNull;     // an empty value counts as 0.00
    bool reversedOnCancel;
    // Where receipt vouchers record what they received against the invoice,
    // and the invoice's type in vwTotalInvoiceReceiptAmount (shop kinds).
    const char *receiptColumn;
    const char *viewType;
};

const std::array<InvoiceKindInfo, 12> &invoiceKinds();
std::optional<InvoiceKind> invoiceKindFromCode(QStringView code);
const InvoiceKindInfo &invoiceKindInfo(InvoiceKind kind);

// One row of CustomerSettlementDetail.
struct SettlementDetail {
    qint16 companyId = 0;
    qint32 csid = 0;
    qint16 csDetailId = 0;
    std::optional<InvoiceKind> kind; // none: the row carries no invoice reference
    qint32 invoiceId = 0;
    std::optional<qint32> shopId;
    Money invoiceAmount;
    Money settlementAmount;
};
