// --auto-settle over 2,000 customers with one receipt and five open invoices
// each, in a company of 20,000 settlements, against writing the same
// settlements the plainest fast way: per
// settlement one transaction of the header, the detail rows in one
// multi-row statement, the invoices' settled amounts in one set-based
// update, the history's event and its rows in one multi-row statement, and
// the audit row, each statement prepared once. Each side on a database of
// its own made the same way. On SQLite and PostgreSQL.
//
// auto_settle_ratio_sqlite, auto_settle_ratio_pg: the run (reading what is
// open, composing, validating, numbering, locking, saving, history, audit)
// over the bare writes, a statement a round trip.
// auto_settle_floor_ratio_pg: the same over the bare writes sent together
// where they wait on no answer (header, detail rows and settled amounts;
// then the event; then its rows and the audit row), four round trips with
// the commit, as the run sends its own. And the peak memory.
#include "autosettle.h"
#include "benchsupport.h"
#include "connection.h"
#include "demodata.h"
#include "drafts.h"
#include "schema.h"
#include "textforms.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUrl>

namespace {
constexpr int Customers = 2000;
// Rounds of 2,000 new customers each, the two sides timed in turn, first
// one then the other, so both see the machine alike.
constexpr int Rounds = 3;
constexpr int Existing = 20000;
constexpr int Invoices = 5;
constexpr int FirstCustomer = 10000;
const QDate ReceiptDate(2026, 1, 5);
const QDate InvoiceDate(2026, 2, 1);

int invoiceOf(int customer, int i)
{
    return 900000 + customer * Invoices + i;
}

void addCustomers(Connection &c, int round)
{
    Transaction t(c);
    constexpr int Batch = 100;
    for (int first = round * Customers; first < (round + 1) * Customers; first += Batch) {
        QVariantList customers, groups, receipts, invoices;
        for (int n = first; n < first + Batch; ++n) {
            const int id = FirstCustomer + n;
            customers << id << QStringLiteral("Customer %1").arg(id);
            groups << id;
            receipts << id << QStringLiteral("RB%1").arg(id) << ReceiptDate << id;
            for (int i = 0; i < Invoices; ++i)
                invoices << invoiceOf(n, i) << QStringLiteral("IB%1").arg(invoiceOf(n, i))
                         << InvoiceDate.addDays(i) << id;
        }
        auto rows = [](const char *row, int count) {
            return QStringList(count, QLatin1String(row)).join(QStringLiteral(", "));
        };
        c.execute(QStringLiteral("insert into acustomermaster (companyid, customerid, "
                                 "customername, currencyid) values ") +
                rows("(1, ?, ?, 1)", Batch),
            customers);
        c.execute(QStringLiteral("insert into ausergroupcusgroupdetails (usergroupid, cusgroupid) "
                                 "values ") +
                rows("(1, ?)", Batch),
            groups);
        // Each receipt pays the customer's five invoices exactly.
        c.execute(QStringLiteral("insert into receiptvoucherheader (companyid, receiptid, "
                                 "receiptno, receiptdate, customerid, departmentid, "
                                 "advanceamount, cancelled) values ") +
                rows("(1, ?, ?, ?, ?, 1, 500, 0)", Batch),
            receipts);
        c.execute(QStringLiteral("insert into losinvoiceheader (ihcompanyid, ihshopid, "
                                 "ihinvoiceid, ihinvoiceno, ihinvoicedate, ihcustomerid, "
                                 "ihinvoiceamount, ihsettledamount) values ") +
                rows("(1, 1, ?, ?, ?, ?, 100, 0)", Batch * Invoices),
            invoices);
    }
    t.commit();
}

// Session of the demo's manager, bound to no department.
SessionValues session()
{
    SessionValues s;
    s.companyId = DemoData::CompanyId;
    s.userId = 1;
    s.financialId = DemoData::CurrentYear;
    s.userGroupId = 1;
    s.processDate = DemoData::ProcessDate;
    return s;
}

// The same 2,000 settlements written bare, one transaction each; `together`
// sends the writes that wait on no answer in one round trip.
double bare(Connection &c, int round, bool together)
{
    const QString header =
        QStringLiteral("insert into CustomerSettlementHeader (companyid, CSID, CSNO, CSDate, "
                       "CustomerID, departmentid, receiptid, Cancelled, financialid) "
                       "values (1, ?, ?, ?, ?, 1, ?, 0, ?)");
    const QString details = QStringLiteral("insert into CustomerSettlementDetail (companyid, CSID, "
                                           "CSDetailID, losinvoiceid, shopid, Invoiceamount, "
                                           "Settlementamount) values ") +
        QStringList(Invoices, QStringLiteral("(1, ?, ?, ?, 1, ?, ?)")).join(QStringLiteral(", "));
    const QString settled =
        QStringLiteral("update LosInvoiceHeader set ihsettledamount = ihsettledamount + "
                       "v.column2 from (values %1) as v where ihinvoiceid = v.column1 "
                       "and ihshopid = 1")
            .arg(QStringList(Invoices, QStringLiteral("(cast(? as integer), cast(? as numeric))"))
                     .join(QStringLiteral(", ")));
    const QString event = QStringLiteral(
        "insert into customersettlementhistory (companyid, csid, csno, action, userid, username, "
        "actiontime, sourcecolumn, sourceid, totalbefore, totalafter, actionkey) "
        "values (1, ?, ?, 'N', 1, 'manager', ?, 'receiptid', ?, 0, ?, ?) returning historyid");
    const QString historyRows =
        QStringLiteral("insert into customersettlementhistorydetail (historyid, lineno, "
                       "companyid, invoicetype, invoiceid, shopid, invoiceno, location, "
                       "settledbefore, settledafter) values ") +
        QStringList(Invoices, QStringLiteral("(?, ?, 1, 'SSALES', ?, 1, ?, 'Central Shop', ?, ?)"))
            .join(QStringLiteral(", "));
    const QString auditRow =
        QStringLiteral("insert into auserauditing (companyid, userid, departmentid, interfaceid, "
                       "recordid, recordno, mode, loggedtime, savedtime, details) "
                       "values (1, 1, 0, 5011, ?, ?, 'N', ?, ?, null)");
    const QVariant hundred = QVariant::fromValue(*Money::parse(u"100"));
    const QVariant zero = QVariant::fromValue(Money());
    const QVariant total = QVariant::fromValue(*Money::parse(u"500"));
    const int firstId =
        c.scalar(QStringLiteral("select coalesce(max(csid), 0) from customersettlementheader"))
            .toInt();
    int written = 0;
    QElapsedTimer clock;
    clock.start();
    for (int n = round * Customers; n < (round + 1) * Customers; ++n) {
        const int csid = firstId + 1 + n - round * Customers;
        const QString number = QStringLiteral("ST/%1").arg(csid + 1);
        const int customer = FirstCustomer + n;
        c.beginTrans();
        QVariantList values;
        for (int i = 0; i < Invoices; ++i)
            values << csid << i + 1 << invoiceOf(n, i) << hundred << hundred;
        QVariantList amounts;
        for (int i = 0; i < Invoices; ++i)
            amounts << invoiceOf(n, i) << hundred;
        auto write = [&](const QList<BoundQuery> &writes) {
            if (together) {
                for (int rows : c.executeAll(writes))
                    written += rows;
                return;
            }
            for (const BoundQuery &q : writes)
                written += c.execute(q.sql, q.params);
        };
        write(
            {{header,
                 {csid, number, DemoData::ProcessDate, customer, customer, DemoData::CurrentYear}},
                {details, values}, {settled, amounts}});
        const qint64 historyId = c.scalar(event,
                                      {csid, number, QDateTime::currentDateTime(), customer, total,
                                          QStringLiteral("bare%1").arg(csid)})
                                     .toLongLong();
        values.clear();
        for (int i = 0; i < Invoices; ++i)
            values << historyId << i + 1 << invoiceOf(n, i)
                   << QStringLiteral("IB%1").arg(invoiceOf(n, i)) << zero << hundred;
        write({{historyRows, values},
            {auditRow,
                {csid, number, QDateTime::currentDateTime(), QDateTime::currentDateTime()}}});
        c.commitTrans();
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (written != Customers * (1 + Invoices + Invoices + Invoices + 1)) {
        std::fprintf(stderr, "the bare writes wrote %d rows\n", written);
        std::exit(1);
    }
    return ms;
}

// The run itself, as --auto-settle makes it: the settlements it made.
int autoSettle(Connection &c)
{
    AutoSettle::Options options;
    options.date = DemoData::ProcessDate;
    AutoSettle::Run run(c, session(), options);
    if (run.plan([](const QString &) { return true; })) {
        std::fprintf(stderr, "the run refused its date\n");
        std::exit(1);
    }
    int refused = 0;
    const int done = run.run([] { return Drafts::audit(); },
        [&](const AutoSettle::Settlement &s) { refused += s.refusal ? 1 : 0; },
        [] { return false; });
    if (refused > 0) {
        std::fprintf(stderr, "the run refused %d settlements\n", refused);
        std::exit(1);
    }
    return done;
}

// Both sides settled every bench invoice in full.
void checkSettled(Connection &c, const char *side)
{
    const QVariant open =
        c.scalar(QStringLiteral("select count(*) from losinvoiceheader where ihinvoiceid >= ? "
                                "and ihsettledamount <> ihinvoiceamount"),
            {invoiceOf(0, 0)});
    if (open.toInt() != 0) {
        std::fprintf(stderr, "%s left %d invoices open\n", side, open.toInt());
        std::exit(1);
    }
}

struct Ratios {
    double overBare = 0;
    double overTogether = 0; // with `togetherSide` only
};

Ratios ratio(
    Connection &bareSide, Connection *togetherSide, Connection &runSide, const char *engine)
{
    QList<Connection *> bareSides {&bareSide};
    if (togetherSide)
        bareSides << togetherSide;
    QList<Connection *> sides = bareSides;
    sides << &runSide;
    // A company with a history: 20,000 settlements already, its statistics
    // gathered where the server keeps them, as its own maintenance would.
    const bool postgres = runSide.dialect().isPostgres();
    auto analyse = [&] {
        if (postgres)
            for (Connection *c : sides)
                c->execute(QStringLiteral("analyze"));
    };
    for (Connection *c : sides) {
        Schema::create(*c);
        DemoData::generate(*c, {Existing});
    }
    // The demo's own customers are settled first, so that the run settles
    // the bench's customers only, as the bare side does.
    autoSettle(runSide);
    std::vector<double> ratios, floors;
    for (int round = 0; round < Rounds; ++round) {
        for (Connection *c : sides)
            addCustomers(*c, round);
        analyse();
        auto run = [&] {
            QElapsedTimer clock;
            clock.start();
            const int done = autoSettle(runSide);
            if (done != Customers) {
                std::fprintf(stderr, "the run made %d settlements\n", done);
                std::exit(1);
            }
            return double(clock.nsecsElapsed()) / 1e6;
        };
        double bareMs = 0, togetherMs = 0, runMs = 0;
        auto bares = [&] {
            bareMs = bare(bareSide, round, false);
            if (togetherSide)
                togetherMs = bare(*togetherSide, round, true);
        };
        if (round % 2 == 0) {
            bares();
            runMs = run();
        } else {
            runMs = run();
            bares();
        }
        std::printf(
            "# %s, round %d: %d settlements, bare writes %.0f ms%s, --auto-settle %.0f ms\n",
            engine, round + 1, Customers, bareMs,
            togetherSide
                ? qPrintable(QStringLiteral(" (sent together %1 ms)").arg(togetherMs, 0, 'f', 0))
                : "",
            runMs);
        ratios.push_back(runMs / bareMs);
        if (togetherSide)
            floors.push_back(runMs / togetherMs);
    }
    for (Connection *c : bareSides)
        checkSettled(*c, "the bare writes");
    checkSettled(runSide, "the run");
    return {median(ratios), togetherSide ? median(floors) : 0};
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    // "pg" runs the PostgreSQL side only, for profiling its server.
    const bool pgOnly = argc > 1 && qstrcmp(argv[1], "pg") == 0;
    if (!pgOnly) {
        Connection bareSide, runSide;
        bareSide.open(
            dir.filePath(QStringLiteral("bare.sqlite")), nullptr, Connection::OpenMode::Create);
        runSide.open(
            dir.filePath(QStringLiteral("run.sqlite")), nullptr, Connection::OpenMode::Create);
        figure("auto_settle_ratio_sqlite", ratio(bareSide, nullptr, runSide, "sqlite").overBare);
    }
    const QString server = qEnvironmentVariable("K2_BENCH_PG_URL");
    if (!server.isEmpty()) {
        const QStringList names {uniqueDatabaseName("autobare"), uniqueDatabaseName("autotogether"),
            uniqueDatabaseName("autorun")};
        Connection admin;
        admin.open(server);
        for (const QString &name : names)
            admin.execute(QStringLiteral("create database ") + name);
        {
            Connection sides[3];
            for (int i = 0; i < 3; ++i) {
                QUrl url(server);
                url.setPath(u'/' + names[i]);
                sides[i].open(url.toString());
            }
            const Ratios r = ratio(sides[0], &sides[1], sides[2], "pg");
            figure("auto_settle_ratio_pg", r.overBare);
            figure("auto_settle_floor_ratio_pg", r.overTogether);
        }
        for (const QString &name : names)
            admin.execute(QStringLiteral("drop database if exists ") + name +
                QStringLiteral(" with (force)"));
    } else {
        std::printf("# auto_settle_ratio_pg needs a server: run bench/run, which starts one\n");
    }
    figure("auto_settle_peak_mb", peakMb());
    return 0;
}
