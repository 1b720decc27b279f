/*
 * A table model over a SettlementLines object, showing each InvoiceLine as nine text columns, with
 * optional check boxes in the first column, arrows in the column headers and tooltips on one
 * chosen row; also the view that hosts the model and the sort helpers. The model does not hold
 * rows itself. setLines relays the lines object's reset, append and change signals as Qt model
 * notifications, after dropping the previous object's connections. Ticks and settle amounts are
 * written through to the lines and announced with itemCheck and settleAmountEdited. The view turns
 * header clicks, clicks, double clicks and Enter into its own signals. The BasDiviDozori functions
 * reorder the lines through sortBy, with a key chosen by sort kind.
 */
#include "invoicelist.h"

#include "textforms.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>

namespace {
// Header texts in Column order, indexed by Column; there are nine, one for each column before
// ColumnCount.
const char *const Headers[] = {"SlNo", "Location", "Invoice No", "Invoice Date", "Invoice Amount",
    "Settle Amount", "InvoiceID", "InvoiceType", "ShopID"};

// Draws a 12x12 dark-grey triangle on a transparent pixmap, pointing to (6,3) at the top for up
// and to (6,9) at the bottom for down.
QIcon arrow(bool up)
{
    QPixmap pixmap(12, 12);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(0x40, 0x40, 0x40));
    p.setPen(Qt::NoPen);
    const QPolygonF triangle =
        up ? QPolygonF {{1, 9}, {11, 9}, {6, 3}} : QPolygonF {{1, 3}, {11, 3}, {6, 9}};
    p.drawPolygon(triangle);
    return QIcon(pixmap);
}
} // namespace

namespace ImgSorted {
QIcon up()
{
    // The icon is built on the first call and returned from then on without drawing again.
    static const QIcon icon = arrow(true);
    return icon;
}
QIcon down()
{
    static const QIcon icon = arrow(false);
    return icon;
}
} // namespace ImgSorted

// The same text serves display, tooltips and the text sort, so dates and amounts sort by their
// formatted text unless a numeric or date kind is used.
QString InvoiceListModel::cell(const InvoiceLine &r, int column)
{
    switch (column) {
    case SlNo: return QString::number(r.slNo);
    case Location: return r.location;
    case InvoiceNo: return r.invoiceNo;
    case InvoiceDate: return TextForms::date(r.invoiceDate);
    case InvoiceAmount: return TextForms::amount(r.invoiceAmount);
    case SettleAmount: return TextForms::amount(r.settleAmount);
    case InvoiceId: return QString::number(r.invoiceId);
    case InvoiceType: return r.invoiceType;
    case ShopId: return QString::number(r.shopId);
    default: return {};
    }
}

// The model starts with a SettlementLines of its own, parented to itself, so a list made on its
// own has rows to show.
InvoiceListModel::InvoiceListModel(QObject *parent)
    : QAbstractTableModel(parent)
    , m_lines(new SettlementLines(this))
{
    // setLines is run on the model's own lines here only to make the signal connections.
    setLines(m_lines);
}

void InvoiceListModel::setLines(SettlementLines *lines)
{
    beginResetModel();
    // Dropping the old connections stops the previous lines object from reaching this model; that
    // object is not deleted here.
    for (const QMetaObject::Connection &c : std::as_const(m_followed))
        disconnect(c);
    m_followed.clear();
    m_lines = lines;
    // Row positions change with new lines, so the tooltip row is cleared.
    m_toolTipRow = -1;
    // begin and end calls are split across pairs of lambdas, so aboutToReset must be followed by
    // reset and aboutToAppend by appended for the model's notifications to stay balanced.
    m_followed << connect(lines, &SettlementLines::aboutToReset, this, [this] {
        beginResetModel();
        m_toolTipRow = -1;
    });
    m_followed << connect(lines, &SettlementLines::reset, this, [this] { endResetModel(); });
    m_followed << connect(lines, &SettlementLines::aboutToAppend, this,
        [this](int first, int last) { beginInsertRows({}, first, last); });
    m_followed << connect(lines, &SettlementLines::appended, this, [this] { endInsertRows(); });
    // A change covers whole rows, so every column from 0 to ColumnCount - 1 is announced.
    m_followed << connect(lines, &SettlementLines::changed, this, [this](int first, int last) {
        emit dataChanged(index(first, 0), index(last, ColumnCount - 1));
    });
    endResetModel();
}

int InvoiceListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_lines->size();
}

int InvoiceListModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant InvoiceListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // Rows are read by position straight from the lines object.
    const InvoiceLine &r = m_lines->rows()[index.row()];
    const int c = index.column();
    switch (role) {
    case Qt::DisplayRole: return cell(r, c);
    case Qt::CheckStateRole:
        // A check state is reported only in SlNo and only while check boxes are shown; otherwise
        // no box is drawn.
        if (c == SlNo && m_checkBoxes)
            return m_lines->ticked(index.row()) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::TextAlignmentRole:
        // Both amount columns align right, every other column aligns left.
        return int((c == InvoiceAmount || c == SettleAmount ? Qt::AlignRight : Qt::AlignLeft) |
            Qt::AlignVCenter);
    case Qt::ToolTipRole:
        // Only the row given to setToolTipRow has tooltips; any other row returns nothing. Text
        // columns repeat their cell, amounts use toolTipAmount, and the id columns have none.
        if (index.row() != m_toolTipRow)
            return {};
        if (c == Location || c == InvoiceNo || c == InvoiceDate)
            return cell(r, c);
        if (c == InvoiceAmount)
            return TextForms::toolTipAmount(r.invoiceAmount);
        if (c == SettleAmount)
            return TextForms::toolTipAmount(r.settleAmount);
        return {};
    default: return {};
    }
}

bool InvoiceListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // Only a check state on SlNo while boxes are shown is accepted; anything else returns false
    // and changes nothing.
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != SlNo || !m_checkBoxes)
        return false;
    // Any value other than Qt::Checked, including partially checked, clears the tick.
    m_lines->setTicked(index.row(), value.toInt() == Qt::Checked);
    emit itemCheck(index.row());
    return true;
}

Qt::ItemFlags InvoiceListModel::flags(const QModelIndex &index) const
{
    // Cells get the base flags, with user-checkable added only to SlNo while boxes are shown, so
    // there is no in-place editing.
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.column() == SlNo && m_checkBoxes)
        f |= Qt::ItemIsUserCheckable;
    return f;
}

QVariant InvoiceListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Sections outside 0..ColumnCount-1 are refused before Headers is indexed.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(Headers[section]);
    if (role == Qt::DecorationRole) {
        // headerIcon gives NoIcon for columns never set, which shows no picture.
        switch (headerIcon(section)) {
        case Up: return ImgSorted::up();
        case Down: return ImgSorted::down();
        default: return {};
        }
    }
    return {};
}

void InvoiceListModel::setTicked(int row, bool ticked)
{
    // Going through setData applies the same guards as a click and emits itemCheck the same way;
    // with boxes hidden the call does nothing.
    setData(index(row, SlNo), ticked ? Qt::Checked : Qt::Unchecked, Qt::CheckStateRole);
}

void InvoiceListModel::setCheckBoxes(bool shown)
{
    m_checkBoxes = shown;
    // Showing or hiding boxes changes the check state of every row, so all cells are announced.
    emitAllChanged();
}

