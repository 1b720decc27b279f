// A settlement of 1,000 invoices of mixed kinds, on SQLite and PostgreSQL:
//   reopen   Edit clicked in the browser until the entry window shows its list
//            and total, against one grouped join written by hand that reads
//            the same rows and open amounts (checked to agree);
//   cancel   the cancellation, against the same writes done the fastest plain
//            way in one transaction: the flag, one set-based update per kind
//            that keeps a settled amount, the history's event and rows in
//            multi-row statements and the audit row, row counts checked.
#include "allocation.h"
#include "basdividozori.h"
#include "benchsupport.h"
#include "cancellation.h"
#include "connection.h"
#include "demodata.h"
#include "drafts.h"
#include "flexgrid.h"
#include "frmcust.h"
#include "frmmaster.h"
#include "invoicelist.h"
#include "schema.h"
#include "textforms.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

using namespace BasDiviDozori;

namespace {
// Row i of the settlement uses kind Kinds[i % 4], so each of the four kinds gets 250 of the 1,000
// rows. That is the count the bare cancellation expects each of their updates to touch.
constexpr int Rows = 1000;
constexpr int Customer = 80;
const InvoiceKind Kinds[] = {InvoiceKind::SSales, InvoiceKind::SService, InvoiceKind::ExportInvoice,
    InvoiceKind::UtilityBill};

// Maps a row index to its kind, cycling through Kinds: for example, i = 6 gives Kinds[2], the
// export invoice. The same mapping is used for the invoice rows, the draft's lines and the bare
// history rows, so each invoice id is always looked up in the same kind's table.
const InvoiceKindInfo &kindOf(int i)
{
    return invoiceKindInfo(Kinds[i % 4]);
}

// Prints the reason and exits with status 1, so no later figure is printed for this run.
[[noreturn]] void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::exit(1);
}

