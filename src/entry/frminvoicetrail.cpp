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
    const QList<History::TrailEntry> trail = History::trail(adoCon(), GIntCompanyID, invoice);
    setWindowTitle(QStringLiteral("Invoice Trail - ") + invoiceNo.trimmed());
    lblInvoice->setText(
        QStringLiteral("Invoice %1, %2").arg(invoiceNo.trimmed(), location.trimmed()));
    QList<QVariantList> rows;
    rows.reserve(trail.size());
    for (const History::TrailEntry &t : trail)
        rows << QVariantList {HistoryView::when(t.event), t.event.userName, t.event.settlementNo,
            History::actionName(t.event.action), t.event.reason, QVariant::fromValue(t.row.before),
            QVariant::fromValue(t.row.after), QVariant::fromValue(t.running)};
    m_trail->setRows(std::move(rows));
    lblNone->setVisible(trail.isEmpty());
    if (!trail.isEmpty())
        lvwTrail->selectRow(int(trail.size()) - 1);
}

void frmInvoiceTrail::showFor(
    QWidget *parent, const InvoiceRef &invoice, const QString &invoiceNo, const QString &location)
{
    if (!Schema::hasHistory(adoCon())) {
        MessageBoxes::show(parent, HistoryView::upgradeNeeded());
        return;
    }
    frmInvoiceTrail window(parent);
    {
        HourGlass wait;
        window.load(invoice, invoiceNo, location);
    }
    window.exec();
}
