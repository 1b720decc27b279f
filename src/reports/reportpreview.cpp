/*
 * Opens reports in print-preview windows. The preview functions build a ReportRequest from a
 * ReportContext, open the Report and pass it to show. show hands the report to a handler installed
 * with setHandler when one is set, and then no window appears. Otherwise it builds a parentless
 * preview that deletes itself on close, with an Export PDF action, kept above the window that
 * opened it. closeAll finds those previews by their object name and deletes them.
 */
#include "reportpreview.h"

#include "basdividozori.h"
#include "connection.h"
#include "messagebox.h"
#include "report.h"
#include "reportfiles.h"
#include "reportrequests.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QPointer>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QToolBar>
#include <QWindow>

ReportContext ReportContext::fromSession()
{
    using namespace BasDiviDozori;
    // The folder is found as ReportFiles::applicationFolder finds it; the connection and ids come
    // from BasDiviDozori at the moment of the call.
    return {&adoCon(), ReportFiles::applicationFolder(), GIntCompanyID, GIntUserID};
}

namespace ReportPreview {

namespace {
Handler &handler()
{
    // A function-local static, made on first use and shared by every call; it stays empty until
    // setHandler.
    static Handler h;
    return h;
}

const QString ReportsForm = QStringLiteral("Reports");
} // namespace

void setHandler(Handler h)
{
    // An empty handler brings the preview windows back.
    handler() = std::move(h);
}

namespace {

// Keeps a preview above a window without belonging to it. A window shown
// modally blocks every window that is not its own, so the preview is tied to
// its opener as a transient window only; Qt forgets the tie when the opener
// goes, and the preview moves above the window that is modal then.
void standAbove(QWidget *preview, QWidget *opener)
{
    // Without a native window for the opener's window there is nothing to tie to.
    if (!opener || !opener->window()->windowHandle())
        return;
    QWidget *window = opener->window();
    // winId forces the preview's native window into being, so windowHandle below is not null.
    preview->winId();
    preview->windowHandle()->setTransientParent(window->windowHandle());
    // When the opener's window dies, the preview is tied to the modal widget active then; with
    // none, the recursive call returns at once.
    QObject::connect(window, &QObject::destroyed, preview, [preview, window] {
        QWidget *modal = QApplication::activeModalWidget();
        if (modal != window)
            standAbove(preview, modal);
    });
}

} // namespace

QPrintPreviewDialog *show(QWidget *opener, std::shared_ptr<const Report> report)
{
    // With a handler set, the caller gets nullptr and must allow for it.
    if (handler()) {
        handler()(*report);
        return nullptr;
    }
    // The dialog holds only a raw pointer, so the shared printer is kept alive by the
    // paintRequested lambda for as long as the dialog lives.
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setPageLayout(report->pageLayout());
    printer->setDocName(report->title().trimmed());
    // No parent: the preview is the user's until they close it, whatever
    // happens to the window that opened it. It holds the report and its
    // printer, and nothing of the opener.
    auto *dialog = new QPrintPreviewDialog(printer.get(), nullptr);
    dialog->setObjectName(QStringLiteral("ReportPreview"));
    // Deleting on close also frees the lambdas, and with them the shared report and printer.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(report->title());
    // A window without a parent is closed by nothing else when the program quits.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, dialog, &QWidget::close);
    QObject::connect(
        dialog, &QPrintPreviewDialog::paintRequested, dialog, [report, printer](QPrinter *p) {
            // Runs each time the preview has to be redrawn, for instance after a page-setup
            // change.
            trapErrors(ReportsForm, QStringLiteral("paintRequested"), [&] { report->render(*p); });
        });
    // The export action is added to the first toolbar found; with no toolbar there is no export.
    if (auto *bar = dialog->findChild<QToolBar *>()) {
        bar->addSeparator();
        QAction *exportPdf = bar->addAction(QStringLiteral("Export PDF..."));
        exportPdf->setObjectName(QStringLiteral("actionExportPdf"));
        QObject::connect(exportPdf, &QAction::triggered, dialog, [dialog, report] {
            trapErrors(ReportsForm, QStringLiteral("ExportPdf"), [&] {
                // The suggested name is the trimmed title plus ".pdf": "Stock list " becomes
                // "Stock list.pdf"; a cancelled dialog returns an empty name and nothing is
                // written.
                const QString file =
                    QFileDialog::getSaveFileName(dialog, QStringLiteral("Export PDF"),
                        report->title().trimmed() + QStringLiteral(".pdf"),
                        QStringLiteral("PDF files (*.pdf)"));
                if (!file.isEmpty())
                    report->writePdf(file);
            });
        });
    }
    standAbove(dialog, opener);
    // What the window returns to when the user restores it, or when no
    // window manager maximises it: most of the screen, not the toolbar alone.
    if (const QScreen *screen = opener ? opener->screen() : QGuiApplication::primaryScreen())
        dialog->resize(screen->availableGeometry().size() * 3 / 4);
    dialog->setWindowState(Qt::WindowMaximized);
    dialog->show();
    return dialog;
}

void closeAll()
{
    // The previews are collected first as guarded pointers; one already gone by its turn reads as
    // null, and deleting null does nothing.
    QList<QPointer<QWidget>> previews;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QPrintPreviewDialog *>(w) && w->objectName() == u"ReportPreview")
            previews << w;
    for (const QPointer<QWidget> &w : previews)
        delete w.data();
}

