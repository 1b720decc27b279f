/*
 * Validates the report command line into Options, then writes one report as a PDF. check matches
 * the report name against a fixed list, turns the id, shop, company and user texts into numbers
 * within their columns' ranges, and checks the PDF path's folder, all before any database work.
 * writePdf builds the request for the chosen report, opens it through Report::open, refuses an
 * empty result and writes the file; each RuntimeError ends as a message on the error stream and
 * exit code 1.
 */
#include "reportcommand.h"

#include "connection.h"
#include "report.h"
#include "reportfiles.h"
#include "reportrequests.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <array>
#include <cstdio>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace ReportCommand {

namespace {

// The report names in the spelling the options carry; check maps any spelling of them to this one.
constexpr std::array<const char *, 6> Reports {"rptCustomerSettlement", "rptcrdrNote",
    "rpthqreceipt", "RptGoodsReturn", "rptSpecialInvReturn", "rptSettlementHistory"};

bool is(const QString &name, const char *report)
{
    return name == QLatin1String(report);
}

// The two return reports are the ones identified by a shop as well as an id.
bool needsShop(const QString &name)
{
    return is(name, "RptGoodsReturn") || is(name, "rptSpecialInvReturn");
}

// A whole number from 1 to the largest the id's column holds.
std::optional<qint64> positive(const QString &text, qint64 largest)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok || n < 1 || n > largest)
        return std::nullopt;
    return n;
}

// True when the path names the same file as the standard output, by device and inode, such as
// /dev/stdout or the file the output is redirected to; false when either stat call fails.
bool isStandardOutput(const QString &path)
{
    struct stat target {
    }, out {};
    return ::stat(QFile::encodeName(path).constData(), &target) == 0 &&
        ::fstat(STDOUT_FILENO, &out) == 0 && target.st_dev == out.st_dev &&
        target.st_ino == out.st_ino;
}

} // namespace

std::variant<Options, QString> check(const Arguments &a)
{
    Options o;
    // A trailing ".rpt" is dropped and case is ignored, so "RPTCRDRNOTE.rpt" selects rptcrdrNote.
    const QString name = a.report.endsWith(QStringLiteral(".rpt"), Qt::CaseInsensitive)
        ? a.report.chopped(4)
        : a.report;
    for (const char *report : Reports)
        if (name.compare(QLatin1String(report), Qt::CaseInsensitive) == 0)
            o.report = QLatin1String(report);
    if (o.report.isEmpty())
        return QStringLiteral("Unknown report %1: rptCustomerSettlement, rptcrdrNote, "
                              "rpthqreceipt, RptGoodsReturn, rptSpecialInvReturn or "
                              "rptSettlementHistory.")
            .arg(a.report);

    // An id of "x" gives "--id must be a whole number from 1 to 2147483647, not 'x'."
    auto wrong = [](const char *option, const QString &text, qint64 largest) {
        return QStringLiteral("%1 must be a whole number from 1 to %2, not '%3'.")
            .arg(QLatin1String(option))
            .arg(largest)
            .arg(text);
    };
    // Ids are checked against qint32 and company and user against qint16, so the casts below
    // cannot overflow.
    constexpr qint64 LargestId = std::numeric_limits<qint32>::max();
    constexpr qint64 LargestSmall = std::numeric_limits<qint16>::max();
    const auto id = positive(a.id, LargestId);
    if (!id)
        return wrong("--id", a.id, LargestId);
    o.id = qint32(*id);
    // The shop is checked only for the two shop reports; for the others shopId stays 0 and a given
    // --shop is ignored.
    if (needsShop(o.report)) {
        if (!a.shop)
            return QStringLiteral("%1 prints a shop's document: it needs --shop, the shop's id.")
                .arg(o.report);
        const auto shop = positive(*a.shop, LargestId);
        if (!shop)
            return wrong("--shop", *a.shop, LargestId);
        o.shopId = qint32(*shop);
    }
    const auto company = positive(a.company, LargestSmall);
    if (!company)
        return wrong("--company", a.company, LargestSmall);
    o.companyId = qint16(*company);
    const auto user = positive(a.user, LargestSmall);
    if (!user)
        return wrong("--user", a.user, LargestSmall);
    o.userId = qint16(*user);

    // Only the name and the folder of the PDF path are checked here; the file itself is written
    // later.
    if (a.pdf.trimmed().isEmpty())
        return QStringLiteral("--pdf needs the name of the PDF file to write.");
    const QFileInfo pdf(a.pdf);
    if (pdf.isDir())
        return QStringLiteral("--pdf names the folder '%1'; give a file name.").arg(a.pdf);
    if (!pdf.absoluteDir().exists())
        return QStringLiteral("The folder of --pdf, '%1', does not exist.")
            .arg(QDir::toNativeSeparators(pdf.absolutePath()));
    o.pdf = a.pdf;
    o.applicationFolder = ReportFiles::applicationFolder();
    return o;
}

int writePdf(Connection &connection, const Options &o)
{
    try {
        ReportRequest request;
        // check has already limited the report to the six names, so the final else handles
        // rptSpecialInvReturn.
        if (is(o.report, "rptCustomerSettlement"))
            request = ReportRequests::settlement(o.applicationFolder, o.companyId, o.id,
                ReportRequests::userName(connection, o.userId));
        else if (is(o.report, "rptSettlementHistory"))
            request = ReportRequests::history(connection, o.applicationFolder, o.companyId, o.id,
                ReportRequests::userName(connection, o.userId));
        else if (is(o.report, "rptcrdrNote"))
            request = ReportRequests::creditNote(o.applicationFolder, o.companyId, o.id);
        else if (is(o.report, "rpthqreceipt"))
            request = ReportRequests::receipt(o.applicationFolder, o.companyId, o.id);
        else if (is(o.report, "RptGoodsReturn"))
            request = ReportRequests::goodsReturn(o.applicationFolder, o.shopId, o.id,
                ReportRequests::userName(connection, o.userId));
        else
            request = ReportRequests::specialReturn(o.applicationFolder, o.shopId, o.id,
                ReportRequests::userName(connection, o.userId));
        const Report report = Report::open(connection, request);
        // No rows means no PDF is written at all and the command ends with exit code 1.
        if (report.rowCount() == 0) {
            std::fprintf(stderr, "Nothing to print: no record of %s has the id %d%s.\n",
                qPrintable(o.report), o.id,
                needsShop(o.report) ? qPrintable(QStringLiteral(" in shop %1").arg(o.shopId)) : "");
            return 1;
        }
        const int pages = report.writePdf(o.pdf);
        // A PDF sent to the standard output is not followed by the note.
        std::fprintf(isStandardOutput(o.pdf) ? stderr : stdout,
            "Wrote %s (%s, id %d, %d page%s).\n", qPrintable(QFileInfo(o.pdf).absoluteFilePath()),
            qPrintable(o.report), o.id, pages, pages == 1 ? "" : "s");
        return 0;
    } catch (const RuntimeError &e) {
        // Errors from opening or writing the report go to the error stream as their description
        // alone.
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
}

} // namespace ReportCommand
