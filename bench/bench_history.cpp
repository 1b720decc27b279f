// The History window of a settlement of 1,000 invoices edited 10 times (11
// events of 1,000 changed invoices each) against the bare statements that
// read the same rows: the settlement's events and the invoice rows of the
// event the window opens on, the same columns, each in one statement
// prepared once, through the same driver. On SQLite.
//
// history_open_ratio: the window's filling (the engine's reads, its tables
// filled, the latest event chosen) over the bare statements.
// history_open_whole_ratio: the window made, filled, shown and painted once,
// over the same; the widgets and the first paint cost the same whatever the
// history holds. And the peak memory.
#include "basdividozori.h"
#include "benchsupport.h"
#include "connection.h"
#include "demodata.h"
#include "drafts.h"
#include "frmhistory.h"
#include "historytable.h"
#include "reload.h"
#include "schema.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {
constexpr int Invoices = 1000;
constexpr int Edits = 10;
constexpr int Customer = 80;

qint32 prepare(Connection &c)
{
    Schema::create(c);
    DemoData::generate(c);
    {
        Transaction t(c);
        c.execute(QStringLiteral("insert into acustomermaster (companyid, customerid, "
                                 "customername, currencyid) values (1, ?, 'Bulk Buyer', 1)"),
            {Customer});
        c.execute(
            QStringLiteral("insert into receiptvoucherheader (companyid, receiptid, receiptno, "
                           "receiptdate, customerid, departmentid, advanceamount, cancelled) "
                           "values (1, 800000, 'RV800000', ?, ?, 1, 100000000, 0)"),
            {QDate(2026, 1, 5), Customer});
        for (int i = 0; i < Invoices; ++i)
            c.execute(
                QStringLiteral("insert into losinvoiceheader (ihcompanyid, ihshopid, ihinvoiceid, "
                               "ihinvoiceno, ihinvoicedate, ihcustomerid, ihinvoiceamount, "
                               "ihsettledamount) values (1, 1, ?, ?, ?, ?, 5000, 0)"),
                {800000 + i, QStringLiteral("BB%1").arg(i), QDate(2026, 2, 1), Customer});
        t.commit();
    }
    // Saved through the engine, so the history is what desks leave behind.
    Drafts::Draft d(Customer, SourceKind::AdvanceReceipt, 800000);
    for (int i = 0; i < Invoices; ++i)
        d.add(Drafts::line("Central Shop", QStringLiteral("BB%1").arg(i), "5000.00", "1.25",
            800000 + i, "SSALES", 1, QDate(2026, 2, 1)));
    SettlementDraft created = d;
    SettlementWriter(c).save(created, Drafts::audit());
    for (int edit = 1; edit <= Edits; ++edit) {
        SettlementDraft e = Reload::openForEdit(c, 1, created.settlementId);
        e.sessionDepartment = 1;
        e.mode = QStringLiteral("E");
        for (InvoiceLine &l : e.rows)
            l.settleAmount = l.settleAmount + Money::fromCents(1);
        SettlementWriter(c).save(e, Drafts::audit());
    }
    return created.settlementId;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    Connection c;
    QString error;
    if (!c.open(
            dir.filePath(QStringLiteral("bench.sqlite")), &error, Connection::OpenMode::Create)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const qint32 csid = prepare(c);
    {
        using namespace BasDiviDozori;
        GAdoCon = &c;
        GIntCompanyID = DemoData::CompanyId;
        GIntUserID = 1;
        GIntFinancialID = DemoData::CurrentYear;
        GDtProcessDate = DemoData::ProcessDate;
    }

    // The same rows through the bare driver: the events, and the rows of the
    // latest one, each statement prepared once.
    QSqlDatabase db = QSqlDatabase::database(c.connectionName());
    QSqlQuery events(db), rows(db);
    events.setForwardOnly(true);
    rows.setForwardOnly(true);
    events.prepare(QStringLiteral(
        "select historyid, companyid, csid, csno, action, userid, username, actiontime, reason, "
        "sourcecolumn, sourceid, sourceshopid, totalbefore, totalafter "
        "from customersettlementhistory where companyid = ? and csid = ? order by historyid"));
    rows.prepare(QStringLiteral("select invoicetype, invoiceid, shopid, invoiceno, location, "
                                "settledbefore, settledafter from customersettlementhistorydetail "
                                "where historyid = ? order by lineno"));
    int bareEvents = 0, bareRows = 0;
    auto bare = [&] {
        events.bindValue(0, DemoData::CompanyId);
        events.bindValue(1, csid);
        events.exec();
        qint64 latest = 0;
        bareEvents = 0;
        while (events.next()) {
            latest = events.value(0).toLongLong();
            for (int i = 1; i < 14; ++i)
                events.value(i);
            ++bareEvents;
        }
        rows.bindValue(0, latest);
        rows.exec();
        bareRows = 0;
        while (rows.next()) {
            for (int i = 0; i < 7; ++i)
                rows.value(i);
            ++bareRows;
        }
    };
    int windowEvents = 0, windowRows = 0;
    frmHistory made;
    auto fill = [&] {
        made.load(csid);
        windowEvents = made.events()->rowCount();
        windowRows = made.rows()->rowCount();
    };
    auto whole = [&] {
        frmHistory w;
        w.load(csid);
        w.show();
        QCoreApplication::processEvents();
    };
    bare();
    fill();
    whole(); // all warm
    std::vector<double> bareTimes, fillTimes, wholeTimes, fillRatios, wholeRatios;
    // Alternated, so that each sees the same state of caches and heap.
    for (int i = 0; i < 15; ++i) {
        bareTimes.push_back(medianMs(1, bare));
        fillTimes.push_back(medianMs(1, fill));
        fillRatios.push_back(fillTimes.back() / bareTimes.back());
        bareTimes.push_back(medianMs(1, bare));
        wholeTimes.push_back(medianMs(1, whole));
        wholeRatios.push_back(wholeTimes.back() / bareTimes.back());
    }
    if (windowEvents != bareEvents || windowRows != bareRows || bareEvents != Edits + 1 ||
        bareRows != Invoices) {
        std::fprintf(stderr, "the window shows %d events and %d rows, the statements %d and %d\n",
            windowEvents, windowRows, bareEvents, bareRows);
        return 1;
    }
    std::printf("# %d events, %d rows of the latest: bare statements %.2f ms, the window filled "
                "%.2f ms, made, filled, shown and painted %.2f ms\n",
        bareEvents, bareRows, median(bareTimes), median(fillTimes), median(wholeTimes));
    figure("history_open_ratio", median(fillRatios));
    figure("history_open_whole_ratio", median(wholeRatios));
    figure("history_open_peak_mb", peakMb());
    return 0;
}
