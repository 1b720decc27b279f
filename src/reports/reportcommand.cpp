#include "reportcommand.h"

#include "connection.h"
#include "report.h"
#include "reportrequests.h"

#include <cstdio>

namespace ReportCommand {

int writePdf(Connection &connection, const Options &o)
{
    try {
        const QString name = o.report.endsWith(QStringLiteral(".rpt"), Qt::CaseInsensitive)
            ? o.report.chopped(4)
            : o.report;
        auto is = [&](const char *n) {
            return name.compare(QLatin1String(n), Qt::CaseInsensitive) == 0;
        };
        ReportRequest request;
        if (is("rptCustomerSettlement"))
            request = ReportRequests::settlement(o.applicationFolder, o.companyId, o.id,
                ReportRequests::userName(connection, o.userId));
        else if (is("rptcrdrNote"))
            request = ReportRequests::creditNote(o.applicationFolder, o.companyId, o.id);
        else if (is("rpthqreceipt"))
            request = ReportRequests::receipt(o.applicationFolder, o.companyId, o.id);
        else if (is("RptGoodsReturn"))
            request = ReportRequests::goodsReturn(o.applicationFolder, o.shopId, o.id,
                ReportRequests::userName(connection, o.userId));
        else if (is("rptSpecialInvReturn"))
            request = ReportRequests::specialReturn(o.applicationFolder, o.shopId, o.id,
                ReportRequests::userName(connection, o.userId));
        else {
            std::fprintf(stderr,
                "Unknown report %s: rptCustomerSettlement, rptcrdrNote, rpthqreceipt, "
                "RptGoodsReturn or rptSpecialInvReturn.\n",
                qPrintable(o.report));
            return 2;
        }
        const Report report = Report::open(connection, request);
        if (report.rowCount() == 0) {
            std::fprintf(stderr, "Nothing to print: no record of %s has the id %d.\n",
                qPrintable(name), o.id);
            return 1;
        }
        report.writePdf(o.pdf);
        return 0;
    } catch (const RuntimeError &e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.description()));
        return 1;
    }
}

} // namespace ReportCommand
