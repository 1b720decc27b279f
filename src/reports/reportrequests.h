#pragma once

#include "records.h"
#include "report.h"

#include <QString>

class Connection;

// The reports of the settlement component: which file, parameters and
// selection formula each document is shown with. No windows and no session
// here; callers hand in the folder, the ids and the values.
namespace ReportRequests {

inline const QString CreditNoteFile = QStringLiteral("\\reports\\rptcrdrNote.rpt");
inline const QString ReceiptFile = QStringLiteral("\\reports\\rpthqreceipt.rpt");
inline const QString GoodsReturnFile = QStringLiteral("\\reports\\RptGoodsReturn.rpt");
inline const QString SpecialReturnFile = QStringLiteral("\\Reports\\rptSpecialInvReturn.rpt");
inline const QString SettlementFile = QStringLiteral("\\reports\\rptCustomerSettlement.rpt");
inline const QString HistoryFile = QStringLiteral("\\reports\\rptSettlementHistory.rpt");

inline const QString CreditNoteTitle = QStringLiteral("Debit /Credit Note ");
inline const QString ReceiptTitle = QStringLiteral("Receipts");
inline const QString GoodsReturnTitle = QStringLiteral("Goods Return Note");
inline const QString SpecialReturnTitle = QStringLiteral("Special Invoice Return");
inline const QString SettlementTitle = QStringLiteral("Customer Settlement Report");
inline const QString HistoryTitle = QStringLiteral("Settlement History");
// The rows the history report file reads: one per invoice an event changed.
inline const QString HistoryRows = QStringLiteral("settlement history");

// The name of a user for the reports that print it; empty when unknown.
QString userName(Connection &connection, qint16 userId);

// From the application folder: the credit note by a selection formula, any
// other document by parameters 1 and 2 (company and document).
ReportRequest CallReportView(const QString &applicationFolder, const QString &reportFile,
    qint16 companyId, qint32 documentId, const QString &title, bool creditNote);
ReportRequest creditNote(const QString &applicationFolder, qint16 companyId, qint32 dcnId);
ReportRequest receipt(const QString &applicationFolder, qint16 companyId, qint32 receiptId);
// From the shops' folder.
ReportRequest goodsReturn(
    const QString &applicationFolder, qint32 shopId, qint32 goodsReturnId, const QString &userName);
ReportRequest specialReturn(
    const QString &applicationFolder, qint32 shopId, qint32 returnId, const QString &userName);
ReportRequest settlement(const QString &applicationFolder, qint16 companyId, qint32 settlementId,
    const QString &userName);
// A settlement's history as the engine reads it (the settlement must be
// there); the rows go with the request, as no query of the file could make
// up the entry of a settlement saved before history began.
ReportRequest history(Connection &connection, const QString &applicationFolder, qint16 companyId,
    qint32 settlementId, const QString &userName);

// The entry window's Preview by source kind. Shop credit notes have no
// report: nothing to show and no message.
bool hasReport(SourceKind kind);
QString noDocumentMessage(SourceKind kind);
// The routine name under which the preview of a kind reports its errors.
QString routineName(SourceKind kind);
ReportRequest forSource(SourceKind kind, const QString &applicationFolder, qint16 companyId,
    qint32 documentId, qint32 shopId, const QString &userName);

} // namespace ReportRequests
