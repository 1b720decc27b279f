/*
 * Shows the settlement history of one invoice in a modal dialog. The constructor lays out a bold
 * caption, a table backed by HistoryTableModel, a label for an empty trail and a Close button.
 * load fetches the trail entries through the session's connection and gives the model a row count
 * and a callback that reads each cell from m_entries. showFor first checks that the database keeps
 * history, then loads under a wait cursor and runs the dialog. m_entries has to stay unchanged
 * while the model shows it.
 */
#include "frminvoicetrail.h"

#include "basdividozori.h"
#include "history.h"
#include "historytable.h"
#include "historyview.h"
#include "messagebox.h"
#include "schema.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace BasDiviDozori;

namespace {
const QString FormName = QStringLiteral("frmInvoiceTrail");
} // namespace

frmInvoiceTrail::frmInvoiceTrail(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(FormName);
    setWindowTitle(QStringLiteral("Invoice Trail"));
    setSizeGripEnabled(true);
    lblInvoice = new QLabel(this);
    lblInvoice->setObjectName(QStringLiteral("lblInvoice"));
    // Plain text, so an invoice number or a location is never read as rich text.
    lblInvoice->setTextFormat(Qt::PlainText);
    QFont bold = lblInvoice->font();
    bold.setBold(true);
    lblInvoice->setFont(bold);
    m_trail = new HistoryTableModel(
        {QStringLiteral("When"), QStringLiteral("User"), QStringLiteral("Settlement"),
            QStringLiteral("Action"), QStringLiteral("Reason"), QStringLiteral("Before"),
            QStringLiteral("After"), QStringLiteral("Settled")},
        this);
    lvwTrail = HistoryTable::view("lvwTrail", m_trail, this);
    // Widths are set for seven of the eight columns; Settled keeps the view's default width.
    for (auto [column, width] : {std::pair {When, 150}, {User, 90}, {Settlement, 90}, {Action, 80},
             {Reason, 170}, {Before, 90}, {After, 90}})
        lvwTrail->setColumnWidth(column, width);
    lblNone = new QLabel(QStringLiteral("No settlement has settled any of this invoice."), this);
    lblNone->setObjectName(QStringLiteral("lblNone"));
    lblNone->hide();
    cmdClose = new QPushButton(QStringLiteral("&Close"), this);
    cmdClose->setObjectName(QStringLiteral("cmdClose"));
    cmdClose->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cmdClose);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblInvoice);
    layout->addWidget(lvwTrail, 1);
    layout->addWidget(lblNone);
    layout->addLayout(buttons);
    resize(960, 420);
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
}

void frmInvoiceTrail::load(
    const InvoiceRef &invoice, const QString &invoiceNo, const QString &location)
{
    // Emptied first: the table reads the list while it is shown.
    m_trail->setRows(0, {});
    m_entries = History::trail(adoCon(), GIntCompanyID, invoice);
    setWindowTitle(QStringLiteral("Invoice Trail - ") + invoiceNo.trimmed());
    lblInvoice->setText(
        QStringLiteral("Invoice %1, %2").arg(invoiceNo.trimmed(), location.trimmed()));
    // Each cell maps to one field of the entry at that row; Before, After and Settled are wrapped
    // in a QVariant as they are.
    m_trail->setRows(int(m_entries.size()), [this](int row, int column) -> QVariant {
        const History::TrailEntry &t = m_entries[row];
        switch (Column(column)) {
        case When: return HistoryView::when(t.event);
        case User: return t.event.userName;
        case Settlement: return t.event.settlementNo;
        case Action: return History::actionName(t.event.action);
        case Reason: return t.event.reason;
        case Before: return QVariant::fromValue(t.row.before);
        case After: return QVariant::fromValue(t.row.after);
        case Settled: return QVariant::fromValue(t.running);
        case ColumnCount: break;
        }
        return {};
    });
    lblNone->setVisible(m_entries.isEmpty());
    // The last entry is selected: with three entries, row 2.
    if (!m_entries.isEmpty())
        lvwTrail->selectRow(int(m_entries.size()) - 1);
}

void frmInvoiceTrail::showFor(
    QWidget *parent, const InvoiceRef &invoice, const QString &invoiceNo, const QString &location)
{
    if (!Schema::hasHistory(adoCon())) {
        MessageBoxes::show(parent, HistoryView::upgradeNeeded());
        return;
    }
    // The dialog lives on the stack, so it is gone when showFor returns after the user closes it.
    frmInvoiceTrail window(parent);
    {
        // The wait cursor covers only the fetch and ends before the dialog waits for the user.
        HourGlass wait;
        window.load(invoice, invoiceNo, location);
    }
    window.exec();
}
