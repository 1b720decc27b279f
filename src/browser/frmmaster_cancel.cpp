#include "frmmaster.h"

#include "basdividozori.h"
#include "cancellation.h"
#include "flexgrid.h"
#include "frmcancel.h"
#include "frmcust.h"
#include "history.h"
#include "messagebox.h"
#include "rights.h"
#include "settlementwriter.h"
#include "suitecomponents.h"
#include "textforms.h"

#include <QPushButton>

using namespace BasDiviDozori;

namespace {
const QString FormName = QStringLiteral("FrmMaster");
const QColor Red(255, 0, 0);
} // namespace

void FrmMaster::CmdDelete_Click()
{
    const int r = flexMaster->row();
    trapErrors(FormName, QStringLiteral("CmdDelete_Click "), [&] {
        const SettlementList::Row *settlement = currentSettlement();
        if (settlement && settlement->date.isValid() && IsFrozenDate(settlement->date)) {
            MessageBoxes::show(this,
                QStringLiteral("This entry cannot be deleted because the date ") +
                    QStringLiteral("is before account freeze date"));
            return;
        }
        if (settlement && !settlement->cancelled &&
            MessageBoxes::show(this,
                QStringLiteral("Are you sure you want to delete the entry - '") +
                    settlement->number + QStringLiteral("' ?"),
                QMessageBox::Yes | QMessageBox::No, QMessageBox::Critical,
                QMessageBox::No) == QMessageBox::Yes) {
            {
                InputCursor asking;
                frmcancel reason(strCancelReason, this);
                reason.exec();
            }
            cancelCurrent();
        }
        resetAfterDelete(r);
    });
}

void FrmMaster::cancelCurrent()
{
    const SettlementList::Row *settlement = currentSettlement();
    if (!settlement)
        return;
    const qint32 id = settlement->id;
    const QString number = settlement->number;
    const AuditRecord audit = AuditRecordOf(this);
    // One key for every try at cancelling this settlement until one ends:
    // a try whose commit was lost is asked about, never made twice.
    if (m_cancelKey.isEmpty() || m_cancelKeyFor != id) {
        m_cancelKey = History::newActionKey();
        m_cancelKeyFor = id;
    }
    Cancellation::Outcome outcome;
    try {
        HourGlass wait;
        outcome =
            Cancellation::cancel(adoCon(), GIntCompanyID, id, strCancelReason, audit, m_cancelKey);
    } catch (const ConnectionLost &lost) {
        // The key stays for the next try.
        ReportException(FormName, QStringLiteral("CmdDelete_Click "), lost, GStrMasterNewEditFlag);
        return;
    } catch (const SaveRefusal &refusal) {
        qInfo("k2vs5017: cancellation refused: %s", qPrintable(refusal.message()));
        MessageBoxes::show(this, refusal.message());
        return;
    } catch (const SaveFailure &failure) {
        m_cancelKey.clear();
        if (failure.number() == DbErrorNumber::IntegrityViolation)
            MessageBoxes::show(this, QStringLiteral("Data in Use"));
        qint32 number = failure.number();
        ReportError(FormName, GIntUserID, StepRoutine(failure.step()), number, failure.source(),
            failure.description(), GStrMasterNewEditFlag);
        return;
    }
    m_cancelKey.clear();
    if (outcome == Cancellation::Outcome::AlreadyCancelled)
        MessageBoxes::show(this,
            QStringLiteral("This settlement was already cancelled at another desk; "
                           "nothing was changed."));
    else if (outcome == Cancellation::Outcome::CancelledAsConnectionWasLost ||
        outcome == Cancellation::Outcome::CancelledEarlier)
        MessageBoxes::show(this,
            QStringLiteral("The connection to the database was lost while cancelling, but "
                           "settlement %1 was cancelled.")
                .arg(number));
    GStrMasterNewEditFlag = QStringLiteral("E");
    UpdateEditedRow(id);
    flexMaster->setRowForeColor(flexMaster->row(), Red);
}

void FrmMaster::resetAfterDelete(int r)
{
    const bool listed = r >= 1 && r < flexMaster->rows();
    if (listed)
        flexMaster->selectWholeRow(r);
    flexMaster_EnterCell();
    if (listed)
        flexMaster_SelChange();
}

void FrmMaster::CmdEdit_Click()
{
    trapErrors(FormName, QStringLiteral("CmdEdit_Click "), [&] {
        if (GObjUserAuditing)
            GObjUserAuditing->LoggedTime = QDateTime::currentDateTime();
        GStrMasterNewEditFlag = QStringLiteral("E");
        frmCust entry(frmCust::Mode::Edit, currentCell(ColId).toInt(), this);
        connect(&entry, &frmCust::saved, this, &FrmMaster::settlementSaved);
        connect(&entry, &frmCust::financialYearChosen, this, &FrmMaster::financialYearChosen);
        {
            // Busy while the window loads, not while the user works in it.
            HourGlass wait;
            entry.Form_Load();
            entry.loadSettlement();
        }
        entry.exec();
    });
}
