/*
 * Runs the settlement window's lifecycle: loading the session and header lists, first-activation
 * bookkeeping, and closing with a save prompt. It also handles the amount tooltips and the Ctrl+S
 * and Enter keys. Each handler runs inside trapErrors under the form's name and the composer's
 * mode letter, so an error is reported instead of escaping the event loop. The composer is created
 * with the connection and session values, and Form_Load hands it the session again once
 * LoadSession has run.
 */
#include "frmcust.h"

#include "basdividozori.h"
#include "frmcust_p.h"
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

frmCust::frmCust(Mode mode, qint32 settlementId, QWidget *parent)
    : QDialog(parent)
    , m_composer(new SettlementComposer(adoCon(), sessionValues(), mode, settlementId, this))
{
    // The controls are built only after the composer exists, because building them connects to its
    // signals and gives the list its lines.
    buildControls();
}

frmCust::~frmCust() = default;

void frmCust::Form_Load()
{
    trapErrors(
        FormName, QStringLiteral("Form_Load "),
        [&] {
            LoadSession();
            // The session as loaded is the settlement's context from here on.
            m_composer->setSession(adoCon(), sessionValues());
            objDb = createSuite<ClsCommonDb>("CommonModule.clsCommonDb", this);
            objDb->setAdocon(&adoCon());
            objGen = createSuite<ClsCommonGen>("CommonModule.clsCommonGen", this);
            if (GObjFormColor)
                GObjFormColor->Applyformcolor(this);
            blnFirstActivate = true;

            LoadUserGroupDepartments();
            fillList(cboDept, m_composer->departments());
            {
                // The blocker keeps cboDept_Click from firing while the list is filled and set.
                // The composer is told the department explicitly below instead.
                const QSignalBlocker quiet(cboDept);
                const qint16 department = m_composer->session().departmentId;
                // A session department below 1 leaves the choice open with nothing selected. Any
                // other value selects that department and locks the list.
                if (department < 1) {
                    cboDept->setEnabled(true);
                    cboDept->setCurrentIndex(-1);
                } else {
                    objGen->selectcomboitembyvalue(cboDept, department);
                    cboDept->setEnabled(false);
                }
            }
            // The composer gets no department when hasChoice finds nothing chosen in cboDept.
            m_composer->chooseDepartment(hasChoice(cboDept)
                    ? std::optional<qint32>(cboDept->currentData().toInt())
                    : std::nullopt);
            fillList(cboCustomer, m_composer->customers());
            // Only a new settlement takes the composer's date here; loadSettlement sets an edited
            // one's date from the saved header.
            if (isNew()) {
                dtpSettleDate->setDate(m_composer->date());
                dtpRefTransDate->setDate(m_composer->date());
            }
            intPrevCustomerIndex = -1;
        },
        context());
}

bool frmCust::event(QEvent *event)
{
    if (event->type() == QEvent::WindowActivate) {
        trapErrors(
            FormName, QStringLiteral("Form_Activate"),
            [&] {
                // This check repeats on every activation, so an edited settlement's date stays
                // disabled.
                if (isEdit())
                    dtpSettleDate->setEnabled(false);
                // Only the first activation sets the "Loaded" tag and lets user auditing store the
                // window's state.
                if (blnFirstActivate) {
                    setProperty("Tag", QStringLiteral("Loaded"));
                    if (GObjUserAuditing)
                        GObjUserAuditing->SaveInToTag(this);
                    blnFirstActivate = false;
                }
            },
            context());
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
    // The prompt appears only when OK is enabled and either auditing or the invoice amount dialog
    // reports a change. Cancel keeps the window open. Yes saves, and the window stays open if OK
    // is still enabled after the save. No closes without saving.
    bool keepOpen = false;
    trapErrors(
        FormName, QStringLiteral("Form_QueryUnload"),
        [&] {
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
        },
        context());
    if (keepOpen)
        return;
    intPrevCustomerIndex = 0;
    intPrevDeptIndex = 0;
    QDialog::reject();
}

bool frmCust::eventFilter(QObject *watched, QEvent *event)
{
    // The tooltip is built when it is asked for, from the composer rather than the box text: the
    // source amount (zero when there is none) or the sum. Returning false lets the tooltip event
    // go on and show it.
    if (event->type() == QEvent::ToolTip &&
        (watched == txtReceiptAmount || watched == txtSettleSum)) {
        auto *box = static_cast<QLineEdit *>(watched);
        const bool source = watched == txtReceiptAmount;
        trapErrors(
            FormName,
            source ? QStringLiteral("txtReceiptAmount_MouseMove")
                   : QStringLiteral("txtSettleSum_MouseMove"),
            [&] {
                box->setToolTip(TextForms::toolTipAmount(
                    source ? m_composer->sourceAmount().value_or(Money()) : m_composer->sum()));
            },
            context());
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Ctrl+S saves only when OK is enabled, but the key is consumed either way.
    if ((key->modifiers() & Qt::ControlModifier) && key->key() == Qt::Key_S) {
        trapErrors(
            FormName, QStringLiteral("Form_KeyPress"),
            [&] {
                if (cmdOk->isEnabled())
                    cmdOk_Click();
            },
            context());
        return true;
    }
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    // Ctrl+Enter and every key other than Enter go on to normal handling.
    if (!enter || (key->modifiers() & Qt::ControlModifier))
        return QDialog::eventFilter(watched, event);
    // Enter presses the button that has the focus, as Space does.
    if (auto *button = qobject_cast<QPushButton *>(watched)) {
        if (button->isEnabled())
            button->click();
        return true;
    }
    // On these controls Enter moves on as Tab does. They are matched by objectName, so these names
    // must match the ones buildControls gives.
    static const QSet<QString> moveOn {"cboCustomer", "cboDept", "cboReceipt", "cboCreditnote",
        "optReceipts", "optCreditnote", "optAuto", "optManual", "dtpSettleDate"};
    QObject *control = watched;
    // The date picker's own editor sits inside it.
    if (watched->parent() == dtpSettleDate)
        control = dtpSettleDate;
    if (moveOn.contains(control->objectName())) {
        int code = 13;
        trapErrors(
            FormName, control->objectName() + QStringLiteral("_KeyPress"),
            [&] { EnterToTab(code); }, context());
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