void previewSource(QWidget *parent, const QString &formName, const ReportContext &context,
    SourceKind kind, const QVariant &documentId, const QVariant &shopId)
{
    // A kind with no report does nothing, without a message.
    if (!ReportRequests::hasReport(kind))
        return;
    // An invalid document id brings a message instead of a report.
    if (!documentId.isValid()) {
        MessageBoxes::show(parent, ReportRequests::noDocumentMessage(kind));
        return;
    }
    // Goods returns and special returns need the user's name, and every error they raise goes to
    // ReportException under the routine's name.
    const bool shopKind = kind == SourceKind::GoodsReturn || kind == SourceKind::SpecialReturn;
    HourGlass wait;
    try {
        const QString user =
            shopKind ? ReportRequests::userName(*context.connection, context.userId) : QString();
        const ReportRequest request = ReportRequests::forSource(kind, context.applicationFolder,
            context.companyId, documentId.toInt(), shopId.toInt(), user);
        // An invalid shopId converts to 0.
        show(parent, std::make_shared<const Report>(Report::open(*context.connection, request)));
    } catch (const std::exception &e) {
        if (shopKind) {
            BasDiviDozori::ReportException(formName, ReportRequests::routineName(kind), e,
                BasDiviDozori::GStrMasterNewEditFlag);
            return;
        }
        const auto *known = dynamic_cast<const RuntimeError *>(&e);
        // A missing file or a file in use also gets a critical message box; other errors are
        // passed on under "cmdPreview_Click " with "N/A".
        if (known &&
            (known->number() == ReportFiles::ErrorNumber::FileNotFound ||
                known->number() == ReportFiles::ErrorNumber::FileInUse)) {
            MessageBoxes::show(
                parent, known->description(), QMessageBox::Ok, QMessageBox::Critical);
            BasDiviDozori::ReportException(formName, ReportRequests::routineName(kind), e,
                BasDiviDozori::GStrMasterNewEditFlag);
        } else {
            BasDiviDozori::ReportException(
                formName, QStringLiteral("cmdPreview_Click "), e, QStringLiteral("N/A"));
        }
    }
}

void previewSettlement(QWidget *parent, const ReportContext &context, qint32 settlementId)
{
    // Unlike previewSource, there is no try here, so errors reach the caller.
    const QString user = ReportRequests::userName(*context.connection, context.userId);
    const ReportRequest request = ReportRequests::settlement(
        context.applicationFolder, context.companyId, settlementId, user);
    show(parent, std::make_shared<const Report>(Report::open(*context.connection, request)));
}

void previewHistory(QWidget *parent, const ReportContext &context, qint32 settlementId)
{
    const QString user = ReportRequests::userName(*context.connection, context.userId);
    const ReportRequest request = ReportRequests::history(
        *context.connection, context.applicationFolder, context.companyId, settlementId, user);
    show(parent, std::make_shared<const Report>(Report::open(*context.connection, request)));
}

} // namespace ReportPreview
