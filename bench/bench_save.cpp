// Saving a settlement of 2,000 rows against the same writes done the fastest
// plain way, in one transaction: the header, the invoices' settled amounts in
// set-based updates and the detail rows in multi-row inserts (of the statement
// size found fastest on the engine) and the audit row, with the row counts
// checked. On SQLite and PostgreSQL.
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
#include <map>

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

// "(?, ?, ...), (?, ?, ...)": `rows` groups of `row`.
QString groups(const QString &row, int rows)
{
    return QStringList(rows, row).join(QStringLiteral(", "));
}

double ratio(Connection &c)
{
    prepare(c);
    const Dialect &dialect = c.dialect();
    const QVariant fee = dialect.parameter(QVariant::fromValue(*Money::parse(u"1.25")));
    const QVariant invoiced = dialect.parameter(QVariant::fromValue(*Money::parse(u"5000")));
    const QString header =
        QStringLiteral("insert into CustomerSettlementHeader (companyid, CSID, CSNO, CSDate, "
                       "CustomerID, departmentid, receiptid, Cancelled, financialid) "
                       "values (1, ?, ?, ?, ?, 1, 800000, 0, ?)");
    auto settled = [](int rows) {
        return QStringLiteral("update LosInvoiceHeader set ihsettledamount = ihsettledamount + "
                              "v.column2 from (values %1) as v where ihinvoiceid = v.column1 "
                              "and ihshopid = 1")
            .arg(groups(QStringLiteral("(cast(? as integer), cast(? as numeric))"), rows));
    };
    auto details = [](int rows) {
        return QStringLiteral("insert into CustomerSettlementDetail (companyid, CSID, CSDetailID, "
                              "losinvoiceid, shopid, Invoiceamount, Settlementamount) values %1")
            .arg(groups(QStringLiteral("(?, ?, ?, ?, ?, ?, ?)"), rows));
    };
    const QString auditRow =
        QStringLiteral("insert into auserauditing (companyid, userid, departmentid, interfaceid, "
                       "recordid, recordno, mode, loggedtime, savedtime, details) "
                       "values (1, 1, 0, 5011, ?, ?, 'N', ?, ?, null)");
    bool counted = true;
    int nextBare = 0; // below every real id, so the saves' numbering is untouched
    // Prepared once, as the save keeps its statements prepared.
    QSqlDatabase db = bareDatabase(c);
    QSqlQuery headerQuery(db), auditQuery(db);
    headerQuery.prepare(header);
    auditQuery.prepare(auditRow);
    std::map<int, std::pair<QSqlQuery, QSqlQuery>> sized;
    // The same writes in statements of `batch` rows each, in one transaction;
    // rolled back unless `keep`, so that trying sizes adds no rows.
    auto bare = [&](int batch, bool keep) {
        auto it = sized.find(batch);
        if (it == sized.end()) {
            it = sized.emplace(batch, std::pair {QSqlQuery(db), QSqlQuery(db)}).first;
            it->second.first.prepare(settled(batch));
            it->second.second.prepare(details(batch));
        }
        QSqlQuery &update = it->second.first;
        QSqlQuery &insert = it->second.second;
        const int csid = --nextBare;
        const QString number = QStringLiteral("BARE%1").arg(csid);
        db.transaction();
        int i = 0;
        for (const QVariant &v :
            {QVariant(csid), QVariant(number), dialect.parameter(DemoData::ProcessDate),
                QVariant(Customer), QVariant(DemoData::CurrentYear)})
            headerQuery.bindValue(i++, v);
        const int headers = headerQuery.exec() ? headerQuery.numRowsAffected() : -1;
        int updated = 0, inserted = 0;
        for (int first = 0; first < Rows; first += batch) {
            i = 0;
            for (int row = first; row < first + batch; ++row) {
                update.bindValue(i++, 800000 + row);
                update.bindValue(i++, fee);
            }
            updated += update.exec() ? update.numRowsAffected() : -Rows;
            i = 0;
            for (int row = first; row < first + batch; ++row) {
                for (const QVariant &v : {QVariant(1), QVariant(csid), QVariant(row + 1),
                         QVariant(800000 + row), QVariant(1), invoiced, fee})
                    insert.bindValue(i++, v);
            }
            inserted += insert.exec() ? insert.numRowsAffected() : -Rows;
        }
        i = 0;
        for (const QVariant &v : {QVariant(csid), QVariant(number),
                 QVariant(QDateTime::currentDateTime()), QVariant(QDateTime::currentDateTime())})
            auditQuery.bindValue(i++, v);
        const int audited = auditQuery.exec() ? auditQuery.numRowsAffected() : -1;
        if (keep)
            db.commit();
        else
            db.rollback();
        counted = counted && headers == 1 && updated == Rows && inserted == Rows && audited == 1;
    };
    // The fastest statement size on this engine and driver: long statements
    // save round trips, but the driver binds many values slowly.
    int batch = 0;
    double fastest = 0;
    for (int size : {50, 100, 250, 500, 1000, 2000}) {
        bare(size, false);
        const double ms = medianMs(3, [&] { bare(size, false); });
        std::printf("#   %d rows a statement: %.1f ms\n", size, ms);
        if (batch == 0 || ms < fastest) {
            batch = size;
            fastest = ms;
        }
    }
    auto save = [&] {
        SettlementDraft d = draft();
        SettlementWriter(c).save(d, Drafts::audit());
    };
    save();
    // Alternate the two so that both see the same state of caches and heap.
    std::vector<double> bareTimes, saveTimes, ratios;
    for (int i = 0; i < 7; ++i) {
        bareTimes.push_back(medianMs(1, [&] { bare(batch, true); }));
        saveTimes.push_back(medianMs(1, save));
        ratios.push_back(saveTimes.back() / bareTimes.back());
    }
    // Both wrote the same: every invoice 1.25 more per save and per bare run.
    const int runs = c.scalar(QStringLiteral("select count(*) from auserauditing where recordid "
                                             "< 0 or recordid > 9"))
                         .toInt();
    const Money expected = Money::fromUnits(12500LL * runs);
    const bool same =
        TextForms::toMoney(c.scalar(QStringLiteral(
            "select min(ihsettledamount) from losinvoiceheader where ihinvoiceid >= 800000"))) ==
            expected &&
        TextForms::toMoney(c.scalar(QStringLiteral(
            "select max(ihsettledamount) from losinvoiceheader where ihinvoiceid >= 800000"))) ==
            expected;
    if (!counted || !same) {
        std::fprintf(stderr, "the bare writes did not touch the rows the save does\n");
        std::exit(1);
    }
    std::printf("# %s: %d rows, bare writes (%d rows a statement) %.1f ms, save %.1f ms\n",
        dialect.isPostgres() ? "postgresql" : "sqlite", Rows, batch, median(bareTimes),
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
        const QString name = uniqueDatabaseName("save");
        Connection admin;
        admin.open(server);
        admin.execute(QStringLiteral("create database ") + name);
        QUrl url(server);
        url.setPath(u'/' + name);
        {
            Connection c;
            c.open(url.toString());
            figure("save_2000_ratio_pg", ratio(c));
        }
        // The bare side's session of its own is still open.
        admin.execute(QStringLiteral("drop database if exists ") + name + " with (force)");
    } else {
        std::printf("# save_2000_ratio_pg needs a server: run bench/run, which starts one\n");
    }
    return 0;
}
