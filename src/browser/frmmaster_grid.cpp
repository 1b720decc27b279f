/*
 * Fills the master grid from a settlement listing and keeps it in step with later edits.
 * GridPopulate fetches the rows into the SettlementGridModel, then NameGrid sets the headings,
 * both heading combos and the column widths, and GridRowColor paints cancelled settlements red.
 * blnGridLoading is set for the whole fill so that flexMaster_SelChange leaves the highlight alone
 * meanwhile. Grid row 0 is the heading row, so grid row r shows model row r-1. An empty list is
 * kept as one blank row (m_blank) that holds no settlement, and UpdateEditedRow replaces or
 * appends a single row after a save.
 */
#include "frmmaster.h"

#include "basdividozori.h"
#include "flexgrid.h"
#include "settlementlist.h"
#include "suitecomponents.h"
#include "textforms.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <algorithm>
#include <optional>

using namespace BasDiviDozori;

namespace {
const QString FormName = QStringLiteral("FrmMaster");
const QColor Red(255, 0, 0);
// The flex grid's colour for several selected rows (0xFFFF00 in BGR).
const QColor SeveralRowsText(0, 255, 255);
// Width given to each character of a column's longest text: 12 characters make 12 × 130 = 1560.
constexpr int TwipsPerCharacter = 130;
} // namespace

void FrmMaster::GridPopulate(
    const SettlementList::Listing &listing, const QString &tableName, const QString &)
{
    // While this flag is set, flexMaster_SelChange returns at once, so selection changes made by
    // the fill do not touch the highlight colours.
    blnGridLoading = true;
    trapErrors(FormName, QStringLiteral("GridPopulate "), [&] {
        GStrGridTable = tableName;
        GStrGridSQL = listing.statement().sql;
        m_listing = listing;
        m_rows->clearHeadings();
        // An empty reset puts the model in its blank state, one empty row, so repaints during the
        // fetch show no rows from the old list.
        m_rows->reset({});
        // The id column is hidden again after the reset and after NameGrid, whose text-based
        // widths and stored settings may give it width.
        flexMaster->setColWidth(ColId, 0);

        QElapsedTimer painted;
        painted.start();
        std::vector<SettlementList::Row> rows =
            SettlementList::fetch(adoCon(), listing.statement(), [&painted] {
                // Keeps the window painting during a long fill; input waits until
                // the grid is complete. A fill that is over in a blink yields nothing.
                if (painted.elapsed() < 40)
                    return;
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                // Restarting the timer means the next yield comes 40 ms or more after this one.
                painted.restart();
            });
        m_rows->reset(std::move(rows));
        // Holds the character count of the longest text in each model column; NameGrid raises
        // these counts to the heading lengths.
        QList<int> longest = m_rows->longestTexts();
        flexMaster->setColWidth(ColId, 0);
        NameGrid(tableName, longest);
        flexMaster->setColWidth(ColId, 0);
    });
    blnGridLoading = false;
}

