/*
 * Builds every control of the settlement window, lays them out, sets their opening state and wires
 * their signals to handlers. The source kind buttons and document lists are made from the
 * sourceKinds table and kept by kind in m_options and m_documents, besides the named members. The
 * invoice list shows the composer's lines directly, and composer signals refresh the amount boxes,
 * header icons and financial year. Most handlers are wrapped so errors are trapped under a handler
 * name such as "cboShop_Click", and the window then filters the events of itself and its children.
 */
#include "frmcust.h"

#include "basdividozori.h"
#include "datebox.h"
#include "frmcust_p.h"
#include "invoicelist.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace BasDiviDozori;
using namespace FrmCustPrivate;

// The label's mnemonic moves focus to its control, so "&Department :" makes Alt+D focus cboDept.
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

    // Each helper gives its control an object name. The key filter's name set and the findChild
    // lookup below depend on these names.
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
        // Amount and number boxes are display only; the code fills them.
        e->setEnabled(false);
        if (right)
            e->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return e;
    };
    auto date = [](const char *name, QWidget *parent) {
        auto *d = new DateBox(parent);
        d->setObjectName(QLatin1String(name));
        d->setCalendarPopup(true);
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
        // With autoDefault off, no button takes Enter as a default; eventFilter clicks the focused
        // button itself.
        b->setAutoDefault(false);
        return b;
    };

    // The customer list is wider than the 160 minimum the helper gives the other lists.
    cboCustomer = combo("cboCustomer", this);
    cboCustomer->setMinimumWidth(280);
    cboDept = combo("cboDept", this);
    dtpSettleDate = date("dtpSettleDate", this);
    txtSettleNo = box("txtSettleNo", false);

    frareceiptorcrnote = new QGroupBox(this);
    frareceiptorcrnote->setObjectName(QStringLiteral("frareceiptorcrnote"));
    // The source kinds' buttons and lists, named and captioned by the kind table.
    for (const SourceKindInfo &info : sourceKinds())
        m_options.insert(info.kind, option(info.option, info.caption, frareceiptorcrnote));
    // These lookups need the table to hold each of the five kinds, since operator[] on a missing
    // kind inserts a null button.
    optReceipts = m_options[SourceKind::AdvanceReceipt];
    optCreditnote = m_options[SourceKind::CreditNote];
    optshopcreditnote = m_options[SourceKind::ShopCreditNote];
    optsplno = m_options[SourceKind::SpecialReturn];
    optGoodsReturn = m_options[SourceKind::GoodsReturn];
    // Keys move through the shop kinds in the order they are laid out.
    setTabOrder(optCreditnote, optshopcreditnote);
    setTabOrder(optshopcreditnote, optsplno);
    setTabOrder(optsplno, optGoodsReturn);
    cboReceipt = combo("cboReceipt", frareceiptorcrnote);
    cboCreditnote = combo("cboCreditnote", frareceiptorcrnote);
    fraGoodsRet = new QGroupBox(frareceiptorcrnote);
    fraGoodsRet->setObjectName(QStringLiteral("fraGoodsRet"));
    cboShop = combo("cboShop", fraGoodsRet);
    cboshopcreditnote = combo("cboshopcreditnote", fraGoodsRet);
    cbosplno = combo("cbosplno", fraGoodsRet);
    cbogoodsreturn = combo("cbogoodsreturn", fraGoodsRet);
    // The combos must already exist, and their object names must match the table's combo names;
    // findChild gives null for any that does not.
    for (const SourceKindInfo &info : sourceKinds())
        m_documents.insert(info.kind, findChild<QComboBox *>(QLatin1String(info.combo)));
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
    // The action belongs to the list and appears in its right-click menu through
    // ActionsContextMenu.
    actionInvoiceTrail = new QAction(QStringLiteral("Invoice &Trail"), lvwInvoice);
    actionInvoiceTrail->setObjectName(QStringLiteral("actionInvoiceTrail"));
    lvwInvoice->addAction(actionInvoiceTrail);
    lvwInvoice->setContextMenuPolicy(Qt::ActionsContextMenu);
    // What an opened settlement could not show, and why it cannot be saved.
    lblNotice = new QLabel(this);
    lblNotice->setObjectName(QStringLiteral("lblNotice"));
    lblNotice->setWordWrap(true);
    // Plain text keeps the captions and rows listed in the notice from being read as markup.
    lblNotice->setTextFormat(Qt::PlainText);
    lblNotice->setStyleSheet(QStringLiteral("color: #8a1c00; font-weight: bold"));
    lblNotice->hide();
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

    // Shop choice, caption and document list share one row inside fraGoodsRet.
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

    // The invoice list takes the stretch, so resizing the window grows the list.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(header);
    layout->addWidget(frareceiptorcrnote);
    layout->addWidget(lvwInvoice, 1);
    layout->addWidget(lblNotice);
    layout->addLayout(bottom);
    resize(1000, 680);

    // Opening state of the sources.
    optReceipts->setChecked(true);
    optManual->setChecked(true);
    // Only the advance receipt list starts enabled, matching the checked option. Of the three shop
    // lists sharing one cell, only cboshopcreditnote stays visible.
    cboCreditnote->setEnabled(false);
    cboshopcreditnote->setEnabled(false);
    cbosplno->setEnabled(false);
    cbogoodsreturn->setEnabled(false);
    cbosplno->hide();
    cbogoodsreturn->hide();
    // Check boxes let rows be ticked; a tick reaches lvwInvoice_ItemCheck through the model's
    // itemCheck signal.
    lvwInvoice->listModel()->setCheckBoxes(true);

    // The window shows the composer: its lines, its amounts, its year.
    lvwInvoice->listModel()->setLines(&m_composer->lines());
    connect(m_composer, &SettlementComposer::sourceAmountChanged, this, &frmCust::showSourceAmount);
    connect(m_composer, &SettlementComposer::totalChanged, this, &frmCust::showTotal);
    connect(m_composer, &SettlementComposer::linesCleared, this, &frmCust::ClearListViewHeaderIcon);
    connect(
        m_composer, &SettlementComposer::financialYearChosen, this, &frmCust::financialYearChosen);
    // Every date change goes straight to the composer, including the one Form_Load makes for a new
    // settlement.
    connect(dtpSettleDate, &QDateEdit::dateChanged, m_composer, &SettlementComposer::setDate);

    // trap turns a member function into a slot that runs it inside trapErrors under the given name
    // and the window's mode letter.
    auto trap = [](const char *name, auto member, frmCust *self) {
        return [self, name, member] {
            trapErrors(
                FormName, QLatin1String(name), [&] { (self->*member)(); }, self->context());
        };
    };
    // The handler runs only when changedByClick on the clicked OptionButton returns true. The
    // source kind buttons below use the same test.
    auto onClick = [this, trap](QRadioButton *button, const char *name, auto member) {
        auto handler = trap(name, member, this);
        connect(button, &QRadioButton::clicked, this, [button, handler] {
            if (static_cast<OptionButton *>(button)->changedByClick())
                handler();
        });
    };
    connect(cboCustomer, &QComboBox::currentIndexChanged, this,
        trap("cboCustomer_Click", &frmCust::cboCustomer_Click, this));
    // cboDept_Click is connected without trapErrors around it.
    connect(cboDept, &QComboBox::currentIndexChanged, this, [this] { cboDept_Click(); });
    // For each kind, the option button runs sourceClicked and the document list runs
    // documentChosen. Errors are reported under the table's option or combo name plus "_Click".
    for (const SourceKindInfo &info : sourceKinds()) {
        const SourceKind kind = info.kind;
        QRadioButton *button = m_options[kind];
        const QString clicked = QLatin1String(info.option) + QStringLiteral("_Click");
        connect(button, &QRadioButton::clicked, this, [this, button, kind, clicked] {
            if (static_cast<OptionButton *>(button)->changedByClick())
                trapErrors(
                    FormName, clicked, [&] { sourceClicked(kind); }, context());
        });
        const QString chosen = QLatin1String(info.combo) + QStringLiteral("_Click");
        connect(m_documents[kind], &QComboBox::currentIndexChanged, this, [this, kind, chosen] {
            trapErrors(
                FormName, chosen, [&] { documentChosen(kind); }, context());
        });
    }
    connect(cboShop, &QComboBox::currentIndexChanged, this,
        trap("cboShop_Click", &frmCust::cboShop_Click, this));
    onClick(optAuto, "optAuto_Click", &frmCust::optAuto_Click);
    onClick(optManual, "optManual_Click", &frmCust::optManual_Click);
    // Editing a Settle Amount cell recomputes the sum. Ticks, item clicks and column clicks pass
    // on their row or column.
    connect(lvwInvoice->listModel(), &InvoiceListModel::settleAmountEdited, this,
        [this] { SettlementSum(); });
    connect(lvwInvoice->listModel(), &InvoiceListModel::itemCheck, this, [this](int row) {
        trapErrors(
            FormName, QStringLiteral("lvwInvoice_ItemCheck"), [&] { lvwInvoice_ItemCheck(row); },
            context());
    });
    connect(lvwInvoice, &InvoiceListView::itemClick, this, [this](int row) {
        trapErrors(
            FormName, QStringLiteral("lvwInvoice_ItemClick"), [&] { lvwInvoice_ItemClick(row); },
            context());
    });
    connect(lvwInvoice, &InvoiceListView::dblClick, this,
        trap("lvwInvoice_DblClick", &frmCust::lvwInvoice_DblClick, this));
    // Enter in the list does what a double click does, reported as lvwInvoice_KeyPress.
    connect(lvwInvoice, &InvoiceListView::enterPressed, this,
        trap("lvwInvoice_KeyPress", &frmCust::lvwInvoice_DblClick, this));
    connect(lvwInvoice, &InvoiceListView::columnClick, this, [this](int position) {
        trapErrors(
            FormName, QStringLiteral("lvwInvoice_ColumnClick"),
            [&] { lvwInvoice_ColumnClick(position); }, context());
    });
    connect(actionInvoiceTrail, &QAction::triggered, this,
        trap("lvwInvoice_Trail", &frmCust::lvwInvoice_Trail, this));
    // cmdOk_Click and cmdPreview_Click are connected without trapErrors.
    connect(cmdOk, &QPushButton::clicked, this, [this] { cmdOk_Click(); });
    connect(cmdCancel, &QPushButton::clicked, this,
        trap("cmdCancel_Click", &frmCust::cmdCancel_Click, this));
    connect(cmdPreview, &QPushButton::clicked, this, &frmCust::cmdPreview_Click);

    // Only widgets that exist at this point get the filter; one created later misses the tooltip
    // and key handling in eventFilter.
    installEventFilter(this);
    for (QWidget *w : findChildren<QWidget *>())
        w->installEventFilter(this);
}
