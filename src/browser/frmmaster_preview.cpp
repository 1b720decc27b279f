/*
 * Runs the Preview and History buttons for the settlement on the current grid row; either does
 * nothing when no settlement is current. History first checks that the database has history
 * tables, shows the upgrade message when it does not, and otherwise opens a modal dialog.
 */
#include "frmmaster.h"

#include "basdividozori.h"
#include "flexgrid.h"
#include "frmhistory.h"
#include "historyview.h"
#include "messagebox.h"
#include "money.h"
#include "reportpreview.h"
#include "schema.h"
#include "textforms.h"

#include <QPushButton>

void FrmMaster::cmdPreview_Click()
{
    trapErrors(QStringLiteral("FrmMaster"), QStringLiteral("cmdPreview_Click"), [&] {
        HourGlass wait;
        const SettlementList::Row *settlement = currentSettlement();
        if (!settlement)
            return;
        ReportPreview::previewSettlement(this, ReportContext::fromSession(), settlement->id);
    });
}

void FrmMaster::cmdHistory_Click()
{
    trapErrors(QStringLiteral("FrmMaster"), QStringLiteral("cmdHistory_Click"), [&] {
        const SettlementList::Row *settlement = currentSettlement();
        // The enabled test makes this do nothing while the button is disabled, whatever called the
        // handler.
        if (!cmdHistory->isEnabled() || !settlement)
            return;
        if (!Schema::hasHistory(BasDiviDozori::adoCon())) {
            MessageBoxes::show(this, HistoryView::upgradeNeeded());
            return;
        }
        frmHistory history(this);
        {
            // The hourglass covers only the loading; it ends before the dialog waits for the user.
            HourGlass wait;
            history.load(settlement->id);
        }
        history.exec();
    });
}
