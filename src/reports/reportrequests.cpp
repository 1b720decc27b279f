/*
 * Builds ReportRequest values that name a report file and a title and pass the document's identity
 * in the form that file takes. That form is one of positional values, named parameters,
 * "name;value;flag" parameter texts, a selection formula, or rows supplied directly. forSource
 * picks the builder for a SourceKind, and hasReport, noDocumentMessage and routineName give the
 * caller the matching guard, prompt and routine label. Apart from the user name lookup, only
 * history reads the database, through History and HistoryView.
 */
#include "reportrequests.h"

#include "connection.h"
#include "history.h"
#include "historyview.h"
#include "reportfiles.h"

namespace ReportRequests {

QString userName(Connection &connection, qint16 userId)
{
    return connection
        .scalar(QStringLiteral("select username from ausers where userid = ?"), {userId})
        .toString();
}

ReportRequest CallReportView(const QString &applicationFolder, const QString &reportFile,
    qint16 companyId, qint32 documentId, const QString &title, bool creditNote)
{
    ReportRequest r;
    r.path = ReportFiles::join(applicationFolder, reportFile);
    r.title = title;
    // Credit notes select their record by formula: company 3 and document 41 give
    // "{vwDebitCreditNote.dcncompanyid} = 3 and {vwDebitCreditNote.dcnID} = 41". Other documents
    // pass the company and the document as the first two positional values.
    if (creditNote)
        r.selectionFormula = QStringLiteral("{vwDebitCreditNote.dcncompanyid} = %1 and "
                                            "{vwDebitCreditNote.dcnID} = %2")
                                 .arg(companyId)
                                 .arg(documentId);
    else
        r.positional = {companyId, documentId};
    return r;
}

ReportRequest creditNote(const QString &applicationFolder, qint16 companyId, qint32 dcnId)
{
    return CallReportView(
        applicationFolder, CreditNoteFile, companyId, dcnId, CreditNoteTitle, true);
}

ReportRequest receipt(const QString &applicationFolder, qint16 companyId, qint32 receiptId)
{
    return CallReportView(
        applicationFolder, ReceiptFile, companyId, receiptId, ReceiptTitle, false);
}

ReportRequest goodsReturn(
    const QString &applicationFolder, qint32 shopId, qint32 goodsReturnId, const QString &userName)
{
    ReportRequest r;
    // Shop documents come from the shops folder under the application folder. The five positional
    // values keep this order, with an empty second value.
    r.path = ReportFiles::join(ReportFiles::shopsFolder(applicationFolder), GoodsReturnFile);
    r.title = GoodsReturnTitle;
    r.positional = {
        QStringLiteral("Goods Return Note "), QString(), goodsReturnId, shopId, userName};
    return r;
}

ReportRequest specialReturn(
    const QString &applicationFolder, qint32 shopId, qint32 returnId, const QString &userName)
{
    ReportRequest r;
    r.path = ReportFiles::join(ReportFiles::shopsFolder(applicationFolder), SpecialReturnFile);
    r.title = SpecialReturnTitle;
    // The special return passes its values by name, so their order does not matter.
    r.named = {{QStringLiteral("strReportname"), QStringLiteral("Special Invoice Return")},
        {QStringLiteral("strUserName"), userName}, {QStringLiteral("intshopid"), shopId},
        {QStringLiteral("intinvoiceid"), returnId}};
    return r;
}

ReportRequest settlement(const QString &applicationFolder, qint16 companyId, qint32 settlementId,
    const QString &userName)
{
    ReportRequest r;
    r.path = ReportFiles::join(applicationFolder, SettlementFile);
    r.title = SettlementTitle;
    // Each parameter text holds a name, a value and a flag, separated by semicolons.
    r.addParameterText(QStringLiteral("strReportname;") +
        QStringLiteral("Customer Settlement Report ") + QStringLiteral(";true"));
    r.addParameterText(QStringLiteral("strUserName;") + userName + QStringLiteral(";True"));
    // For company 3 and settlement 12 the formula reads " {vwCustomerSettlementHeader.companyid}=
    // 3 and {vwCustomerSettlementHeader.SettlementID} =12".
    r.selectionFormula = QStringLiteral(" {vwCustomerSettlementHeader.companyid}= ") +
        QString::number(companyId) +
        QStringLiteral(" and {vwCustomerSettlementHeader.SettlementID} =") +
        QString::number(settlementId);
    return r;
}

ReportRequest history(Connection &connection, const QString &applicationFolder, qint16 companyId,
    qint32 settlementId, const QString &userName)
{
    ReportRequest r;
    r.path = ReportFiles::join(applicationFolder, HistoryFile);
    r.title = HistoryTitle;
    r.addParameterText(QStringLiteral("strReportname;") + HistoryTitle + QStringLiteral(";true"));
    r.addParameterText(QStringLiteral("strUserName;") + userName + QStringLiteral(";True"));
    ReportRows rows;
    rows.name = HistoryRows;
    // Nineteen columns: thirteen for each event and six for each changed row. Every value list
    // appended below has exactly this length.
    rows.columns = {"settlementid", "csno", "csdate", "customer", "source", "status", "eventno",
        "action", "happened", "username", "reason", "totalbefore", "totalafter", "lineno",
        "location", "invoiceno", "settledbefore", "settledafter", "difference"};
    const QList<History::Event> events = History::events(connection, companyId, settlementId);
    const std::optional<HistoryView::Settlement> s =
        HistoryView::settlement(connection, companyId, settlementId, events);
    // When the settlement is not found, the request still carries the named row set, with no rows
    // in it.
    if (s) {
        auto money = [](Money m) { return QVariant::fromValue(m); };
        for (int e = 0; e < events.size(); ++e) {
            const History::Event &ev = events[e];
            // Events are numbered from 1 in the order History::events returns them, and changed
            // rows are numbered from 1 within each event.
            const QVariantList head {s->id, s->number, s->date, s->customer, s->source,
                HistoryView::status(*s), e + 1, History::actionName(ev.action),
                HistoryView::when(ev), ev.userName, ev.reason, money(ev.totalBefore),
                money(ev.totalAfter)};
            const QList<History::Row> changed = History::rows(connection, ev);
            // An event without rows still shows its block.
            if (changed.isEmpty())
                rows.values << head + QVariantList(6);
            for (int i = 0; i < changed.size(); ++i) {
                const History::Row &row = changed[i];
                rows.values << head +
                        QVariantList {i + 1, row.location, row.invoiceNo, money(row.before),
                            money(row.after), money(row.difference())};
            }
        }
    }
    r.rows = rows;
    return r;
}

bool hasReport(SourceKind kind)
{
    // Only a shop credit note has no report; callers check this before calling forSource.
    return kind != SourceKind::ShopCreditNote;
}

QString noDocumentMessage(SourceKind kind)
{
    switch (kind) {
    case SourceKind::CreditNote: return QStringLiteral("Select a Debit/Credit Note number.");
    case SourceKind::AdvanceReceipt: return QStringLiteral("Select a receipt number.");
    case SourceKind::GoodsReturn: return QStringLiteral("Select Goods Return number.");
    case SourceKind::SpecialReturn: return QStringLiteral("Select a Special Return Number.");
    case SourceKind::ShopCreditNote: break;
    }
    return {};
}

QString routineName(SourceKind kind)
{
    switch (kind) {
    // CreditNote, AdvanceReceipt and ShopCreditNote all fall to the default label.
    case SourceKind::GoodsReturn: return QStringLiteral("WIndowsprintGoodsReturn");
    case SourceKind::SpecialReturn: return QStringLiteral("WindowsPrint");
    default: return QStringLiteral("CallReportView");
    }
}

ReportRequest forSource(SourceKind kind, const QString &applicationFolder, qint16 companyId,
    qint32 documentId, qint32 shopId, const QString &userName)
{
    switch (kind) {
    case SourceKind::CreditNote: return creditNote(applicationFolder, companyId, documentId);
    case SourceKind::AdvanceReceipt: return receipt(applicationFolder, companyId, documentId);
    case SourceKind::GoodsReturn:
        return goodsReturn(applicationFolder, shopId, documentId, userName);
    case SourceKind::SpecialReturn:
        return specialReturn(applicationFolder, shopId, documentId, userName);
    case SourceKind::ShopCreditNote: break;
    }
    // Reached only for ShopCreditNote, which hasReport excludes.
    throw RuntimeError(ReportFiles::ErrorNumber::BadReport, ReportFiles::ErrorSource,
        QStringLiteral("A shop credit note has no report"));
}

} // namespace ReportRequests
