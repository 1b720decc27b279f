#include "frmcust.h"

#include "allocation.h"
#include "basdividozori.h"
#include "detailrows.h"
#include "frmcust_p.h"
#include "invoicelist.h"
#include "reload.h"
#include "suitecomponents.h"
#include "textforms.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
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
    // The rows read before a failure stay in the list; a list that is not
    // whole cannot be saved, or saving would treat the rest as unseen.
    QList<InvoiceLine> lines;
    QStringList unlisted;
    bool whole = trapErrors(BrowserName, QStringLiteral("PopulateSettlements"),
        [&] { Reload::PopulateSettlements(c, GIntCompanyID, m_settlementId, lines); });
    whole = trapErrors(BrowserName, QStringLiteral("PopulateShopSettlements"),
                [&] {
                    Reload::PopulateShopSettlements(c, GIntCompanyID, m_settlementId, lines);
                    if (!whole)
                        return;
                    const QList<qsizetype> shown = DetailRows::shownRows(lines, m_opened->rows);
                    for (qsizetype j = 0; j < m_opened->rows.size(); ++j)
                        if (!shown.contains(j))
                            unlisted << Reload::describe(c, GIntCompanyID, m_opened->rows[j]);
                }) &&
        whole;
    model->append(lines);
    // The rows this settlement settles open ticked: in manual mode a tick
    // elsewhere would otherwise set them to zero.
    for (int r = 0; r < lines.size(); ++r)
        model->markTicked(r, !lines[r].settleAmount.isZero());
    txtSettleSum->setText(TextForms::amount(Allocation::settlementSum(model->rows())));

    QString notice;
    if (!whole) {
        notice = QStringLiteral("Not every invoice of this settlement could be read, so it can "
                                "be viewed but not saved. Close it and open it again.");
        cmdOk->setEnabled(false);
    } else if (!unlisted.isEmpty()) {
        notice = QStringLiteral("Not listed, and kept in the settlement as saved: %1.")
                     .arg(unlisted.join(QStringLiteral("; ")));
    }
    lblNotice->setText(notice);
    lblNotice->setVisible(!notice.isEmpty());

    if (h->cancelled) {
        cmdOk->setEnabled(false);
        lvwInvoice->setEnabled(false);
    }
    if (IsFrozenDate(h->date))
        cmdOk->setEnabled(false);
}
