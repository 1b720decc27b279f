#include "frmcust.h"

#include "allocation.h"
#include "basdividozori.h"
#include "connection.h"
#include "flexgrid.h"
#include "frmmaster.h"
#include "frmpopup.h"
#include "invoicelist.h"
#include "messagebox.h"
#include "outstandinginvoices.h"
#include "settlementwriter.h"
#include "validation.h"
#include "suitecomponents.h"
#include "textforms.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QVBoxLayout>

using namespace BasDiviDozori;

namespace {
const QString FormName = QStringLiteral("frmCust ");
const QString DataLost = QStringLiteral("Previously entered  data will be lost. Do you want to continue ?");

// The item data of the chosen entry; reading it without a choice is an error.
QVariant itemId(QComboBox *combo)
{
    if (combo->currentIndex() < 0)
        throw RuntimeError(381, QStringLiteral("DiviDozori"), QStringLiteral("Invalid property array index"));
    return combo->currentData();
}

bool hasChoice(const QComboBox *combo) { return combo->currentIndex() >= 0; }

// An option button that a click only ever selects; its handler runs only when
// the click changed it, as with the suite's option buttons.
class OptionButton : public QRadioButton {
public:
    using QRadioButton::QRadioButton;
    bool changedByClick() const { return m_changed; }

protected:
    void nextCheckState() override
    {
        m_changed = !isChecked();
        if (m_changed)
            setChecked(true);
    }

private:
    bool m_changed = false;
};

} // namespace

frmCust::frmCust(FrmMaster *browser) : QDialog(browser), m_browser(browser)
{
    buildControls();
}

frmCust::~frmCust() = default;

QWidget *frmCust::buddy(const QString &caption, QWidget *control)
{
    auto *label = new QLabel(caption, this);
    label->setBuddy(control);
    return label;
}

