// Time from Show to a filled browser grid against the bare browser query on
// the same database (the window's overhead), against the fastest statement
// written by hand for the same rows (the floor, on SQLite), and the process's
// peak memory. On SQLite the bare query runs through the same driver; on
// PostgreSQL (bench_browser pg, on K2_BENCH_PG_URL) it is libpq's plain
// statement on a session of its own, every value of every row read as a text.
#include "basdividozori.h"
#include "benchsupport.h"
#include "clsdividozori.h"
#include "connection.h"
#include "demodata.h"
#include "flexgrid.h"
#include "frmmaster.h"
#include "schema.h"

#include "pgsession.h"

#include <QApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <libpq-fe.h>

namespace {

int measure(Connection &connection, const std::function<int()> &bare, const char *ratioName);

// The bare browser query through libpq on a session of its own.
int postgres(int settlements)
{
    const QString server = qEnvironmentVariable("K2_BENCH_PG_URL");
    if (server.isEmpty()) {
        std::printf("# browser_open_ratio_pg needs a server: run bench/run, which starts one\n");
        return 0;
    }
    const QString name = QStringLiteral("k2bench_browser");
    {
        Connection admin;
        if (!admin.open(server))
            return 1;
        // The bare side's session of its own is still open.
        admin.execute(QStringLiteral("drop database if exists ") + name + " with (force)");
        admin.execute(QStringLiteral("create database ") + name);
    }
    const DatabaseAddress address = DatabaseAddress::parse(server).with("dbname", name);
    {
        Connection build;
        build.open(address);
        Schema::create(build);
        DemoData::generate(build, {settlements});
        build.execute(QStringLiteral("analyze"));
    }
    Connection connection;
    if (!connection.open(address))
        return 1;
    const QDate from = DemoData::ProcessDate.addDays(-200);
    const BoundQuery query = FrmMaster::browserQuery(connection, 1, 0, DemoData::CurrentYear, from);
    std::vector<QByteArray> keys, values;
    for (const auto &[k, v] : address.parameters()) {
        keys.push_back(k);
        values.push_back(v);
    }
    std::vector<const char *> k, v;
    for (size_t i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    k.push_back(nullptr);
    v.push_back(nullptr);
    PGconn *plain = PQconnectdbParams(k.data(), v.data(), 0);
    if (PQstatus(plain) != CONNECTION_OK)
        return 1;
    const QByteArray sql = PgSession::numberedPlaceholders(query.sql);
    std::vector<QByteArray> texts;
    for (const QVariant &p : query.params)
        texts.push_back(*PgSession::text(connection.dialect().parameter(p)));
    std::vector<const char *> params;
    for (const QByteArray &t : texts)
        params.push_back(t.constData());
    auto bare = [&] {
        PGresult *r = PQexecParams(plain, sql.constData(), int(params.size()), nullptr,
            params.data(), nullptr, nullptr, 0);
        // Every value as text, as the SQLite side reads each as a value of its own.
        const int rows = PQntuples(r);
        qsizetype length = 0;
        for (int row = 0; row < rows; ++row)
            for (int c = 0; c < 6; ++c)
                length += QString::fromUtf8(PQgetvalue(r, row, c)).size();
        PQclear(r);
        return length > 0 ? rows : 0;
    };
    const int status = measure(connection, bare, "browser_open_ratio_pg");
    PQfinish(plain);
    connection.close();
    Connection admin;
    admin.open(server);
    admin.execute(QStringLiteral("drop database if exists ") + name + " with (force)");
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool pg = argc > 1 && QByteArray(argv[1]) == "pg";
    const int settlements = argc > 1 + int(pg) ? atoi(argv[1 + int(pg)]) : 100000;
    if (pg)
        return postgres(settlements);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.sqlite"));
    {
        Connection build;
        build.open(path, nullptr, Connection::OpenMode::Create);
        Schema::create(build);
        DemoData::generate(build, {settlements});
    }
    Connection connection;
    connection.open(path);

    const QDate from = DemoData::ProcessDate.addDays(-200);
    const BoundQuery query = FrmMaster::browserQuery(connection, 1, 0, DemoData::CurrentYear, from);
    auto bare = [&] {
        int bareRows = 0;
        QSqlQuery q(bareDatabase(connection));
        q.setForwardOnly(true);
        q.prepare(query.sql);
        for (int i = 0; i < query.params.size(); ++i)
            q.bindValue(i,
                query.params[i].typeId() == QMetaType::QDate
                    ? QVariant(query.params[i].toDate().toString(Qt::ISODate))
                    : query.params[i]);
        q.exec();
        while (q.next()) {
            for (int c = 0; c < 6; ++c)
                q.value(c);
            ++bareRows;
        }
        return bareRows;
    };
    return measure(connection, bare, "browser_open_ratio");
}

namespace {

int measure(Connection &connection, const std::function<int()> &bareQuery, const char *ratioName)
{
    int bareRows = 0;
    auto bare = [&] { bareRows = bareQuery(); };
    bare(); // warm the caches for both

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
    figure(ratioName, median(ratios));
    if (!connection.dialect().isPostgres()) {
        const BoundQuery query = FrmMaster::browserQuery(
            connection, 1, 0, DemoData::CurrentYear, DemoData::ProcessDate.addDays(-200));
        // The same rows in the same order, written by hand: the year's settlements
        // read along the number index, so nothing is sorted, and the source numbers
        // looked up only for the kind each settlement has.
        QVariantList params;
        for (const QVariant &p : query.params)
            params << (p.typeId() == QMetaType::QDate ? QVariant(p.toDate().toString(Qt::ISODate))
                                                      : p);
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
            "when cs.losdcnid is not null then (select spi.ihinvoiceno from "
            "losspecialinvoiceheader "
            "spi where spi.ihshopid = cs.shopid and spi.ihinvoiceid = cs.losdcnid) end, "
            "c.CustomerName, case cs.cancelled when 1 then 'Yes' when 0 then 'No' end "
            "from CustomerSettlementHeader cs indexed by ix_csh_number "
            "join aCustomerMaster c on c.companyid = cs.companyid and c.CustomerID = cs.CustomerID "
            "where cs.CompanyID = ? and cs.FinancialID = ? and cs.CSDate >= ? "
            "order by length(cs.CSNo), cs.CSNo");
        const QSqlDatabase db = bareDatabase(connection);
        const size_t shown = readAll(db, {"the browser's statement", query.sql, params}, 6);
        const double floor = floorMs(db,
            {{"the browser's statement", query.sql, params},
                {"along the number index", numberWalk, params},
                {"source numbers looked up", lookups,
                    {params[0], params[params.size() - 1], params[1]}}},
            6, shown);
        if (floor <= 0)
            return 1;
        figure("browser_open_floor_ratio", showMs / floor);
    }
    figure(connection.dialect().isPostgres() ? "browser_open_peak_mb_pg" : "browser_open_peak_mb",
        peakMb());
    return 0;
}

} // namespace