// Builds the demo database plus customer 80, a receipt 800000 against it, and invoices 800000 to
// 800999 (5000 each, nothing settled) spread over the four kinds. It then saves, through the
// engine, one settlement that settles every one of those invoices from that receipt. It returns
// the id the save assigned.
qint32 prepare(Connection &c)
{
    Schema::create(c);
    DemoData::generate(c);
    {
        // The setup inserts share one transaction, committed before the engine saves the
        // settlement.
        Transaction t(c);
        c.execute(QStringLiteral("insert into acustomermaster (companyid, customerid, "
                                 "customername, currencyid) values (1, ?, 'Bulk Buyer', 1)"),
            {Customer});
        // Pairs user group 1 with the customer's id in the group table, alongside the customer and
        // receipt rows.
        c.execute(
            QStringLiteral(
                "insert into ausergroupcusgroupdetails (usergroupid, cusgroupid) values (1, ?)"),
            {Customer});
        c.execute(QStringLiteral("insert into receiptvoucherheader (companyid, receiptid, "
                                 "receiptno, receiptdate, customerid, departmentid, "
                                 "advanceamount, cancelled) "
                                 "values (1, 800000, 'RV800000', ?, ?, 1, 100000000, 0)"),
            {QDate(2026, 1, 5), Customer});
        // The table and column names come from the row's kind, so row 1 goes to the service
        // table's own columns. Each row gets company 1, shop 1, amount 5000 and settled 0.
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
    // Line i points at invoice 800000 + i with the kind code kindOf(i) gives, matching the table
    // prepare put it in.
    for (int i = 0; i < Rows; ++i)
        d.add(Drafts::line("Central Shop", QStringLiteral("BB%1").arg(i), "5000.00", "1.25",
            800000 + i, QLatin1String(kindOf(i).code), 1, QDate(2026, 2, 1)));
    SettlementDraft draft = d;
    // The save fills in draft.settlementId, which becomes the csid every later statement binds.
    SettlementWriter(c).save(draft, Drafts::audit());
    return draft.settlementId;
}

// The settlement's rows with what is open on each apart from it: one branch
// per kind, the other live settlements and live receipts summed once, by
// invoice, and joined.
QString groupedReopen()
{
    // Builds one branch per kind and joins them with union all. Each branch has two placeholders
    // (cd.csid <> ? and d.csid = ?), so the four branches take the eight csid values bound at 362.
    // The open amount is the invoice amount less what other uncancelled settlements and receipts
    // hold on it. Coalesce makes a missing group count as 0: an invoice of 5000 that nothing else
    // touches reads 5000 open.
    QStringList parts;
    for (int i = 0; i < 4; ++i) {
        const InvoiceKindInfo &k = kindOf(i);
        parts << QStringLiteral(
            "select x.%2 as invoiceno, x.%3 as invoicedate, "
            "x.%4 - coalesce(o.amount, 0) - coalesce(r.amount, 0) as openamount, "
            "d.settlementamount from customersettlementdetail d "
            "join %5 x on x.%7 = d.%1 and x.%8 = d.shopid "
            "left join (select cd.%1 as id, cd.shopid as shop, sum(cd.settlementamount) as amount "
            "from customersettlementdetail cd join customersettlementheader ch "
            "on ch.companyid = cd.companyid and ch.csid = cd.csid "
            "where ch.cancelled = 0 and cd.companyid = 1 and cd.csid <> ? and cd.%1 is not null "
            "group by cd.%1, cd.shopid) o on o.id = d.%1 and o.shop = d.shopid "
            "left join (select rd.%6 as id, rd.shopid as shop, sum(rd.amountreceived) as amount "
            "from receiptvoucherdetails rd join receiptvoucherheader rh "
            "on rh.companyid = rd.companyid and rh.receiptid = rd.receiptid "
            "where rh.cancelled = 0 and rd.companyid = 1 and rd.%6 is not null "
            "group by rd.%6, rd.shopid) r on r.id = d.%1 and r.shop = d.shopid "
            "where d.csid = ? and d.companyid = 1")
                     .arg(QLatin1String(k.detailColumn), QLatin1String(k.numberColumn),
                         QLatin1String(k.dateColumn), QLatin1String(k.amountColumn),
                         QLatin1String(k.table), QLatin1String(k.receiptColumn),
                         QLatin1String(k.idColumn), QLatin1String(k.shopColumn));
    }
    return parts.join(QStringLiteral(" union all "));
}

// One line as both roads give it, to compare them.
QString lineText(const QString &number, const QDate &date, Money open, Money settled)
{
    // Both roads format a line through this one function, so equal data gives equal strings. The
    // window's invoiceAmount is set against the join's open amount.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(number, date.toString(Qt::ISODate), TextForms::amount(open),
            TextForms::amount(settled));
}

