// Time from Show to a filled browser grid against the bare browser query on
// the same database through the same driver (the window's overhead), against
// the fastest statement written by hand for the same rows (the floor), and
// the process's peak memory.
#include "basdividozori.h"
#include "benchsupport.h"
#include "clsdividozori.h"
#include "connection.h"
#include "demodata.h"
#include "flexgrid.h"
#include "frmmaster.h"
#include "schema.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int settlements = argc > 1 ? atoi(argv[1]) : 100000;

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.sqlite"));
    {
        Connection build;
        build.open(path);
        Schema::create(build);
        DemoData::generate(build, {settlements});
    }
    Connection connection;
    connection.open(path);

    const QDate from = DemoData::ProcessDate.addDays(-200);
    const BoundQuery query = FrmMaster::browserQuery(connection, 1, 0, DemoData::CurrentYear, from);
    int bareRows = 0;
    auto bare = [&] {
        QSqlQuery q(QSqlDatabase::database(connection.connectionName()));
        q.setForwardOnly(true);
        q.prepare(query.sql);
        for (int i = 0; i < query.params.size(); ++i)
            q.bindValue(i,
                query.params[i].typeId() == QMetaType::QDate
                    ? QVariant(query.params[i].toDate().toString(Qt::ISODate))
                    : query.params[i]);
        q.exec();
        bareRows = 0;
        while (q.next()) {
            for (int c = 0; c < 6; ++c)
                q.value(c);
            ++bareRows;
        }
    };
    bare(); // warm the file cache for both

    int gridRows = 0;
    // Show until the modal browser is up with its grid filled; closing and
    // freeing the window afterwards is not counted.
    auto show = [&] {
        clsDiviDozori component;
        component.setAdocon(&connection);
        component.setIntCompanyID(1);
        component.setIntUserID(1);
        component.setIntFinancialID(DemoData::CurrentYear);
        component.setDtProcessDate(DemoData::ProcessDate);
        QElapsedTimer clock;
        double readyMs = 0;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (auto *w = qobject_cast<FrmMaster *>(QApplication::activeModalWidget())) {
                readyMs = double(clock.nsecsElapsed()) / 1e6;
                poll.stop();
                gridRows = w->grid()->rows() - 1;
                w->close();
            }
        });
        poll.start();
        clock.start();
        component.Show();
        return readyMs;
    };
    // Alternate the two so that both see the same state of caches and heap.
    std::vector<double> bareTimes, showTimes, ratios;
    for (int i = 0; i < 7; ++i) {
        bareTimes.push_back(medianMs(1, bare));
        showTimes.push_back(show());
        ratios.push_back(showTimes.back() / bareTimes.back());
    }
    const double bareMs = median(bareTimes);
    const double showMs = median(showTimes);
    if (gridRows != bareRows) {
        std::fprintf(stderr, "grid has %d rows, the query %d\n", gridRows, bareRows);
        return 1;
    }
    std::printf(
        "# %d rows: bare query %.1f ms, Show to filled grid %.1f ms\n", bareRows, bareMs, showMs);

    // The same rows in the same order, written by hand: the year's settlements
    // read along the number index, so nothing is sorted, and the source numbers
    // looked up only for the kind each settlement has.
    QVariantList params;
    for (const QVariant &p : query.params)
        params << (p.typeId() == QMetaType::QDate ? QVariant(p.toDate().toString(Qt::ISODate)) : p);
    const QString numberWalk =
        QString(query.sql).replace(QStringLiteral("from CustomerSettlementHeader cs "),
            QStringLiteral("from CustomerSettlementHeader cs indexed by ix_csh_number "));
    const QString lookups = QStringLiteral(
        "select cs.CSID, cs.CSNo, cs.CSDate, case "
        "when cs.receiptid is not null then (select r.ReceiptNo from Receiptvoucherheader r "
        "where r.companyid = cs.companyid and r.receiptid = cs.receiptid) "
        "when cs.dcnid is not null then (select n.dcnno from debitcreditnote n "
        "where n.dcncompanyid = cs.companyid and n.dcnid = cs.dcnid) "
        "when cs.losgoodsreturnnoteid is not null then (select g.grnhgoodsreturnnoteno from "
        "losgoodsreturnnoteheader g where g.grncompanyid = cs.companyid and g.grnhshopid = "
        "cs.shopid and g.grnhgoodsreturnnoteid = cs.losgoodsreturnnoteid) "
        "when cs.losdcnid is not null then (select spi.ihinvoiceno from losspecialinvoiceheader "
        "spi where spi.ihshopid = cs.shopid and spi.ihinvoiceid = cs.losdcnid) end, "
        "c.CustomerName, case cs.cancelled when 1 then 'Yes' when 0 then 'No' end "
        "from CustomerSettlementHeader cs indexed by ix_csh_number "
        "join aCustomerMaster c on c.companyid = cs.companyid and c.CustomerID = cs.CustomerID "
        "where cs.CompanyID = ? and cs.FinancialID = ? and cs.CSDate >= ? "
        "order by length(cs.CSNo), cs.CSNo");
    const QString name = connection.connectionName();
    const size_t shown = readAll(name, {"the browser's statement", query.sql, params}, 6);
    const double floor = floorMs(name,
        {{"the browser's statement", query.sql, params},
            {"along the number index", numberWalk, params},
            {"source numbers looked up", lookups,
                {params[0], params[params.size() - 1], params[1]}}},
        6, shown);
    if (floor <= 0)
        return 1;
    figure("browser_open_ratio", median(ratios));
    figure("browser_open_floor_ratio", showMs / floor);
    figure("browser_open_peak_mb", peakMb());
    return 0;
}
