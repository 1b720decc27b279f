/*
 * Handles the entry window's source choice: the customer, department and shop lists, one option
 * button per source kind, and each kind's document list. A click on an option runs sourceClicked,
 * which may ask before discarding listed invoices. It then calls applyControlStates, which tells
 * the composer the kind and sets which lists are enabled, shown or emptied, and then
 * fillSourceList, which fills the chosen list. Choosing a document in the chosen kind's list goes
 * to documentChosen, which hands it to the composer and, in a new settlement, fills the invoice
 * list. intPrevCustomerIndex, intPrevDeptIndex and blnReverting hold the last accepted choices, so
 * a declined change can be put back.
 */
#include "frmcust.h"

#include "basdividozori.h"
#include "frmcust_p.h"
#include "invoicelist.h"
#include "messagebox.h"
#include "sources.h"
#include "textforms.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>

using namespace BasDiviDozori;
using namespace FrmCustPrivate;

void frmCust::ClearListViewHeaderIcon()
{
    for (int c = 0; c < InvoiceListModel::ColumnCount; ++c)
        lvwInvoice->listModel()->setHeaderIcon(c, InvoiceListModel::NoIcon);
}

void frmCust::showSourceAmount()
{
    const std::optional<Money> amount = m_composer->sourceAmount();
    if (!amount) {
        txtReceiptAmount->clear();
        return;
    }
    // Read as a plain number where the amount comes whole from its view: a
    // receipt's, an edit's, or a credit note's without a customer.
    const SourceKind kind = m_composer->kind();
    // Example: a credit note with a customer shows a formatted amount and one without shows the
    // plain number; an advance receipt is always plain; any other kind is plain only in an edit.
    const bool plain = kind == SourceKind::CreditNote
        ? !m_composer->customer()
        : kind == SourceKind::AdvanceReceipt || isEdit();
    txtReceiptAmount->setText(
        plain ? TextForms::plainNumber(amount->roundedToCents()) : TextForms::amount(*amount));
}

void frmCust::showTotal()
{
    const std::optional<Money> total = m_composer->total();
    // No total clears the box instead of showing zero.
    txtSettleSum->setText(total ? TextForms::amount(*total) : QString());
}

void frmCust::cboCustomer_Click()
{
    if (!hasChoice(cboCustomer))
        return;
    if (isEdit()) {
        // An edit's customer is fixed; the composer only learns which it is.
        m_composer->chooseCustomer(cboCustomer->currentData().toInt());
        return;
    }
    const int index = cboCustomer->currentIndex();
    // Only a change of customer with invoices already listed asks; declining selects the previous
    // customer again.
    if (lvwInvoice->invoiceRowCount() > 0 && index != intPrevCustomerIndex) {
        if (MessageBoxes::show(this, DataLost, QMessageBox::Yes | QMessageBox::No) ==
            QMessageBox::No) {
            // blnReverting keeps the customer change below from running while the earlier choice
            // is restored; it is cleared at the end of the next pass through this handler.
            blnReverting = true;
            cboCustomer->setCurrentIndex(intPrevCustomerIndex);
            return;
        }
        // Accepting empties the shop credit note list and disables it.
        cboshopcreditnote->clear();
        cboshopcreditnote->setEnabled(false);
    }
    if (index != intPrevCustomerIndex && !blnReverting) {
        // Another customer: no document, no amount, no lines.
        m_composer->chooseCustomer(cboCustomer->currentData().toInt());
        // Choices are removed with signals blocked, so the document lists' handlers do not run.
        for (const SourceKindInfo &info : sourceKinds()) {
            const QSignalBlocker quiet(documentCombo(info.kind));
            documentCombo(info.kind)->setCurrentIndex(-1);
        }
        // Only the checked kind's list is refilled for the new customer; goods return and special
        // return rerun their whole option click, which resets the control states too.
        if (optReceipts->isChecked())
            refillReceiptsOnCustomerChange();
        else if (optCreditnote->isChecked())
            refillCreditNotes();
        else if (optGoodsReturn->isChecked())
            optGoodsReturn_Click();
        else if (optsplno->isChecked())
            optsplno_Click();
    }
    // Recorded on every pass, so the next comparison is made against this pass's choice.
    intPrevCustomerIndex = index;
    blnReverting = false;
}

void frmCust::fillList(QComboBox *combo, const ListItems &items)
{
    // Signals are blocked so that clearing, filling and unselecting raise no click handler; each
    // item carries its id as item data, which currentData() reads back.
    const QSignalBlocker quiet(combo);
    combo->clear();
    for (const ListItem &item : items)
        combo->addItem(item.text, item.id);
    // Nothing is chosen after a fill.
    combo->setCurrentIndex(-1);
}

void frmCust::refillReceiptsOnCustomerChange()
{
    fillList(cboReceipt, m_composer->receipts(true));
}

void frmCust::refillCreditNotes()
{
    fillList(cboCreditnote, m_composer->creditNotes());
}

void frmCust::cboDept_Click()
{
    const int index = cboDept->currentIndex();
    // Asks only when a department, a customer and a receipt are all chosen and the department
    // changes.
    if (hasChoice(cboDept) && hasChoice(cboCustomer) && hasChoice(cboReceipt) &&
        index != intPrevDeptIndex) {
        if (MessageBoxes::show(this, DataLost, QMessageBox::Yes | QMessageBox::No) ==
            QMessageBox::No) {
            // Declining puts the previous department back but resets the remembered index to 0.
            cboDept->setCurrentIndex(intPrevDeptIndex);
            intPrevDeptIndex = 0;
            return;
        }
        // Accepting empties the receipt list, drops the composer's document and resets the
        // remembered customer index.
        cboReceipt->clear();
        m_composer->dropDocument();
        intPrevCustomerIndex = 0;
    }
    intPrevDeptIndex = index;
    // The composer learns the department, or none when the list has no choice.
    m_composer->chooseDepartment(
        hasChoice(cboDept) ? std::optional<qint32>(cboDept->currentData().toInt()) : std::nullopt);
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
    return m_composer->kind();
}

