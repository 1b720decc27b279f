#include "frmcust.h"

#include "allocation.h"
#include "basdividozori.h"
#include "frmcust_p.h"
#include "invoicelist.h"
#include "reload.h"
#include "suitecomponents.h"
#include "textforms.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

using namespace BasDiviDozori;
using namespace FrmCustPrivate;

namespace {
// The reload routines report as the browser's, which runs them.
const QString BrowserName = QStringLiteral("FrmMaster");

void addAndSelect(ClsCommonGen *gen, QComboBox *combo, const QString &text, const QVariant &id)
{
    combo->addItem(text, id);
    gen->selectcomboitembyvalue(combo, id);
}
} // namespace

void frmCust::loadSettlement()
{
    Connection &c = adoCon();
    // Read before anything else: whatever another desk saves from here on
    // makes this window's save refuse.
    m_opened = readEditStamp(c, GIntCompanyID, m_settlementId);
    const auto h = Reload::header(c, GIntCompanyID, m_settlementId);
    if (!h)
        throw RuntimeError(ErrorNumber::InvalidArrayIndex, QStringLiteral("DiviDozori"),
            QStringLiteral("The settlement is no longer there."));
    const Reload::Captions t = Reload::captions(c, GIntCompanyID, *h);

    txtSettleNo->setText(h->settlementNo);
    dtpSettleDate->setDate(h->date);
    addAndSelect(objGen, cboCustomer, t.customer, h->customerId);
    {
        const int at = cboDept->findText(t.department);
        if (at >= 0)
            cboDept->setCurrentIndex(at);
        else if (!t.department.isEmpty())
            addAndSelect(objGen, cboDept, t.department, h->departmentId.value_or(0));
    }
    if (h->shopId) {
        // As a click does, with the mode already "E".
        optReceipts->setChecked(true);
        optReceipts_Click();
        addAndSelect(objGen, cboShop, t.shop, *h->shopId);
    }
    if (h->kind) {
        option(*h->kind)->setChecked(true);
        sourceClicked(*h->kind);
        addAndSelect(objGen, documentCombo(*h->kind), t.documentNo, h->documentId);
        if (t.documentDate.isValid())
            dtpRefTransDate->setDate(t.documentDate);
    }
    for (QWidget *w : std::initializer_list<QWidget *> {cboReceipt, cboDept, cboCustomer, optAuto,
             optManual, optReceipts, optCreditnote, cboCreditnote, optGoodsReturn, cboShop,
             cbogoodsreturn, cboshopcreditnote, cbosplno, optshopcreditnote, optsplno})
        w->setEnabled(false);

    InvoiceListModel *model = lvwInvoice->listModel();
    model->clear();
    ClearListViewHeaderIcon();
    trapErrors(BrowserName, QStringLiteral("PopulateSettlements"),
        [&] { model->append(Reload::PopulateSettlements(c, GIntCompanyID, m_settlementId)); });
    trapErrors(BrowserName, QStringLiteral("PopulateShopSettlements"), [&] {
        model->append(Reload::PopulateShopSettlements(
            c, GIntCompanyID, m_settlementId, int(model->rows().size())));
    });
    txtSettleSum->setText(TextForms::amount(Allocation::settlementSum(model->rows())));

    if (h->cancelled) {
        cmdOk->setEnabled(false);
        lvwInvoice->setEnabled(false);
    }
    if (IsFrozenDate(h->date))
        cmdOk->setEnabled(false);
}
