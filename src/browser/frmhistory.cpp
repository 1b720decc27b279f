#include "frmhistory.h"

#include "basdividozori.h"
#include "frminvoicetrail.h"
#include "historytable.h"
#include "historyview.h"
#include "reportpreview.h"
#include "textforms.h"

#include <QAction>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

using namespace BasDiviDozori;

namespace {
const QString FormName = QStringLiteral("frmHistory");

QVariant amount(Money m)
{
    return QVariant::fromValue(m);
}
} // namespace

frmHistory::frmHistory(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(FormName);
    setWindowTitle(QStringLiteral("Settlement History"));
    setSizeGripEnabled(true);

    lblSettlement = new QLabel(this);
    lblSettlement->setObjectName(QStringLiteral("lblSettlement"));
    lblSettlement->setTextFormat(Qt::PlainText);
    lblSettlement->setWordWrap(true);
    QFont bold = lblSettlement->font();
    bold.setBold(true);
    lblSettlement->setFont(bold);

    m_eventTable =
        new HistoryTableModel({QStringLiteral("When"), QStringLiteral("User"),
                                  QStringLiteral("Action"), QStringLiteral("Reason"),
                                  QStringLiteral("Total Before"), QStringLiteral("Total After")},
            this);
    lvwEvents = HistoryTable::view("lvwEvents", m_eventTable, this);
    for (auto [column, width] :
        {std::pair {When, 150}, {User, 100}, {Action, 90}, {Reason, 250}, {TotalBefore, 110}})
        lvwEvents->setColumnWidth(column, width);

    lblRows = new QLabel(QStringLiteral("&Invoices the chosen event changed:"), this);
    lblRows->setObjectName(QStringLiteral("lblRows"));
    m_rowTable = new HistoryTableModel(
        {QStringLiteral("Location"), QStringLiteral("Invoice No"), QStringLiteral("Before"),
            QStringLiteral("After"), QStringLiteral("Difference")},
        this);
    lvwEventRows = HistoryTable::view("lvwEventRows", m_rowTable, this);
    for (auto [column, width] :
        {std::pair {Location, 200}, {InvoiceNo, 150}, {Before, 110}, {After, 110}})
        lvwEventRows->setColumnWidth(column, width);
    lblRows->setBuddy(lvwEventRows);

    actionInvoiceTrail = new QAction(QStringLiteral("Invoice &Trail"), lvwEventRows);
    actionInvoiceTrail->setObjectName(QStringLiteral("actionInvoiceTrail"));
    actionInvoiceTrail->setEnabled(false);
    lvwEventRows->addAction(actionInvoiceTrail);
    lvwEventRows->setContextMenuPolicy(Qt::ActionsContextMenu);

    auto makeButton = [this](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
        return b;
    };
    cmdTrail = makeButton("cmdTrail", "Invoice &Trail");
    cmdTrail->setEnabled(false);
    cmdPreview = makeButton("cmdPreview", "&Preview");
    cmdClose = makeButton("cmdClose", "&Close");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdTrail);
    buttons->addWidget(cmdPreview);
    buttons->addStretch();
    buttons->addWidget(cmdClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(lblSettlement);
    layout->addWidget(lvwEvents, 2);
    layout->addWidget(lblRows);
    layout->addWidget(lvwEventRows, 3);
    layout->addLayout(buttons);
    resize(900, 620);

    connect(lvwEvents->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this] { lvwEvents_SelChange(); });
    connect(lvwEventRows->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this] { rowChosen(); });
    connect(lvwEventRows, &QAbstractItemView::doubleClicked, this, [this] { cmdTrail_Click(); });
    connect(actionInvoiceTrail, &QAction::triggered, this, [this] { cmdTrail_Click(); });
    connect(cmdTrail, &QPushButton::clicked, this, [this] { cmdTrail_Click(); });
    connect(cmdPreview, &QPushButton::clicked, this, [this] { cmdPreview_Click(); });
    connect(cmdClose, &QPushButton::clicked, this, &QDialog::accept);
}

void frmHistory::load(qint32 settlementId)
{
    // Emptied first: the tables read the lists while they are shown.
    m_rowTable->setRows(0, {});
    m_eventTable->setRows(0, {});
    m_rows.clear();
    m_events.clear();
    m_settlementId = settlementId;
    Connection &c = adoCon();
    QList<History::Event> events = History::events(c, GIntCompanyID, settlementId);
    const std::optional<HistoryView::Settlement> s =
        HistoryView::settlement(c, GIntCompanyID, settlementId, events);
    if (!s)
        throw RuntimeError(ErrorNumber::InvalidArrayIndex, QStringLiteral("DiviDozori"),
            QStringLiteral("The settlement is no longer there."));
    setWindowTitle(QStringLiteral("Settlement History - ") + s->number);
    QStringList about {TextForms::date(s->date), s->customer, s->source, HistoryView::status(*s)};
    about.removeAll(QString());
    lblSettlement->setText(
        QStringLiteral("Settlement %1: %2").arg(s->number, about.join(QStringLiteral(", "))));

    m_events = std::move(events);
    m_eventTable->setRows(int(m_events.size()), [this](int row, int column) -> QVariant {
        const History::Event &e = m_events[row];
        switch (EventColumn(column)) {
        case When: return HistoryView::when(e);
        case User: return e.userName;
        case Action: return History::actionName(e.action);
        case Reason: return e.reason;
        case TotalBefore: return amount(e.totalBefore);
        case TotalAfter: return amount(e.totalAfter);
        case EventColumns: break;
        }
        return {};
    });
    // The latest change is what people ask about first.
    if (!m_events.isEmpty())
        lvwEvents->selectRow(int(m_events.size()) - 1);
    else
        lvwEvents_SelChange();
}

void frmHistory::lvwEvents_SelChange()
{
    trapErrors(FormName, QStringLiteral("lvwEvents_SelChange"), [&] {
        m_rowTable->setRows(0, {});
        m_rows.clear();
        rowChosen();
        const QModelIndexList chosen = lvwEvents->selectionModel()->selectedRows();
        if (chosen.isEmpty())
            return;
        m_rows = History::rows(adoCon(), m_events.at(chosen.first().row()));
        m_rowTable->setRows(int(m_rows.size()), [this](int row, int column) -> QVariant {
            const History::Row &r = m_rows[row];
            switch (RowColumn(column)) {
            case Location: return r.location;
            case InvoiceNo: return r.invoiceNo;
            case Before: return amount(r.before);
            case After: return amount(r.after);
            case Difference: return amount(r.difference());
            case RowColumns: break;
            }
            return {};
        });
        rowChosen();
    });
}

int frmHistory::chosenRow() const
{
    const QModelIndexList chosen = lvwEventRows->selectionModel()->selectedRows();
    return chosen.isEmpty() ? -1 : chosen.first().row();
}

void frmHistory::rowChosen()
{
    const bool any = chosenRow() >= 0;
    cmdTrail->setEnabled(any);
    actionInvoiceTrail->setEnabled(any);
}

void frmHistory::cmdTrail_Click()
{
    trapErrors(FormName, QStringLiteral("cmdTrail_Click"), [&] {
        const int row = chosenRow();
        if (row < 0 || row >= m_rows.size())
            return;
        const History::Row &r = m_rows[row];
        frmInvoiceTrail::showFor(this, r.invoice, r.invoiceNo, r.location);
    });
}

void frmHistory::cmdPreview_Click()
{
    trapErrors(FormName, QStringLiteral("cmdPreview_Click"), [&] {
        HourGlass wait;
        ReportPreview::previewHistory(this, ReportContext::fromSession(), m_settlementId);
    });
}
