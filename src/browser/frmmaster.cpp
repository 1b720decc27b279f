#include "frmmaster.h"

#include "basdividozori.h"
#include "connection.h"
#include "flexgrid.h"
#include "frmcust.h"
#include "messagebox.h"
#include "suitecomponents.h"
#include "textforms.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cmath>

using namespace BasDiviDozori;

namespace {
const QString FormName = QStringLiteral("FrmMaster");
const QColor Red(255, 0, 0);
// The flex grid's colour for several selected rows (0xFFFF00 in BGR).
const QColor SeveralRowsText(0, 255, 255);
constexpr int TwipsPerCharacter = 130;

} // namespace

FrmMaster::FrmMaster(QWidget *parent) : QDialog(parent)
{
    buildControls();
    GFlexMaster = flexMaster;
}

FrmMaster::~FrmMaster() = default;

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
    optAscend->setChecked(true);
    optDescend = new QRadioButton(QStringLiteral("Descending"), fraBrowse);
    optDescend->setObjectName(QStringLiteral("optDescend"));
    cboSearch = new QComboBox(fraBrowse);
    cboSearch->setObjectName(QStringLiteral("cboSearch"));
    cboSearch->setMinimumWidth(140);
    txtsearch = new QLineEdit(fraBrowse);
    txtsearch->setObjectName(QStringLiteral("txtsearch"));
    chkSearchAll = new QCheckBox(QStringLiteral("Search &All"), fraBrowse);
    chkSearchAll->setObjectName(QStringLiteral("chkSearchAll"));
    chkSearchAll->setToolTip(QStringLiteral("Shortcut: Alt+A"));
    lblsearch->setBuddy(cboColNames);

    flexMaster = new FlexGrid(fraBrowse);
    flexMaster->setObjectName(QStringLiteral("flexMaster"));

    auto *search = new QHBoxLayout;
    search->addWidget(lblsearch);
    search->addWidget(cboColNames);
    search->addWidget(optAscend);
    search->addWidget(optDescend);
    search->addSpacing(16);
    search->addWidget(cboSearch);
    search->addWidget(txtsearch, 1);
    search->addWidget(chkSearchAll);
    auto *browse = new QVBoxLayout(fraBrowse);
    browse->addLayout(search);
    browse->addWidget(flexMaster, 1);

    auto makeButton = [this](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
        return b;
    };
    cmdnew = makeButton("cmdnew", "&New");
    CmdEdit = makeButton("CmdEdit", "&Edit");
    CmdDelete = makeButton("CmdDelete", "&Delete");
    cmdpreview = makeButton("cmdpreview", "&Preview");
    CmdClose = makeButton("CmdClose", "&Close");
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(cmdnew);
    buttons->addWidget(CmdEdit);
    buttons->addWidget(CmdDelete);
    buttons->addWidget(cmdpreview);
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
    connect(flexMaster, &FlexGrid::enterCell, this, &FrmMaster::flexMaster_EnterCell);
    connect(flexMaster, &FlexGrid::selChange, this, &FrmMaster::flexMaster_SelChange);
    connect(flexMaster, &QAbstractItemView::doubleClicked, this, &FrmMaster::flexMaster_DblClick);
    connect(flexMaster, &FlexGrid::keyPressed, this, [this](int key, Qt::KeyboardModifiers modifiers) {
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !(modifiers & Qt::ControlModifier))
            trapErrors(FormName, QStringLiteral("flexMaster_KeyPress"), [&] { flexMaster_DblClick(); });
    });

    // Keys for the whole window, whichever control has the focus.
    installEventFilter(this);
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
    connectSearchBar();
}

int FrmMaster::showModal()
{
    Form_Load();
    return exec();
}

