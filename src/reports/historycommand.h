#pragma once

#include "reportcommand.h"

#include <QString>
#include <optional>
#include <variant>

class Connection;

// The history from the command line, without a window: a settlement's
// events as a plain text table or as its report in PDF, and an invoice's
// trail through every settlement that changed it.
namespace HistoryCommand {

// --history NUMBER [--pdf FILE], as typed.
struct HistoryArguments {
    QString number;
    QString company;
    QString financialYear;
    QString user;
    std::optional<QString> pdf; // none when --pdf was not given
};

struct HistoryOptions {
    QString number;
    qint16 companyId = 1;
    qint16 financialYear = 1;
    // The report's options, its id found once the database is open.
    std::optional<ReportCommand::Options> pdf;
};

// Checks before anything is opened: a settlement number its column can
// hold, whole numbers for the company and the year, a PDF file in a folder
// that exists. The options, or why they do not fit.
std::variant<HistoryOptions, QString> check(const HistoryArguments &arguments);

// Prints the history, or writes its report: 0 when done, 1 with the reason
// on the error stream (an unknown number, a database without history).
int run(Connection &connection, const HistoryOptions &options);

// --invoice-history INVOICENO [--shop ID], as typed.
struct TrailArguments {
    QString invoiceNo;
    std::optional<QString> shop;
    QString company;
};

struct TrailOptions {
    QString invoiceNo;
    std::optional<qint32> shopId; // 0: head office
    qint16 companyId = 1;
};

std::variant<TrailOptions, QString> check(const TrailArguments &arguments);

// Prints the trail of every invoice of that number (numbers repeat across
// kinds and shops): 0 when done, 1 when no invoice has the number.
int run(Connection &connection, const TrailOptions &options);

} // namespace HistoryCommand
