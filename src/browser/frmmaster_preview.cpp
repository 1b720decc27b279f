#include "frmmaster.h"

#include "basdividozori.h"
#include "flexgrid.h"
#include "money.h"
#include "reportpreview.h"
#include "textforms.h"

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