BoundQuery FrmMaster::browserQuery(const Connection &connection, qint16 companyId,
                                   qint16 departmentId, qint16 financialId, const QDate &fromDate)
{
    BoundQuery q;
    q.sql = QStringLiteral(
        "select cs.CSID, cs.CSNo, cs.CSDate, "
        "case when cs.receiptid is not null then r.ReceiptNo "
        "when cs.dcnid is not null then dcn.dcnno "
        "when g.grnhgoodsreturnnoteid is not null then g.grnhgoodsreturnnoteno "
        "when cs.losdcnid is not null then spi.IhInvoiceNo end as ReceiptNo, "
        "c.CustomerName, "
        "case cs.cancelled when 1 then 'Yes' when 0 then 'No' end as Cancelled "
        "from CustomerSettlementHeader cs "
        "left outer join Receiptvoucherheader r on cs.companyid = r.companyid and cs.receiptid = r.receiptid "
        "left outer join debitcreditnote dcn on cs.companyid = dcn.dcncompanyid and cs.dcnid = dcn.dcnid "
        "left outer join losgoodsreturnnoteheader g on cs.companyid = g.GrnCompanyID "
        "and cs.shopid = g.grnhshopid and cs.losGoodsreturnnoteID = g.GrnhGoodsreturnnoteID "
        "left outer join losSpecialInvoiceHeader spi on cs.shopid = spi.ihshopid "
        "and cs.losdcnid = spi.ihinvoiceid, "
        "aCustomerMaster c "
        "where cs.CompanyID = ? and cs.CSDate >= ? "
        "and cs.CustomerID = c.CustomerID and c.companyid = cs.companyid ");
    q.params << companyId << fromDate;
    if (departmentId != 0) {
        q.sql += QStringLiteral("and cs.DepartmentID = ? ");
        q.params << departmentId;
    }
    q.sql += QStringLiteral("and cs.FinancialID = ? ");
    q.params << financialId;
    // Shorter numbers first, then by text: 9 before 10.
    q.sql += QStringLiteral("order by length(cs.CSNo), ") + connection.textOrder(QStringLiteral("cs.CSNo"));
    return q;
}

void FrmMaster::Form_Load()
{
    trapErrors(FormName, QStringLiteral("Form_Load "), [&] {
        GIntInterfaceID = InterfaceId;
        objDb = createSuite<ClsCommonDb>("CommonModule.clsCommonDb", this);
        objGen = createSuite<ClsCommonGen>("CommonModule.clsCommonGen", this);
        delete GObjUserAuditing;
        GObjUserAuditing = createSuite<ClsUserAuditing>("UserAuditing.clsUserAuditing");
        Connection *connection = &adoCon();
        GObjUserAuditing->OpenObject(connection, GIntCompanyID, GIntUserID, GIntDepartmentID,
                                     InterfaceId, QDateTime::currentDateTime());
        GAdoCon = connection;

        m_helpFile = QCoreApplication::applicationDirPath() + QStringLiteral("/Help/CustomerSettlement.chm");

        move(0, 0);
        setWindowTitle(QStringLiteral("Customer Settlement"));
        objDb->setAdocon(&adoCon());
        delete GObjFormColor;
        GObjFormColor = createSuite<ClsFormcolor>("Formcolor.clsFormcolor");
        GObjFormColor->Applyformcolor(this);

        if (!adoCon().isOpen())
            throw DbError(DbErrorNumber::Unspecified, QStringLiteral("Connection"),
                          QStringLiteral("The database connection is not open."));

        // A company without settings starts its window at the process date;
        // a user without a row belongs to no group.
        objDb->setStrTableName(QStringLiteral("aSettings"));
        const qint16 previousDays = qint16(
            objDb->fnReturnField(QStringLiteral("noofpreviousdays"), QStringLiteral("companyid = ?"),
                                 {GIntCompanyID})
                .toInt());
        objDb->setStrTableName(QStringLiteral("ausers where userid = ?"), {GIntUserID});
        GIntUserGroupID = qint16(objDb->fnReturnField(QStringLiteral("usergroupid")).toInt());

        dtFromDate = GDtProcessDate.addDays(-previousDays);
        GStrGridTable = QStringLiteral("CustomerSettlementHeader");

        // Lay out before the window shows, so the grid knows its width for the columns.
        layout()->activate();
        fraBrowse->layout()->activate();
        {
            HourGlass wait;
            GridPopulate(browserQuery(adoCon(), GIntCompanyID, GIntDepartmentID, GIntFinancialID,
                                      dtFromDate),
                         QStringLiteral("CustomerSettlementHeader"), QString());
        }
        UserRights();
        flexMaster_EnterCell();
        if (flexMaster->textMatrix(1, ColNumber).isEmpty()) {
            CmdEdit->setEnabled(false);
            CmdDelete->setEnabled(false);
        }
        if (currentRowCancelled())
            CmdDelete->setEnabled(false);
    });
    m_loaded = true;
    emit loaded();
}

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

        RecordSet rs = adoCon().openRecordSet(query.sql, query.params);
        const int fields = rs.fieldCount();
        QList<int> longest(fields, 0);
        QList<FlexGridModel::Row> rows;
        int count = 0;
        for (; !rs.eof(); rs.moveNext()) {
            FlexGridModel::Row row;
            row.cells.reserve(fields);
            for (int i = 0; i < fields; ++i) {
                const QVariant v = rs.field(i);
                QString text = i == ColDate ? TextForms::date(TextForms::toDate(v))
                                            : TextForms::fieldText(v);
                longest[i] = qMax(longest[i], int(text.size()));
                row.cells.append(std::move(text));
            }
            rows.append(std::move(row));
            // Keeps the window painting during a long fill; input waits until
            // the grid is complete.
            if (++count % 100 == 0)
                QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        rs.close();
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
        RecordSet rs = adoCon().openRecordSet(
            QStringLiteral("select tc.columnheader, tc.columnname from atables t, atablecolumns tc "
                           "where t.tableid = tc.tableid and t.tablename = ? order by tc.columnid"),
            {tableName});
        if (!rs.eof())
            rs.moveNext(); // the dictionary's entry for the hidden id column
        int listed = 0;
        for (int i = 1; !rs.eof() && i < flexMaster->cols(); rs.moveNext(), ++i) {
            const QString heading = rs.field(0).toString().trimmed();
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
        int sum = 0;
        for (int i = 0; i < flexMaster->cols(); ++i)
            sum += flexMaster->colWidth(i);
        const int width = flexMaster->widthTwips();
        if (flexMaster->cols() > 1 && width - 315 > sum) {
            const int extra = width - sum - 15;
            const int share = int(std::lround(double(extra) / (flexMaster->cols() - 1)));
            for (int i = 1; i < flexMaster->cols(); ++i)
                flexMaster->setColWidth(i, flexMaster->colWidth(i) + share);
        }

        std::unique_ptr<ClsMasterGridSetting> settings(
            createSuite<ClsMasterGridSetting>("MasterGridSetting.clsMasterGridSetting"));
        Connection *connection = &adoCon();
        settings->fnGridSettings(GIntUserID, GIntCompanyID, flexMaster, connection, true);
        GAdoCon = connection;

        GridRowColor();
        flexMaster->selectWholeRow(flexMaster->rows() - 1);
    });
}