void frmCust::buildControls()
{
    setObjectName(QStringLiteral("frmCust"));
    setWindowTitle(QStringLiteral("Customer Settlement"));
    setSizeGripEnabled(true);

    auto combo = [this](const char *name, QWidget *parent) {
        auto *c = new QComboBox(parent);
        c->setObjectName(QLatin1String(name));
        c->setMinimumWidth(160);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        return c;
    };
    auto box = [this](const char *name, bool right) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setEnabled(false);
        if (right)
            e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return e;
    };
    auto date = [this](const char *name, QWidget *parent) {
        auto *d = new QDateEdit(parent);
        d->setObjectName(QLatin1String(name));
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        return d;
    };
    auto option = [](const char *name, const char *caption, QWidget *parent) {
        auto *o = new OptionButton(QString::fromLatin1(caption), parent);
        o->setObjectName(QLatin1String(name));
        o->setAutoExclusive(false); // the handlers clear the others themselves
        return o;
    };
    auto button = [this](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromLatin1(caption), this);
        b->setObjectName(QLatin1String(name));
        b->setAutoDefault(false);
        return b;
    };

    cboCustomer = combo("cboCustomer", this);
    cboCustomer->setMinimumWidth(280);
    cboDept = combo("cboDept", this);
    dtpSettleDate = date("dtpSettleDate", this);
    txtSettleNo = box("txtSettleNo", false);

    frareceiptorcrnote = new QGroupBox(this);
    frareceiptorcrnote->setObjectName(QStringLiteral("frareceiptorcrnote"));
    optReceipts = option("optReceipts", "Adv. &Receipts:", frareceiptorcrnote);
    optCreditnote = option("optCreditnote", "Cr&edit Notes:", frareceiptorcrnote);
    optshopcreditnote = option("optshopcreditnote", "Shop Credit Note", frareceiptorcrnote);
    optsplno = option("optsplno", "&Special Invoice Return", frareceiptorcrnote);
    optGoodsReturn = option("optGoodsReturn", "&Goods Return No", frareceiptorcrnote);
    cboReceipt = combo("cboReceipt", frareceiptorcrnote);
    cboCreditnote = combo("cboCreditnote", frareceiptorcrnote);
    fraGoodsRet = new QGroupBox(frareceiptorcrnote);
    fraGoodsRet->setObjectName(QStringLiteral("fraGoodsRet"));
    cboShop = combo("cboShop", fraGoodsRet);
    cboshopcreditnote = combo("cboshopcreditnote", fraGoodsRet);
    cbosplno = combo("cbosplno", fraGoodsRet);
    cbogoodsreturn = combo("cbogoodsreturn", fraGoodsRet);
    lblShop = new QLabel(QStringLiteral("&Shop:"), fraGoodsRet);
    lblShop->setObjectName(QStringLiteral("lblShop"));
    lblShop->setBuddy(cboShop);
    lblReturnNo = new QLabel(QStringLiteral("&Return No:"), fraGoodsRet);
    lblReturnNo->setObjectName(QStringLiteral("lblReturnNo"));
    lblReturnNo->setBuddy(cbogoodsreturn);

    txtReceiptAmount = box("txtReceiptAmount", true);
    txtSettleSum = box("txtSettleSum", true);
    dtpRefTransDate = date("dtpRefTransDate", frareceiptorcrnote);
    lvwInvoice = new InvoiceListView(this);
    lvwInvoice->setObjectName(QStringLiteral("lvwInvoice"));
    optManual = option("optManual", "&Manual", this);
    optAuto = option("optAuto", "&Automatic", this);
    cmdPreview = button("cmdPreview", "&Preview Refered Transaction");
    cmdOk = button("cmdOk", "&Ok");
    cmdCancel = button("cmdCancel", "&Close");

    auto *header = new QGridLayout;
    header->addWidget(buddy(QStringLiteral("Customer &Name :"), cboCustomer), 0, 0);
    header->addWidget(cboCustomer, 0, 1);
    header->addWidget(buddy(QStringLiteral("&Department :"), cboDept), 0, 2);
    header->addWidget(cboDept, 0, 3);
    header->addWidget(buddy(QStringLiteral("Date :"), dtpSettleDate), 1, 0);
    header->addWidget(dtpSettleDate, 1, 1, Qt::AlignLeft);
    header->addWidget(buddy(QStringLiteral("Settlement No :"), txtSettleNo), 1, 2);
    header->addWidget(txtSettleNo, 1, 3);
    header->setColumnStretch(1, 1);
    header->setColumnStretch(3, 1);

    auto *shops = new QGridLayout(fraGoodsRet);
    shops->addWidget(lblShop, 0, 0);
    shops->addWidget(cboShop, 0, 1);
    shops->addWidget(lblReturnNo, 0, 2);
    // The three shop-document lists share one place; one shows at a time.
    shops->addWidget(cboshopcreditnote, 0, 3);
    shops->addWidget(cbosplno, 0, 3);
    shops->addWidget(cbogoodsreturn, 0, 3);
    shops->setColumnStretch(1, 1);
    shops->setColumnStretch(3, 1);

    auto *sources = new QGridLayout(frareceiptorcrnote);
    sources->addWidget(optReceipts, 0, 0);
    sources->addWidget(cboReceipt, 0, 1);
    sources->addWidget(optCreditnote, 0, 2);
    sources->addWidget(cboCreditnote, 0, 3);
    auto *shopKinds = new QHBoxLayout;
    shopKinds->addWidget(optshopcreditnote);
    shopKinds->addWidget(optsplno);
    shopKinds->addWidget(optGoodsReturn);
    shopKinds->addStretch();
    sources->addLayout(shopKinds, 1, 0, 1, 4);
    sources->addWidget(fraGoodsRet, 2, 0, 1, 4);
    auto *amounts = new QHBoxLayout;
    amounts->addWidget(buddy(QStringLiteral("Amount :"), txtReceiptAmount));
    amounts->addWidget(txtReceiptAmount);
    amounts->addSpacing(12);
    amounts->addWidget(buddy(QStringLiteral("Refered Trans Date::"), dtpRefTransDate));
    amounts->addWidget(dtpRefTransDate);
    amounts->addStretch();
    amounts->addWidget(cmdPreview);
    sources->addLayout(amounts, 3, 0, 1, 4);
    sources->setColumnStretch(1, 1);
    sources->setColumnStretch(3, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(optManual);
    bottom->addWidget(optAuto);
    bottom->addSpacing(24);
    bottom->addWidget(buddy(QStringLiteral("Settlements :"), txtSettleSum));
    bottom->addWidget(txtSettleSum);
    bottom->addStretch();
    bottom->addWidget(cmdOk);
    bottom->addWidget(cmdCancel);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(frareceiptorcrnote);
    layout->addWidget(lvwInvoice, 1);
    layout->addLayout(bottom);
    resize(1000, 680);

    // Opening state of the sources.
    optReceipts->setChecked(true);
    optManual->setChecked(true);
    cboCreditnote->setEnabled(false);
    cboshopcreditnote->setEnabled(false);
    cbosplno->setEnabled(false);
    cbogoodsreturn->setEnabled(false);
    cbosplno->hide();
    cbogoodsreturn->hide();
    lvwInvoice->listModel()->setCheckBoxes(true);

    auto trap = [](const char *name, auto member, frmCust *self) {
        return [self, name, member] { trapErrors(FormName, QLatin1String(name), [&] { (self->*member)(); }); };
    };
    auto onClick = [this, trap](QRadioButton *button, const char *name, auto member) {
        auto handler = trap(name, member, this);
        connect(button, &QRadioButton::clicked, this, [button, handler] {
            if (static_cast<OptionButton *>(button)->changedByClick())
                handler();
        });
    };
    connect(cboCustomer, &QComboBox::currentIndexChanged, this, trap("cboCustomer_Click", &frmCust::cboCustomer_Click, this));
    connect(cboDept, &QComboBox::currentIndexChanged, this, [this] { cboDept_Click(); });
    onClick(optReceipts, "optReceipts_Click", &frmCust::optReceipts_Click);
    onClick(optCreditnote, "optCreditnote_Click", &frmCust::optCreditnote_Click);
    onClick(optshopcreditnote, "optshopcreditnote_Click", &frmCust::optshopcreditnote_Click);
    onClick(optsplno, "optsplno_Click", &frmCust::optsplno_Click);
    onClick(optGoodsReturn, "optGoodsReturn_Click", &frmCust::optGoodsReturn_Click);
    connect(cboShop, &QComboBox::currentIndexChanged, this, trap("cboShop_Click", &frmCust::cboShop_Click, this));
    connect(cboReceipt, &QComboBox::currentIndexChanged, this, trap("cboReceipt_Click", &frmCust::cboReceipt_Click, this));
    connect(cboCreditnote, &QComboBox::currentIndexChanged, this, trap("cboCreditnote_Click", &frmCust::cboCreditnote_Click, this));
    connect(cboshopcreditnote, &QComboBox::currentIndexChanged, this, trap("cboshopcreditnote_Click", &frmCust::cboshopcreditnote_Click, this));
    connect(cbosplno, &QComboBox::currentIndexChanged, this, trap("cbosplno_Click", &frmCust::cbosplno_Click, this));
    connect(cbogoodsreturn, &QComboBox::currentIndexChanged, this, trap("cbogoodsreturn_Click", &frmCust::cbogoodsreturn_Click, this));
    onClick(optAuto, "optAuto_Click", &frmCust::optAuto_Click);
    onClick(optManual, "optManual_Click", &frmCust::optManual_Click);
    connect(lvwInvoice->listModel(), &InvoiceListModel::itemCheck, this, [this](int row) {
        trapErrors(FormName, QStringLiteral("lvwInvoice_ItemCheck"), [&] { lvwInvoice_ItemCheck(row); });
    });
    connect(lvwInvoice, &InvoiceListView::itemClick, this, [this](int row) {
        trapErrors(FormName, QStringLiteral("lvwInvoice_ItemClick"), [&] { lvwInvoice_ItemClick(row); });
    });
    connect(lvwInvoice, &InvoiceListView::dblClick, this, trap("lvwInvoice_DblClick", &frmCust::lvwInvoice_DblClick, this));
    connect(lvwInvoice, &InvoiceListView::enterPressed, this, trap("lvwInvoice_KeyPress", &frmCust::lvwInvoice_DblClick, this));
    connect(lvwInvoice, &InvoiceListView::columnClick, this, [this](int position) {
        trapErrors(FormName, QStringLiteral("lvwInvoice_ColumnClick"), [&] { lvwInvoice_ColumnClick(position); });
    });
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this, trap("cmdCancel_Click", &frmCust::cmdCancel_Click, this));
    connect(cmdPreview, &QPushButton::clicked, this, &frmCust::cmdPreview_Click);

    installEventFilter(this);
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}

