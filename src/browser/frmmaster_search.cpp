/*
 * Sorts and searches the master grid. Picking a heading in cboColNames sorts by that column in the
 * chosen direction. Typing in txtsearch sorts by cboSearch's column as ascending strings and
 * selects a matching row. With Search All checked, Enter instead queries the database and refills
 * the grid. SearchKeys passes the box's key events to txtsearch_KeyPress and txtsearch_KeyUp, and
 * passes edits made without a key to txtsearch_Change. sortGrid does nothing when the model
 * already has the requested sort, so repeated searches on one column sort only once.
 */
#include "frmmaster.h"

#include "basdividozori.h"
#include "flexgrid.h"
#include "search.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace BasDiviDozori;

namespace {

const QString FormName = QStringLiteral("FrmMaster");

bool isEnter(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// Hands the search box's key presses and releases to the window's handlers,
// and text that arrives without a key (the context menu's Paste, a drop) to
// the same search.
class SearchKeys : public QObject {
public:
    // Parented to the form, so it is destroyed with the window. It filters the box it is given.
    SearchKeys(FrmMaster *form, QLineEdit *box)
        : QObject(form)
        , m_form(form)
    {
        box->installEventFilter(this);
        connect(box, &QLineEdit::textEdited, this, [this] {
            // Typed text is searched by the key release, so only edits made while no key is down,
            // such as a paste or a drop, search here, and no text is searched twice.
            if (!m_keyDown)
                m_form->txtsearch_Change();
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // If the focus leaves while a key is down, its release may never arrive, and a flag left
        // set would stop the paste searches.
        if (event->type() == QEvent::FocusOut)
            m_keyDown = false;
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
            return QObject::eventFilter(watched, event);
        auto *key = static_cast<QKeyEvent *>(event);
        const bool modified = key->modifiers() & (Qt::ControlModifier | Qt::AltModifier);
        if (event->type() == QEvent::KeyRelease) {
            m_keyDown = false;
            // Ctrl+Enter belongs to the window; every other release searches,
            // Ctrl+V's included.
            if (!(modified && isEnter(key->key())))
                m_form->txtsearch_KeyUp(key->key());
            // Releases are never consumed; the box still gets them.
            return false;
        }
        // A key's text is searched when the key comes up.
        m_keyDown = true;
        // Only a plain Enter press is handled here; every other press goes on to the box.
        if (modified || !isEnter(key->key()))
            return false;
        // 13 is the ASCII carriage return. Returning true keeps the Enter press from the box.
        int code = 13;
        m_form->txtsearch_KeyPress(code);
        return true;
    }

private:
    FrmMaster *m_form;
    bool m_keyDown = false;
};

} // namespace

void FrmMaster::connectSearchBar()
{
    connect(cboColNames, &QComboBox::activated, this, &FrmMaster::cboColNames_Click);
    connect(optAscend, &QRadioButton::clicked, this, &FrmMaster::optAscend_Click);
    connect(optDescend, &QRadioButton::clicked, this, &FrmMaster::optDescend_Click);
    new SearchKeys(this, txtsearch);
}

void FrmMaster::sortGrid(int column, int mode)
{
    // Grid rows 1 to rows()-1 are ranked by displayed text, and each grid row then becomes its
    // model row. Grid order {3,1,2} turns into model order {2,0,1}. reorderRows also records the
    // column and mode that the early return checks.
    FlexGridModel *model = flexMaster->gridModel();
    if (model->sortedColumn() == column && model->sortedMode() == mode)
        return;
    std::vector<int> order = Search::sortedRows(
        1, flexMaster->rows() - 1, [&](int row) { return flexMaster->textMatrix(row, column); },
        Search::SortMode(mode));
    for (int &row : order)
        --row; // grid rows to the model's
    model->reorderRows(order, column, mode);
}

void FrmMaster::cboColNames_Click()
{
    trapErrors(FormName, QStringLiteral("cboColNames_Click"), [&] {
        // With no heading picked, nothing is sorted; the order buttons clear the pick.
        if (cboColNames->currentIndex() < 0)
            return;
        HourGlass wait;
        // The sort mode comes from the direction together with the current row's text in that
        // column.
        const int column =
            Search::sortColumn(cboColNames->currentText(), cboColNames->currentData().toInt());
        const Search::SortMode mode =
            Search::sortMode(!optDescend->isChecked(), currentCell(column));
        sortGrid(column, int(mode));
    });
}

void FrmMaster::optAscend_Click()
{
    // Choosing a direction clears the heading. The sort in the new direction happens when the user
    // picks a heading again.
    trapErrors(
        FormName, QStringLiteral("optAscend_Click"), [&] { cboColNames->setCurrentIndex(-1); });
}

void FrmMaster::optDescend_Click()
{
    trapErrors(
        FormName, QStringLiteral("optDescend_Click"), [&] { cboColNames->setCurrentIndex(-1); });
}

void FrmMaster::txtsearch_KeyPress(int &keyAscii)
{
    trapErrors(FormName, QStringLiteral("txtsearch_KeyPress"), [&] {
        // With Search All the release of Enter searches the database instead.
        if (!chkSearchAll->isChecked())
            EnterToTab(keyAscii);
    });
}

void FrmMaster::txtsearch_KeyUp(int keyCode)
{
    trapErrors(FormName, QStringLiteral("txtsearch_KeyUp"), [&] {
        // Up arrow moves the focus to the grid without searching.
        if (keyCode == Qt::Key_Up) {
            flexMaster->setFocus();
            return;
        }
        // Search All with Enter and a chosen heading searches the database. Search All with Enter
        // but no heading falls through to flexMaster_EnterCell without searching. Every other
        // release searches the loaded grid.
        if (isEnter(keyCode) && chkSearchAll->isChecked()) {
            const int entry = cboSearch->currentIndex();
            if (entry >= 0) {
                // The search ends with the cell entry and the empty-list
                // states; entering the cell again would enable Edit and
                // Delete on an empty list.
                SearchTheWordFromTable();
                // The refill's NameGrid empties cboSearch and clears its selection, so the user's
                // heading is put back for the next search.
                cboSearch->setCurrentIndex(entry);
                return;
            }
        } else {
            searchtheword();
        }
        flexMaster_EnterCell();
    });
}

void FrmMaster::txtsearch_Change()
{
    trapErrors(FormName, QStringLiteral("txtsearch_Change"), [&] {
        searchtheword();
        flexMaster_EnterCell();
    });
}

void FrmMaster::searchtheword()
{
    trapErrors(FormName, QStringLiteral("searchtheword"), [&] {
        const QString typed = txtsearch->text();
        // A search needs a heading and some text; text of only spaces does nothing.
        if (cboSearch->currentIndex() < 0 || typed.trimmed().isEmpty())
            return;
        const int column = cboSearch->currentData().toInt();
        // The grid is re-sorted on the searched column before every search; sortGrid skips the
        // work when that sort is already in place.
        sortGrid(column, int(Search::SortMode::StringAscending));
        const std::optional<int> found = Search::findFirst(
            flexMaster->rows(), [&](int row) { return flexMaster->textMatrix(row, column); },
            typed);
        // found is a grid row, and its whole row is selected. When nothing is found, the selection
        // stays.
        if (found)
            flexMaster->selectWholeRow(*found);
    });
}

void FrmMaster::SearchTheWordFromTable()
{
    trapErrors(FormName, QStringLiteral("SearchTheWordFromTable"), [&] {
        HourGlass wait;
        // The request takes the company, department, year and from-date of the session, plus the
        // chosen heading and the typed text.
        Search::Request request;
        request.companyId = GIntCompanyID;
        request.departmentId = GIntDepartmentID;
        request.financialId = GIntFinancialID;
        request.fromDate = dtFromDate;
        request.heading = cboSearch->currentText();
        request.text = txtsearch->text();
        const std::optional<SettlementList::Listing> listing = Search::searchAll(adoCon(), request);
        // If the search gives no listing, the grid keeps its rows.
        if (!listing)
            return;
        // The table name is set here, so the refill's NameGrid reads this table's headings.
        GStrGridTable = QStringLiteral("CustomerSettlementHeader");
        GridPopulate(*listing, GStrGridTable, QString());
        sortGrid(ColId, int(Search::SortMode::GenericAscending));
        // The current row stays the last one, as the fill left it: the highest id.
        flexMaster->selectWholeRow(flexMaster->rows() - 1);
        // Rights are applied again after the refill and the new selection.
        UserRights();
    });
}
