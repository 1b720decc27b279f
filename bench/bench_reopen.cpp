// Reopening a settlement of 1,000 invoices of mixed kinds for editing, and
// cancelling it, each against the bare statements on the same data in the
// same run, on SQLite and PostgreSQL.
#include "allocation.h"
#include "benchsupport.h"
#include "cancellation.h"
#include "connection.h"
#include "demodata.h"
#include "drafts.h"
#include "reload.h"
#include "schema.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUrl>

namespace {
constexpr int Rows = 1000;
constexpr int Customer = 80;
const InvoiceKind Kinds[] = {InvoiceKind::SSales, InvoiceKind::SService, InvoiceKind::ExportInvoice,
    InvoiceKind::UtilityBill};

const InvoiceKindInfo &kindOf(int i)
{
    return invoiceKindInfo(Kinds[i % 4]);
}

qint32 prepare(Connection &c)
{
    Schema::create(c);
    DemoData::generate(c);
    {
        Transaction t(c);
        c.execute(QStringLiteral("insert into acustomermaster (companyid, customerid, "
                                 "customername, currencyid) values (1, ?, 'Bulk Buyer', 1)"),
            {Customer});
        c.execute(QStringLiteral("insert into receiptvoucherheader (companyid, receiptid, "
                                 "receiptno, receiptdate, customerid, departmentid, "
                                 "advanceamount, cancelled) "
                                 "values (1, 800000, 'RV800000', ?, ?, 1, 100000000, 0)"),
            {QDate(2026, 1, 5), Customer});
        for (int i = 0; i < Rows; ++i) {
            const InvoiceKindInfo &k = kindOf(i);
            c.execute(QStringLiteral("insert into %1 (%2, %3, %4, %5, %6, %7, %8, %9) "
                                     "values (1, 1, ?, ?, ?, ?, 5000, 0)")
                          .arg(QLatin1String(k.table), QLatin1String(k.companyColumn),
                              QLatin1String(k.shopColumn), QLatin1String(k.idColumn),
                              QLatin1String(k.numberColumn), QLatin1String(k.dateColumn),
                              QLatin1String(k.customerColumn), QLatin1String(k.amountColumn),
                              QLatin1String(k.settledColumn)),
                {800000 + i, QStringLiteral("BB%1").arg(i), QDate(2026, 2, 1), Customer});
        }
        t.commit();
    }
    Drafts::Draft d(Customer, SourceKind::AdvanceReceipt, 800000);
    for (int i = 0; i < Rows; ++i)
        d.add(Drafts::line("Central Shop", QStringLiteral("BB%1").arg(i), "5000.00", "1.25",
            800000 + i, QLatin1String(kindOf(i).code), 1, QDate(2026, 2, 1)));
    SettlementDraft draft = d;
    SettlementWriter(c).save(draft, Drafts::audit());
    return draft.settlementId;
}

// The same rows and open amounts in one statement.
QString bareReopen()
{
    QStringList parts;
    for (int i = 0; i < 4; ++i) {
        const InvoiceKindInfo &k = kindOf(i);
        parts << QStringLiteral(
            "select d.csdetailid, x.%2, x.%3, x.%4 - coalesce((select sum(cd.settlementamount) "
            "from customersettlementdetail cd join customersettlementheader ch "
            "on ch.companyid = cd.companyid and ch.csid = cd.csid where ch.cancelled = 0 "
            "and cd.csid <> d.csid and cd.%1 = d.%1 and cd.shopid = d.shopid), 0) "
            "- coalesce((select sum(rd.amountreceived) from receiptvoucherdetails rd join "
            "receiptvoucherheader rh on rh.companyid = rd.companyid and rh.receiptid = "
            "rd.receiptid where rh.cancelled = 0 and rd.%6 = d.%1 and rd.shopid = d.shopid), 0), "
            "d.settlementamount from customersettlementdetail d join %5 x on x.%7 = d.%1 "
            "and x.%8 = d.shopid where d.csid = ? and d.companyid = 1")
                     .arg(QLatin1String(k.detailColumn), QLatin1String(k.numberColumn),
                         QLatin1String(k.dateColumn), QLatin1String(k.amountColumn),
                         QLatin1String(k.table), QLatin1String(k.receiptColumn),
                         QLatin1String(k.idColumn), QLatin1String(k.shopColumn));
    }
    return parts.join(QStringLiteral(" union all ")) + QStringLiteral(" order by 1");
}

// Settled amounts moved by `sign` one row at a time, with one prepared
// statement per kind, in one transaction.
void bareUpdates(Connection &c, int sign)
{
    QSqlDatabase db = bareDatabase(c);
    db.transaction();
    QSqlQuery q[4] = {QSqlQuery(db), QSqlQuery(db), QSqlQuery(db), QSqlQuery(db)};
    for (int i = 0; i < 4; ++i) {
        const InvoiceKindInfo &k = kindOf(i);
        q[i].prepare(QStringLiteral("update %1 set %2 = %2 + ? where %3 = ? and %4 = 1")
                         .arg(QLatin1String(k.table), QLatin1String(k.settledColumn),
                             QLatin1String(k.idColumn), QLatin1String(k.shopColumn)));
    }
    for (int i = 0; i < Rows; ++i) {
        QSqlQuery &u = q[i % 4];
        u.bindValue(0, sign * 1.25);
        u.bindValue(1, 800000 + i);
        u.exec();
    }
    db.commit();
}

void ratios(Connection &c, const char *engine, const QString &reopenName, const QString &cancelName)
{
    const qint32 csid = prepare(c);
    Money total;
    int shown = 0;
    auto reopen = [&] {
        const SettlementDraft d = Reload::openForEdit(c, 1, csid);
        total = Allocation::settlementSum(d.rows);
        shown = int(d.rows.size());
    };
    const QString bareSql = bareReopen();
    int bareRows = 0;
    auto bare = [&] {
        bareRows = 0;
        for (RecordSet rs = c.openRecordSet(bareSql, {csid, csid, csid, csid}); !rs.eof();
             rs.moveNext())
            ++bareRows;
    };
    reopen();
    bare();
    std::vector<double> reopenRatios, reopenMs, bareMs;
    for (int i = 0; i < 7; ++i) {
        bareMs.push_back(medianMs(1, bare));
        reopenMs.push_back(medianMs(1, reopen));
        reopenRatios.push_back(reopenMs.back() / bareMs.back());
    }
    std::printf("# %s: reopen %d rows (total %s), bare query %d rows %.1f ms, reopen %.1f ms\n",
        engine, shown, qPrintable(total.toPlainString()), bareRows, median(bareMs),
        median(reopenMs));
    figure(reopenName.toLatin1().constData(), median(reopenRatios));

    // Each cancellation is undone, untimed, before the next.
    auto restore = [&] {
        c.execute(QStringLiteral("update customersettlementheader set cancelled = 0, "
                                 "cancelledremarks = null where csid = ? and companyid = 1"),
            {csid});
        bareUpdates(c, 1);
    };
    std::vector<double> cancelRatios, cancelMs, bareCancelMs;
    for (int i = 0; i < 7; ++i) {
        bareCancelMs.push_back(medianMs(1, [&] { bareUpdates(c, -1); }));
        bareUpdates(c, 1);
        cancelMs.push_back(medianMs(1,
            [&] { Cancellation::cancel(c, 1, csid, QStringLiteral("bench"), Drafts::audit()); }));
        restore();
        cancelRatios.push_back(cancelMs.back() / bareCancelMs.back());
    }
    std::printf("# %s: cancel %d rows, bare updates %.1f ms, cancel %.1f ms\n", engine, Rows,
        median(bareCancelMs), median(cancelMs));
    figure(cancelName.toLatin1().constData(), median(cancelRatios));
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    {
        Connection c;
        c.open(
            dir.filePath(QStringLiteral("reopen.sqlite")), nullptr, Connection::OpenMode::Create);
        ratios(c, "sqlite", QStringLiteral("reopen_1000_ratio_sqlite"),
            QStringLiteral("cancel_1000_ratio_sqlite"));
    }
    const QString server = qEnvironmentVariable("K2_BENCH_PG_URL");
    if (!server.isEmpty()) {
        Connection admin;
        admin.open(server);
        admin.execute(QStringLiteral("drop database if exists k2bench_reopen"));
        admin.execute(QStringLiteral("create database k2bench_reopen"));
        QUrl url(server);
        url.setPath(QStringLiteral("/k2bench_reopen"));
        {
            Connection c;
            c.open(url.toString());
            ratios(c, "postgresql", QStringLiteral("reopen_1000_ratio_pg"),
                QStringLiteral("cancel_1000_ratio_pg"));
        }
        // The bare side's session of its own is still open.
        admin.execute(QStringLiteral("drop database if exists k2bench_reopen") + " with (force)");
    } else {
        std::printf("# the _pg figures need a server: run bench/run, which starts one\n");
    }
    figure("reopen_peak_mb", peakMb());
    return 0;
}
