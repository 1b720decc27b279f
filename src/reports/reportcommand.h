#pragma once

#include <QString>
#include <optional>
#include <variant>

class Connection;

// Reports written straight to PDF from the command line, without a window,
// for accountants who mail statements in bulk.
namespace ReportCommand {

// The command line's texts, as typed.
struct Arguments {
    QString report;
    QString id;
    std::optional<QString> shop; // none when --shop was not given
    QString company;
    QString user;
    QString pdf;
};

struct Options {
    QString report; // rptCustomerSettlement, rptcrdrNote, rpthqreceipt, RptGoodsReturn,
                    // rptSpecialInvReturn, rptSettlementHistory
    qint32 id = 0; // settlement or document
    qint32 shopId = 0;
    qint16 companyId = 1;
    qint16 userId = 1;
    QString pdf;
    QString applicationFolder;
};

// Checks the arguments before anything is opened: a known report, whole
// numbers above zero for the ids, a shop for the shops' reports, and a PDF
// file in a folder that exists. The options, or why they do not fit.
std::variant<Options, QString> check(const Arguments &arguments);

// 0 when the PDF is written, and which file it is goes to the output;
// otherwise 1 and the reason goes to the error stream.
int writePdf(Connection &connection, const Options &options);

} // namespace ReportCommand
