/*
 * Holds fixed descriptions of the five source-document kinds and the twelve invoice kinds. Each
 * set sits in a function-local static array that is built on the first call and returned by
 * reference. The by-kind lookups use the enum's numeric value as the array index, so every array
 * must list its entries in the enum's declaration order. The by-code lookup instead walks the
 * invoice array comparing codes.
 */
#include "records.h"


const std::array<SourceKindInfo, 5> &sourceKinds()
{
    // Entry i must describe SourceKind value i, because sourceKindInfo reads
    // kinds[std::size_t(kind)]. Reordering or inserting a row here without the same change to the
    // enum hands callers another kind's option, combo and columns.
    static const std::array<SourceKindInfo, 5> kinds{{
        {SourceKind::AdvanceReceipt, "optReceipts", "cboReceipt", "Adv. &Receipts:", "receiptid", false,
         "Select the Receipt Number"},
        {SourceKind::CreditNote, "optCreditnote", "cboCreditnote", "Cr&edit Notes:", "dcnid", false,
         "Select the Credit note number"},
        {SourceKind::GoodsReturn, "optGoodsReturn", "cbogoodsreturn", "&Goods Return No",
         "losGoodsreturnnoteID", true, "Select the Goods Return Note No"},
        {SourceKind::SpecialReturn, "optsplno", "cbosplno", "&Special Invoice Return", "losdcnid", true,
         "Select the SpecilInvoice Return Note No"},
        {SourceKind::ShopCreditNote, "optshopcreditnote", "cboshopcreditnote", "Shop Credit Note",
         "losshopdcnid", true, nullptr},
    }};
    return kinds;
}

// The enum value is the index with no check, so kind must be one of the five declared values.
const SourceKindInfo &sourceKindInfo(SourceKind kind) { return sourceKinds()[std::size_t(kind)]; }

const std::array<InvoiceKindInfo, 12> &invoiceKinds()
{
    // The same rule holds as for the source table: row i describes InvoiceKind value i. For
    // example, Fine is the twelfth enumerator and the last row.
    static const std::array<InvoiceKindInfo, 12> kinds{{
        {InvoiceKind::HService, "HSERVICE", "accountsinvoiceheader", "accInvoiceID", true, nullptr,
         nullptr, nullptr, nullptr, false, false, "hqaccountsinvoiceid", nullptr},
        {InvoiceKind::HDebit, "HDEBIT", "debitcreditnote", "dcnid", true, nullptr, nullptr, nullptr,
         nullptr, false, false, "dcnid", nullptr},
        {InvoiceKind::Payment, "payment", "ahqpaymentvoucherheader", "paymentid", false, nullptr,
         nullptr, nullptr, nullptr, false, false, "phpaymentid", nullptr},
        {InvoiceKind::SDebit, "SDEBIT", "losdebitcreditnote", "losdcnid", false, nullptr, nullptr,
         nullptr, nullptr, false, false, "losdcnid", "SDEBIT"},
        {InvoiceKind::SService, "SSERVICE", "LosAccountsInvoiceHeader", "LosAccInvoiceID", false,
         "LosAccountsInvoiceHeader", "aisettledamount", "AIinvoiceid", "aishopid", false, true, "posaccountsInvoiceID", "PSI"},
        {InvoiceKind::SSales, "SSALES", "LosInvoiceHeader", "LosInvoiceId", false, "LosInvoiceHeader",
         "ihsettledamount", "ihinvoiceid", "ihshopid", false, true, "posinvoiceid", "PCI"},
        {InvoiceKind::SSpecial, "SSPECIAL", "losspecialinvoiceheader", "losSpInvoiceId", false,
         "losspecialinvoiceheader", "ihsettledamount", "IHinvoiceid", "ihshopid", false, true, "posspinvoiceid", "PDI"},
        {InvoiceKind::BookInvoice, "BOOKINVOICE", "losserviceinvheader", "losserinvoiceid", false,
         "losserviceinvheader", "serinvhsettled", "serinvhid", "serinvhshopid", false, true, "Posserviceinvoiceid", "SBI"},
        {InvoiceKind::ExportInvoice, "RE", "losexportheader", "losexportid", false, "losexportheader",
         "rehSettledAmount", "rehExportID", "rehShopID", false, false, "posexportid", "RE"},
        {InvoiceKind::RoomBill, "RBI", "losApartmentBillHeader", "RoomBillID", false,
         "losApartmentBillHeader", "abhsettledamount", "abhBillID", "abhshopid", true, true, "RoomBillID", "RBI"},
        {InvoiceKind::UtilityBill, "UTB", "losTenantServiceBillHeader", "UtilityBillID", false,
         "losTenantServiceBillHeader", "tbhsettledamount", "tbhBillID", "tbhshopid", true, true, "UtilityBillID", "UTB"},
        {InvoiceKind::Fine, "FINE", "afineheader", "fineid", false, nullptr, nullptr, nullptr,
         nullptr, false, false, "fineid", "FINE"},
    }};
    return kinds;
}

// Scans the table in order and returns the first row whose code equals the text. The comparison is
// exact, so "RBI" gives RoomBill while "rbi" gives nullopt. The payment kind matches only its
// lowercase "payment", not "PAYMENT".
std::optional<InvoiceKind> invoiceKindFromCode(QStringView code)
{
    for (const InvoiceKindInfo &info : invoiceKinds())
        if (code == QLatin1String(info.code))
            return info.kind;
    return std::nullopt;
}

// Indexes by the enum value, like sourceKindInfo; kind must be one of the twelve declared values.
const InvoiceKindInfo &invoiceKindInfo(InvoiceKind kind) { return invoiceKinds()[std::size_t(kind)]; }
