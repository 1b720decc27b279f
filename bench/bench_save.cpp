// Saving a settlement of 2,000 rows against the same writes done the fastest
// plain way, in one transaction: the header, the invoices' settled amounts in
// set-based updates, the detail rows and the history's rows in multi-row
// inserts (of the statement size found fastest on the engine), the history's
// event and the audit row, with the row counts checked. On SQLite and
// PostgreSQL.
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
// Each kept run, bare or saved, settles a receipt and invoices of its own, as
// a new settlement does; set 0 is for the trial runs, which are rolled back.
constexpr int Sets = 17;

int invoiceOf(int set, int row)
{
    return 800000 + set * Rows + row;
}

void prepare(Connection &c)
{
    Schema::create(c);
    DemoData::generate(c);
    Transaction t(c);
    c.execute(QStringLiteral("insert into acustomermaster (companyid, customerid, customername, "
                             "currencyid) values (1, ?, 'Bulk Buyer', 1)"),
        {Customer});
    for (int set = 0; set < Sets; ++set) {
        c.execute(QStringLiteral("insert into receiptvoucherheader (companyid, receiptid, "
                                 "receiptno, receiptdate, customerid, departmentid, "
                                 "advanceamount, cancelled) values (1, ?, ?, ?, ?, 1, 10000, 0)"),
            {800000 + set, QStringLiteral("RV%1").arg(800000 + set), QDate(2026, 1, 5), Customer});
        for (int first = 0; first < Rows; first += 250) {
            QVariantList values;
            for (int i = first; i < first + 250; ++i)
                values << invoiceOf(set, i) << QStringLiteral("BB%1").arg(invoiceOf(set, i))
                       << QDate(2026, 2, 1) << Customer;
            c.execute(QStringLiteral("insert into losinvoiceheader (ihcompanyid, ihshopid, "
                                     "ihinvoiceid, ihinvoiceno, ihinvoicedate, ihcustomerid, "
                                     "ihinvoiceamount, ihsettledamount) values ") +
                    QStringList(250, QStringLiteral("(1, 1, ?, ?, ?, ?, 5000, 0)"))
                        .join(QStringLiteral(", ")),
                values);
        }
    }
    t.commit();
}

