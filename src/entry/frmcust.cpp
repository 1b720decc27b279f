#include "frmcust.h"

#include "allocation.h"
#include "basdividozori.h"
#include "frmcust_p.h"
#include "headerlists.h"
#include "history.h"
#include "invoicelist.h"
#include "messagebox.h"
#include "suitecomponents.h"
#include "textforms.h"

#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>

using namespace BasDiviDozori;
using namespace FrmCustPrivate;

frmCust::frmCust(QWidget *parent)
    : QDialog(parent)
{
    buildControls();
}

frmCust::~frmCust() = default;

bool frmCust::isNew() const
{
    return GStrMasterNewEditFlag == u"N";
}
bool frmCust::isEdit() const
{
    return GStrMasterNewEditFlag == u"E";
}

void frmCust::Form_Load()
{
    m_actionKey = History::newActionKey();
    trapErrors(FormName, QStringLiteral("Form_Load "), [&] {
        LoadSession();
        objDb = createSuite<ClsCommonDb>("CommonModule.clsCommonDb", this);
        objDb->setAdocon(&adoCon());
        objGen = createSuite<ClsCommonGen>("CommonModule.clsCommonGen", this);
        if (GObjFormColor)
            GObjFormColor->Applyformcolor(this);
        blnFirstActivate = true;

        LoadUserGroupDepartments();
        fillList(cboDept, HeaderLists::departments(adoCon(), GDepartmentIds));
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
        fillList(cboCustomer, HeaderLists::customers(adoCon(), sessionValues(), isNew()));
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
        const bool changed =
            (GObjUserAuditing && GObjUserAuditing->DataChanged(this)) || blnChangedByPopup;
        if (!cmdOk->isEnabled() || !changed)
            return;
        const auto answer = MessageBoxes::show(this, QStringLiteral("Save Changes ?"),
            QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Question);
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
    if (event->type() == QEvent::ToolTip &&
        (watched == txtReceiptAmount || watched == txtSettleSum)) {
        auto *box = static_cast<QLineEdit *>(watched);
        const bool source = watched == txtReceiptAmount;
        trapErrors(FormName,
            source ? QStringLiteral("txtReceiptAmount_MouseMove")
                   : QStringLiteral("txtSettleSum_MouseMove"),
            [&] {
                box->setToolTip(TextForms::toolTipAmount(source
                        ? m_sourceAmount
                        : Allocation::settlementSum(lvwInvoice->listModel()->rows())));
            });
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
    // Enter presses the button that has the focus, as Space does.
    if (auto *button = qobject_cast<QPushButton *>(watched)) {
        if (button->isEnabled())
            button->click();
        return true;
    }
    static const QSet<QString> moveOn {"cboCustomer", "cboDept", "cboReceipt", "cboCreditnote",
        "optReceipts", "optCreditnote", "optAuto", "optManual", "dtpSettleDate"};
    QObject *control = watched;
    // The date picker's own editor sits inside it.
    if (watched->parent() == dtpSettleDate)
        control = dtpSettleDate;
    if (moveOn.contains(control->objectName())) {
        int code = 13;
        trapErrors(FormName, control->objectName() + QStringLiteral("_KeyPress"),
            [&] { EnterToTab(code); });
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