bool frmCust::isNew() const { return GStrMasterNewEditFlag == u"N"; }
bool frmCust::isEdit() const { return GStrMasterNewEditFlag == u"E"; }

void frmCust::Form_Load()
{
    trapErrors(FormName, QStringLiteral("Form_Load "), [&] {
        objDb = createSuite<ClsCommonDb>("CommonModule.clsCommonDb", this);
        objDb->setAdocon(&adoCon());
        objGen = createSuite<ClsCommonGen>("CommonModule.clsCommonGen", this);
        if (GObjFormColor)
            GObjFormColor->Applyformcolor(this);
        blnFirstActivate = true;

        LoadUserGroupDepartments();
        QStringList marks;
        QVariantList ids;
        for (qint32 id : GDepartmentIds) {
            marks << QStringLiteral("?");
            ids << id;
        }
        objDb->setStrTableName(QStringLiteral("aDepartmentMaster where departmentid in (") +
                                   marks.join(u',') + u')',
                               ids);
        objDb->populateComboorList(cboDept, QStringLiteral("departmentid"), QStringLiteral("departmentName"));
        {
            const QSignalBlocker quiet(cboDept);
            if (GIntDepartmentID < 1) {
                cboDept->setEnabled(true);
                cboDept->setCurrentIndex(-1);
            } else {
                objGen->selectcomboitembyvalue(cboDept, GIntDepartmentID);
                cboDept->setEnabled(false);
            }
        }

        const QString names = QStringLiteral("c.customername || '--->' || b.currencyname");
        {
            const QSignalBlocker quiet(cboCustomer);
            if (isNew() && GIntDepartmentID > 0) {
                objDb->setStrTableName(
                    QStringLiteral(
                        "acustomermaster c, ashopcustomerdetails sc, ashops s, adepartmentmaster d, "
                        "acurrencymaster b, aUserGroupCusGroupDetails ucg where c.CompanyID = s.CompanyID "
                        "and s.ShopID = sc.ShopID and sc.CustomerID = c.CustomerID "
                        "and d.DepartmentID = s.DepartmentID and d.CompanyID = s.CompanyID "
                        "and d.DepartmentID = ? and d.CompanyID = ? and c.currencyid = b.currencyid "
                        "and c.customerid = ucg.cusgroupid and ucg.usergroupid = ?"),
                    {GIntDepartmentID, GIntCompanyID, GIntUserGroupID});
                objDb->populateComboorList(cboCustomer, QStringLiteral("distinct(c.customerid)"), names);
            }
            if (cboCustomer->count() == 0) {
                objDb->setStrTableName(QStringLiteral("acustomermaster c, acurrencymaster b, aUserGroupCusGroupDetails ucg"));
                objDb->populateComboorList(
                    cboCustomer, QStringLiteral("c.customerid"), names,
                    QStringLiteral("c.CompanyID = ? and c.currencyid = b.currencyid "
                                   "and c.customerid = ucg.cusgroupid and ucg.usergroupid = ?"),
                    {GIntCompanyID, GIntUserGroupID});
            }
        }
        if (isNew()) {
            dtpSettleDate->setDate(GDtProcessDate);
            dtpRefTransDate->setDate(GDtProcessDate);
        }
        intPrevCustomerIndex = -1;
    });
}

bool frmCust::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate) {
        trapErrors(FormName, QStringLiteral("Form_Activate"), [&] {
            if (isEdit())
                dtpSettleDate->setEnabled(false);
            if (blnFirstActivate) {
                setProperty("Tag", QStringLiteral("Loaded"));
                if (GObjUserAuditing)
                    GObjUserAuditing->SaveInToTag(this);
                blnFirstActivate = false;
            }
        });
    }
    return QDialog::event(event);
}

void frmCust::clearList()
{
    lvwInvoice->listModel()->clear();
    ClearListViewHeaderIcon();
}

void frmCust::ClearListViewHeaderIcon()
{
    for (int c = 0; c < InvoiceListModel::ColumnCount; ++c)
        lvwInvoice->listModel()->setHeaderIcon(c, InvoiceListModel::NoIcon);
}

void frmCust::cboCustomer_Click()
{
    if (isEdit() || !hasChoice(cboCustomer))
        return;
    const int index = cboCustomer->currentIndex();
    if (lvwInvoice->invoiceRowCount() > 0 && index != intPrevCustomerIndex) {
        if (MessageBoxes::show(this, DataLost, QMessageBox::Yes | QMessageBox::No) == QMessageBox::No) {
            blnReverting = true;
            cboCustomer->setCurrentIndex(intPrevCustomerIndex);
            return;
        }
        cboshopcreditnote->clear();
        cboshopcreditnote->setEnabled(false);
        clearList();
    }
    if (index != intPrevCustomerIndex && !blnReverting) {
        if (optReceipts->isChecked())
            refillReceiptsOnCustomerChange();
        else if (optCreditnote->isChecked())
            refillCreditNotes();
        else if (optGoodsReturn->isChecked())
            optGoodsReturn_Click();
        else if (optsplno->isChecked())
            optsplno_Click();
        txtReceiptAmount->clear();
        txtSettleSum->clear();
        clearList();
    }
    intPrevCustomerIndex = index;
    blnReverting = false;
}

void frmCust::fillDocuments(QComboBox *combo, const QString &table, const QString &value,
                            const QString &text, QString condition, QVariantList params,
                            const QString &departmentColumn)
{
    // A session bound to a department sees only that department's documents.
    if (GIntDepartmentID != 0) {
        condition += QStringLiteral(" and ") + departmentColumn + QStringLiteral(" = ?");
        params << GIntDepartmentID;
    }
    objDb->setStrTableName(table);
    objDb->populateComboorList(combo, value, text, condition, params);
}

