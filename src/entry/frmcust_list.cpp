/*
 * Drives the entry window's invoice list from the settlement composer: filling its lines,
 * switching between automatic and manual allocation, showing the total, sorting by column, and
 * opening the amount popup or an invoice's trail for a row. Every handler reads or changes the
 * state held by m_composer. The list model shows checkboxes only in manual allocation. The popup
 * is created on the first qualifying double-click and reused after that.
 */
#include "frmcust.h"

#include "basdividozori.h"
#include "frmcust_p.h"
#include "frminvoicetrail.h"
#include "frmpopup.h"
#include "invoicelist.h"
#include "textforms.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

using namespace BasDiviDozori;
using namespace FrmCustPrivate;

void frmCust::PapulateHqShopInvoice()
{
    trapErrors(
        FormName, QStringLiteral("PapulateHqShopInvoice"),
        [&] {
            const QDate date = m_composer->documentDate();
            // An invalid date from the composer leaves the reference date as it was; the lines are
            // filled either way.
            if (date.isValid())
                dtpRefTransDate->setDate(date);
            m_composer->fillLines();
        },
        context());
}

void frmCust::ListAutoOrManual()
{
    trapErrors(
        FormName, QStringLiteral("ListAutoOrManual"),
        [&] {
            m_composer->applyAllocation();
            // Ticking is offered only when the user allocates by hand.
            lvwInvoice->listModel()->setCheckBoxes(
                m_composer->allocation() == SettlementComposer::AllocationMode::Manual);
        },
        context());
}

void frmCust::SettlementSum()
{
    trapErrors(
        FormName, QStringLiteral("SettlementSum"), [&] { m_composer->showTotal(); }, context());
}

void frmCust::optAuto_Click()
{
    // Both buttons are set here, so exactly one shows checked after the click whatever their
    // earlier state.
    optAuto->setChecked(true);
    optManual->setChecked(false);
    m_composer->setAllocation(SettlementComposer::AllocationMode::Automatic);
    lvwInvoice->listModel()->setCheckBoxes(false);
}

void frmCust::optManual_Click()
{
    optManual->setChecked(true);
    optAuto->setChecked(false);
    m_composer->setAllocation(SettlementComposer::AllocationMode::Manual);
    lvwInvoice->listModel()->setCheckBoxes(true);
}

void frmCust::lvwInvoice_ItemCheck(int row)
{
    // Passes the tick the composer's lines already hold for the row, so the composer acts on its
    // own recorded state.
    m_composer->tick(row, m_composer->lines().ticked(row));
}

void frmCust::lvwInvoice_ItemClick(int row)
{
    lvwInvoice->listModel()->setToolTipRow(row);
}

void frmCust::lvwInvoice_DblClick()
{
    // The popup needs rows, an enabled Ok button, manual allocation and a selected row.
    if (lvwInvoice->invoiceRowCount() < 1 || !cmdOk->isEnabled() || !optManual->isChecked())
        return;
    if (lvwInvoice->selectedRow() < 0)
        return;
    if (!m_popup) {
        m_popup = new frmPopup(lvwInvoice, m_composer, this);
        // Connected only when the popup is created, so one connection serves every later showing.
        connect(m_popup, &frmPopup::changedByUser, this, [this] { blnChangedByPopup = true; });
    }
    m_popup->showFor(lvwInvoice->selectedRow());
}

void frmCust::lvwInvoice_ColumnClick(int position)
{
    InvoiceListModel *model = lvwInvoice->listModel();
    // Position is 1-based and the model's columns are 0-based; every other column's icon is
    // cleared, even when an out-of-range position skips the sort.
    for (int c = 0; c < InvoiceListModel::ColumnCount; ++c)
        if (c != position - 1)
            model->setHeaderIcon(c, InvoiceListModel::NoIcon);
    if (position < 1 || position > 6)
        return;
    // A column showing Up is sorted down next, and any other state sorts up. Example: clicking
    // position 3 while it shows Up sets Down and calls SortListView(lvwInvoice, 3, 1, 0).
    const bool descending = model->headerIcon(position - 1) == InvoiceListModel::Up;
    model->setHeaderIcon(position - 1, descending ? InvoiceListModel::Down : InvoiceListModel::Up);
    int kind = 0;
    if (position == 1 || position == 5 || position == 6)
        kind = 1;
    else if (position == 4)
        kind = 2;
    SortListView(lvwInvoice, position, descending ? 1 : 0, kind);
}

void frmCust::lvwInvoice_Trail()
{
    const int row = lvwInvoice->selectedRow();
    if (row < 0 || row >= lvwInvoice->invoiceRowCount())
        return;
    const InvoiceLine &line = m_composer->lines().rows()[row];
    // A line whose kind the component does not know has no trail to show.
    if (const std::optional<InvoiceRef> invoice = line.invoiceRef())
        frmInvoiceTrail::showFor(this, *invoice, line.invoiceNo, line.location);
}
