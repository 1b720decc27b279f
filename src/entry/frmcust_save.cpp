#include "frmcust.h"

#include "allocation.h"
#include "basdividozori.h"
#include "calendar.h"
#include "frmcust_p.h"
#include "history.h"
#include "invoicelist.h"
#include "messagebox.h"
#include "settlementwriter.h"
#include "suitecomponents.h"
#include "textforms.h"
#include "validation.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>

using namespace BasDiviDozori;
using namespace FrmCustPrivate;

void frmCust::cmdOk_Click()
{
    try {
        ValidationInput in;
        in.edit = isEdit();
        in.settlementId = m_settlementId;
        in.date = dtpSettleDate->date();
        in.sourceAmount = m_sourceAmount;
        in.total = Allocation::settlementSum(lvwInvoice->listModel()->rows());
        for (const InvoiceLine &l : lvwInvoice->listModel()->rows())
            in.negativeLine = in.negativeLine || l.settleAmount.isNegative();
        in.departmentChosen = hasChoice(cboDept);
        in.customerChosen = hasChoice(cboCustomer);
        in.kind = selectedSource();
        in.documentChosen = hasChoice(documentCombo(in.kind));
        in.companyId = GIntCompanyID;
        in.userId = GIntUserID;
        const ValidationResult checked =
            validateSettlement(adoCon(), in, [this](const QString &question) {
                return MessageBoxes::show(this, question, QMessageBox::Yes | QMessageBox::No) ==
                    QMessageBox::Yes;
            });
        if (!checked.ok) {
            if (!checked.message.isEmpty())
                MessageBoxes::show(this, checked.message);
            focusAfterRefusal(int(checked.focus));
            return;
        }

        GIntFinancialID = financialYearOf(adoCon(), in.date);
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
        if (draft.edit)
            draft.opened = m_opened;
        draft.actionKey = m_actionKey;
        const AuditRecord audit = AuditRecordOf(this);
        const SaveOutcome outcome = SettlementWriter(adoCon()).save(draft, audit);

        m_settlementId = draft.settlementId;
        m_settlementNo = draft.settlementNo;
        m_actionKey = History::newActionKey();
        if (outcome == SaveOutcome::SavedAsConnectionWasLost)
            MessageBoxes::show(this,
                QStringLiteral("The connection to the database was lost while saving, but the "
                               "settlement was saved as %1.")
                    .arg(m_settlementNo));
        else if (outcome == SaveOutcome::SavedEarlier)
            MessageBoxes::show(this,
                QStringLiteral("This settlement was already saved as %1.").arg(m_settlementNo));
        cmdOk->setEnabled(false);
        intPrevCustomerIndex = 0;
        intPrevDeptIndex = 0;
        close();
        emit saved(m_settlementId);
    } catch (const SaveRefusal &refusal) {
        // A refusal is the user's to resolve, not a fault: logged as such, no error record.
        qInfo("k2vs5017: save refused: %s", qPrintable(refusal.message()));
        MessageBoxes::show(this, refusal.message());
        lvwInvoice->setFocus();
    } catch (const SaveFailure &failure) {
        qint32 number = failure.number();
        ReportError(FormName, GIntUserID, failure.routine(), number, failure.source(),
            failure.description(), GStrMasterNewEditFlag);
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
