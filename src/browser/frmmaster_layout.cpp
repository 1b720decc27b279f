/*
 * Builds the settlement browser window in code and wires it to the FrmMaster handlers. It creates
 * a Browse group with the sort-and-search bar above the grid, a row of command buttons under it,
 * and the SettlementGridModel that the grid displays. buildControls has to run before any handler
 * touches these members. It ends by making the window filter events for itself and every child,
 * and then hands over to connectSearchBar.
 */
#include "frmmaster.h"

#include "basdividozori.h"
#include "flexgrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {
const QString FormName = QStringLiteral("FrmMaster");
} // namespace

void FrmMaster::buildControls()
{
    setObjectName(FormName);
    setWindowTitle(QStringLiteral("Customer Settlement"));
    setSizeGripEnabled(true);

    fraBrowse = new QGroupBox(QStringLiteral("Browse"), this);
    fraBrowse->setObjectName(QStringLiteral("fraBrowse"));

    lblsearch = new QLabel(QStringLiteral("&Search On:"), fraBrowse);
    lblsearch->setObjectName(QStringLiteral("lblsearch"));
    cboColNames = new QComboBox(fraBrowse);
    cboColNames->setObjectName(QStringLiteral("cboColNames"));
    cboColNames->setMinimumWidth(140);
    optAscend = new QRadioButton(QStringLiteral("Ascending"), fraBrowse);
    optAscend->setObjectName(QStringLiteral("optAscend"));
    // Ascending starts checked, so the first sort is ascending; cboColNames_Click reads the
    // direction from optDescend.
    optAscend->setChecked(true);
    optDescend = new QRadioButton(QStringLiteral("Descending"), fraBrowse);
    optDescend->setObjectName(QStringLiteral("optDescend"));
    // cboSearch picks the column that txtsearch searches in, apart from cboColNames, which picks
    // the sort column.
    cboSearch = new QComboBox(fraBrowse);
    cboSearch->setObjectName(QStringLiteral("cboSearch"));
    cboSearch->setMinimumWidth(140);
    txtsearch = new QLineEdit(fraBrowse);
    txtsearch->setObjectName(QStringLiteral("txtsearch"));
    chkSearchAll = new QCheckBox(QStringLiteral("Search &All"), fraBrowse);
    chkSearchAll->setObjectName(QStringLiteral("chkSearchAll"));
    chkSearchAll->setToolTip(QStringLiteral("Shortcut: Alt+A"));
    // Alt+S from the label's mnemonic moves the focus to cboColNames.
    lblsearch->setBuddy(cboColNames);

    // The model is parented to the window and built before the grid that shows it. The grid code
    // reaches the rows through m_rows.
    m_rows = new SettlementGridModel(this);
    flexMaster = new FlexGrid(m_rows, fraBrowse);
    flexMaster->setObjectName(QStringLiteral("flexMaster"));

    auto *search = new QHBoxLayout;
    search->addWidget(lblsearch);
    search->addWidget(cboColNames);
    search->addWidget(optAscend);
    search->addWidget(optDescend);
    search->addSpacing(16);
    search->addWidget(cboSearch);
    // Stretch factor 1 gives the search box all the spare width.
    search->addWidget(txtsearch, 1);
    search->addWidget(chkSearchAll);
    auto *browse = new QVBoxLayout(fraBrowse);
    browse->addLayout(search);
    browse->addWidget(flexMaster, 1);

    auto makeButton = [this](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        // With autoDefault off, Enter does not press these buttons, so Enter stays with the grid
        // and the search box.
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
        return b;
    };
    cmdnew = makeButton("cmdnew", "&New");
    CmdEdit = makeButton("CmdEdit", "&Edit");
    CmdDelete = makeButton("CmdDelete", "&Delete");
    cmdpreview = makeButton("cmdpreview", "&Preview");
    cmdHistory = makeButton("cmdHistory", "&History");
    CmdClose = makeButton("CmdClose", "&Close");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdnew);
    buttons->addWidget(CmdEdit);
    buttons->addWidget(CmdDelete);
    buttons->addWidget(cmdpreview);
    buttons->addWidget(cmdHistory);
    buttons->addStretch();
    buttons->addWidget(CmdClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(fraBrowse, 1);
    layout->addLayout(buttons);
    resize(980, 620);

    connect(cmdnew, &QPushButton::clicked, this, &FrmMaster::cmdNew_Click);
    connect(CmdEdit, &QPushButton::clicked, this, &FrmMaster::CmdEdit_Click);
    connect(CmdDelete, &QPushButton::clicked, this, &FrmMaster::CmdDelete_Click);
    connect(CmdClose, &QPushButton::clicked, this, &FrmMaster::cmdClose_Click);
    connect(cmdpreview, &QPushButton::clicked, this, &FrmMaster::cmdPreview_Click);
    connect(cmdHistory, &QPushButton::clicked, this, &FrmMaster::cmdHistory_Click);
    connect(flexMaster, &FlexGrid::enterCell, this, &FrmMaster::flexMaster_EnterCell);
    connect(flexMaster, &FlexGrid::selChange, this, &FrmMaster::flexMaster_SelChange);
    connect(flexMaster, &QAbstractItemView::doubleClicked, this, &FrmMaster::flexMaster_DblClick);
    // Enter on the grid acts like a double click, and Ctrl+Enter is left for the window's own key
    // handling.
    connect(
        flexMaster, &FlexGrid::keyPressed, this, [this](int key, Qt::KeyboardModifiers modifiers) {
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
                !(modifiers & Qt::ControlModifier))
                trapErrors(FormName, QStringLiteral("flexMaster_KeyPress"),
                    [&] { flexMaster_DblClick(); });
        });

    // Keys for the whole window, whichever control has the focus.
    installEventFilter(this);
    // Only widgets that exist at this point get the filter, so this has to come after every
    // control above is built.
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    // SearchKeys installs its filter on txtsearch after the window's filter, and Qt runs the most
    // recently installed filter first, so SearchKeys sees the box's keys first.
    connectSearchBar();
}
