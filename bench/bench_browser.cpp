// Time from Show to a filled browser grid against the bare browser query on
// the same database through the same driver, and the process's peak memory.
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
    figure("browser_open_ratio", median(ratios));
    figure("browser_open_peak_mb", peakMb());
    return 0;
}
