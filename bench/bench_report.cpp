// The report of a settlement of 1,000 invoices written to PDF: the whole,
// the query and the drawing, as absolute times. (Drawing the bare lines
// without headers, bands or totals is no baseline for the layout.)
#include "benchsupport.h"
#include "connection.h"
#include "demodata.h"
#include "report.h"
#include "reportfiles.h"
#include "reportrequests.h"
#include "schema.h"

#include <QGuiApplication>
#include <QTemporaryDir>

namespace {
// Csid is the id the settlement header gets, and every detail row points at it.
constexpr int Invoices = 1000;
constexpr int Csid = 900000;

// Adds one settlement header and 1,000 invoices with their detail rows, all in one transaction.
// Invoice i gets id 800000 + i, an amount of 100000 + i cents and a settlement of 5000 + i cents:
// for i = 1, that is 1000.01 and 50.01. The amounts differ from row to row.
void prepare(Connection &c)
{
    Schema::create(c);
    DemoData::generate(c);
    Transaction t(c);
    c.execute(
        QStringLiteral(
            "insert into customersettlementheader (companyid, csid, csno, csdate, customerid, "
            "departmentid, receiptid, cancelled, financialid) values (1, ?, 'BULK/1', ?, 1, 1, "
            "101, 0, 3)"),
        {Csid, DemoData::ProcessDate});
    for (int i = 1; i <= Invoices; ++i) {
        const int id = 800000 + i;
        c.execute(
            QStringLiteral(
                "insert into losinvoiceheader (ihcompanyid, ihshopid, ihinvoiceid, ihinvoiceno, "
                "ihinvoicedate, ihcustomerid, ihinvoiceamount, ihsettledamount) "
                "values (1, 1, ?, ?, ?, 1, ?, 0)"),
            {id, QStringLiteral("BULK%1").arg(i), QDate(2026, 11, 1),
                QVariant::fromValue(Money::fromCents(100000 + i))});
        c.execute(
            QStringLiteral(
                "insert into customersettlementdetail (companyid, csid, csdetailid, losinvoiceid, "
                "shopid, invoiceamount, settlementamount) values (1, ?, ?, ?, 1, ?, ?)"),
            {Csid, i, id, QVariant::fromValue(Money::fromCents(100000 + i)),
                QVariant::fromValue(Money::fromCents(5000 + i))});
    }
    t.commit();
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A QGuiApplication is enough to draw the PDF, and offscreen needs no display.
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    Connection c;
    if (!c.open(
            dir.filePath(QStringLiteral("bench.sqlite")), nullptr, Connection::OpenMode::Create))
        return 1;
    prepare(c);
    const ReportRequest request = ReportRequests::settlement(
        ReportFiles::applicationFolder(), 1, Csid, QStringLiteral("manager"));
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));

    // A single timed run of the body, through the same helper the other benches use.
    auto ms = [](const std::function<void()> &body) { return medianMs(1, body); };
    std::vector<double> whole, query, render;
    // Seven runs. In each, the query time is Report::open, the drawing time is writePdf to the
    // same file, and the whole is their sum. A report without exactly 1,000 rows ends the program
    // with status 2.
    for (int run = 0; run < 7; ++run) {
        // Held in an optional because the report is made inside the timed lambda.
        std::optional<Report> report;
        const double opened = ms([&] { report = Report::open(c, request); });
        const double rendered = ms([&] { report->writePdf(pdf); });
        if (report->rowCount() != Invoices)
            return 2;
        whole.push_back(opened + rendered);
        query.push_back(opened);
        render.push_back(rendered);
    }
    // Medians of the seven runs, in milliseconds, reported as absolute figures.
    figure("report_1000_pdf_ms", median(whole));
    figure("report_1000_query_ms", median(query));
    figure("report_1000_render_ms", median(render));
    figure("report_peak_mb", peakMb());
    return 0;
}
