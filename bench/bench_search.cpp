// The browser's search bar on big companies:
//   find     one key release in txtsearch on a grid of 100,000 settlements,
//            after the first key has sorted it (K2_BENCH_FIND_ROWS);
//   sqlite   Search All for a customer-name fragment on 1,000,000 settlements,
//   pg       from Enter to a filled grid, against the bare statement returning
//            the same rows through the same driver (the window's overhead) and
//            against the fastest statement written by hand for those rows, with
//            the index it needs (the floor) (K2_BENCH_SEARCH_ROWS; PostgreSQL on
//            K2_BENCH_PG_URL).
// With no argument all three run in this process; bench/run runs each in a
// process of its own so that each peak memory is its own.
#include "basdividozori.h"
#include "benchsupport.h"
#include "connection.h"
#include "demodata.h"
#include "flexgrid.h"
#include "frmmaster.h"
#include "schema.h"
#include "search.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace BasDiviDozori;

namespace {

const QString Fragment = QStringLiteral("Harbour");

int sizeFrom(const char *variable, int fallback)
{
    const int n = qEnvironmentVariableIntValue(variable);
    return n > 0 ? n : fallback;
}

void build(Connection &c, int settlements)
{
    QElapsedTimer clock;
    clock.start();
    Schema::create(c);
    DemoData::generate(c, {settlements});
    // A server that has run a while has its statistics.
    if (c.engine() == Connection::Engine::PostgreSQL)
        c.execute(QStringLiteral("analyze"));
    std::printf(
        "# %d settlements generated in %.1f s\n", settlements, double(clock.elapsed()) / 1000.0);
}

// The browser of the demo's manager, open and loaded.
std::unique_ptr<FrmMaster> openBrowser(Connection &c, const QDate &processDate)
{
    GAdoCon = &c;
    GIntCompanyID = DemoData::CompanyId;
    GIntUserID = 1;
    GIntDepartmentID = 0;
    GIntFinancialID = DemoData::CurrentYear;
    GDtProcessDate = processDate;
    GStrMsgboxCaption = QStringLiteral("Varnet");
    auto form = std::make_unique<FrmMaster>();
    form->Form_Load();
    form->show();
    QApplication::setActiveWindow(form.get());
    return form;
}

void choose(FrmMaster &form, const QString &heading)
{
    auto *search = form.findChild<QComboBox *>(QStringLiteral("cboSearch"));
    search->setCurrentIndex(search->findText(heading));
}

int findKey()
{
    const int settlements = sizeFrom("K2_BENCH_FIND_ROWS", 100000);
    QTemporaryDir dir;
    Connection c;
    c.open(dir.filePath(QStringLiteral("find.sqlite")), nullptr, Connection::OpenMode::Create);
    build(c, settlements);
    std::unique_ptr<FrmMaster> form = openBrowser(c, DemoData::ProcessDate);
    FlexGrid *grid = form->grid();
    auto *text = form->findChild<QLineEdit *>(QStringLiteral("txtsearch"));
    choose(*form, QStringLiteral("Customer Name"));
    text->setFocus();

    // The first key sorts the grid by the column; it is timed apart.
    QElapsedTimer clock;
    clock.start();
    QTest::keyClick(text, Qt::Key_H);
    const double firstMs = double(clock.nsecsElapsed()) / 1e6;

    // Each word starts afresh from its first letter, so the found row moves.
    std::vector<double> keys;
    const QString words[] = {QStringLiteral("Adri"), QStringLiteral("Blue"), QStringLiteral("Ceda"),
        QStringLiteral("Delt"), QStringLiteral("Ever"), QStringLiteral("Fjor"),
        QStringLiteral("Gran"), QStringLiteral("Harb"), QStringLiteral("Hxyz")};
    for (int round = 0; round < 5; ++round) {
        for (const QString &word : words) {
            text->setText(word.left(1));
            for (const QChar ch : word.mid(1)) {
                QTest::keyPress(text, ch.toLatin1());
                clock.start();
                QTest::keyRelease(text, ch.toLatin1());
                keys.push_back(double(clock.nsecsElapsed()) / 1e6);
            }
            const QString landed = grid->textMatrix(grid->row(), FrmMaster::ColCustomer);
            if (!word.contains(u"xyz") && !landed.startsWith(word, Qt::CaseInsensitive)) {
                std::fprintf(
                    stderr, "typing %s landed on %s\n", qPrintable(word), qPrintable(landed));
                return 1;
            }
        }
    }
    std::printf(
        "# %d rows: first key (sorts) %.1f ms, later key releases median %.3f ms, worst %.3f ms\n",
        grid->rows() - 1, firstMs, median(keys), *std::max_element(keys.begin(), keys.end()));
    figure("find_key_ms_100k", median(keys));
    figure("find_key_peak_mb", peakMb());
    return 0;
}

int searchAll(Connection &c, const char *name, int settlements)
{
    build(c, settlements);
    // No settlement falls in the window at load: the grid starts empty and
    // Search All reaches the whole year.
    c.execute(QStringLiteral("update asettings set noofpreviousdays = 0 where companyid = 1"));
    std::unique_ptr<FrmMaster> form = openBrowser(c, DemoData::ProcessDate.addDays(1));
    FlexGrid *grid = form->grid();
    auto *text = form->findChild<QLineEdit *>(QStringLiteral("txtsearch"));
    choose(*form, QStringLiteral("Customer Name"));
    form->findChild<QCheckBox *>(QStringLiteral("chkSearchAll"))->setChecked(true);
    text->setText(Fragment);
    text->setFocus();

    const std::optional<BoundQuery> query = Search::searchAllQuery(c,
        {DemoData::CompanyId, 0, DemoData::CurrentYear, form->fromDate(),
            QStringLiteral("Customer Name"), Fragment});
    const bool sqlite = c.engine() == Connection::Engine::SQLite;
    int bareRows = 0;
    auto bare = [&] {
        QSqlQuery q(bareDatabase(c));
        q.setForwardOnly(true);
        q.prepare(query->sql);
        for (int i = 0; i < query->params.size(); ++i) {
            const QVariant &v = query->params[i];
            q.bindValue(i,
                v.typeId() == QMetaType::Short ? QVariant(v.toInt())
                    : sqlite && v.typeId() == QMetaType::QDate
                    ? QVariant(v.toDate().toString(Qt::ISODate))
                    : v);
        }
        q.exec();
        bareRows = 0;
        while (q.next()) {
            for (int col = 0; col < 6; ++col)
                q.value(col);
            ++bareRows;
        }
    };
    auto enter = [&] { QTest::keyClick(text, Qt::Key_Return); };
    bare(); // warm the caches for both
    enter();
    std::vector<double> bareTimes, searchTimes, ratios;
    for (int i = 0; i < 7; ++i) {
        bareTimes.push_back(medianMs(1, bare));
        searchTimes.push_back(medianMs(1, enter));
        ratios.push_back(searchTimes.back() / bareTimes.back());
    }
    const int gridRows = grid->rows() - 1;
    if (gridRows != bareRows || gridRows != Search::MaxSearchRows) {
        std::fprintf(stderr, "grid has %d rows, the statement %d\n", gridRows, bareRows);
        return 1;
    }
    std::printf(
        "# %s, %d settlements, \"%s\": bare statement %.1f ms, Enter to filled grid %.1f ms\n",
        name, settlements, qPrintable(Fragment), median(bareTimes), median(searchTimes));

    // The floor, made after the product was timed so that its index does not
    // help the product: the matching customers first, then each one's highest
    // numbers straight from an index on customer and number, and the source
    // numbers looked up for those rows only.
    QVariantList params;
    for (const QVariant &v : query->params)
        params << (v.typeId() == QMetaType::Short ? QVariant(v.toInt()) : v);
    const QString order = QStringLiteral("length(cs.CSNo) desc, ") +
        c.textOrder(QStringLiteral("cs.CSNo")) + QStringLiteral(" desc");
    c.execute(QStringLiteral("create index ix_floor_customer_number on customersettlementheader "
                             "(companyid, customerid, financialid, length(csno), ") +
        c.textOrder(QStringLiteral("csno")) + u')');
    if (!sqlite)
        c.execute(QStringLiteral("analyze customersettlementheader"));
    const QString columns = QStringLiteral(
        "select cs.CSID, cs.CSNo, cs.CSDate, case "
        "when cs.receiptid is not null then (select r.ReceiptNo from Receiptvoucherheader r "
        "where r.companyid = cs.companyid and r.receiptid = cs.receiptid) "
        "when cs.dcnid is not null then (select n.dcnno from debitcreditnote n "
        "where n.dcncompanyid = cs.companyid and n.dcnid = cs.dcnid) "
        "when cs.losgoodsreturnnoteid is not null then (select g.grnhgoodsreturnnoteno from "
        "losgoodsreturnnoteheader g where g.grncompanyid = cs.companyid and g.grnhshopid = "
        "cs.shopid and g.grnhgoodsreturnnoteid = cs.losgoodsreturnnoteid) "
        "when cs.losdcnid is not null then (select spi.ihinvoiceno from losspecialinvoiceheader "
        "spi where spi.ihshopid = cs.shopid and spi.ihinvoiceid = cs.losdcnid) end as ReceiptNo, "
        "c.CustomerName, case cs.cancelled when 1 then 'Yes' when 0 then 'No' end as Cancelled ");
    const QString matching = QStringLiteral("select customerid from aCustomerMaster where "
                                            "companyid = ? and ") +
        c.dialect().containsText(QStringLiteral("CustomerName"));
    QList<FloorStatement> statements {{"the Search All statement", query->sql, params}};
    const QVariantList byCustomer {
        params[0], Search::containsPattern(Fragment), params[0], params[1]};
    statements << FloorStatement {"customers first",
        columns +
            QStringLiteral("from CustomerSettlementHeader cs join aCustomerMaster c on "
                           "c.companyid = cs.companyid and c.CustomerID = cs.CustomerID "
                           "where cs.CustomerID in (") +
            matching + QStringLiteral(") and cs.CompanyID = ? and cs.FinancialID = ? order by ") +
            order + QStringLiteral(" limit 1000"),
        byCustomer};
    if (!sqlite)
        // Each customer's highest numbers from the index, merged.
        statements << FloorStatement {"customers first, each from the index",
            columns + QStringLiteral("from (") + matching +
                QStringLiteral(") m cross join lateral (select * from CustomerSettlementHeader h "
                               "where h.CustomerID = m.customerid and h.CompanyID = ? and "
                               "h.FinancialID = ? order by length(h.CSNo) desc, ") +
                c.textOrder(QStringLiteral("h.CSNo")) +
                QStringLiteral(" desc limit 1000) cs join aCustomerMaster c on c.companyid = "
                               "cs.companyid and c.CustomerID = cs.CustomerID order by ") +
                order + QStringLiteral(" limit 1000"),
            byCustomer};
    const double floor = floorMs(bareDatabase(c), statements, 6,
        readAll(bareDatabase(c), {"the Search All statement", query->sql, params}, 6));
    if (floor <= 0)
        return 1;
    figure(qPrintable(QStringLiteral("search_all_ratio_") + QLatin1String(name)), median(ratios));
    figure(qPrintable(QStringLiteral("search_all_floor_ratio_") + QLatin1String(name)),
        median(searchTimes) / floor);
    figure(
        qPrintable(QStringLiteral("search_all_bare_ms_") + QLatin1String(name)), median(bareTimes));
    figure(qPrintable(QStringLiteral("search_all_ms_") + QLatin1String(name)), median(searchTimes));
    figure(qPrintable(QStringLiteral("search_all_peak_mb_") + QLatin1String(name)), peakMb());
    return 0;
}

int searchAllSqlite()
{
    QTemporaryDir dir;
    Connection c;
    c.open(dir.filePath(QStringLiteral("search.sqlite")), nullptr, Connection::OpenMode::Create);
    return searchAll(c, "sqlite", sizeFrom("K2_BENCH_SEARCH_ROWS", 1000000));
}

int searchAllPg()
{
    const QString server = qEnvironmentVariable("K2_BENCH_PG_URL");
    if (server.isEmpty()) {
        std::printf("# search_all_ratio_pg needs a server: run bench/run, which starts one\n");
        return 0;
    }
    const QString database = uniqueDatabaseName("search");
    Connection admin;
    admin.open(server);
    admin.execute(QStringLiteral("create database ") + database);
    QUrl url(server);
    url.setPath(u'/' + database);
    int result;
    {
        Connection c;
        c.open(url.toString());
        result = searchAll(c, "pg", sizeFrom("K2_BENCH_SEARCH_ROWS", 1000000));
        GAdoCon = nullptr;
    }
    // The bare side's session of its own is still open.
    admin.execute(QStringLiteral("drop database if exists ") + database + " with (force)");
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    int result = 0;
    if (which.isEmpty() || which == u"find")
        result |= findKey();
    if (which.isEmpty() || which == u"sqlite")
        result |= searchAllSqlite();
    if (which.isEmpty() || which == u"pg")
        result |= searchAllPg();
    GAdoCon = nullptr;
    return result;
}
