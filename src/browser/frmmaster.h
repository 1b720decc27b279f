#pragma once

#include "connection.h"
#include "flexgrid.h"
#include "session.h"
#include "settlementlist.h"

#include <QDate>
#include <QDialog>
#include <QHash>
#include <QVariant>

class ClsCommonDb;
class ClsCommonGen;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The browser's settlements as the grid shows them: typed rows, turned into
// the grid's texts only when a cell is read. An empty list shows one blank row.
class SettlementGridModel : public FlexGridModel {
    Q_OBJECT
public:
    using FlexGridModel::FlexGridModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QString cellText(int row, int column) const override;
    QColor rowFore(int row) const override;
    void setRowFore(int row, const QColor &color) override;

    void reset(std::vector<SettlementList::Row> rows);
    // The settlement of a model row; nothing for the blank row.
    const SettlementList::Row *settlement(int row) const;
    // The model row of a settlement; -1 when it is not listed.
    int rowOf(qint32 settlementId) const;
    bool isBlank() const { return m_blank; }
    void replace(int row, SettlementList::Row settlement);
    // A new last row, or the blank row filled.
    void append(SettlementList::Row settlement);
    // The length of each column's longest text.
    QList<int> longestTexts() const;

protected:
    void permuteRows(const std::vector<int> &order) override;

private:
    std::vector<SettlementList::Row> m_rows;
    std::vector<QColor> m_fore; // by row, as far as one was set
    bool m_blank = false;
};

// The settlement browser: the company's recent settlements and the commands.
// Its files split by role: layout, the grid, the commands and their rights.
class FrmMaster : public QDialog {
    Q_OBJECT
public:
    static constexpr int ColId = 0, ColNumber = 1, ColDate = 2, ColReference = 3, ColCustomer = 4,
                         ColCancelled = 5;

    explicit FrmMaster(QWidget *parent = nullptr);
    ~FrmMaster() override;

    // Loads, then runs modally until closed.
    int showModal();
    void Form_Load();

    static BoundQuery browserQuery(const Connection &connection, qint16 companyId,
        qint16 departmentId, qint16 financialId, const QDate &fromDate);

    void GridPopulate(
        const SettlementList::Listing &listing, const QString &tableName, const QString &extra);
    void NameGrid(const QString &tableName, QList<int> &longest);
    void GridRowColor();
    void UserRights();
    bool fnUserRights(const QString &letter);
    void DiableEnableControls(bool state);
    // Shows a saved or cancelled settlement again: a listed one in its row,
    // a new one as a new row when the list's own filter takes it.
    void UpdateEditedRow(qint32 settlementId);

    void flexMaster_EnterCell();
    void flexMaster_SelChange();
    void flexMaster_DblClick();
    void cmdNew_Click();
    void CmdEdit_Click();
    void CmdDelete_Click();
    void cmdClose_Click();
    void cmdPreview_Click();
    // The chosen settlement's history, or why the database cannot show one.
    void cmdHistory_Click();

    // The search bar: sorting by a column, finding as the user types, and
    // Search All from the database.
    void cboColNames_Click();
    void optAscend_Click();
    void optDescend_Click();
    void txtsearch_KeyPress(int &keyAscii);
    void txtsearch_KeyUp(int keyCode);
    // Text put in without a key: searched as a key release would.
    void txtsearch_Change();
    void searchtheword();
    void SearchTheWordFromTable();
    // Sorts the grid's rows by a column in a flex grid sort mode, unless they already are.
    void sortGrid(int column, int mode);
    void connectSearchBar();

    FlexGrid *grid() const { return flexMaster; }
    // The current row's settlement; nothing on the empty list's blank row.
    const SettlementList::Row *currentSettlement() const;
    QString rights() const { return strRights; }
    QDate fromDate() const { return dtFromDate; }
    bool isGridLoading() const { return blnGridLoading; }

    QString strCancelReason;

public slots:
    // A settlement was saved from the entry window: its row is shown again.
    void settlementSaved(qint32 settlementId);
    // The entry window files its settlement under this year: the session
    // works in it from now on, and the searches filter on it.
    static void financialYearChosen(qint16 year);

signals:
    // The window is loaded and its grid filled.
    void loaded();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    QString currentCell(int column) const;
    bool currentRowCancelled() const;
    // Every command's state from the rights and the current row: the one
    // place that enables or disables them.
    void setCommandStates();
    // Delete's steps after the question: the cancellation, then the buttons
    // and the selection of row r.
    void cancelCurrent();
    void resetAfterDelete(int r);

    QGroupBox *fraBrowse;
    SettlementGridModel *m_rows;
    FlexGrid *flexMaster;
    QPushButton *cmdnew, *CmdEdit, *CmdDelete, *cmdpreview, *cmdHistory, *CmdClose;
    QLabel *lblsearch;
    QComboBox *cboColNames, *cboSearch;
    QLineEdit *txtsearch;
    QCheckBox *chkSearchAll;
    QRadioButton *optAscend, *optDescend;

    ClsCommonDb *objDb = nullptr;
    ClsCommonGen *objGen = nullptr;
    QString strRights;
    bool m_rightsRead = false; // the user has a rights row
    QDate dtFromDate;
    // What the grid lists, so a saved settlement is asked of the same filter.
    SettlementList::Listing m_listing;
    bool blnGridLoading = false;
    bool m_loaded = false;
    QString m_helpFile;
    QHash<QString, QStringList> m_headings; // column headings per table
    // The key of the cancellation being tried on a settlement: kept while the
    // connection drops and Delete is pressed again, so it is never made twice.
    QString m_cancelKey;
    qint32 m_cancelKeyFor = 0;
};
