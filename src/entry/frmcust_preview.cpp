#include "frmcust.h"

#include "basdividozori.h"
#include "reportpreview.h"

#include <QComboBox>

void frmCust::cmdPreview_Click()
{
    const QString formName = QStringLiteral("frmCust ");
    trapErrors(
        formName, QStringLiteral("cmdPreview_Click "),
        [&] {
            const SourceKind kind = selectedSource();
            const QComboBox *list = documentCombo(kind);
            const QVariant document = list->currentIndex() >= 0 ? list->currentData() : QVariant();
            const QVariant shop =
                cboShop->currentIndex() >= 0 ? cboShop->currentData() : QVariant();
            ReportPreview::previewSource(
                this, formName, ReportContext::fromSession(), kind, document, shop);
        },
        QStringLiteral("N/A"));
}