void FrmMaster::NameGrid(const QString &tableName, QList<int> &longest)
{
    trapErrors(FormName, QStringLiteral("NameGrid"), [&] {
        cboColNames->clear();
        cboSearch->clear();
        // The dictionary does not change while the window is open: read it once.
        if (!m_headings.contains(tableName))
            m_headings.insert(tableName, SettlementList::headings(adoCon(), tableName));
        const QStringList headings = m_headings.value(tableName);
        int listed = 0;
        // Grid column i takes heading i-1, and column 0 gets none. The loop stops at whichever
        // runs out first, the headings or the grid's columns. Each combo item stores its grid
        // column number, which the sort and search handlers read back.
        for (int i = 1; i <= headings.size() && i < flexMaster->cols(); ++i) {
            const QString &heading = headings[i - 1];
            flexMaster->setHeading(i, heading);
            cboColNames->addItem(heading, i);
            cboSearch->addItem(heading, i);
            // There may be more headings than model columns, and resize pads the list with zeros
            // so longest[i] can be indexed.
            if (longest.size() <= i)
                longest.resize(i + 1);
            // Data at most 8 characters long under the heading "Customer Name" (13) makes this 13.
            longest[i] = qMax(longest[i], int(heading.size()));
            listed = i;
        }
        // Neither combo starts with a selection, so sorting and searching wait until the user
        // picks a heading.
        cboColNames->setCurrentIndex(-1);
        cboSearch->setCurrentIndex(-1);
        for (int i = 1; i <= listed; ++i) {
            // Widths only grow here. A 13-character column wants 1690, and a column already wider
            // keeps its width.
            const int wanted = longest[i] * TwipsPerCharacter;
            if (wanted > flexMaster->colWidth(i))
                flexMaster->setColWidth(i, wanted);
        }
        std::unique_ptr<ClsMasterGridSetting> settings(
            createSuite<ClsMasterGridSetting>("MasterGridSetting.clsMasterGridSetting"));
        Connection *connection = &adoCon();
        // This runs after the text-based widths above, so nothing it sets on flexMaster is
        // overwritten by them.
        settings->fnGridSettings(GIntUserID, GIntCompanyID, flexMaster, connection, true);
        GAdoCon = connection;
        // The spare width is shared after the user's own widths are in, and
        // again whenever the window's width changes.
        flexMaster->fitColumns();

        GridRowColor();
        // The last grid row gets the selection. On an empty list that is the blank row.
        flexMaster->selectWholeRow(flexMaster->rows() - 1);
    });
}

void FrmMaster::GridRowColor()
{
    // setCommandStates runs first. After that, every model row whose settlement is cancelled gets
    // a red foreground. The blank row has no settlement, so an empty list paints nothing.
    trapErrors(FormName, QStringLiteral("GridRowColor"), [&] {
        setCommandStates();
        for (int r = 0; r < m_rows->rowCount(); ++r) {
            const SettlementList::Row *settlement = m_rows->settlement(r);
            if (settlement && settlement->cancelled)
                m_rows->setRowFore(r, Red);
        }
    });
}

const SettlementList::Row *FrmMaster::currentSettlement() const
{
    // Grid row 0 is the headings, so grid row 3 is model row 2. The heading row gives null, and so
    // does the blank row, because settlement() returns null there.
    const int r = flexMaster->row();
    return r >= 1 ? m_rows->settlement(r - 1) : nullptr;
}

QString FrmMaster::currentCell(int column) const
{
    // Reads the grid's displayed text, for example "Yes" or "No" in the Cancelled column, not the
    // model's value.
    return flexMaster->textMatrix(flexMaster->row(), column);
}

bool FrmMaster::currentRowCancelled() const
{
    const SettlementList::Row *settlement = currentSettlement();
    return settlement && settlement->cancelled;
}

void FrmMaster::flexMaster_SelChange()
{
    // Skipped during GridPopulate, whose fill and final selection would otherwise recolour the
    // highlight for each step.
    if (blnGridLoading)
        return;
    trapErrors(FormName, QStringLiteral("flexMaster_SelChange"), [&] {
        QPalette p = flexMaster->palette();
        const int selected = flexMaster->selectedRowCount();
        const QColor fore = flexMaster->rowForeColor(flexMaster->row());
        const QColor windowText = QApplication::palette().color(QPalette::Text);
        // A single selected row with its own colour, such as a cancelled row's red, keeps that
        // colour when highlighted. An invalid colour, the application's text colour or black
        // counts as having no colour of its own, and the standard highlight text is used.
        if (selected == 1 && fore.isValid() && fore != windowText && fore != QColor(Qt::black))
            p.setColor(QPalette::HighlightedText, fore);
        else if (selected > 1)
            p.setColor(QPalette::HighlightedText, SeveralRowsText);
        else
            p.setColor(QPalette::HighlightedText,
                QApplication::palette().color(QPalette::HighlightedText));
        flexMaster->setPalette(p);
    });
}