void frmCust::refillReceiptsOnCustomerChange()
{
    fillDocuments(cboReceipt, QStringLiteral("Receiptvoucherheader r, vwadvancepaidreceiptsamounts v"),
                  QStringLiteral("r.receiptid"), QStringLiteral("r.receiptno"),
                  QStringLiteral("r.companyid = v.companyid and v.customerid = ? and r.companyid = ? "
                                 "and r.receiptid = v.receiptid and v.rptamt > v.settledamt and r.ReceiptDate <= ?"),
                  {itemId(cboCustomer), GIntCompanyID, dtpSettleDate->date()}, QStringLiteral("r.departmentid"));
}

void frmCust::refillCreditNotes()
{
    fillDocuments(cboCreditnote, QStringLiteral("debitcreditnote dcn, vwadvancepaidCreditsamounts vw"),
                  QStringLiteral("dcn.dcnid"), QStringLiteral("dcn.dcnno"),
                  QStringLiteral("dcn.DCNcompanyid = vw.DCNcompanyid and dcn.DCNcustomerid = vw.DCNcustomerid "
                                 "and dcn.DCNcustomerid = ? and dcn.DCNID = vw.DCNID and vw.rptamt > vw.settledamt "
                                 "and dcn.DCNcompanyid = ? and dcn.DCNDate <= ?"),
                  {itemId(cboCustomer), GIntCompanyID, dtpSettleDate->date()}, QStringLiteral("dcn.dcnDepartmentID"));
}

void frmCust::cboDept_Click()
{
    const int index = cboDept->currentIndex();
    if (hasChoice(cboDept) && hasChoice(cboCustomer) && hasChoice(cboReceipt) && index != intPrevDeptIndex) {
        if (MessageBoxes::show(this, DataLost, QMessageBox::Yes | QMessageBox::No) == QMessageBox::No) {
            cboDept->setCurrentIndex(intPrevDeptIndex);
            intPrevDeptIndex = 0;
            return;
        }
        cboReceipt->clear();
        clearList();
        intPrevCustomerIndex = 0;
    }
    intPrevDeptIndex = index;
}

QRadioButton *frmCust::option(SourceKind kind) const
{
    switch (kind) {
    case SourceKind::AdvanceReceipt: return optReceipts;
    case SourceKind::CreditNote: return optCreditnote;
    case SourceKind::GoodsReturn: return optGoodsReturn;
    case SourceKind::SpecialReturn: return optsplno;
    case SourceKind::ShopCreditNote: return optshopcreditnote;
    }
    return optReceipts;
}

QComboBox *frmCust::documentCombo(SourceKind kind) const
{
    switch (kind) {
    case SourceKind::AdvanceReceipt: return cboReceipt;
    case SourceKind::CreditNote: return cboCreditnote;
    case SourceKind::GoodsReturn: return cbogoodsreturn;
    case SourceKind::SpecialReturn: return cbosplno;
    case SourceKind::ShopCreditNote: return cboshopcreditnote;
    }
    return cboReceipt;
}

SourceKind frmCust::selectedSource() const
{
    for (const SourceKindInfo &info : sourceKinds())
        if (option(info.kind)->isChecked())
            return info.kind;
    return SourceKind::AdvanceReceipt;
}

void frmCust::chooseSource(SourceKind kind)
{
    option(kind)->setChecked(true);
    sourceClicked(kind);
}

bool frmCust::shopKindPrelude(QRadioButton *clicked)
{
    if (lvwInvoice->invoiceRowCount() < 1)
        return true;
    if (MessageBoxes::show(this, DataLost, QMessageBox::Yes | QMessageBox::No) == QMessageBox::No) {
        clicked->setChecked(false);
        return false;
    }
    clearList();
    return true;
}

void frmCust::departmentCheck()
{
    if (isNew() && !hasChoice(cboDept)) {
        MessageBoxes::show(this, QStringLiteral("Select Department"));
        cboDept->setFocus();
    }
}

void frmCust::applyControlStates(SourceKind kind)
{
    for (const SourceKindInfo &info : sourceKinds())
        option(info.kind)->setChecked(info.kind == kind);
    // Selections are removed without raising the lists' handlers.
    auto off = [](QComboBox *c, bool enabled) {
        const QSignalBlocker quiet(c);
        c->setEnabled(enabled);
        c->setCurrentIndex(-1);
    };
    auto emptied = [](QComboBox *c) {
        const QSignalBlocker quiet(c);
        c->clear();
    };
    switch (kind) {
    case SourceKind::AdvanceReceipt:
        cboReceipt->setEnabled(true);
        off(cboCreditnote, false);
        emptied(cboshopcreditnote);
        cboshopcreditnote->setEnabled(false);
        off(cbosplno, false);
        off(cbogoodsreturn, false);
        off(cboShop, false);
        txtReceiptAmount->clear();
        clearList();
        break;
    case SourceKind::CreditNote:
        off(cboReceipt, false);
        cboCreditnote->setEnabled(true);
        emptied(cboshopcreditnote);
        off(cboshopcreditnote, false);
        off(cbosplno, false);
        off(cbogoodsreturn, false);
        off(cboShop, false);
        break;
    case SourceKind::ShopCreditNote:
        off(cboReceipt, false);
        off(cboCreditnote, false);
        emptied(cboshopcreditnote);
        cboshopcreditnote->setVisible(true);
        cboshopcreditnote->setEnabled(true);
        off(cbosplno, true);
        cbosplno->setVisible(false);
        off(cbogoodsreturn, cbogoodsreturn->isEnabled());
        cbogoodsreturn->setVisible(false);
        cboShop->setEnabled(true);
        txtReceiptAmount->clear();
        clearList();
        break;
    case SourceKind::SpecialReturn:
        off(cboReceipt, false);
        off(cboCreditnote, false);
        emptied(cboshopcreditnote);
        cboshopcreditnote->setVisible(false);
        cbosplno->setEnabled(true);
        cbosplno->setVisible(true);
        off(cbogoodsreturn, cbogoodsreturn->isEnabled());
        cbogoodsreturn->setVisible(false);
        cboShop->setEnabled(true);
        txtReceiptAmount->clear();
        clearList();
        break;
    case SourceKind::GoodsReturn:
        off(cboReceipt, false);
        off(cboCreditnote, false);
        emptied(cboshopcreditnote);
        cboshopcreditnote->setVisible(false);
        off(cbosplno, cbosplno->isEnabled());
        cbosplno->setVisible(false);
        cbogoodsreturn->setEnabled(true);
        cbogoodsreturn->setVisible(true);
        cboShop->setEnabled(true);
        txtReceiptAmount->clear();
        clearList();
        break;
    }
    lblReturnNo->setBuddy(documentCombo(kind) == cboReceipt || documentCombo(kind) == cboCreditnote
                              ? cbogoodsreturn
                              : documentCombo(kind));
}