void InvoiceListModel::setHeaderIcon(int column, HeaderIcon icon)
{
    // m_icons grows to ColumnCount, filled with NoIcon, on the first call; later calls reuse it.
    if (m_icons.size() < ColumnCount)
        m_icons.resize(ColumnCount, NoIcon);
    m_icons[column] = icon;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void InvoiceListModel::setToolTipRow(int row)
{
    // No signal is emitted, so the new row's tooltips appear the next time the view asks for them.
    m_toolTipRow = row;
}

void InvoiceListModel::setSettleAmount(int row, Money amount)
{
    // Out-of-range rows are ignored, and settleAmountEdited is emitted only after the amount is
    // written.
    if (row < 0 || row >= m_lines->size())
        return;
    m_lines->setSettleAmount(row, amount);
    emit settleAmountEdited(row);
}

void InvoiceListModel::emitAllChanged()
{
    // With no rows, index(-1, ...) would be invalid, so nothing is emitted.
    if (m_lines->size() > 0)
        emit dataChanged(index(0, 0), index(m_lines->size() - 1, ColumnCount - 1));
}

InvoiceListView::InvoiceListView(QWidget *parent)
    : QTableView(parent)
    , m_model(new InvoiceListModel(this))
{
    setModel(m_model);
    setShowGrid(false);
    setWordWrap(false);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are fixed at the font's height plus 4 pixels.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    setAlternatingRowColors(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Pixel widths in Column order, nine entries, one for each column.
    const int widths[] = {60, 150, 110, 100, 120, 120, 80, 90, 60};
    for (int c = 0; c < InvoiceListModel::ColumnCount; ++c)
        setColumnWidth(c, widths[c]);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this,
        [this](int section) { emit columnClick(section + 1); });
    connect(this, &QAbstractItemView::clicked, this,
        [this](const QModelIndex &i) { emit itemClick(i.row()); });
}

int InvoiceListView::selectedRow() const
{
    const QModelIndexList rows = selectionModel()->selectedRows();
    // With single selection there is at most one selected row; -1 when nothing is selected.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void InvoiceListView::selectRow(int row)
{
    // Out-of-range rows leave the selection as it was.
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex i = m_model->index(row, 0);
    // ClearAndSelect with Rows makes this the current and only selected row; scrollTo then brings
    // it into view.
    selectionModel()->setCurrentIndex(
        i, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(i);
}

void InvoiceListView::keyPressEvent(QKeyEvent *event)
{
    // Return and Enter are consumed here: enterPressed is emitted and QTableView never sees the
    // key.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        emit enterPressed();
        return;
    }
    QTableView::keyPressEvent(event);
}

void InvoiceListView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The base handling runs first; dblClick then fires for every double click, including one
    // below the last row.
    QTableView::mouseDoubleClickEvent(event);
    emit dblClick();
}

namespace BasDiviDozori {

// sortKey is a 0-based Column; lines compare by their case-folded shown text, and order 1 sorts
// descending.
void ApplyListViewSort(InvoiceListView *list, int order, int sortKey)
{
    list->listModel()->sortBy(order == 1, [sortKey](const InvoiceLine &l) {
        return InvoiceListModel::cell(l, sortKey).toCaseFolded();
    });
}

bool SortListView(InvoiceListView *list, int column, int order, int kind)
{
    InvoiceListModel *model = list->listModel();
    // column is 1-based, so column 6 gives key 5, SettleAmount.
    const int key = column - 1;
    switch (kind) {
    case 0: ApplyListViewSort(list, order, key); break;
    case 1:
        // Number fields compare as stored and amounts by units(); for any other column its shown
        // text is read as an amount and compared by units.
        model->sortBy(order == 1, [key](const InvoiceLine &l) -> qint64 {
            switch (key) {
            case InvoiceListModel::SlNo: return l.slNo;
            case InvoiceListModel::InvoiceAmount: return l.invoiceAmount.units();
            case InvoiceListModel::SettleAmount: return l.settleAmount.units();
            case InvoiceListModel::InvoiceId: return l.invoiceId;
            case InvoiceListModel::ShopId: return l.shopId;
            default: return TextForms::read(InvoiceListModel::cell(l, key)).units();
            }
        });
        break;
    case 2:
        // Dates compare by Julian day; InvoiceDate uses the stored date, while other columns parse
        // their shown text with fromDateText.
        model->sortBy(order == 1, [key](const InvoiceLine &l) {
            return key == InvoiceListModel::InvoiceDate
                ? l.invoiceDate.toJulianDay()
                : TextForms::fromDateText(InvoiceListModel::cell(l, key)).toJulianDay();
        });
        break;
    // An unknown kind leaves the order unchanged, and the function returns true in every case.
    default: break;
    }
    return true;
}

} // namespace BasDiviDozori