void FrmMaster::settlementSaved(qint32 settlementId)
{
    UpdateEditedRow(settlementId);
    DiableEnableControls(true);
}

void FrmMaster::financialYearChosen(qint16 year)
{
    GIntFinancialID = year;
}

void FrmMaster::UpdateEditedRow(qint32 settlementId)
{
    trapErrors(QStringLiteral("BasDiviDozori"), QStringLiteral("UpdateEditedRow"), [&] {
        // If the listing has no selection, the grid is left untouched.
        if (m_listing.selection.isEmpty())
            return;
        // A listed settlement shows what it now is, though the filter that
        // listed it (a Search All on "No", say) would no longer take it; a
        // new one joins the list when the list's own filter takes it.
        const int listed = m_rows->rowOf(settlementId);
        // A row already listed is fetched by its id alone. An unlisted one is fetched through the
        // listing's own filter, so a settlement the filter rejects comes back empty and the list
        // stays as it is.
        std::optional<SettlementList::Row> row = SettlementList::fetchOne(adoCon(),
            listed >= 0 ? SettlementList::settlementRow(GIntCompanyID, settlementId)
                        : m_listing.settlement(settlementId));
        if (!row)
            return;
        if (listed >= 0) {
            m_rows->replace(listed, std::move(*row));
        } else if (m_rows->isBlank()) {
            // The first settlement of an empty list fills its blank row.
            m_rows->append(std::move(*row));
        } else {
            // The new settlement goes to the end and is selected there, at the last grid row.
            m_rows->append(std::move(*row));
            flexMaster->selectWholeRow(flexMaster->rows() - 1);
        }
    });
}

namespace {

// A settlement's cell as the grid shows it.
QString cellOf(const SettlementList::Row &s, int column)
{
    // These are the texts that longestTexts measures and that replace compares for the sort check.
    // A column not listed here gives an empty string.
    switch (column) {
    case SettlementList::Id: return QString::number(s.id);
    case SettlementList::Number: return s.number;
    case SettlementList::Date: return TextForms::date(s.date);
    case SettlementList::Reference: return s.reference;
    case SettlementList::Customer: return s.customer;
    case SettlementList::Cancelled:
        return s.cancelled ? QStringLiteral("Yes") : QStringLiteral("No");
    default: return {};
    }
}

} // namespace

int SettlementGridModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // A blank list reports one row so the grid shows an empty line. A valid parent gets 0 because
    // the model is a flat table.
    return m_blank ? 1 : int(m_rows.size());
}

const SettlementList::Row *SettlementGridModel::settlement(int row) const
{
    // Returns null for the blank row and for any index out of range, and every caller here tests
    // for null.
    return !m_blank && row >= 0 && row < int(m_rows.size()) ? &m_rows[size_t(row)] : nullptr;
}

QString SettlementGridModel::cellText(int row, int column) const
{
    const SettlementList::Row *s = settlement(row);
    return s ? cellOf(*s, column) : QString();
}

QColor SettlementGridModel::rowFore(int row) const
{
    // A row with no stored colour gives an invalid QColor, which flexMaster_SelChange treats as
    // the row having no colour of its own.
    return row >= 0 && row < int(m_fore.size()) ? m_fore[size_t(row)] : QColor();
}

void SettlementGridModel::setRowFore(int row, const QColor &color)
{
    if (row < 0 || row >= rowCount())
        return;
    // Most rows keep the grid's colour: none is kept until one is set.
    if (m_fore.size() < size_t(rowCount()))
        m_fore.resize(size_t(rowCount()));
    m_fore[size_t(row)] = color;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::ForegroundRole});
}

void SettlementGridModel::reset(std::vector<SettlementList::Row> rows)
{
    beginResetModel();
    // Emptiness has to be tested before the move, because the moved-from vector can no longer be
    // relied on.
    m_blank = rows.empty();
    m_rows = std::move(rows);
    // Colours belong to the old rows. GridRowColor sets them again after a fill.
    m_fore.clear();
    setColumnCount(SettlementList::ColumnCount);
    // New rows come in fetch order, so any recorded sort no longer holds.
    unsorted();
    endResetModel();
}

