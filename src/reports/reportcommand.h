#pragma once

#include <QString>

class Connection;

// Reports written straight to PDF from the command line, without a window,
// for accountants who mail statements in bulk.
namespace ReportCommand {

struct Options {
    QString report; // rptCustomerSettlement, rptcrdrNote, rpthqreceipt, RptGoodsReturn,
                    // rptSpecialInvReturn
    qint32 id = 0; // settlement or document
    qint32 shopId = 0;
    qint16 companyId = 1;
    qint16 userId = 1;
    QString pdf;
    QString applicationFolder;
};

// 0 when the PDF is written; otherwise the reason goes to the error stream.
int writePdf(Connection &connection, const Options &options);

} // namespace ReportCommand