void FrmMaster::GridRowColor()
{
    trapErrors(FormName, QStringLiteral("GridRowColor"), [&] {
        cmdnew->setEnabled(fnUserRights(QStringLiteral("N")));
        CmdEdit->setEnabled(fnUserRights(QStringLiteral("E")));
        CmdDelete->setEnabled(!currentRowCancelled() && fnUserRights(QStringLiteral("D")));
        for (int r = 1; r < flexMaster->rows(); ++r)
            if (flexMaster->textMatrix(r, ColCancelled) == u"Yes")
                flexMaster->setRowForeColor(r, Red);
    });
}

void FrmMaster::UserRights()
{
    trapErrors(FormName, QStringLiteral("UserRights"), [&] {
        RecordSet rs = adoCon().openRecordSet(
            QStringLiteral("select functionrights from auserrights where userid = ? and interfaceid = ?"),
            {GIntUserID, InterfaceId});
        if (rs.eof())
            return;
        strRights = rs.field(0).toString();
        cmdnew->setEnabled(fnUserRights(QStringLiteral("N")));
        CmdEdit->setEnabled(fnUserRights(QStringLiteral("E")));
        CmdDelete->setEnabled(fnUserRights(QStringLiteral("D")));
        cmdpreview->setEnabled(fnUserRights(QStringLiteral("P")));
    });
}

bool FrmMaster::fnUserRights(const QString &letter)
{
    const QString wanted = letter.trimmed().toUpper();
    strRights = strRights.trimmed().toUpper();
    return !wanted.isEmpty() && strRights != u"ADMIN" && strRights.contains(wanted);
}

void FrmMaster::DiableEnableControls(bool state)
{
    trapErrors(FormName, QStringLiteral("DiableEnableControls"), [&] {
        if (fnUserRights(QStringLiteral("D")))
            CmdDelete->setEnabled(state);
        if (fnUserRights(QStringLiteral("E")))
            CmdEdit->setEnabled(state);
        if (fnUserRights(QStringLiteral("N")))
            cmdnew->setEnabled(state);
    });
}

