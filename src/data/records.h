#pragma once

#include "money.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <array>
#include <optional>

// The five kinds of document whose amount a settlement spends, in the order
// in which their option buttons are tested.
enum class SourceKind { AdvanceReceipt, CreditNote, GoodsReturn, SpecialReturn, ShopCreditNote };

struct SourceKindInfo {
    SourceKind kind;
    const char *option; // option button
    const char *combo; // document list
    const char *caption; // option button caption
    const char *column; // header column that receives the document id
    bool needsShop;
    const char *missingDocument; // refusal when none is chosen; none for shop credit notes
    // The document's key columns, which the source views match settlements
    // on; on the shop too when it has one.
    const char *companyColumn;
    const char *idColumn;
    const char *shopColumn;
    const char *table; // where the documents are kept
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

// Where a kind's invoices are kept: at head office, at a shop (whose name
// and department they show), or either, as their shop column says.
enum class DocumentPlace { HeadOffice, Shop, Either };

struct InvoiceKindInfo {
    InvoiceKind kind;
    const char *code;
    const char *detailColumn; // detail column that receives InvoiceID
    bool headOffice; // detail shopid is 0 whatever the row says
    // The invoice's own table and columns, which the views and the demo data
    // read. Expressions are written over the invoice as x.
    DocumentPlace place;
    const char *table;
    const char *companyColumn;
    const char *customerColumn;
    const char *departmentColumn; // head-office invoices that carry one
    const char *numberColumn;
    const char *dateColumn;
    const char *amountColumn; // null when the amount is the sum of its lines,
    const char *amountLines; // which this expression gives
    const char *idColumn;
    const char *shopColumn; // null when the table has none
    // The table also holds documents of another kind; this kind's rows have
    // typeColumn = typeValue (an SQL literal).
    const char *typeColumn;
    const char *typeValue;
    // Settled-amount column the save adjusts, in the invoice's table (keyed by
    // idColumn and shopColumn); null for kinds whose invoices keep none.
    const char *settledTable;
    const char *settledColumn;
    // Where receipt vouchers record what they received against the invoice,
    // and the invoice's type in vwTotalInvoiceReceiptAmount (shop kinds).
    const char *receiptColumn;
    const char *viewType;
};

const std::array<InvoiceKindInfo, 12> &invoiceKinds();
std::optional<InvoiceKind> invoiceKindFromCode(QStringView code);
const InvoiceKindInfo &invoiceKindInfo(InvoiceKind kind);

// One invoice as the settled amounts know it: its kind, id and shop.
struct InvoiceRef {
    InvoiceKind kind = InvoiceKind::HService;
    qint32 invoiceId = 0;
    qint32 shopId = 0;
    auto operator<=>(const InvoiceRef &) const = default;
};

// One row of CustomerSettlementDetail with every invoice it names: rows
// written by other modules may name more than one, and each holds a share.
struct SettlementDetail {
    qint16 detailId = 0; // CSDetailID, the line number
    QList<QPair<InvoiceKind, qint32>> references; // in the kind table's order
    std::optional<qint32> shopId;
    Money invoiceAmount;
    Money settlementAmount;

    bool operator==(const SettlementDetail &) const = default;
    // The invoices whose share this row holds: shop 0 where none is stored.
    QList<InvoiceRef> invoices() const;
};
