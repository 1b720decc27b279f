#pragma once

#include "records.h"

#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class Connection;
class QPrintPreviewDialog;
class QWidget;
class Report;

// What a preview takes from the session: the connection, the program's
// folder, the company and the user.
struct ReportContext {
    Connection *connection = nullptr;
    QString applicationFolder;
    qint16 companyId = 0;
    qint16 userId = 0;

    static ReportContext fromSession();
};

// The preview window: Qt's print preview, maximised, titled after the
// document, with print, page set-up, zoom, paging and an Export PDF button.
namespace ReportPreview {

// Tests take the opened report here instead of a window; empty restores it.
using Handler = std::function<void(const Report &report)>;
void setHandler(Handler handler);

// Shows an opened report and returns at once, as the window belongs to the
// user: a window of its own that stays open when its opener closes, kept
// above the opener while both are open, and closed when the application quits.
QPrintPreviewDialog *show(QWidget *opener, std::shared_ptr<const Report> report);

// Closes every open preview at once, for a host whose application ends
// without quitting its event loop.
void closeAll();

// The entry window's Preview of the chosen source document: nothing for a
// shop credit note, a "Select ..." message when no document is chosen, and
// failures reported under the routine that shows the kind.
void previewSource(QWidget *parent, const QString &formName, const ReportContext &context,
    SourceKind kind, const QVariant &documentId, const QVariant &shopId);

// The browser's Preview of one settlement; failures reach the caller.
void previewSettlement(QWidget *parent, const ReportContext &context, qint32 settlementId);
// The History window's Preview of one settlement's history; failures reach the caller.
void previewHistory(QWidget *parent, const ReportContext &context, qint32 settlementId);

} // namespace ReportPreview
