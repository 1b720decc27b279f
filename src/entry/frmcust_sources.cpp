#include "frmcust.h"

#include "basdividozori.h"
#include "frmcust_p.h"
#include "invoicelist.h"
#include "messagebox.h"
#include "settling.h"
#include "sources.h"
#include "textforms.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

using namespace BasDiviDozori;
using namespace FrmCustPrivate;

void frmCust::clearList()
{
    lvwInvoice->listModel()->clear();
    ClearListViewHeaderIcon();
}

void frmCust::ClearListViewHeaderIcon()
{
    for (int c = 0; c < InvoiceListModel::ColumnCount; ++c)
        lvwInvoice->listModel()->setHeaderIcon(c, InvoiceListModel::NoIcon);
}

void frmCust::cboCustomer_Click()
{
    if (isEdit() || !hasChoice(cboCustomer))
        return;
    const int index = cboCustomer->currentIndex();
    if (lvwInvoice->invoiceRowCount() > 0 && index != intPrevCustomerIndex) {
        if (MessageBoxes::show(this, DataLost, QMessageBox::Yes | QMessageBox::No) ==
            QMessageBox::No) {
            blnReverting = true;
            cboCustomer->setCurrentIndex(intPrevCustomerIndex);
            return;
        }
        cboshopcreditnote->clear();
        cboshopcreditnote->setEnabled(false);
        clearList();
    }
    if (index != intPrevCustomerIndex && !blnReverting) {
        if (optReceipts->isChecked())
            refillReceiptsOnCustomerChange();
        else if (optCreditnote->isChecked())
            refillCreditNotes();
        else if (optGoodsReturn->isChecked())
            optGoodsReturn_Click();
        else if (optsplno->isChecked())
            optsplno_Click();
        showSourceAmount(std::nullopt);
        txtSettleSum->clear();
        clearList();
    }
    intPrevCustomerIndex = index;
    blnReverting = false;
}

void frmCust::fillList(QComboBox *combo, const ListItems &items)
{
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (const ListItem &item : items)
        combo->addItem(item.text, item.id);
    combo->setCurrentIndex(-1);
}

qint32 frmCust::chosenCustomer() const
{
    return itemId(cboCustomer).toInt();
}
qint32 frmCust::chosenShop() const
{
    return itemId(cboShop).toInt();
}

void frmCust::refillReceiptsOnCustomerChange()
{
    fillList(cboReceipt,
        Sources::openReceipts(adoCon(), sessionValues(), chosenCustomer(), dtpSettleDate->date()));
}

void frmCust::refillCreditNotes()
{
    fillList(cboCreditnote,
        Sources::openCreditNotes(
            adoCon(), sessionValues(), chosenCustomer(), dtpSettleDate->date()));
}

void frmCust::cboDept_Click()
{
    const int index = cboDept->currentIndex();
    if (hasChoice(cboDept) && hasChoice(cboCustomer) && hasChoice(cboReceipt) &&
        index != intPrevDeptIndex) {
        if (MessageBoxes::show(this, DataLost, QMessageBox::Yes | QMessageBox::No) ==
            QMessageBox::No) {
            cboDept->setCurrentIndex(intPrevDeptIndex);
            intPrevDeptIndex = 0;
            return;
        }
        cboReceipt->clear();
        clearList();
        intPrevCustomerIndex = 0;
    }
    intPrevDeptIndex = index;
}

QRadioButton *frmCust::option(SourceKind kind) const
{
    return m_options.value(kind);
}

QComboBox *frmCust::documentCombo(SourceKind kind) const
{
    return m_documents.value(kind);
}

SourceKind frmCust::selectedSource() const
{
    for (const SourceKindInfo &info : sourceKinds())
        if (option(info.kind)->isChecked())
            return info.kind;
    return SourceKind::AdvanceReceipt;
}

void frmCust::chooseSource(SourceKind kind)
{
    option(kind)->setChecked(true);
    sourceClicked(kind);
}