SettlementDraft draft(int set)
{
    Drafts::Draft d(Customer, SourceKind::AdvanceReceipt, 800000 + set);
    for (int i = 0; i < Rows; ++i)
        d.add(Drafts::line("Central Shop", QStringLiteral("BB%1").arg(invoiceOf(set, i)), "5000.00",
            "1.25", invoiceOf(set, i), "SSALES", 1, QDate(2026, 2, 1)));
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
    const QVariant fee = QVariant::fromValue(*Money::parse(u"1.25"));
    const QVariant invoiced = QVariant::fromValue(*Money::parse(u"5000"));
    const QVariant zero = QVariant::fromValue(Money());
    const QString header =
        QStringLiteral("insert into CustomerSettlementHeader (companyid, CSID, CSNO, CSDate, "
                       "CustomerID, departmentid, receiptid, Cancelled, financialid) "
                       "values (1, ?, ?, ?, ?, 1, ?, 0, ?)");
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
    auto historyRows = [](int rows) {
        return QStringLiteral("insert into customersettlementhistorydetail (historyid, lineno, "
                              "companyid, invoicetype, invoiceid, shopid, invoiceno, location, "
                              "settledbefore, settledafter) values %1")
            .arg(groups(QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"), rows));
    };
    const QString historyEvent = QStringLiteral(
        "insert into customersettlementhistory (companyid, csid, csno, action, userid, username, "
        "actiontime, sourcecolumn, sourceid, totalbefore, totalafter, actionkey) "
        "values (1, ?, ?, 'N', 1, 'manager', ?, 'receiptid', ?, 0, ?, ?) returning historyid");
    const QVariant total = QVariant::fromValue(*Money::parse(u"2500"));
    const QString auditRow =
        QStringLiteral("insert into auserauditing (companyid, userid, departmentid, interfaceid, "
                       "recordid, recordno, mode, loggedtime, savedtime, details) "
                       "values (1, 1, 0, 5011, ?, ?, 'N', ?, ?, null)");
    bool counted = true;
    int nextBare = 0; // below every real id, so the saves' numbering is untouched
    // The same writes in statements of `batch` rows each, in one transaction,
    // through the connection's own driver (libpq itself on PostgreSQL), whose
    // statements stay prepared and whose writes that wait on no answer go in
    // one round trip, as the save's do; rolled back unless `keep`, so that
    // trying sizes adds no rows.
    auto bare = [&](int batch, bool keep, int set) {
        const int csid = --nextBare;
        const QString number = QStringLiteral("BARE%1").arg(csid);
        c.beginTrans();
        QList<BoundQuery> writes {{header,
            {csid, number, DemoData::ProcessDate, Customer, 800000 + set, DemoData::CurrentYear}}};
        for (int first = 0; first < Rows; first += batch) {
            QVariantList values;
            for (int row = first; row < first + batch; ++row)
                values << invoiceOf(set, row) << fee;
            writes << BoundQuery {settled(batch), values};
            values.clear();
            for (int row = first; row < first + batch; ++row)
                values << 1 << csid << row + 1 << invoiceOf(set, row) << 1 << invoiced << fee;
            writes << BoundQuery {details(batch), values};
        }
        const QList<int> written = c.executeAll(writes);
        const int headers = written.front();
        int updated = 0, inserted = 0;
        for (qsizetype i = 1; i < written.size(); ++i)
            (i % 2 ? updated : inserted) += written[i];
        const qint64 event = c.scalar(historyEvent,
                                  {csid, number, QDateTime::currentDateTime(), 800000 + set, total,
                                      QStringLiteral("bare%1").arg(csid)})
                                 .toLongLong();
        writes.clear();
        for (int first = 0; first < Rows; first += batch) {
            QVariantList values;
            for (int row = first; row < first + batch; ++row)
                values << event << row + 1 << 1 << QStringLiteral("SSALES") << invoiceOf(set, row)
                       << 1 << QStringLiteral("BB%1").arg(invoiceOf(set, row))
                       << QStringLiteral("Central Shop") << zero << fee;
            writes << BoundQuery {historyRows(batch), values};
        }
        writes << BoundQuery {
            auditRow, {csid, number, QDateTime::currentDateTime(), QDateTime::currentDateTime()}};
        const QList<int> recordedAndAudited = c.executeAll(writes);
        int recorded = 0;
        for (qsizetype i = 0; i + 1 < recordedAndAudited.size(); ++i)
            recorded += recordedAndAudited[i];
        const int audited = recordedAndAudited.back();
        if (keep)
            c.commitTrans();
        else
            c.rollbackTrans();
        counted = counted && headers == 1 && updated == Rows && inserted == Rows && event > 0 &&
            recorded == Rows && audited == 1;
    };
    // The fastest statement size on this engine: long statements save round
    // trips, but the driver binds many values slowly.
    int batch = 0;
    double fastest = 0;
    for (int size : {50, 100, 250, 500, 1000, 2000}) {
        bare(size, false, 0);
        const double ms = medianMs(3, [&] { bare(size, false, 0); });
        std::printf("#   %d rows a statement: %.1f ms\n", size, ms);
        if (batch == 0 || ms < fastest) {
            batch = size;
            fastest = ms;
        }
    }
    int set = 0;
    auto save = [&] {
        SettlementDraft d = draft(++set);
        SettlementWriter(c).save(d, Drafts::audit());
    };
    save();
    // Alternate the two so that both see the same state of caches and heap.
    std::vector<double> bareTimes, saveTimes, ratios;
    for (int i = 0; i < 7; ++i) {
        bareTimes.push_back(medianMs(1, [&] { bare(batch, true, ++set); }));
        saveTimes.push_back(medianMs(1, save));
        ratios.push_back(saveTimes.back() / bareTimes.back());
    }
    // Both wrote the same: every invoice of a kept run 1.25, the trial's none.
    auto settledIn = [&](const char *aggregate, int first, int last) {
        return TextForms::toMoney(
            c.scalar(QStringLiteral("select %1(ihsettledamount) from losinvoiceheader "
                                    "where ihinvoiceid between ? and ?")
                         .arg(QLatin1String(aggregate)),
                {invoiceOf(first, 0), invoiceOf(last, Rows - 1)}));
    };
    const Money fee125 = *Money::parse(u"1.25");
    const bool same = set < Sets && settledIn("min", 1, set) == fee125 &&
        settledIn("max", 1, set) == fee125 && settledIn("max", 0, 0) == Money();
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
