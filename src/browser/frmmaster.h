#pragma once

#include "connection.h"
#include "session.h"

#include <QDate>
#include <QDialog>
#include <QHash>
#include <QPointer>
#include <QVariant>

class ClsCommonDb;
class ClsCommonGen;
class FlexGrid;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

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

    void GridPopulate(const BoundQuery &query, const QString &tableName, const QString &extra);
    void NameGrid(const QString &tableName, QList<int> &longest);
    void GridRowColor();
    void UserRights();
    bool fnUserRights(const QString &letter);
    void DiableEnableControls(bool state);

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
    // The commands as the rights and the current row allow, after the grid is filled.
    void resetCommands();
    // Delete's steps after the question: the cancellation, then the buttons
    // and the selection of row r.
    void cancelCurrent();
    void resetAfterDelete(int r);
    // History is there for every listed settlement, cancelled ones too, to
    // a user who may preview.
    void historyCommandState();

    QGroupBox *fraBrowse;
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
    QDate dtFromDate;
    bool blnGridLoading = false;
    bool m_loaded = false;
    QString m_helpFile;
    QHash<QString, QStringList> m_headings; // column headings per table
    // The key of the cancellation being tried on a settlement: kept while the
    // connection drops and Delete is pressed again, so it is never made twice.
    QString m_cancelKey;
    qint32 m_cancelKeyFor = 0;
};

namespace BasDiviDozori {
// The browser's grid, refreshed in place after a save or a cancellation.
inline QPointer<FlexGrid> GFlexMaster;
// Refreshes the browser row of a saved or cancelled settlement.
void UpdateEditedRow(const QString &condition, const QVariantList &params, qint32 settlementId);
} // namespace BasDiviDozori