int SettlementGridModel::rowOf(qint32 settlementId) const
{
    if (m_blank)
        return -1;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].id == settlementId)
            return int(i);
    return -1;
}

void SettlementGridModel::replace(int row, SettlementList::Row settlement)
{
    // row must be a valid index; UpdateEditedRow passes one it got from rowOf.
    SettlementList::Row &r = m_rows[size_t(row)];
    // Still sorted when the sorted column's text stays.
    if (sortedColumn() >= 0 && cellOf(r, sortedColumn()) != cellOf(settlement, sortedColumn()))
        unsorted();
    r = std::move(settlement);
    emit dataChanged(index(row, 0), index(row, columnCount() - 1), {Qt::DisplayRole});
}

void SettlementGridModel::append(SettlementList::Row settlement)
{
    // A row added at the end can break any order, so the sort state is always dropped.
    unsorted();
    // The blank row turns into the first settlement. rowCount stays 1, so the view gets a change
    // signal, not an insert.
    if (m_blank) {
        m_blank = false;
        m_rows.push_back(std::move(settlement));
        emit dataChanged(index(0, 0), index(0, columnCount() - 1), {Qt::DisplayRole});
        return;
    }
    const int at = int(m_rows.size());
    beginInsertRows({}, at, at);
    m_rows.push_back(std::move(settlement));
    endInsertRows();
}

// Entry order[i] names the old row that moves to position i: {2,0,1} puts old row 2 first. Colours
// move with their rows, so a red row stays red.
void SettlementGridModel::permuteRows(const std::vector<int> &order)
{
    if (m_blank)
        return;
    std::vector<SettlementList::Row> rows;
    rows.reserve(m_rows.size());
    for (int from : order)
        rows.push_back(std::move(m_rows[size_t(from)]));
    m_rows = std::move(rows);
    if (!m_fore.empty()) {
        // Padding m_fore to the row count lets every old index in order be read, rows with no
        // colour included.
        m_fore.resize(order.size());
        std::vector<QColor> fore(order.size());
        for (size_t i = 0; i < order.size(); ++i)
            fore[i] = m_fore[size_t(order[i])];
        m_fore = std::move(fore);
    }
}

QList<int> SettlementGridModel::longestTexts() const
{
    QList<int> longest(SettlementList::ColumnCount, 0);
    // A blank or empty list measures all columns as 0.
    if (m_blank || m_rows.empty())
        return longest;
    auto grow = [&](int column, qsizetype length) {
        longest[column] = qMax(longest[column], int(length));
    };
    // Ids, dates and flags are longest at one of their ends: a few texts
    // made, not one a row.
    SettlementList::Row lowest = m_rows.front(), highest = lowest;
    for (const SettlementList::Row &r : m_rows) {
        grow(SettlementList::Number, r.number.size());
        grow(SettlementList::Reference, r.reference.size());
        grow(SettlementList::Customer, r.customer.size());
        lowest.id = qMin(lowest.id, r.id);
        highest.id = qMax(highest.id, r.id);
        if (r.date.isValid()) {
            lowest.date = lowest.date.isValid() ? qMin(lowest.date, r.date) : r.date;
            highest.date = highest.date.isValid() ? qMax(highest.date, r.date) : r.date;
        }
        lowest.cancelled = lowest.cancelled && r.cancelled;
        highest.cancelled = highest.cancelled || r.cancelled;
    }
    // Six cellOf calls, whatever the row count: ids 7 to 1200 measure "7" and "1200".
    for (const SettlementList::Row *end : {&lowest, &highest})
        for (int column : {SettlementList::Id, SettlementList::Date, SettlementList::Cancelled})
            grow(column, cellOf(*end, column).size());
    return longest;
}
