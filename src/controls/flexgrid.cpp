/*
 * A table view and its model that speak in grid terms: grid row 0 is the heading row, grid row r
 * is model row r - 1, and widths are twips at 15 per pixel. FlexGridModel turns a subclass's
 * cellText, rowFore and headings into Qt's item roles. Its reorderRows wraps the subclass's
 * permuteRows in layout signals and moves persistent indexes along with their rows. FlexGrid owns
 * the model and keeps m_fitted, the pixels that fitting added to each column, so that a narrower
 * grid takes back only those pixels. Any resize that does not come from fitting erases that
 * column's record, and a model reset erases them all.
 */
#include "flexgrid.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <algorithm>

int FlexGridModel::columnCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has cells, so a valid parent has no columns.
    return parent.isValid() ? 0 : m_columns;
}

QVariant FlexGridModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
    // The tooltip repeats the cell's text, so text that is cut off in a narrow column can still be
    // read in full.
    case Qt::ToolTipRole: return cellText(index.row(), index.column());
    case Qt::ForegroundRole: {
        const QColor fore = rowFore(index.row());
        // An invalid colour becomes an empty QVariant, so the view falls back to its palette's
        // text colour.
        return fore.isValid() ? QVariant(fore) : QVariant();
    }
    case Qt::TextAlignmentRole: return int(Qt::AlignLeft | Qt::AlignTop);
    default: return {};
    }
}

QVariant FlexGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // value() gives an empty string for a column that never got a heading, so the list of headings
    // need not cover every column.
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_headings.value(section);
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
        return int(Qt::AlignLeft | Qt::AlignVCenter);
    return {};
}

