/*
 * Opens the report preview for the settlement being composed, passing its source kind, and its
 * document and shop as values or as null values when unset; errors go through trapErrors.
 */
#include "frmcust.h"

#include "basdividozori.h"
#include "reportpreview.h"

void frmCust::cmdPreview_Click()
{
    const QString formName = QStringLiteral("frmCust ");
    trapErrors(
        formName, QStringLiteral("cmdPreview_Click "),
        [&] {
            const auto value = [](std::optional<qint32> id) {
                return id ? QVariant(*id) : QVariant();
            };
            ReportPreview::previewSource(this, formName, ReportContext::fromSession(),
                m_composer->kind(), value(m_composer->document()), value(m_composer->shop()));
        },
        QStringLiteral("N/A"));
}