bool frmCust::shopKindPrelude(QRadioButton *clicked)
{
    if (lvwInvoice->invoiceRowCount() < 1)
        return true;
    if (MessageBoxes::show(this, DataLost, QMessageBox::Yes | QMessageBox::No) == QMessageBox::No) {
        clicked->setChecked(false);
        return false;
    }
    clearList();
    return true;
}

void frmCust::departmentCheck()
{
    if (isNew() && !hasChoice(cboDept)) {
        MessageBoxes::show(this, QStringLiteral("Select Department"));
        cboDept->setFocus();
    }
}

void frmCust::applyControlStates(SourceKind kind)
{
    for (const SourceKindInfo &info : sourceKinds())
        option(info.kind)->setChecked(info.kind == kind);
    // Selections are removed without raising the lists' handlers.
    auto off = [](QComboBox *c, bool enabled) {
        const QSignalBlocker quiet(c);
        c->setEnabled(enabled);
        c->setCurrentIndex(-1);
    };
    auto emptied = [](QComboBox *c) {
        const QSignalBlocker quiet(c);
        c->clear();
    };
    // The chosen kind's list opens; a head-office kind closes every other
    // list, a shop kind hides the other shop lists where they stand.
    const bool shopKind = sourceKindInfo(kind).needsShop;
    for (const SourceKindInfo &info : sourceKinds()) {
        QComboBox *list = documentCombo(info.kind);
        if (list == cboshopcreditnote)
            emptied(list); // filled afresh for each shop
        if (info.kind == kind) {
            list->setEnabled(true);
            if (shopKind)
                list->setVisible(true);
        } else if (shopKind && info.needsShop) {
            off(list, list->isEnabled());
            list->setVisible(false);
        } else {
            off(list, false);
        }
    }
    if (shopKind)
        cboShop->setEnabled(true);
    else
        off(cboShop, false);
    if (kind != SourceKind::CreditNote) {
        showSourceAmount(std::nullopt);
        clearList();
    }
    lblReturnNo->setBuddy(documentCombo(kind) == cboReceipt || documentCombo(kind) == cboCreditnote
            ? cbogoodsreturn
            : documentCombo(kind));
}

void frmCust::fillSourceList(SourceKind kind)
{
    if (!hasChoice(cboCustomer))
        return;
    if (kind == SourceKind::AdvanceReceipt) {
        if (cboReceipt->count() == 0)
            fillList(
                cboReceipt, Sources::openReceipts(adoCon(), sessionValues(), chosenCustomer(), {}));
    } else if (kind == SourceKind::CreditNote) {
        if (cboCreditnote->count() == 0 && isNew())
            refillCreditNotes();
    } else if (isNew()) {
        fillList(cboShop, Sources::shops(adoCon(), sessionValues(), kind, chosenCustomer()));
    }
}

void frmCust::sourceClicked(SourceKind kind)
{
    if (sourceKindInfo(kind).needsShop) {
        if (!shopKindPrelude(option(kind)))
            return;
        departmentCheck();
    } else if (hasChoice(cboCustomer)) {
        departmentCheck();
    }
    applyControlStates(kind);
    fillSourceList(kind);
}

void frmCust::optReceipts_Click()
{
    sourceClicked(SourceKind::AdvanceReceipt);
}
void frmCust::optCreditnote_Click()
{
    sourceClicked(SourceKind::CreditNote);
}
void frmCust::optshopcreditnote_Click()
{
    sourceClicked(SourceKind::ShopCreditNote);
}
void frmCust::optsplno_Click()
{
    sourceClicked(SourceKind::SpecialReturn);
}
void frmCust::optGoodsReturn_Click()
{
    sourceClicked(SourceKind::GoodsReturn);
}