void frmCust::fillSourceList(SourceKind kind)
{
    if (!hasChoice(cboCustomer))
        return;
    const QVariant customer = itemId(cboCustomer);
    switch (kind) {
    case SourceKind::AdvanceReceipt:
        if (cboReceipt->count() == 0)
            fillDocuments(cboReceipt, QStringLiteral("Receiptvoucherheader r, vwadvancepaidreceiptsamounts v"),
                          QStringLiteral("r.receiptid"), QStringLiteral("r.receiptno"),
                          QStringLiteral("r.companyid = v.companyid and r.customerid = v.customerid "
                                         "and r.customerid = ? and r.companyid = ? and r.receiptid = v.receiptid "
                                         "and v.rptamt > v.settledamt"),
                          {customer, GIntCompanyID}, QStringLiteral("r.DepartmentID"));
        return;
    case SourceKind::CreditNote:
        if (cboCreditnote->count() == 0 && isNew())
            refillCreditNotes();
        return;
    case SourceKind::ShopCreditNote:
        if (isNew())
            fillDocuments(cboShop, QStringLiteral("vwshopcustomercreditnotes sp, ashops s"),
                          QStringLiteral("distinct s.shopid"), QStringLiteral("s.shopname"),
                          QStringLiteral("sp.losdcncustomerid = ? and losdcnamount > settled "
                                         "and sp.losdcnshopid = s.shopid and s.accountable is not null"),
                          {customer}, QStringLiteral("s.DepartmentID"));
        return;
    case SourceKind::SpecialReturn:
        if (isNew())
            fillDocuments(cboShop, QStringLiteral("vwspecialreturninvoicetosettle sp, ashops s"),
                          QStringLiteral("distinct s.shopid"), QStringLiteral("s.shopname"),
                          QStringLiteral("ihcustomerid = ? and returnamount - settledamt > 0 "
                                         "and s.accountable is not null and sp.ihshopid = s.shopid"),
                          {customer}, QStringLiteral("s.DepartmentID"));
        return;
    case SourceKind::GoodsReturn: {
        if (!isNew())
            return;
        QString table = QStringLiteral(
            "ashops s, vwgoodsreturnamount where GrnhCustomerID = ? and s.shopid = grnhshopid "
            "and s.accountable is not null group by grnhshopid, shopname, grnhgoodsreturnnoteid, "
            "GrnhGoodsreturnnoteNO, departmentid having max(goodsreturnamt) - sum(coalesce(settledamt, 0)) > 0");
        QVariantList params{customer};
        if (GIntDepartmentID != 0) {
            table += QStringLiteral(" and s.DepartmentID = ?");
            params << GIntDepartmentID;
        }
        objDb->setStrTableName(table, params);
        objDb->populateComboorList(cboShop, QStringLiteral("distinct grnhshopid"), QStringLiteral("shopname"));
        return;
    }
    }
}

void frmCust::sourceClicked(SourceKind kind)
{
    if (sourceKindInfo(kind).needsShop) {
        if (!shopKindPrelude(option(kind)))
            return;
        departmentCheck();
    } else if (hasChoice(cboCustomer)) {
        departmentCheck();
    }
    applyControlStates(kind);
    fillSourceList(kind);
}

void frmCust::optReceipts_Click() { sourceClicked(SourceKind::AdvanceReceipt); }
void frmCust::optCreditnote_Click() { sourceClicked(SourceKind::CreditNote); }
void frmCust::optshopcreditnote_Click() { sourceClicked(SourceKind::ShopCreditNote); }
void frmCust::optsplno_Click() { sourceClicked(SourceKind::SpecialReturn); }
void frmCust::optGoodsReturn_Click() { sourceClicked(SourceKind::GoodsReturn); }

void frmCust::cboShop_Click()
{
    if (!hasChoice(cboShop))
        return;
    const QVariant shop = itemId(cboShop);
    if (optGoodsReturn->isChecked()) {
        objDb->setStrTableName(
            QStringLiteral("vwgoodsreturnamount where GrnhCustomerID = ? and grnhshopid = ? "
                           "and GrnhGoodsreturnnoteDate <= ? group by grnhgoodsreturnnoteid, GrnhGoodsreturnnoteNO "
                           "having max(goodsreturnamt) - sum(coalesce(settledamt, 0)) > 0"),
            {itemId(cboCustomer), shop, dtpSettleDate->date()});
        objDb->populateComboorList(cbogoodsreturn, QStringLiteral("distinct GrnhGoodsreturnnoteID"),
                                   QStringLiteral("GrnhGoodsreturnnoteNO"));
    } else if (optsplno->isChecked()) {
        objDb->setStrTableName(
            QStringLiteral("vwspecialreturninvoicetosettle sp where sp.ihCustomerID = ? and ihshopid = ? "
                           "and returnamount - settledamt > 0 and ihinvoicedate <= ?"),
            {itemId(cboCustomer), shop, dtpSettleDate->date()});
        objDb->populateComboorList(cbosplno, QStringLiteral("distinct ihinvoiceid"), QStringLiteral("ihinvoiceNO"));
    } else if (isNew()) {
        objDb->setStrTableName(QStringLiteral("vwshopcustomercreditnotes sp"));
        objDb->populateComboorList(
            cboshopcreditnote, QStringLiteral("losdcnid"), QStringLiteral("losdcnno"),
            QStringLiteral("sp.losdcncustomerid = ? and losdcnamount > settled and losdcnshopid = ? "
                           "and losDCNDate <= ?"),
            {itemId(cboCustomer), shop, dtpSettleDate->date()});
    }
}

void frmCust::cboReceipt_Click() { documentChosen(SourceKind::AdvanceReceipt); }
void frmCust::cboCreditnote_Click() { documentChosen(SourceKind::CreditNote); }
void frmCust::cboshopcreditnote_Click() { documentChosen(SourceKind::ShopCreditNote); }
void frmCust::cbosplno_Click() { documentChosen(SourceKind::SpecialReturn); }
void frmCust::cbogoodsreturn_Click() { documentChosen(SourceKind::GoodsReturn); }

