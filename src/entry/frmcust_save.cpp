/*
 * Saves the settlement when the entry window's Ok button is pressed. The composer validates first,
 * asking yes/no questions through a callback that shows message boxes. A failed check moves the
 * focus to the field it names through focusAfterRefusal. A successful save closes the window and
 * emits saved with the settlement's id. Refusals, save failures and other exceptions each take
 * their own catch path.
 */
#include "frmcust.h"

#include "basdividozori.h"
#include "frmcust_p.h"
#include "invoicelist.h"
#include "messagebox.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

using namespace BasDiviDozori;
using namespace FrmCustPrivate;

void frmCust::cmdOk_Click()
{
    try {
        const ValidationResult checked = m_composer->validate([this](const QString &question) {
            return MessageBoxes::show(this, question, QMessageBox::Yes | QMessageBox::No) ==
                QMessageBox::Yes;
        });
        if (!checked.ok) {
            if (!checked.message.isEmpty())
                MessageBoxes::show(this, checked.message);
            // The focus travels as an int and is turned back into ValidationResult::Focus there.
            focusAfterRefusal(int(checked.focus));
            return;
        }
        const SaveOutcome outcome = m_composer->save(AuditRecordOf(this));
        // Both outcomes are still saves, so after the notice the window closes as it does after a
        // plain save.
        if (outcome == SaveOutcome::SavedAsConnectionWasLost)
            MessageBoxes::show(this,
                QStringLiteral("The connection to the database was lost while saving, but the "
                               "settlement was saved as %1.")
                    .arg(settlementNo()));
        else if (outcome == SaveOutcome::SavedEarlier)
            MessageBoxes::show(this,
                QStringLiteral("This settlement was already saved as %1.").arg(settlementNo()));
        cmdOk->setEnabled(false);
        intPrevCustomerIndex = 0;
        intPrevDeptIndex = 0;
        close();
        emit saved(settlementId());
    } catch (const SaveRefusal &refusal) {
        // A refusal is the user's to resolve, not a fault: logged as such, no error record.
        qInfo("k2vs5017: save refused: %s", qPrintable(refusal.message()));
        MessageBoxes::show(this, refusal.message());
        lvwInvoice->setFocus();
    } catch (const SaveFailure &failure) {
        // A failure is reported with its step and the session's user id instead of going through
        // ReportException.
        qint32 number = failure.number();
        ReportError(FormName, m_composer->session().userId, StepRoutine(failure.step()), number,
            failure.source(), failure.description(), context());
    } catch (const std::exception &e) {
        ReportException(FormName, QStringLiteral("cmdOk_Click "), e, context());
    }
}

void frmCust::focusAfterRefusal(int focus)
{
    switch (ValidationResult::Focus(focus)) {
    case ValidationResult::Focus::Date:
        // Otherwise the focus stays where it was.
        if (dtpSettleDate->isEnabled())
            dtpSettleDate->setFocus();
        break;
    case ValidationResult::Focus::List: lvwInvoice->setFocus(); break;
    case ValidationResult::Focus::Department: cboDept->setFocus(); break;
    case ValidationResult::Focus::Customer: cboCustomer->setFocus(); break;
    case ValidationResult::Focus::Document: documentCombo(m_composer->kind())->setFocus(); break;
    case ValidationResult::Focus::None: break;
    }
}
