// Saves of ten invoices as the company grows and as desks are added:
//   save_10_big_customer_ratio(_pg)  a save for a customer with 20,000 open
//       documents over the same save for a customer with 20;
//   desks_16_scaling_pg  saves a second of 16 desks (processes of their own)
//       of one company, each saving for its own customer, over the saves a
//       second of one desk alone; none may be refused, and the settled
//       amounts must agree with the settlements afterwards.
// bench_desks desk ADDRESS CUSTOMER START_MS SECONDS is one desk: it prints
// "saved N refused M".
#include "benchsupport.h"
#include "connection.h"
#include "consistency.h"
#include "demodata.h"
#include "drafts.h"
#include "schema.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

namespace {

// The two customers of the size comparison. FirstDeskCustomer starts the desk customers at 100, so
// sixteen desks use ids 100 to 115 and never meet these two.
constexpr int BigCustomer = 90;
constexpr int SmallCustomer = 91;
constexpr int BigDocuments = 20000;
constexpr int SmallDocuments = 20;
// Each save settles this many invoices, and tenInvoices steps through a customer's invoices this
// many at a time.
constexpr int Lines = 10;
constexpr int Desks = 16;
constexpr int FirstDeskCustomer = 100;
// Each desk customer is created with this many open invoices.
constexpr int DeskInvoices = 40;

// Prints the message and ends the process with status 1. In a desk process that exit code makes
// savesPerSecond report the desk as failed.
[[noreturn]] void fail(const QString &what)
{
    std::fprintf(stderr, "%s\n", qPrintable(what));
    std::exit(1);
}

int invoiceOf(int customer, int n)
{
    // Gives each customer a band of its own: customer 90's invoice 7 is 9000007. With at most
    // 20,000 invoices per customer, n stays below 100000, so the bands of different customers
    // never overlap.
    return customer * 100000 + n;
}

int receiptOf(int customer)
{
    // One receipt per customer, e.g. customer 91's is 700091.
    return 700000 + customer;
}

// A customer of the company with a receipt that never runs out and `count`
// open sales invoices of the Central Shop.
void customer(Connection &c, int id, int count)
{
    c.execute(QStringLiteral("insert into acustomermaster (companyid, customerid, customername, "
                             "currencyid) values (1, ?, ?, 1)"),
        {id, QStringLiteral("Customer %1").arg(id)});
    // The advance of 100000000 is drawn down by only ten cents per save, one cent on each of ten
    // lines.
    c.execute(QStringLiteral("insert into receiptvoucherheader (companyid, receiptid, receiptno, "
                             "receiptdate, customerid, departmentid, advanceamount, cancelled) "
                             "values (1, ?, ?, ?, ?, 1, 100000000, 0)"),
        {receiptOf(id), QStringLiteral("RV-%1").arg(id), QDate(2026, 1, 5), id});
    // Invoices go in 200 at a time, each batch as one multi-row insert. Twenty thousand documents
    // take 100 statements, and qMin shrinks the last batch when count is not a multiple of 200.
    constexpr int Batch = 200;
    for (int first = 0; first < count; first += Batch) {
        const int n = qMin(Batch, count - first);
        QVariantList values;
        // Four bound values per row, matching the four ? in each tuple; the shop, the amount of
        // 5000 and the settled 0 are literals.
        for (int i = first; i < first + n; ++i)
            values << invoiceOf(id, i) << QStringLiteral("S%1").arg(invoiceOf(id, i))
                   << QDate(2026, 2, 1) << id;
        c.execute(QStringLiteral("insert into losinvoiceheader (ihcompanyid, ihshopid, "
                                 "ihinvoiceid, ihinvoiceno, ihinvoicedate, ihcustomerid, "
                                 "ihinvoiceamount, ihsettledamount) values ") +
                QStringList(n, QStringLiteral("(1, 1, ?, ?, ?, ?, 5000, 0)"))
                    .join(QStringLiteral(", ")),
            values);
    }
}

// A cent on each of ten of the customer's invoices, from its receipt: the
// invoices stay open, so every run can settle them again.
SettlementDraft tenInvoices(int customer, int run)
{
    Drafts::Draft d(customer, SourceKind::AdvanceReceipt, receiptOf(customer));
    for (int i = 0; i < Lines; ++i) {
        // Run r takes invoices r*10 to r*10+9, wrapped by the customer's document count. For a
        // count of 20, run 3 takes 30..39 mod 20 = 10..19, and run 4 goes back to 0..9.
        const int n = (run * Lines + i) % (customer == BigCustomer ? BigDocuments : SmallDocuments);
        // The invoice amount 5000.00 is the one written by customer(). The line settles 0.01 and
        // names the invoice both by its number text and by its id.
        d.add(Drafts::line("Central Shop", QStringLiteral("S%1").arg(invoiceOf(customer, n)),
            "5000.00", "0.01", invoiceOf(customer, n), "SSALES", 1, QDate(2026, 2, 1)));
    }
    return d;
}

double bigCustomerRatio(Connection &c)
{
    Schema::create(c);
    DemoData::generate(c);
    {
        // Both customers go in one transaction, so the 20,020 invoice rows are committed together.
        Transaction t(c);
        customer(c, BigCustomer, BigDocuments);
        customer(c, SmallCustomer, SmallDocuments);
        t.commit();
    }
    int run = 0;
    auto save = [&](int customer) {
        SettlementDraft d = tenInvoices(customer, run++);
        SettlementWriter(c).save(d, Drafts::audit());
    };
    // One untimed save of each customer comes before the rounds.
    save(BigCustomer);
    save(SmallCustomer);
    std::vector<double> big, small, ratios;
    // Fifteen rounds, each with the small save first and then the big one, give one ratio per
    // round. The median of these ratios is returned, not the ratio of the medians.
    for (int i = 0; i < 15; ++i) {
        small.push_back(medianMs(1, [&] { save(SmallCustomer); }));
        big.push_back(medianMs(1, [&] { save(BigCustomer); }));
        ratios.push_back(big.back() / small.back());
    }
    // Runs after all 32 saves, the two untimed ones included; any disagreement ends the process.
    if (!Consistency::check(c).clean())
        fail(QStringLiteral("the saves left settled amounts that disagree"));
    std::printf("# %s: ten invoices of %d open documents %.2f ms, of %d %.2f ms\n",
        c.dialect().isPostgres() ? "postgresql" : "sqlite", BigDocuments, median(big),
        SmallDocuments, median(small));
    return median(ratios);
}

// One desk process. It opens its own connection, waits for the shared start time, then saves for
// `seconds` seconds and counts refusals without stopping.
int desk(const QString &address, int customer, qint64 start, int seconds)
{
    Connection c;
    if (!c.open(address))
        fail(QStringLiteral("a desk cannot reach the database"));
    // Connecting before this wait keeps connection time out of the measured window. Sleeping 1 ms
    // at a time lets all desks begin close to the same moment.
    while (QDateTime::currentMSecsSinceEpoch() < start)
        QThread::msleep(1);
    QElapsedTimer clock;
    clock.start();
    int saved = 0, refused = 0, run = 0;
    // A save that begins just before the limit still finishes and is counted.
    while (clock.elapsed() < seconds * 1000) {
        SettlementDraft d = tenInvoices(customer, run++);
        try {
            SettlementWriter(c).save(d, Drafts::audit());
            ++saved;
        } catch (const SaveRefusal &r) {
            std::fprintf(stderr, "refused: %s\n", qPrintable(r.message()));
            ++refused;
        }
    }
    // savesPerSecond splits this line on spaces: word 1 is the saved count and word 3 the refused
    // count.
    std::printf("saved %d refused %d\n", saved, refused);
    return 0;
}

// Saves a second of `count` desks at once.
double savesPerSecond(const QString &program, const QString &address, int count, int seconds)
{
    // Starting 1.5 s ahead gives every desk process time to launch and connect before the common
    // start.
    const qint64 start = QDateTime::currentMSecsSinceEpoch() + 1500;
    QList<QProcess *> desks;
    for (int i = 0; i < count; ++i) {
        auto *p = new QProcess;
        p->start(program,
            {QStringLiteral("desk"), address, QString::number(FirstDeskCustomer + i),
                QString::number(start), QString::number(seconds)});
        desks << p;
    }
    int saved = 0;
    for (QProcess *p : desks) {
        // Each desk gets its run time plus two minutes to finish. A timeout or a non-zero exit
        // ends the benchmark with the desk's error output.
        if (!p->waitForFinished(seconds * 1000 + 120000) || p->exitCode() != 0)
            fail(QStringLiteral("a desk failed: ") + QString::fromUtf8(p->readAllStandardError()));
        const QStringList words = QString::fromUtf8(p->readAllStandardOutput()).split(u' ');
        // Any refusal, or output shorter than four words, fails the run.
        if (words.size() < 4 || words[3].trimmed() != u"0")
            fail(QStringLiteral("a desk had saves refused: ") +
                QString::fromUtf8(p->readAllStandardError()));
        saved += words[1].toInt();
        delete p;
    }
    // For example, 16 desks saving 400 each over 8 seconds give 6400 / 8 = 800 saves a second.
    return double(saved) / seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Six arguments with "desk" first turn this process into a single desk, which is how
    // savesPerSecond starts it.
    if (argc == 6 && QByteArray(argv[1]) == "desk")
        return desk(QString::fromLocal8Bit(argv[2]), atoi(argv[3]),
            QByteArray(argv[4]).toLongLong(), atoi(argv[5]));
    QTemporaryDir dir;
    {
        Connection c;
        c.open(dir.filePath(QStringLiteral("desks.sqlite")), nullptr, Connection::OpenMode::Create);
        // The SQLite ratio needs no server, so it is reported even when the PostgreSQL part is
        // skipped.
        figure("save_10_big_customer_ratio", bigCustomerRatio(c));
    }
    const QString server = qEnvironmentVariable("K2_BENCH_PG_URL");
    if (server.isEmpty()) {
        std::printf("# the _pg figures need a server: run bench/run, which starts one\n");
        return 0;
    }
    const QString name = uniqueDatabaseName("desks");
    Connection admin;
    admin.open(server);
    admin.execute(QStringLiteral("create database ") + name);
    QUrl url(server);
    // Replacing the URL's path points the ratio and every desk at the new database instead of the
    // admin's.
    url.setPath(u'/' + name);
    {
        Connection c;
        c.open(url.toString());
        figure("save_10_big_customer_ratio_pg", bigCustomerRatio(c));
        // The desk customers go into the same database, after the big-customer ratio has run.
        Transaction t(c);
        for (int i = 0; i < Desks; ++i)
            customer(c, FirstDeskCustomer + i, DeskInvoices);
        t.commit();
        // K2_BENCH_DESK_SECONDS overrides the default of 8 only when it is positive.
        const int seconds = qEnvironmentVariableIntValue("K2_BENCH_DESK_SECONDS") > 0
            ? qEnvironmentVariableIntValue("K2_BENCH_DESK_SECONDS")
            : 8;
        const QString program = QCoreApplication::applicationFilePath();
        // One desk alone runs first, then all 16. If 16 desks were each as fast as one alone, the
        // ratio would be 16.
        const double one = savesPerSecond(program, url.toString(), 1, seconds);
        const double many = savesPerSecond(program, url.toString(), Desks, seconds);
        // This one check covers the saves of both runs.
        if (!Consistency::check(c).clean())
            fail(QStringLiteral("the desks left settled amounts that disagree"));
        std::printf(
            "# postgresql: one desk %.1f saves a second, %d desks %.1f\n", one, Desks, many);
        figure("desks_16_scaling_pg", many / one);
    }
    // The force option drops the database even while sessions are still connected to it.
    admin.execute(QStringLiteral("drop database if exists ") + name + " with (force)");
    return 0;
}
