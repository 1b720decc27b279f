/*
 * Fills the window from a saved settlement. The composer supplies the header values and captions;
 * the controls that define the settlement are then locked, and its invoice lines are read in two
 * steps. Whether both reads succeed decides whether the settlement may be saved. A notice explains
 * either an incomplete read or saved rows that the list does not show.
 */
#include "frmcust.h"

#include "basdividozori.h"
#include "frmcust_p.h"
#include "invoicelist.h"
#include "suitecomponents.h"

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

// The item is appended even when the combo already holds that text or id, and is then selected by
// its id.
void addAndSelect(ClsCommonGen *gen, QComboBox *combo, const QString &text, const QVariant &id)
{
    combo->addItem(text, id);
    gen->selectcomboitembyvalue(combo, id);
}
} // namespace

void frmCust::loadSettlement()
{
    const SettlementComposer::Opened opened = m_composer->openSaved();
    const Reload::Header &h = opened.header;
    const Reload::Captions &t = opened.captions;

    txtSettleNo->setText(h.settlementNo);
    dtpSettleDate->setDate(h.date);
    addAndSelect(objGen, cboCustomer, t.customer, h.customerId);
    {
        // A listed department is chosen by its caption. An unlisted one is added, unless its
        // caption is empty, in which case the selection stays as it was.
        const int at = cboDept->findText(t.department);
        if (at >= 0)
            cboDept->setCurrentIndex(at);
        else if (!t.department.isEmpty())
            addAndSelect(objGen, cboDept, t.department, h.departmentId.value_or(0));
    }
    if (h.shopId) {
        // As a click does, with the mode already "E".
        optReceipts->setChecked(true);
        optReceipts_Click();
        addAndSelect(objGen, cboShop, t.shop, *h.shopId);
    }
    if (h.kind) {
        option(*h.kind)->setChecked(true);
        sourceClicked(*h.kind);
        addAndSelect(objGen, documentCombo(*h.kind), t.documentNo, h.documentId);
        if (t.documentDate.isValid())
            dtpRefTransDate->setDate(t.documentDate);
    }
    // Every control that defines the settlement is disabled after the clicks above have set up the
    // sources, leaving only amounts to change.
    for (QWidget *w : std::initializer_list<QWidget *> {cboReceipt, cboDept, cboCustomer, optAuto,
             optManual, optReceipts, optCreditnote, cboCreditnote, optGoodsReturn, cboShop,
             cbogoodsreturn, cboshopcreditnote, cbosplno, optshopcreditnote, optsplno})
        w->setEnabled(false);

    // The rows read before a failure stay in the list; a list that is not
    // whole cannot be saved, or saving would treat the rest as unseen.
    QStringList unlisted;
    // whole stays true only when both reads succeed. The shop read runs even after the head office
    // read fails. The unlisted rows are asked for only when both reads succeeded.
    bool whole = trapErrors(
        BrowserName, QStringLiteral("PopulateSettlements"),
        [&] { m_composer->readHeadOfficeLines(); }, context());
    whole = trapErrors(
                BrowserName, QStringLiteral("PopulateShopSettlements"),
                [&] {
                    m_composer->readShopLines();
                    if (whole)
                        unlisted = m_composer->unlistedRows();
                },
                context()) &&
        whole;
    m_composer->finishOpening(whole);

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

    // A cancelled settlement can be neither saved nor changed in its list. A frozen date only
    // blocks saving.
    if (h.cancelled) {
        cmdOk->setEnabled(false);
        lvwInvoice->setEnabled(false);
    }
    if (IsFrozenDate(h.date))
        cmdOk->setEnabled(false);
}
