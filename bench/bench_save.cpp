// Saving a settlement of 2,000 rows against inserting the same detail rows
// with one prepared statement in one transaction, on SQLite and PostgreSQL.
#include "benchsupport.h"
#include "connection.h"
#include "demodata.h"
#include "drafts.h"
#include "schema.h"
#include "textforms.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

namespace {
constexpr int Rows = 2000;
constexpr int Customer = 80;

void prepare(Connection &c)
{
    Schema::create(c);
    DemoData::generate(c);
    Transaction t(c);
    c.execute(QStringLiteral("insert into acustomermaster (companyid, customerid, customername, "
                             "currencyid) values (1, ?, 'Bulk Buyer', 1)"),
        {Customer});
    c.execute(QStringLiteral("insert into receiptvoucherheader (companyid, receiptid, receiptno, "
                             "receiptdate, customerid, departmentid, advanceamount, cancelled) "
                             "values (1, 800000, 'RV800000', ?, ?, 1, 100000000, 0)"),
        {QDate(2026, 1, 5), Customer});
    for (int i = 0; i < Rows; ++i)
        c.execute(
            QStringLiteral("insert into losinvoiceheader (ihcompanyid, ihshopid, ihinvoiceid, "
                           "ihinvoiceno, ihinvoicedate, ihcustomerid, ihinvoiceamount, "
                           "ihsettledamount) values (1, 1, ?, ?, ?, ?, 5000, 0)"),
            {800000 + i, QStringLiteral("BB%1").arg(i), QDate(2026, 2, 1), Customer});
    t.commit();
}

SettlementDraft draft()
{
    Drafts::Draft d(Customer, SourceKind::AdvanceReceipt, 800000);
    for (int i = 0; i < Rows; ++i)
        d.add(Drafts::line("Central Shop", QStringLiteral("BB%1").arg(i), "5000.00", "1.25",
            800000 + i, "SSALES", 1, QDate(2026, 2, 1)));
    return d;
}

double ratio(Connection &c)
{
    prepare(c);
    int nextBare = 0; // below every real id, so the saves numbering is untouched
    auto bare = [&] {
        const int csid = --nextBare;
        c.execute(QStringLiteral("insert into customersettlementheader (companyid, csid, csno, "
                                 "csdate, customerid, cancelled) values (1, ?, ?, ?, ?, 0)"),
            {csid, QStringLiteral("BARE%1").arg(csid), DemoData::ProcessDate, Customer});
        QSqlDatabase db = bareDatabase(c);
        db.transaction();
        QSqlQuery q(db);
        q.prepare(QStringLiteral(
            "insert into CustomerSettlementDetail (companyid, CSID, CSDetailID, losinvoiceid, "
            "shopid, Invoiceamount, Settlementamount) values (?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < Rows; ++i) {
            q.bindValue(0, 1);
            q.bindValue(1, csid);
            q.bindValue(2, i + 1);
            q.bindValue(3, 800000 + i);
            q.bindValue(4, 1);
            q.bindValue(5, c.dialect().parameter(QVariant::fromValue(*Money::parse(u"5000"))));
            q.bindValue(6, c.dialect().parameter(QVariant::fromValue(*Money::parse(u"1.25"))));
            q.exec();
        }
        db.commit();
    };
    auto save = [&] {
        SettlementDraft d = draft();
        SettlementWriter(c).save(d, Drafts::audit());
    };
    bare();
    save();
    // Alternate the two so that both see the same state of caches and heap.
    std::vector<double> bareTimes, saveTimes, ratios;
    for (int i = 0; i < 7; ++i) {
        bareTimes.push_back(medianMs(1, bare));
        saveTimes.push_back(medianMs(1, save));
        ratios.push_back(saveTimes.back() / bareTimes.back());
    }
    std::printf("# %s: %d rows, bare inserts %.1f ms, save %.1f ms\n",
        c.dialect().isPostgres() ? "postgresql" : "sqlite", Rows, median(bareTimes),
        median(saveTimes));
    return median(ratios);
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    {
        Connection c;
        c.open(dir.filePath(QStringLiteral("save.sqlite")), nullptr, Connection::OpenMode::Create);
        figure("save_2000_ratio_sqlite", ratio(c));
    }
    const QString server = qEnvironmentVariable("K2_BENCH_PG_URL");
    if (!server.isEmpty()) {
        Connection admin;
        admin.open(server);
        admin.execute(QStringLiteral("drop database if exists k2bench_save"));
        admin.execute(QStringLiteral("create database k2bench_save"));
        QUrl url(server);
        url.setPath(QStringLiteral("/k2bench_save"));
        Connection c;
        c.open(url.toString());
        figure("save_2000_ratio_pg", ratio(c));
        c.close();
        // The bare side's session of its own is still open.
        admin.execute(QStringLiteral("drop database if exists k2bench_save") + " with (force)");
    } else {
        std::printf("# save_2000_ratio_pg needs a server: run bench/run, which starts one\n");
    }
    return 0;
}