void frmCust::chooseSource(SourceKind kind)
{
    // Checks the button and then runs the same path as a click.
    option(kind)->setChecked(true);
    sourceClicked(kind);
}

bool frmCust::shopKindPrelude(QRadioButton *clicked)
{
    // With nothing listed there is nothing to lose, so no question is asked.
    if (lvwInvoice->invoiceRowCount() < 1)
        return true;
    if (MessageBoxes::show(this, DataLost, QMessageBox::Yes | QMessageBox::No) == QMessageBox::No) {
        // A declined switch unchecks the clicked button; sourceClicked then stops before any state
        // changes.
        clicked->setChecked(false);
        return false;
    }
    return true;
}

void frmCust::departmentCheck()
{
    // Only a warning: the switch of source goes on without a department.
    if (isNew() && !hasChoice(cboDept)) {
        MessageBoxes::show(this, QStringLiteral("Select Department"));
        cboDept->setFocus();
    }
}

void frmCust::applyControlStates(SourceKind kind)
{
    // Exactly one option ends up checked: the one for kind.
    for (const SourceKindInfo &info : sourceKinds())
        option(info.kind)->setChecked(info.kind == kind);
    // No document of the new kind is chosen yet; except for credit notes the
    // amount and the lines go too.
    m_composer->chooseKind(kind);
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
        // The shop credit note list is emptied on every switch, whichever kind is chosen.
        if (list == cboshopcreditnote)
            emptied(list); // filled afresh for each shop
        if (info.kind == kind) {
            list->setEnabled(true);
            if (shopKind)
                list->setVisible(true);
        } else if (shopKind && info.needsShop) {
            // Other shop lists lose their choice but keep their enabled state and are hidden.
            // Example: switching between two shop kinds hides the first kind's list without
            // disabling it and shows the second kind's list.
            off(list, list->isEnabled());
            list->setVisible(false);
        } else {
            // Every remaining list is disabled and unselected; its visibility is left as it was.
            off(list, false);
        }
    }
    if (shopKind)
        cboShop->setEnabled(true);
    else
        off(cboShop, false);
    // Receipt and credit note choices give the label cbogoodsreturn as its buddy; any other kind
    // gives it the chosen list.
    lblReturnNo->setBuddy(documentCombo(kind) == cboReceipt || documentCombo(kind) == cboCreditnote
            ? cbogoodsreturn
            : documentCombo(kind));
}

void frmCust::fillSourceList(SourceKind kind)
{
    // Without a customer nothing is filled, and the lists stay as applyControlStates left them.
    if (!m_composer->customer())
        return;
    if (kind == SourceKind::AdvanceReceipt) {
        // The receipt list is loaded only when it has no entries, so returning to receipts keeps
        // the entries already fetched.
        if (cboReceipt->count() == 0)
            fillList(cboReceipt, m_composer->receipts(false));
    } else if (kind == SourceKind::CreditNote) {
        if (cboCreditnote->count() == 0 && isNew())
            refillCreditNotes();
    } else if (isNew()) {
        // In a new settlement, a shop kind reloads the shop list and clears the composer's shop,
        // so documents come only after a shop is chosen again.
        fillList(cboShop, m_composer->shops());
        m_composer->chooseShop(std::nullopt);
    }
}

void frmCust::sourceClicked(SourceKind kind)
{
    // Shop kinds may ask before discarding listed invoices; the other kinds check the department
    // only once a customer is chosen.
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
    // The composer learns the shop even when the current kind needs none.
    m_composer->chooseShop(cboShop->currentData().toInt());
    const SourceKind kind = m_composer->kind();
    // A shop credit note is chosen afresh only in a new settlement.
    if (!sourceKindInfo(kind).needsShop || (kind == SourceKind::ShopCreditNote && !isNew()))
        return;
    // Example: in an edit with ShopCreditNote chosen, the list keeps its entries; in a new
    // settlement it is refilled with the shop's documents.
    fillList(documentCombo(kind), m_composer->shopDocuments());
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
    // Only the chosen kind's list chooses the source.
    if (!hasChoice(combo) || kind != m_composer->kind())
        return;
    // Lines are filled only in a new settlement, and for a credit note only once a customer is
    // chosen; an edit still passes the document to the composer but keeps its lines.
    const bool fills = isNew() && (kind != SourceKind::CreditNote || m_composer->customer());
    // The wait cursor is held only when lines are filled, and it ends when the function returns.
    std::optional<HourGlass> wait;
    if (fills)
        wait.emplace();
    const SettlementComposer::DocumentChoice choice =
        m_composer->chooseDocument(combo->currentData().toInt());
    if (choice.refusal) {
        MessageBoxes::show(this, *choice.refusal);
        // A document reported as gone is removed from the list without raising this handler again,
        // and the list is left with no choice.
        if (choice.gone) {
            const QSignalBlocker quiet(combo);
            combo->removeItem(combo->currentIndex());
            combo->setCurrentIndex(-1);
        }
        return;
    }
    if (!fills)
        return;
    // The lines are filled before the allocation is applied to them.
    PapulateHqShopInvoice();
    ListAutoOrManual();
}