void frmCust::cboShop_Click()
{
    if (!hasChoice(cboShop))
        return;
    const SourceKind kind = selectedSource();
    // A shop credit note is chosen afresh only in a new settlement.
    if (!sourceKindInfo(kind).needsShop || (kind == SourceKind::ShopCreditNote && !isNew()))
        return;
    fillList(documentCombo(kind),
        Sources::shopDocuments(
            adoCon(), kind, chosenCustomer(), chosenShop(), dtpSettleDate->date()));
}

void frmCust::cboReceipt_Click()
{
    documentChosen(SourceKind::AdvanceReceipt);
}
void frmCust::cboCreditnote_Click()
{
    documentChosen(SourceKind::CreditNote);
}
void frmCust::cboshopcreditnote_Click()
{
    documentChosen(SourceKind::ShopCreditNote);
}
void frmCust::cbosplno_Click()
{
    documentChosen(SourceKind::SpecialReturn);
}
void frmCust::cbogoodsreturn_Click()
{
    documentChosen(SourceKind::GoodsReturn);
}

void frmCust::documentChosen(SourceKind kind)
{
    QComboBox *combo = documentCombo(kind);
    if (!hasChoice(combo))
        return;
    if (kind == SourceKind::AdvanceReceipt &&
        !(hasChoice(cboCustomer) && !cboCustomer->currentText().isEmpty())) {
        MessageBoxes::show(this, QStringLiteral("Select Customer Name"));
        return;
    }
    const bool shopKind = sourceKindInfo(kind).needsShop;
    if (shopKind && !hasChoice(cboShop)) {
        MessageBoxes::show(this, QStringLiteral("Select shop name"));
        return;
    }
    if (kind == SourceKind::CreditNote && !hasChoice(cboCustomer)) {
        // Without a customer the note's whole amount is shown.
        showSourceAmount(
            Sources::creditNoteAmount(adoCon(), GIntCompanyID, itemId(cboCreditnote).toInt()),
            true);
        txtSettleSum->clear();
        clearList();
        return;
    }
    if (isEdit()) {
        showEditModeAmount(kind);
        return;
    }
    HourGlass wait;
    // Receipts and credit notes get here only with a customer chosen; the shop
    // kinds with a shop.
    const qint32 customer = hasChoice(cboCustomer) ? cboCustomer->currentData().toInt() : 0;
    const auto amount = Sources::openAmount(adoCon(), kind, GIntCompanyID, itemId(combo).toInt(),
        customer, shopKind ? chosenShop() : 0);
    if (!amount && kind != SourceKind::AdvanceReceipt) {
        // Another desk may have spent or removed it since the list was filled.
        MessageBoxes::show(
            this, QStringLiteral("The chosen document is no longer open. Choose another one."));
        const QSignalBlocker quiet(combo);
        combo->removeItem(combo->currentIndex());
        combo->setCurrentIndex(-1);
        showSourceAmount(std::nullopt);
        return;
    }
    showSourceAmount(amount.value_or(Money()), kind == SourceKind::AdvanceReceipt);
    clearList();
    txtSettleSum->clear();
    PapulateHqShopInvoice();
    ListAutoOrManual();
}

void frmCust::showEditModeAmount(SourceKind kind)
{
    showSourceAmount(
        Sources::openAmountApartFrom(adoCon(), kind, GIntCompanyID, m_settlementId,
            itemId(documentCombo(kind)).toInt(), hasChoice(cboCustomer) ? chosenCustomer() : 0,
            sourceKindInfo(kind).needsShop ? chosenShop() : 0),
        kind != SourceKind::CreditNote);
    if (kind != SourceKind::CreditNote) {
        txtSettleSum->clear();
        clearList();
    }
}

void frmCust::showSourceAmount(std::optional<Money> amount, bool plainNumber)
{
    m_sourceAmount = amount.value_or(Money());
    if (!amount)
        txtReceiptAmount->clear();
    else
        txtReceiptAmount->setText(plainNumber ? TextForms::plainNumber(amount->roundedToCents())
                                              : TextForms::amount(*amount));
}
