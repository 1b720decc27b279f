// The report of a settlement of 1,000 invoices written to PDF, against
// drawing the same lines as plain text on PDF pages without any layout.
#include "benchsupport.h"
#include "connection.h"
#include "demodata.h"
#include "report.h"
#include "reportfiles.h"
#include "reportrequests.h"
#include "schema.h"
#include "textforms.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

namespace {
constexpr int Invoices = 1000;
constexpr int Csid = 900000;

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

// The same lines drawn one under the other, a fixed number to a page.
void bare(const Report &report, const QString &file)
{
    QPdfWriter writer(file);
    writer.setResolution(300);
    writer.setPageLayout(report.pageLayout());
    QPainter p(&writer);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(35);
    p.setFont(f);
    const int perPage = 60;
    for (int i = 0; i < report.rowCount(); ++i) {
        if (i > 0 && i % perPage == 0)
            writer.newPage();
        const QString line = report.value(i, QStringLiteral("invoiceno")).toString() +
            QStringLiteral("  ") +
            TextForms::date(TextForms::toDate(report.value(i, QStringLiteral("invoicedate")))) +
            QStringLiteral("  ") +
            TextForms::amount(
                TextForms::toMoney(report.value(i, QStringLiteral("invoiceamount")))) +
            QStringLiteral("  ") +
            TextForms::amount(
                TextForms::toMoney(report.value(i, QStringLiteral("settlementamount"))));
        p.drawText(0, 100 + (i % perPage) * 45, line);
    }
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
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
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));

    auto ms = [](const std::function<void()> &body) { return medianMs(1, body); };
    std::vector<double> whole, query, ratios;
    for (int run = 0; run < 7; ++run) {
        std::optional<Report> report;
        const double opened = ms([&] { report = Report::open(c, request); });
        const double rendered = ms([&] { report->writePdf(pdf); });
        const double baseline = ms([&] { bare(*report, plain); });
        if (report->rowCount() != Invoices)
            return 2;
        whole.push_back(opened + rendered);
        query.push_back(opened);
        ratios.push_back(rendered / baseline);
    }
    figure("report_1000_pdf_ms", median(whole));
    figure("report_1000_query_ms", median(query));
    figure("report_1000_render_ratio", median(ratios));
    figure("report_peak_mb", peakMb());
    return 0;
}
