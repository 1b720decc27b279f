#include "frmcust.h"

#include "allocation.h"
#include "basdividozori.h"
#include "frmcust_p.h"
#include "frminvoicetrail.h"
#include "frmpopup.h"
#include "invoicelist.h"
#include "outstandinginvoices.h"
#include "textforms.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

using namespace BasDiviDozori;
using namespace FrmCustPrivate;

void frmCust::PapulateHqShopInvoice()
{
    trapErrors(FormName, QStringLiteral("PapulateHqShopInvoice"), [&] {
        const SourceKind kind = selectedSource();
        if (m_options[kind]->isChecked()) {
            const QDate date = Sources::documentDate(adoCon(), kind, GIntCompanyID,
                itemId(documentCombo(kind)).toInt(),
                sourceKindInfo(kind).needsShop ? itemId(cboShop).toInt() : 0);
            if (date.isValid())
                dtpRefTransDate->setDate(date);
        }
        adoCon().setCommandTimeout(0);
        qint32 department = GIntDepartmentID;
        if (department == 0 && hasChoice(cboDept))
            department = cboDept->currentData().toInt();
        QList<InvoiceLine> lines;
        // Lines already read stay in the list even if a later one fails.
        struct Flush {
            InvoiceListView *list;
            QList<InvoiceLine> &lines;
            ~Flush() { list->listModel()->append(std::move(lines)); }
        } flush {lvwInvoice, lines};
        outstandingInvoices(adoCon(), itemId(cboCustomer).toInt(), department, GIntCompanyID,
            dtpSettleDate->date(), lvwInvoice->invoiceRowCount(), lines);
    });
}

void frmCust::ListAutoOrManual()
{
    trapErrors(FormName, QStringLiteral("ListAutoOrManual"), [&] {
        InvoiceListModel *model = lvwInvoice->listModel();
        if (!optAuto->isChecked()) {
            model->update([](QList<InvoiceLine> &rows) { Allocation::clearSettled(rows); });
            model->setCheckBoxes(true);
            txtSettleSum->clear();
            return;
        }
        const Money source = m_sourceAmount;
        model->update([&](QList<InvoiceLine> &rows) { Allocation::pourFromTop(rows, source); });
        model->setCheckBoxes(false);
        SettlementSum();
    });
}

void frmCust::SettlementSum()
{
    trapErrors(FormName, QStringLiteral("SettlementSum"), [&] {
        txtSettleSum->setText(
            TextForms::amount(Allocation::settlementSum(lvwInvoice->listModel()->rows())));
    });
}

void frmCust::optAuto_Click()
{
    optAuto->setChecked(true);
    optManual->setChecked(false);
    InvoiceListModel *model = lvwInvoice->listModel();
    const Money source = m_sourceAmount;
    model->update([&](QList<InvoiceLine> &rows) {
        Allocation::clearSettled(rows);
        Allocation::pourFromTop(rows, source);
    });
    model->setCheckBoxes(false);
    SettlementSum();
}

void frmCust::optManual_Click()
{
    optManual->setChecked(true);
    optAuto->setChecked(false);
    InvoiceListModel *model = lvwInvoice->listModel();
    model->clearTicks();
    model->update([](QList<InvoiceLine> &rows) { Allocation::clearSettled(rows); });
    model->setCheckBoxes(true);
    txtSettleSum->clear();
}

void frmCust::lvwInvoice_ItemCheck(int row)
{
    if (!optManual->isChecked())
        return;
    InvoiceListModel *model = lvwInvoice->listModel();
    const Money source = m_sourceAmount;
    Money total;
    model->update([&](QList<InvoiceLine> &rows) {
        total = Allocation::rebalance(rows, model->ticks(), row, source);
    });
    txtSettleSum->setText(TextForms::amount(total));
}

void frmCust::lvwInvoice_ItemClick(int row)
{
    lvwInvoice->listModel()->setToolTipRow(row);
}

void frmCust::lvwInvoice_DblClick()
{
    if (lvwInvoice->invoiceRowCount() < 1 || !cmdOk->isEnabled() || !optManual->isChecked())
        return;
    if (lvwInvoice->selectedRow() < 0)
        return;
    if (!m_popup) {
        m_popup = new frmPopup(lvwInvoice, this);
        connect(m_popup, &frmPopup::changedByUser, this, [this] { blnChangedByPopup = true; });
    }
    m_popup->showFor(lvwInvoice->selectedRow());
}

void frmCust::lvwInvoice_ColumnClick(int position)
{
    InvoiceListModel *model = lvwInvoice->listModel();
    for (int c = 0; c < InvoiceListModel::ColumnCount; ++c)
        if (c != position - 1)
            model->setHeaderIcon(c, InvoiceListModel::NoIcon);
    if (position < 1 || position > 6)
        return;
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
    const InvoiceLine &line = lvwInvoice->listModel()->rows()[row];
    // A line whose kind the component does not know has no trail to show.
    if (const std::optional<InvoiceRef> invoice = line.invoiceRef())
        frmInvoiceTrail::showFor(this, *invoice, line.invoiceNo, line.location);
}