void frmCust::documentChosen(SourceKind kind)
{
    QComboBox *combo = documentCombo(kind);
    if (!hasChoice(combo))
        return;
    if (kind == SourceKind::AdvanceReceipt && !(hasChoice(cboCustomer) && !cboCustomer->currentText().isEmpty())) {
        MessageBoxes::show(this, QStringLiteral("Select Customer Name"));
        return;
    }
    const bool shopKind = sourceKindInfo(kind).needsShop;
    if (shopKind && !hasChoice(cboShop)) {
        MessageBoxes::show(this, QStringLiteral("Select shop name"));
        return;
    }
    if (kind == SourceKind::CreditNote && !hasChoice(cboCustomer)) {
        // Without a customer the note's whole amount is shown.
        const QVariant full = adoCon().scalar(
            QStringLiteral("select rptamt from vwadvancepaidCreditsamounts where DCNID = ? and DCNcompanyid = ?"),
            {itemId(cboCreditnote), GIntCompanyID});
        txtReceiptAmount->setText(TextForms::plainNumber(TextForms::toMoney(full)));
        txtSettleSum->clear();
        clearList();
        return;
    }
    if (isEdit()) {
        showEditModeAmount(kind);
        return;
    }
    HourGlass wait;
    // Receipts and credit notes get here only with a customer chosen; the shop
    // kinds with a shop.
    const qint32 customer = hasChoice(cboCustomer) ? cboCustomer->currentData().toInt() : 0;
    const QVariant amount = sourceOpenAmount(adoCon(), kind, GIntCompanyID, itemId(combo).toInt(), customer,
                                             shopKind ? itemId(cboShop).toInt() : 0);
    if (amount.isNull() && kind != SourceKind::AdvanceReceipt) {
        // Another desk may have spent or removed it since the list was filled.
        MessageBoxes::show(this, QStringLiteral("The chosen document is no longer open. Choose another one."));
        const QSignalBlocker quiet(combo);
        combo->removeItem(combo->currentIndex());
        combo->setCurrentIndex(-1);
        txtReceiptAmount->clear();
        return;
    }
    const Money open = TextForms::toMoney(amount);
    txtReceiptAmount->setText(kind == SourceKind::AdvanceReceipt ? TextForms::plainNumber(open)
                                                                 : TextForms::amount(open));
    clearList();
    txtSettleSum->clear();
    PapulateHqShopInvoice();
    ListAutoOrManual();
}

qint32 frmCust::editedSettlementId() const
{
    FlexGrid *grid = GFlexMaster;
    return grid ? grid->textMatrix(grid->row(), 0).toInt() : 0;
}

void frmCust::showEditModeAmount(SourceKind kind)
{
    const QVariant document = itemId(documentCombo(kind));
    const qint32 csid = editedSettlementId();
    objDb->setStrTableName(QStringLiteral("customersettlementheader h, customersettlementdetail d"));
    // Only this company's settlements: document ids are numbered per company.
    QString condition = QStringLiteral("h.csid = d.csid and h.companyid = d.companyid and h.companyid = ? "
                                       "and h.Cancelled = 0 and h.csid <> ? and ");
    QVariantList params{GIntCompanyID, csid};
    QString fullSql;
    QVariantList fullParams;
    switch (kind) {
    case SourceKind::AdvanceReceipt:
        condition += QStringLiteral("h.ReceiptID = ? and h.customerid = ?");
        params << document << itemId(cboCustomer);
        fullSql = QStringLiteral("select rptamt from vwadvancepaidreceiptsamounts where receiptid = ? and customerid = ? and companyid = ?");
        fullParams = {document, itemId(cboCustomer), GIntCompanyID};
        break;
    case SourceKind::CreditNote:
        condition += QStringLiteral("h.dcnid = ?");
        params << document;
        fullSql = QStringLiteral("select dcnamount from debitcreditnote where dcncustomerid = ? and dcncompanyid = ? and dcnid = ?");
        fullParams = {itemId(cboCustomer), GIntCompanyID, document};
        break;
    case SourceKind::ShopCreditNote:
        condition += QStringLiteral("h.losshopdcnid = ?");
        params << document;
        fullSql = QStringLiteral("select losdcnamount from vwshopcustomercreditnotes where losdcnid = ? and losdcncompanyid = ? and losdcnshopid = ?");
        fullParams = {document, GIntCompanyID, itemId(cboShop)};
        break;
    case SourceKind::SpecialReturn:
        condition += QStringLiteral("h.losdcnid = ?");
        params << document;
        fullSql = QStringLiteral("select returnamount from vwspecialreturninvoicetosettle where ihinvoiceid = ? and ihcompanyid = ? and ihshopid = ?");
        fullParams = {document, GIntCompanyID, itemId(cboShop)};
        break;
    case SourceKind::GoodsReturn:
        condition += QStringLiteral("h.losGoodsreturnnoteID = ? and h.CustomerID = ?");
        params << document << itemId(cboCustomer);
        fullSql = QStringLiteral("select max(goodsreturnamt) from vwgoodsreturnamount where GrnhGoodsreturnnoteID = ? and grncompanyid = ? and grnhshopid = ?");
        fullParams = {document, GIntCompanyID, itemId(cboShop)};
        break;
    }
    const Money taken = TextForms::toMoney(objDb->fnReturnField(QStringLiteral("sum(SettlementAmount)"), condition, params));
    const Money full = TextForms::toMoney(adoCon().scalar(fullSql, fullParams));
    txtReceiptAmount->setText(kind == SourceKind::CreditNote ? TextForms::amount(full - taken)
                                                             : TextForms::plainNumber(full - taken));
    if (kind != SourceKind::CreditNote) {
        txtSettleSum->clear();
        clearList();
    }
}