void FlexGridModel::setHeading(int column, const QString &text)
{
    // The list grows as needed: heading column 4 on a list of 2 adds empty headings for columns 2
    // and 3.
    if (m_headings.size() <= column)
        m_headings.resize(column + 1);
    m_headings[column] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void FlexGridModel::reorderRows(const std::vector<int> &order, int column, int mode)
{
    // There must be exactly one entry per model row; the check runs only in debug builds.
    Q_ASSERT(order.size() == size_t(rowCount()));
    // Announced before the subclass moves anything, so views can save their state; the sort hint
    // tells them that only rows moved.
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    permuteRows(order);
    std::vector<int> moved(order.size());
    // Inverts the permutation, since order[new] = old gives moved[old] = new: order {2,0,1} gives
    // moved {1,2,0}, so old row 0 is now row 1.
    for (size_t i = 0; i < order.size(); ++i)
        moved[order[i]] = int(i);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex &i : before)
        after.append(index(moved[i.row()], i.column()));
    // Done between the two layout signals, as Qt requires: selection and current cell keep their
    // column and follow their row.
    changePersistentIndexList(before, after);
    m_sortedColumn = column;
    m_sortedMode = mode;
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void FlexGridModel::clearHeadings()
{
    m_headings.clear();
    // setColumnCount never lets m_columns drop below 1, so this covers every column.
    if (m_columns > 0)
        emit headerDataChanged(Qt::Horizontal, 0, m_columns - 1);
}

FlexGrid::FlexGrid(FlexGridModel *model, QWidget *parent)
    : QTableView(parent)
    , m_model(model)
{
    // Parented to the grid, the model is deleted together with it.
    m_model->setParent(this);
    setModel(m_model);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    // Tab leaves the grid instead of moving between cells.
    setTabKeyNavigation(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed row height: the font's height plus 6 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    setMouseTracking(true);
    // A width set by the program or dragged by the user is the column's own.
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, [this](int column) {
        // m_fitting is set only inside fitColumnsTo, so the widths it sets keep their record. Any
        // other resize zeroes the column's added pixels, and a later shrink never takes that
        // column below its new width.
        if (!m_fitting && column < m_fitted.size())
            m_fitted[column] = 0;
    });
    // Columns may have changed, so the old records are dropped; the next fit rebuilds them as
    // zeros.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { m_fitted.clear(); });
}

QString FlexGrid::textMatrix(int row, int col) const
{
    if (row == 0)
        return m_model->heading(col);
    // With 3 model rows, grid rows 1 to 3 are valid; row 4 or a column out of range reads as an
    // empty string.
    if (row < 1 || row > m_model->rowCount() || col < 0 || col >= cols())
        return {};
    return m_model->cellText(row - 1, col);
}

void FlexGrid::setRowForeColor(int row, const QColor &color)
{
    if (row >= 1 && row <= m_model->rowCount())
        m_model->setRowFore(row - 1, color);
}

QColor FlexGrid::rowForeColor(int row) const
{
    if (row < 1 || row > m_model->rowCount())
        return {};
    return m_model->rowFore(row - 1);
}

int FlexGrid::row() const
{
    const QModelIndex i = currentIndex();
    // 0 when there is no current cell, the same number as the heading row.
    return i.isValid() ? i.row() + 1 : 0;
}

int FlexGrid::firstShownColumn() const
{
    for (int c = 0; c < cols(); ++c)
        if (!isColumnHidden(c))
            return c;
    // When every column is hidden, column 0 is used.
    return 0;
}

void FlexGrid::setRow(int row)
{
    if (row < 1 || row > m_model->rowCount())
        return;
    const int column = currentIndex().column();
    // Keeps the current column when it is valid and shown; otherwise it uses the first shown
    // column, so the cursor never lands in a hidden column.
    setCurrentIndex(m_model->index(
        row - 1, column >= 0 && !isColumnHidden(column) ? column : firstShownColumn()));
}

int FlexGrid::topRow() const
{
    const int r = rowAt(0);
    // rowAt(0) is the row under the viewport's top pixel, or -1 with no rows.
    return r < 0 ? 0 : r + 1;
}

void FlexGrid::setTopRow(int row)
{
    if (row < 1 || row > m_model->rowCount())
        return;
    // The scroll range must know the rows just filled in, or the value is clamped to the old one.
    executeDelayedItemsLayout();
    // With per-item vertical scrolling, one scroll step is one row, so the value row - 1 puts that
    // row at the top.
    verticalScrollBar()->setValue(row - 1);
}

void FlexGrid::selectWholeRow(int row)
{
    if (row < 1 || row > m_model->rowCount())
        return;
    // The cursor sits on a shown cell: the arrow keys cannot move one in a hidden column.
    const QModelIndex first = m_model->index(row - 1, firstShownColumn());
    // ClearAndSelect with Rows drops any other selection and selects the whole row, and the
    // current index moves in the same call.
    selectionModel()->setCurrentIndex(
        first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    setTopRow(row);
}

int FlexGrid::selectedRowCount() const
{
    // selectedRows counts only rows whose every column is selected, which the grid's row selection
    // gives.
    return int(selectionModel()->selectedRows().size());
}

int FlexGrid::colWidth(int col) const
{
    // A hidden column reads as 0, the same value that hides it in setColWidth.
    return isColumnHidden(col) ? 0 : columnWidth(col) * TwipsPerPixel;
}

void FlexGrid::setColWidth(int col, int twips)
{
    // Zero or less hides the column. Integer division loses the remainder: 100 twips become 6
    // pixels, which read back as 90.
    setColumnHidden(col, twips <= 0);
    if (twips > 0)
        setColumnWidth(col, twips / TwipsPerPixel);
}

int FlexGrid::availableWidth() const
{
    const QRect area = contentsRect();
    int width = area.width();
    // Taken from the header's size hint, since the header may not have been laid out yet.
    const int header = horizontalHeader()->isHidden() ? 0 : horizontalHeader()->sizeHint().height();
    const Qt::ScrollBarPolicy policy = verticalScrollBarPolicy();
    if (policy == Qt::ScrollBarAlwaysOn ||
        (policy == Qt::ScrollBarAsNeeded && verticalHeader()->length() > area.height() - header))
        width -= verticalScrollBar()->sizeHint().width();
    return width;
}

void FlexGrid::fitColumns()
{
    fitColumnsTo(availableWidth());
}

void FlexGrid::fitColumnsTo(int width)
{
    QList<int> shown;
    int sum = 0;
    for (int c = 0; c < cols(); ++c) {
        if (isColumnHidden(c))
            continue;
        shown << c;
        // Only shown columns take part, summed at their current pixel widths.
        sum += columnWidth(c);
    }
    // Nothing to fit: m_fitted is left as it was.
    if (shown.isEmpty() || width <= 0)
        return;
    // Keeps the records of existing columns and gives new columns 0.
    m_fitted.resize(cols(), 0);
    // Puts m_fitting back on every return, so that user drags are recorded again afterwards.
    const QScopedValueRollback fitting(m_fitting, true);
    if (width > sum) {
        const int spare = width - sum, count = int(shown.size());
        for (int i = 0; i < count; ++i) {
            const int c = shown[i];
            // The first spare % count columns get one extra pixel: 10 spare pixels over 3 columns
            // give 4, 3 and 3.
            const int add = spare / count + (i < spare % count ? 1 : 0);
            setColumnWidth(c, columnWidth(c) + add);
            m_fitted[c] += add;
        }
        return;
    }
    // Narrower: give back what fits added, evenly, until the columns fit.
    int excess = sum - width;
    while (excess > 0) {
        QList<int> givers;
        for (int c : shown)
            if (m_fitted[c] > 0)
                givers << c;
        if (givers.isEmpty())
            break;
        // At least 1, so an excess smaller than the number of givers still shrinks (an excess of 2
        // over 5 givers takes 1 each).
        const int each = qMax(1, excess / int(givers.size()));
        for (int c : givers) {
            const int take = std::min({each, m_fitted[c], excess});
            setColumnWidth(c, columnWidth(c) - take);
            m_fitted[c] -= take;
            excess -= take;
            if (excess == 0)
                break;
        }
    }
}

void FlexGrid::paintEvent(QPaintEvent *event)
{
    // The base class paints first, so the outline lies over the cells.
    QTableView::paintEvent(event);
    if (!hasFocus())
        return;
    // Where the keys go: the rows are outlined while the grid has the focus.
    QPainter painter(viewport());
    painter.setPen(QPen(palette().color(QPalette::Highlight), FocusLine));
    // The pen is centred on the rectangle's edge. Insetting by half its width, and by one more
    // pixel right and bottom, keeps the whole line inside the viewport.
    const int inset = FocusLine / 2;
    painter.drawRect(viewport()->rect().adjusted(inset, inset, -inset - 1, -inset - 1));
}

void FlexGrid::resizeEvent(QResizeEvent *event)
{
    // The viewport's size: the window was resized or a scroll bar came or went.
    QTableView::resizeEvent(event);
    // The event carries the viewport's size, which already leaves out the scroll bar, so its width
    // is used directly. A change in height alone changes nothing.
    if (event->size().width() != event->oldSize().width())
        fitColumnsTo(event->size().width());
}

void FlexGrid::keyPressEvent(QKeyEvent *event)
{
    emit keyPressed(event->key(), event->modifiers());
    // Return and Enter stop here when the event is still accepted after the keyPressed handlers
    // have run; every other key reaches the table's own handling.
    if (event->isAccepted() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter))
        return;
    QTableView::keyPressEvent(event);
}

void FlexGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // Only a change of row counts, not moving across the columns of one row.
    if (current.row() != previous.row())
        emit enterCell();
}

void FlexGrid::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTableView::selectionChanged(selected, deselected);
    emit selChange();
}