// Runs both measurements on one connection and names each figure after the engine. main calls it
// once per engine.
void figures(Connection &c, const char *engine)
{
    const qint32 csid = prepare(c);

    // The browser of the demo's manager, the bulk settlement selected.
    GAdoCon = &c;
    // The browser and the entry window read these globals rather than taking parameters, so they
    // must be set before Form_Load.
    GIntCompanyID = DemoData::CompanyId;
    GIntUserID = 1;
    GIntDepartmentID = 0;
    GIntFinancialID = DemoData::CurrentYear;
    GDtProcessDate = DemoData::ProcessDate;
    GStrMsgboxCaption = QStringLiteral("Varnet");
    FrmMaster browser;
    browser.Form_Load();
    browser.show();
    FlexGrid *grid = browser.grid();
    // Selects the grid row whose id column holds the bulk settlement. The check that follows fails
    // if no row matched, since the current row then holds another id.
    for (int r = 1; r < grid->rows(); ++r)
        if (grid->textMatrix(r, FrmMaster::ColId).toInt() == csid)
            grid->selectWholeRow(r);
    if (grid->textMatrix(grid->row(), FrmMaster::ColId).toInt() != csid)
        fail("the settlement is not in the browser");
    // The Edit button is found by its object name, and clicking it starts the timed path.
    auto *edit = browser.findChild<QPushButton *>(QStringLiteral("CmdEdit"));

    QStringList shown;
    QString shownTotal;
    // Edit until the window is up with its list and total; closing it is not counted.
    auto reopen = [&] {
        QElapsedTimer clock;
        double readyMs = -1;
        QTimer poll;
        poll.setInterval(0);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto *w = qobject_cast<frmCust *>(QApplication::activeModalWidget());
            if (!w)
                return;
            // The reference points into the window's model, so the lines are copied before done
            // closes the window.
            const QList<InvoiceLine> &rows = w->invoiceList()->listModel()->rows();
            if (rows.size() != Rows || w->txtSettleSum->text().isEmpty())
                return;
            readyMs = double(clock.nsecsElapsed()) / 1e6;
            poll.stop();
            shown.clear();
            for (const InvoiceLine &l : rows)
                shown << lineText(l.invoiceNo, l.invoiceDate, l.invoiceAmount, l.settleAmount);
            shownTotal = w->txtSettleSum->text();
            w->done(QDialog::Rejected);
        });
        poll.start();
        clock.start();
        edit->click();
        if (readyMs < 0)
            fail("the entry window never showed the settlement's list");
        return readyMs;
    };
    // The SQL is built once, outside the timing.
    const QString groupedSql = groupedReopen();
    QStringList read;
    Money readTotal;
    // Reads every row of the union, totals the settled amounts, and builds the same line strings
    // the window's rows give, for the comparison at 381.
    auto grouped = [&] {
        read.clear();
        readTotal = Money();
        for (RecordSet rs =
                 c.openRecordSet(groupedSql, {csid, csid, csid, csid, csid, csid, csid, csid});
             !rs.eof(); rs.moveNext()) {
            const Money settled = TextForms::toMoney(rs.field(3));
            readTotal += settled;
            read << lineText(rs.field(0).toString(), TextForms::toDate(rs.field(1)),
                TextForms::toMoney(rs.field(2)), settled);
        }
    };
    // An untimed first pass of each warms caches and fills shown and read.
    reopen();
    grouped();
    std::vector<double> reopenRatios, reopenMs, groupedMs;
    // The two are alternated over seven rounds, and each ratio pairs the two timings of one round.
    // The figure is the median of those ratios.
    for (int i = 0; i < 7; ++i) {
        groupedMs.push_back(medianMs(1, grouped));
        reopenMs.push_back(reopen());
        reopenRatios.push_back(reopenMs.back() / groupedMs.back());
    }
    // The window's order and the union's order need not match, so both lists are sorted before
    // comparing. The totals are compared as text formatted the same way.
    shown.sort();
    read.sort();
    if (shown != read || shownTotal != TextForms::amount(readTotal))
        fail("the entry window and the grouped join disagree");
    std::printf("# %s: Edit to %d rows shown (total %s) %.1f ms, grouped join %d rows %.1f ms\n",
        engine, int(shown.size()), qPrintable(shownTotal), median(reopenMs), int(read.size()),
        median(groupedMs));
    figure(qPrintable(QStringLiteral("reopen_1000_ratio_") + QLatin1String(engine)),
        median(reopenRatios));
    // Hidden so it does not sit over the cancellation timings.
    browser.hide();

    // The cancellation's writes, the fastest plain way.
    QStringList statements {
        QStringLiteral("update CustomerSettlementHeader set cancelled = 1, cancelledremarks = "
                       "'bare' where CSID = ? and CompanyID = 1 and cancelled = 0")};
    // expected[i] is the row count statements[i] must return. The header update's cancelled = 0
    // condition means it touches 1 row only if the settlement is live.
    QList<int> expected {1};
    // Every kind with a settled column gets an update. Kinds outside the four used here are
    // expected to touch 0 rows, and the four used get 250 each.
    for (const InvoiceKindInfo &k : invoiceKinds()) {
        if (!k.settledTable)
            continue;
        statements << QStringLiteral(
            "update %1 set %2 = %2 - d.settlementamount from customersettlementdetail d "
            "where d.companyid = 1 and d.csid = ? and d.%5 = %3 and d.shopid = %4")
                          .arg(QLatin1String(k.settledTable), QLatin1String(k.settledColumn),
                              QLatin1String(k.idColumn), QLatin1String(k.shopColumn),
                              QLatin1String(k.detailColumn));
        int rows = 0;
        for (InvoiceKind present : Kinds)
            if (present == k.kind)
                rows = Rows / 4;
        expected << rows;
    }
    const QString auditRow =
        QStringLiteral("insert into auserauditing (companyid, userid, departmentid, interfaceid, "
                       "recordid, recordno, mode, loggedtime, savedtime, details) "
                       "values (1, 1, 0, 5011, ?, 'BULK', 'D', ?, ?, null)");
    // The history: the event, and each invoice's share from what it was to
    // nothing, in multi-row statements.
    const QString historyEvent = QStringLiteral(
        "insert into customersettlementhistory (companyid, csid, csno, action, userid, username, "
        "actiontime, reason, sourcecolumn, sourceid, totalbefore, totalafter, actionkey) "
        "values (1, ?, 'BULK', 'D', 1, 'manager', ?, 'bare', 'receiptid', 800000, ?, 0, ?) "
        "returning historyid");
    // Ten statements of 100 rows cover the 1,000 rows. The batching loop writes only full batches,
    // so Rows must stay a multiple of HistoryBatch.
    constexpr int HistoryBatch = 100;
    const QString historyRows =
        QStringLiteral("insert into customersettlementhistorydetail (historyid, lineno, "
                       "companyid, invoicetype, invoiceid, shopid, invoiceno, location, "
                       "settledbefore, settledafter) values ") +
        QStringList(HistoryBatch, QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"))
            .join(QStringLiteral(", "));
    // Each history row records its invoice going from the 1.25 share to zero. The event records
    // the whole share as the total before.
    const QVariant fee = QVariant::fromValue(*Money::parse(u"1.25"));
    const QVariant zero = QVariant::fromValue(Money());
    const QVariant wholeShare = QVariant::fromValue(Money::fromUnits(12500LL * Rows));
    // Counts the runs so each event gets its own actionkey: bare-cancel-1, bare-cancel-2, and so
    // on.
    int bareRuns = 0;
    // Through the connection's own driver, as the cancellation does.
    auto bareCancel = [&] {
        // All the bare writes run in one transaction, and commitTrans is reached only if every
        // count matched.
        c.beginTrans();
        for (int i = 0; i < statements.size(); ++i)
            if (c.execute(statements[i], {csid}) != expected[i])
                fail("a bare cancellation statement did not touch the rows it should");
        // The event's id comes back from returning historyid, and every detail row of the run
        // carries it.
        const qint64 event = c.scalar(historyEvent,
                                  {csid, QDateTime::currentDateTime(), wholeShare,
                                      QStringLiteral("bare-cancel-%1").arg(++bareRuns)})
                                 .toLongLong();
        int recorded = 0;
        // lineno runs from 1 to 1000, and each row's kind code matches the table its invoice is
        // in.
        for (int first = 0; first < Rows; first += HistoryBatch) {
            QVariantList values;
            for (int row = first; row < first + HistoryBatch; ++row)
                values << event << row + 1 << 1 << QLatin1String(kindOf(row).code) << 800000 + row
                       << 1 << QStringLiteral("BB%1").arg(row) << QStringLiteral("Central Shop")
                       << fee << zero;
            recorded += c.execute(historyRows, values);
        }
        if (event <= 0 || recorded != Rows)
            fail("the bare history was not written");
        if (c.execute(
                auditRow, {csid, QDateTime::currentDateTime(), QDateTime::currentDateTime()}) != 1)
            fail("the bare audit row was not written");
        c.commitTrans();
    };
    // Each cancellation is undone, untimed, before the next.
    auto restore = [&] {
        Transaction t(c);
        c.execute(QStringLiteral("update customersettlementheader set cancelled = 0, "
                                 "cancelledremarks = null where csid = ? and companyid = 1"),
            {csid});
        for (int i = 0; i < 4; ++i) {
            const InvoiceKindInfo &k = kindOf(i);
            c.execute(
                QStringLiteral(
                    "update %1 set %2 = %2 + d.settlementamount from customersettlementdetail d "
                    "where d.companyid = 1 and d.csid = ? and d.%5 = %3 and d.shopid = %4")
                    .arg(QLatin1String(k.settledTable), QLatin1String(k.settledColumn),
                        QLatin1String(k.idColumn), QLatin1String(k.shopColumn),
                        QLatin1String(k.detailColumn)),
                {csid});
        }
        t.commit();
    };
    // Sums the settled column of the four kinds' tables over ids from 800000, the range prepare's
    // invoices start at. It reads zero after a cancellation and the whole share after a restore.
    auto settledSum = [&] {
        Money sum;
        for (int i = 0; i < 4; ++i) {
            const InvoiceKindInfo &k = kindOf(i);
            sum += TextForms::toMoney(
                c.scalar(QStringLiteral("select sum(%1) from %2 where %3 >= 800000")
                             .arg(QLatin1String(k.settledColumn), QLatin1String(k.table),
                                 QLatin1String(k.idColumn))));
        }
        return sum;
    };
    const Money whole = Money::fromUnits(12500LL * Rows);
    std::vector<double> cancelRatios, cancelMs, bareCancelMs;
    // Each round cancels the bare way and then through the engine, restoring after each. Both
    // start from the same live settlement, and each must give every settled amount back. The ratio
    // pairs the two timings of the round.
    for (int i = 0; i < 7; ++i) {
        bareCancelMs.push_back(medianMs(1, bareCancel));
        if (!settledSum().isZero())
            fail("the bare cancellation did not give every amount back");
        restore();
        cancelMs.push_back(medianMs(1,
            [&] { Cancellation::cancel(c, 1, csid, QStringLiteral("bench"), Drafts::audit()); }));
        if (!settledSum().isZero())
            fail("the cancellation did not give every amount back");
        restore();
        if (settledSum() != whole)
            fail("the settled amounts were not restored");
        cancelRatios.push_back(cancelMs.back() / bareCancelMs.back());
    }
    std::printf("# %s: cancel %d rows, bare writes %.1f ms, cancel %.1f ms\n", engine, Rows,
        median(bareCancelMs), median(cancelMs));
    figure(qPrintable(QStringLiteral("cancel_1000_ratio_") + QLatin1String(engine)),
        median(cancelRatios));
    // The connection is destroyed when figures returns, so the global stops pointing at it.
    GAdoCon = nullptr;
}
} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets the windows be made and painted without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    {
        Connection c;
        c.open(
            dir.filePath(QStringLiteral("reopen.sqlite")), nullptr, Connection::OpenMode::Create);
        figures(c, "sqlite");
    }
    // The PostgreSQL figures run only when this variable names a server.
    const QString server = qEnvironmentVariable("K2_BENCH_PG_URL");
    if (!server.isEmpty()) {
        // A fresh database with a unique name is created through an admin connection. The engine's
        // connection then reaches it by replacing the URL's path.
        const QString name = uniqueDatabaseName("reopen");
        Connection admin;
        admin.open(server);
        admin.execute(QStringLiteral("create database ") + name);
        QUrl url(server);
        url.setPath(u'/' + name);
        {
            Connection c;
            c.open(url.toString());
            figures(c, "pg");
        }
        // The bare side's session of its own is still open.
        admin.execute(QStringLiteral("drop database if exists ") + name + " with (force)");
    } else {
        std::printf("# the _pg figures need a server: run bench/run, which starts one\n");
    }
    // Peak memory of the whole process, across every engine that ran.
    figure("reopen_peak_mb", peakMb());
    return 0;
}