void frmCust::PapulateHqShopInvoice()
{
    trapErrors(FormName, QStringLiteral("PapulateHqShopInvoice"), [&] {
        static const struct {
            SourceKind kind;
            const char *sql;
            bool byShop;
        } dates[] = {
            {SourceKind::AdvanceReceipt, "select ReceiptDate from receiptvoucherheader where receiptid = ? and companyid = ?", false},
            {SourceKind::CreditNote, "select DCNDate from debitcreditnote where dcnid = ? and dcncompanyid = ?", false},
            {SourceKind::GoodsReturn, "select GrnhGoodsreturnnoteDate from losgoodsreturnnoteheader where GrnhGoodsreturnnoteID = ? and GrnCompanyID = ? and grnhshopid = ?", true},
            {SourceKind::SpecialReturn, "select IhInvoiceDate from losspecialinvoiceheader where ihinvoiceid = ? and ihcompanyid = ? and ihshopid = ?", true},
            {SourceKind::ShopCreditNote, "select losDCNDate from losdebitcreditnote where losdcnid = ? and losdcncompanyid = ? and losdcnshopid = ?", true},
        };
        for (const auto &d : dates) {
            if (!option(d.kind)->isChecked())
                continue;
            QVariantList params{itemId(documentCombo(d.kind)), GIntCompanyID};
            if (d.byShop)
                params << itemId(cboShop);
            const QDate date = TextForms::toDate(adoCon().scalar(QLatin1String(d.sql), params));
            if (date.isValid())
                dtpRefTransDate->setDate(date);
            break;
        }
        adoCon().setCommandTimeout(0);
        qint32 department = GIntDepartmentID;
        if (department == 0 && hasChoice(cboDept))
            department = cboDept->currentData().toInt();
        RecordSet rs = spCustomerSettlement(adoCon(), itemId(cboCustomer).toInt(), department, GIntCompanyID);
        const QDate settleDate = dtpSettleDate->date();
        QList<InvoiceRow> rows;
        int count = lvwInvoice->invoiceRowCount();
        // Rows already read stay in the list even if a later one fails.
        struct Flush {
            InvoiceListView *list;
            QList<InvoiceRow> &rows;
            ~Flush() { list->listModel()->append(std::move(rows)); }
        } flush{lvwInvoice, rows};
        enum { Loc, No, Date, Amount, Settle, Id, Type, Shop };
        const char *const names[] = {"Location", "InvoiceNo", "InvoiceDate", "Invoiceamount",
                                     "SettleAmount", "InvoiceID", "InvoiceType", "shopid"};
        int at[8];
        for (int i = 0; i < 8; ++i)
            at[i] = rs.indexOf(QLatin1String(names[i]));
        for (; !rs.eof(); rs.moveNext()) {
            const QDate invoiceDate = TextForms::toDate(rs.field(at[Date]));
            if (settleDate < invoiceDate)
                continue;
            rows.append({QString::number(++count), rs.field(at[Loc]).toString(), rs.field(at[No]).toString(),
                         TextForms::date(invoiceDate),
                         TextForms::amount(TextForms::toMoney(rs.field(at[Amount]))),
                         rs.field(at[Settle]).toString(), rs.field(at[Id]).toString(),
                         rs.field(at[Type]).toString(), rs.field(at[Shop]).toString()});
        }
    });
}

void frmCust::ListAutoOrManual()
{
    trapErrors(FormName, QStringLiteral("ListAutoOrManual"), [&] {
        InvoiceListModel *model = lvwInvoice->listModel();
        if (!optAuto->isChecked()) {
            model->update([](QList<InvoiceRow> &rows) { Allocation::clearSettled(rows); });
            model->setCheckBoxes(true);
            txtSettleSum->clear();
            return;
        }
        const QString source = txtReceiptAmount->text();
        model->update([&](QList<InvoiceRow> &rows) { Allocation::pourFromTop(rows, source); });
        model->setCheckBoxes(false);
        SettlementSum();
    });
}

void frmCust::SettlementSum()
{
    trapErrors(FormName, QStringLiteral("SettlementSum"), [&] {
        txtSettleSum->setText(TextForms::amount(Allocation::settlementSum(lvwInvoice->listModel()->rows())));
    });
}

void frmCust::optAuto_Click()
{
    optAuto->setChecked(true);
    optManual->setChecked(false);
    InvoiceListModel *model = lvwInvoice->listModel();
    const QString source = txtReceiptAmount->text();
    model->update([&](QList<InvoiceRow> &rows) {
        Allocation::clearSettled(rows);
        Allocation::pourFromTop(rows, source);
    });
    model->setCheckBoxes(false);
    SettlementSum();
}

void frmCust::optManual_Click()
{
    optManual->setChecked(true);
    optAuto->setChecked(false);
    InvoiceListModel *model = lvwInvoice->listModel();
    model->clearTicks();
    model->update([](QList<InvoiceRow> &rows) { Allocation::clearSettled(rows); });
    model->setCheckBoxes(true);
    txtSettleSum->clear();
}

void frmCust::lvwInvoice_ItemCheck(int row)
{
    if (!optManual->isChecked())
        return;
    InvoiceListModel *model = lvwInvoice->listModel();
    const QString source = txtReceiptAmount->text();
    Money total;
    model->update([&](QList<InvoiceRow> &rows) { total = Allocation::rebalance(rows, model->ticks(), row, source); });
    txtSettleSum->setText(TextForms::amount(total));
}

void frmCust::lvwInvoice_ItemClick(int row) { lvwInvoice->listModel()->setToolTipRow(row); }

void frmCust::lvwInvoice_DblClick()
{
    if (lvwInvoice->invoiceRowCount() < 1 || !cmdOk->isEnabled() || !optManual->isChecked())
        return;
    if (lvwInvoice->selectedRow() < 0)
        return;
    if (!m_popup)
        m_popup = new frmPopup(this);
    m_popup->showFor(lvwInvoice->selectedRow());
}

void frmCust::lvwInvoice_ColumnClick(int position)
{
    InvoiceListModel *model = lvwInvoice->listModel();
    for (int c = 0; c < InvoiceListModel::ColumnCount; ++c)
        if (c != position - 1)
            model->setHeaderIcon(c, InvoiceListModel::NoIcon);
    if (position < 1 || position > 6)
        return;
    const bool descending = model->headerIcon(position - 1) == InvoiceListModel::Up;
    model->setHeaderIcon(position - 1, descending ? InvoiceListModel::Down : InvoiceListModel::Up);
    int kind = 0;
    if (position == 1 || position == 5 || position == 6)
        kind = 1;
    else if (position == 4)
        kind = 2;
    SortListView(lvwInvoice, position, descending ? 1 : 0, kind);
}