QString FrmMaster::currentCell(int column) const
{
    return flexMaster->textMatrix(flexMaster->row(), column);
}

bool FrmMaster::currentRowCancelled() const { return currentCell(ColCancelled) == u"Yes"; }

void FrmMaster::flexMaster_EnterCell()
{
    if (blnGridLoading)
        return;
    trapErrors(FormName, QStringLiteral("flexMaster_EnterCell"), [&] {
        if (currentRowCancelled()) {
            CmdDelete->setEnabled(false);
            return;
        }
        CmdEdit->setEnabled(fnUserRights(QStringLiteral("E")));
        CmdDelete->setEnabled(fnUserRights(QStringLiteral("D")));
        if (CmdDelete->isEnabled()) {
            const QDate date = TextForms::fromDateText(currentCell(ColDate));
            if (date.isValid() && IsFrozenDate(date))
                CmdDelete->setEnabled(false);
        }
    });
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
            p.setColor(QPalette::HighlightedText, QApplication::palette().color(QPalette::HighlightedText));
        flexMaster->setPalette(p);
    });
}

void FrmMaster::flexMaster_DblClick()
{
    trapErrors(FormName, QStringLiteral("flexMaster_DblClick"), [&] {
        if (CmdEdit->isEnabled() && currentCell(ColCancelled) == u"No")
            CmdEdit_Click();
    });
}

void FrmMaster::cmdNew_Click()
{
    trapErrors(FormName, QStringLiteral("cmdNew_Click"), [&] {
        HourGlass wait;
        if (GObjUserAuditing)
            GObjUserAuditing->LoggedTime = QDateTime::currentDateTime();
        GStrMasterNewEditFlag = QStringLiteral("N");
        frmCust entry(this);
        entry.Form_Load();
        entry.exec();
        flexMaster_SelChange();
    });
}

void FrmMaster::CmdEdit_Click()
{
    trapErrors(FormName, QStringLiteral("CmdEdit_Click "), [&] {
        if (GObjUserAuditing)
            GObjUserAuditing->LoggedTime = QDateTime::currentDateTime();
        GStrMasterNewEditFlag = QStringLiteral("E");
    });
}

void FrmMaster::CmdDelete_Click()
{
    trapErrors(FormName, QStringLiteral("CmdDelete_Click "), [&] {
        const QDate date = TextForms::fromDateText(currentCell(ColDate));
        if (date.isValid() && IsFrozenDate(date)) {
            MessageBoxes::show(this, QStringLiteral("This entry cannot be deleted because the date ") +
                                         QStringLiteral("is before account freeze date"));
            return;
        }
    });
}

void FrmMaster::cmdClose_Click()
{
    trapErrors(FormName, QStringLiteral("cmdClose_Click"), [&] { close(); });
}

void FrmMaster::closeEvent(QCloseEvent *event)
{
    if (m_loaded) {
        trapErrors(FormName, QStringLiteral("Form_Unload"), [&] {
            ClsMasterGridSetting settings;
            settings.saveGridSettings(GIntUserID, GIntCompanyID, flexMaster, adoCon());
        });
    }
    QDialog::closeEvent(event);
}

bool FrmMaster::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate && cmdnew->isVisible() && cmdnew->isEnabled())
        cmdnew->setFocus();
    return QDialog::event(event);
}

bool FrmMaster::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    const bool ctrl = key->modifiers() & Qt::ControlModifier;
    bool handled = false;
    trapErrors(FormName, QStringLiteral("Form_KeyPress"), [&] {
        if (ctrl && key->key() == Qt::Key_D) {
            flexMaster->setFocus();
            handled = true;
        } else if (ctrl && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            if (cmdnew->isEnabled())
                cmdNew_Click();
            handled = true;
        }
    });
    if (handled)
        return true;
    if ((watched == cboColNames || watched == cboSearch) &&
        (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
        int code = 13;
        trapErrors(FormName, watched == cboColNames ? QStringLiteral("cboColNames_KeyPress")
                                                    : QStringLiteral("cboSearch_KeyPress"),
                   [&] { EnterToTab(code); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
