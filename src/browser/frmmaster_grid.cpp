#include "frmmaster.h"

#include "basdividozori.h"
#include "flexgrid.h"
#include "rights.h"
#include "settlementlist.h"
#include "suitecomponents.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPushButton>

using namespace BasDiviDozori;

namespace {
const QString FormName = QStringLiteral("FrmMaster");
const QColor Red(255, 0, 0);
// The flex grid's colour for several selected rows (0xFFFF00 in BGR).
const QColor SeveralRowsText(0, 255, 255);
constexpr int TwipsPerCharacter = 130;
} // namespace

void FrmMaster::GridPopulate(const BoundQuery &query, const QString &tableName, const QString &)
{
    blnGridLoading = true;
    trapErrors(FormName, QStringLiteral("GridPopulate "), [&] {
        GStrGridTable = tableName;
        GStrGridSQL = query.sql;
        GGridSQLParams = query.params;
        flexMaster->clearGrid();
        flexMaster->setRows(2);
        flexMaster->setColWidth(ColId, 0);

        QElapsedTimer painted;
        painted.start();
        QList<int> longest;
        QList<FlexGridModel::Row> rows;
        const int fields = SettlementList::fetchEach(
            adoCon(), query,
            [&](QStringList &&cells) {
                if (longest.size() < cells.size())
                    longest.resize(cells.size(), 0);
                for (int i = 0; i < cells.size(); ++i)
                    longest[i] = qMax(longest[i], int(cells[i].size()));
                rows.append({std::move(cells), {}});
            },
            [&painted] {
                // Keeps the window painting during a long fill; input waits until
                // the grid is complete. A fill that is over in a blink yields nothing.
                if (painted.elapsed() < 40)
                    return;
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                painted.restart();
            });
        longest.resize(fields, 0);
        if (rows.isEmpty()) {
            FlexGridModel::Row empty;
            empty.cells.resize(fields);
            rows.append(empty);
        }
        flexMaster->gridModel()->reset(fields, std::move(rows));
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
        for (int i = 1; i <= headings.size() && i < flexMaster->cols(); ++i) {
            const QString &heading = headings[i - 1];
            flexMaster->setTextMatrix(0, i, heading);
            cboColNames->addItem(heading, i);
            cboSearch->addItem(heading, i);
            if (longest.size() <= i)
                longest.resize(i + 1);
            longest[i] = qMax(longest[i], int(heading.size()));
            listed = i;
        }
        cboColNames->setCurrentIndex(-1);
        cboSearch->setCurrentIndex(-1);
        for (int i = 1; i <= listed; ++i) {
            const int wanted = longest[i] * TwipsPerCharacter;
            if (wanted > flexMaster->colWidth(i))
                flexMaster->setColWidth(i, wanted);
        }
        std::unique_ptr<ClsMasterGridSetting> settings(
            createSuite<ClsMasterGridSetting>("MasterGridSetting.clsMasterGridSetting"));
        Connection *connection = &adoCon();
        settings->fnGridSettings(GIntUserID, GIntCompanyID, flexMaster, connection, true);
        GAdoCon = connection;
        // The spare width is shared after the user's own widths are in, and
        // again whenever the window's width changes.
        flexMaster->fitColumns();

        GridRowColor();
        flexMaster->selectWholeRow(flexMaster->rows() - 1);
    });
}

void FrmMaster::GridRowColor()
{
    trapErrors(FormName, QStringLiteral("GridRowColor"), [&] {
        const Rights::Commands allowed = Rights::commands(strRights);
        cmdnew->setEnabled(allowed.create);
        CmdEdit->setEnabled(allowed.edit);
        CmdDelete->setEnabled(Rights::mayDelete(strRights, currentRowCancelled(), false));
        for (int r = 1; r < flexMaster->rows(); ++r)
            if (flexMaster->textMatrix(r, ColCancelled) == u"Yes")
                flexMaster->setRowForeColor(r, Red);
    });
}

QString FrmMaster::currentCell(int column) const
{
    return flexMaster->textMatrix(flexMaster->row(), column);
}

bool FrmMaster::currentRowCancelled() const
{
    return currentCell(ColCancelled) == u"Yes";
}

void FrmMaster::flexMaster_SelChange()
{
    if (blnGridLoading)
        return;
    trapErrors(FormName, QStringLiteral("flexMaster_SelChange"), [&] {
        QPalette p = flexMaster->palette();
        const int selected = flexMaster->selectedRowCount();
        const QColor fore = flexMaster->rowForeColor(flexMaster->row());
        const QColor windowText = QApplication::palette().color(QPalette::Text);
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
    DiableEnableControls(true);
    UpdateEditedRow(QStringLiteral("cs.CSID = ?"), {settlementId}, settlementId);
    // The first settlement of an empty list fills its row in place.
    historyCommandState();
}

void FrmMaster::financialYearChosen(qint16 year)
{
    GIntFinancialID = year;
}

namespace BasDiviDozori {

void UpdateEditedRow(const QString &condition, const QVariantList &params, qint32 settlementId)
{
    trapErrors(QStringLiteral("BasDiviDozori"), QStringLiteral("UpdateEditedRow"), [&] {
        FlexGrid *grid = GFlexMaster;
        if (!grid)
            return;
        const int c = grid->cols();
        const bool listed = GStrMasterNewEditFlag == u"E";
        // A new settlement joins the list when the list's own filter takes it;
        // a listed one shows what it now is, though the filter that listed it
        // (a Search All on "No", say) would no longer take it.
        const SettlementList::Rows found = SettlementList::fetch(adoCon(),
            listed ? SettlementList::settlementRow(GIntCompanyID, settlementId)
                   : SettlementList::narrowed({GStrGridSQL, GGridSQLParams}, condition, params));
        if (found.rows.isEmpty())
            return;
        const QStringList &row = found.rows.first();
        const int fields = qMin(c, found.fields);
        if (!listed) {
            if (grid->textMatrix(1, 0).isEmpty() && grid->rows() == 2) {
                for (int i = 0; i < fields; ++i)
                    grid->setTextMatrix(1, i, row[i]);
            } else {
                QStringList cells {QString::number(settlementId)};
                for (int i = 1; i < fields; ++i)
                    cells << row[i];
                grid->addItem(cells.join(u'\t'));
                grid->selectWholeRow(grid->rows() - 1);
            }
        } else if (grid->row() >= 1) {
            for (int i = 1; i < fields; ++i)
                grid->setTextMatrix(grid->row(), i, row[i]);
        }
    });
}

} // namespace BasDiviDozori