void frmCust::cmdOk_Click()
{
    try {
        ValidationInput in;
        in.edit = isEdit();
        in.settlementId = editedSettlementId();
        in.date = dtpSettleDate->date();
        in.sourceAmount = TextForms::read(txtReceiptAmount->text());
        in.total = Allocation::settlementSum(lvwInvoice->listModel()->rows());
        in.departmentChosen = hasChoice(cboDept);
        in.customerChosen = hasChoice(cboCustomer);
        in.kind = selectedSource();
        in.documentChosen = hasChoice(documentCombo(in.kind));
        in.companyId = GIntCompanyID;
        in.userId = GIntUserID;
        const ValidationResult checked = validateSettlement(adoCon(), in, [this](const QString &question) {
            return MessageBoxes::show(this, question, QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
        });
        if (!checked.ok) {
            if (!checked.message.isEmpty())
                MessageBoxes::show(this, checked.message);
            focusAfterRefusal(int(checked.focus));
            return;
        }

        objDb->setStrTableName(QStringLiteral("vwfinyearperiod"));
        GIntFinancialID = qint16(objDb->fnReturnField(QStringLiteral("financialid"),
                                                      QStringLiteral("? between sdate and edate"), {in.date})
                                     .toInt());
        SortListView(lvwInvoice, 1, 0, 1);

        SettlementDraft draft;
        draft.edit = in.edit;
        draft.settlementId = in.settlementId;
        draft.settlementNo = txtSettleNo->text();
        draft.companyId = GIntCompanyID;
        draft.financialYear = GIntFinancialID;
        draft.sessionDepartment = GIntDepartmentID;
        if (hasChoice(cboDept))
            draft.departmentChosen = cboDept->currentData().toInt();
        draft.date = in.date;
        draft.customerId = itemId(cboCustomer).toInt();
        if (hasChoice(cboShop))
            draft.shopId = cboShop->currentData().toInt();
        draft.kind = in.kind;
        draft.documentId = itemId(documentCombo(in.kind)).toInt();
        draft.rows = lvwInvoice->listModel()->rows();
        draft.mode = GStrMasterNewEditFlag;
        SettlementWriter(adoCon()).save(draft, this);

        m_settlementId = draft.settlementId;
        m_settlementNo = draft.settlementNo;
        cmdOk->setEnabled(false);
        intPrevCustomerIndex = 0;
        intPrevDeptIndex = 0;
        close();
        if (m_browser)
            m_browser->DiableEnableControls(true);
        UpdateEditedRow(QStringLiteral("cs.CSID = ?"), {m_settlementId}, m_settlementId);
    } catch (const SaveRefusal &refusal) {
        MessageBoxes::show(this, refusal.message());
        lvwInvoice->setFocus();
    } catch (const SaveFailure &failure) {
        qint32 number = failure.number();
        ReportError(FormName, GIntUserID, failure.routine(), number, failure.source(), failure.description(),
                    GStrMasterNewEditFlag);
    } catch (const std::exception &e) {
        ReportException(FormName, QStringLiteral("cmdOk_Click "), e, GStrMasterNewEditFlag);
    }
}

void frmCust::focusAfterRefusal(int focus)
{
    switch (ValidationResult::Focus(focus)) {
    case ValidationResult::Focus::Date:
        if (dtpSettleDate->isEnabled())
            dtpSettleDate->setFocus();
        break;
    case ValidationResult::Focus::List: lvwInvoice->setFocus(); break;
    case ValidationResult::Focus::Department: cboDept->setFocus(); break;
    case ValidationResult::Focus::Customer: cboCustomer->setFocus(); break;
    case ValidationResult::Focus::Document: documentCombo(selectedSource())->setFocus(); break;
    case ValidationResult::Focus::None: break;
    }
}

void frmCust::cmdCancel_Click()
{
    intPrevCustomerIndex = 0;
    intPrevDeptIndex = 0;
    reject();
}

void frmCust::reject()
{
    bool keepOpen = false;
    trapErrors(FormName, QStringLiteral("Form_QueryUnload"), [&] {
        const bool changed = (GObjUserAuditing && GObjUserAuditing->DataChanged(this)) || blnChangedByPopup;
        if (!cmdOk->isEnabled() || !changed)
            return;
        const auto answer = MessageBoxes::show(this, QStringLiteral("Save Changes ?"),
                                               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                               QMessageBox::Question);
        if (answer == QMessageBox::Cancel) {
            keepOpen = true;
        } else if (answer == QMessageBox::Yes) {
            cmdOk_Click();
            keepOpen = cmdOk->isEnabled();
        }
    });
    if (keepOpen)
        return;
    intPrevCustomerIndex = 0;
    intPrevDeptIndex = 0;
    QDialog::reject();
}

bool frmCust::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::ToolTip && (watched == txtReceiptAmount || watched == txtSettleSum)) {
        auto *box = static_cast<QLineEdit *>(watched);
        trapErrors(FormName, watched == txtReceiptAmount ? QStringLiteral("txtReceiptAmount_MouseMove")
                                                         : QStringLiteral("txtSettleSum_MouseMove"),
                   [&] { box->setToolTip(TextForms::toolTipAmount(TextForms::read(box->text()))); });
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if ((key->modifiers() & Qt::ControlModifier) && key->key() == Qt::Key_S) {
        trapErrors(FormName, QStringLiteral("Form_KeyPress"), [&] {
            if (cmdOk->isEnabled())
                cmdOk_Click();
        });
        return true;
    }
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    if (!enter || (key->modifiers() & Qt::ControlModifier))
        return QDialog::eventFilter(watched, event);
    static const QSet<QString> moveOn{"cboCustomer", "cboDept", "cboReceipt", "cboCreditnote",
                                      "optReceipts", "optCreditnote", "optAuto", "optManual", "dtpSettleDate"};
    QObject *control = watched;
    // The date picker's own editor sits inside it.
    if (watched->parent() == dtpSettleDate)
        control = dtpSettleDate;
    if (moveOn.contains(control->objectName())) {
        int code = 13;
        trapErrors(FormName, control->objectName() + QStringLiteral("_KeyPress"), [&] { EnterToTab(code); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
