/*
 * A table model whose cells are read on demand through a callback, and a factory for a read-only
 * view over it. setRows swaps in a row count and the callback inside one model reset, so attached
 * views query everything again. data asks the callback for each cell under the display, user and
 * alignment roles. Money values display through TextForms::amount and align right, while any other
 * value shows through QVariant::toString and aligns left. The column count is the number of
 * headings given at construction.
 */
#include "historytable.h"

#include "money.h"
#include "textforms.h"

#include <QHeaderView>
#include <QTableView>

HistoryTableModel::HistoryTableModel(QStringList headings, QObject *parent)
    : QAbstractTableModel(parent)
    , m_headings(std::move(headings))
{
}

int HistoryTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent means a child level, which has no rows.
    return parent.isValid() ? 0 : m_count;
}

int HistoryTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_headings.size());
}

namespace {
bool isAmount(const QVariant &v)
{
    return v.userType() == qMetaTypeId<Money>();
}
} // namespace

QString HistoryTableModel::text(int row, int column) const
{
    // m_cells is called directly, so setRows must have run first; calling an empty std::function
    // throws std::bad_function_call.
    const QVariant v = m_cells(row, column);
    if (isAmount(v))
        return TextForms::amount(v.value<Money>());
    return v.toString();
}

QVariant HistoryTableModel::data(const QModelIndex &index, int role) const
{
    // Rows at or past the count given to setRows return an empty QVariant without calling the
    // callback.
    if (!index.isValid() || index.row() >= m_count)
        return {};
    switch (role) {
    case Qt::DisplayRole: return text(index.row(), index.column());
    // The raw value keeps a Money typed, so a caller can read the amount itself rather than its
    // text.
    case Qt::UserRole: return m_cells(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return isAmount(m_cells(index.row(), index.column()))
            ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
            : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    default: return {};
    }
}

QVariant HistoryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headings.value(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void HistoryTableModel::setRows(int count, Cells cells)
{
    // Both assignments sit inside one reset, so views never see a new count paired with the old
    // callback.
    beginResetModel();
    m_count = count;
    m_cells = std::move(cells);
    endResetModel();
}

namespace HistoryTable {

// objectName lets the owning form find the view, and each view shows the rows the model's callback
// returns.
QTableView *view(const char *objectName, HistoryTableModel *model, QWidget *parent)
{
    auto *v = new QTableView(parent);
    v->setObjectName(QLatin1String(objectName));
    v->setModel(model);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setWordWrap(false);
    v->setAlternatingRowColors(true);
    v->verticalHeader()->hide();
    v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    v->horizontalHeader()->setStretchLastSection(true);
    v->horizontalHeader()->setHighlightSections(false);
    return v;
}

} // namespace HistoryTable
