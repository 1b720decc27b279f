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
        if (flexMaster->rows() < 2 || currentCell(ColNumber).isEmpty())
            return;
        const qint32 settlementId =
            qint32(TextForms::read(currentCell(ColId)).units() / Money::Scale);
        ReportPreview::previewSettlement(this, ReportContext::fromSession(), settlementId);
    });
}

void FrmMaster::cmdHistory_Click()
{
    trapErrors(QStringLiteral("FrmMaster"), QStringLiteral("cmdHistory_Click"), [&] {
        if (!cmdHistory->isEnabled() || flexMaster->rows() < 2 || currentCell(ColNumber).isEmpty())
            return;
        if (!Schema::hasHistory(BasDiviDozori::adoCon())) {
            MessageBoxes::show(this, HistoryView::upgradeNeeded());
            return;
        }
        frmHistory history(this);
        {
            HourGlass wait;
            history.load(currentCell(ColId).toInt());
        }
        history.exec();
    });
}
