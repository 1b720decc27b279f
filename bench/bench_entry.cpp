// The entry window on a customer with many outstanding documents: filling
// and allocating the list against the bare procedure query (the window's
// overhead) and against the fastest statement written by hand for the same
// rows (the floor), one tick in manual mode, and sorting by amount.
#include "basdividozori.h"
#include "benchsupport.h"
#include "connection.h"
#include "demodata.h"
#include "frmcust.h"
#include "frmmaster.h"
#include "invoicelist.h"
#include "outstandinginvoices.h"
#include "schema.h"
#include "settling.h"

#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace BasDiviDozori;

namespace {
// The busy customer's id. Its receipt and invoice ids start at 700000.
constexpr int Customer = 70;

void addCustomer(Connection &c, int documents)
{
    Transaction t(c);
    c.execute(QStringLiteral("insert into acustomermaster (companyid, customerid, customername, "
                             "currencyid) values (1, ?, 'Busy Wholesaler', 1)"),
        {Customer});
    c.execute(QStringLiteral(
                  "insert into ausergroupcusgroupdetails (usergroupid, cusgroupid) values (1, ?)"),
        {Customer});
    // The advance is 40000 cents per document, e.g. 4,000,000.00 for 10000 documents.
    c.execute(
        QStringLiteral(
            "insert into receiptvoucherheader (companyid, receiptid, receiptno, receiptdate, "
            "customerid, departmentid, advanceamount, cancelled) values (1, ?, ?, ?, ?, 1, ?, 0)"),
        {700000, QStringLiteral("RV700000"), QDate(2026, 1, 5), Customer,
            QVariant::fromValue(Money::fromCents(documents * 40000LL))});
    // One insert per invoice, all inside the transaction. Dates cycle over 700 days, so many
    // documents share a date. Amounts are 1000 + (i*7919) % 90000 cents, ranging from 10.00 to
    // 909.99; i = 1 gives 89.19.
    for (int i = 0; i < documents; ++i)
        c.execute(
            QStringLiteral("insert into losinvoiceheader (ihcompanyid, ihshopid, ihinvoiceid, "
                           "ihinvoiceno, ihinvoicedate, ihcustomerid, ihinvoiceamount, "
                           "ihsettledamount) values (1, 1, ?, ?, ?, ?, ?, 0)"),
            {700000 + i, QStringLiteral("BW%1").arg(i), QDate(2025, 1, 1).addDays(i % 700),
                Customer, QVariant::fromValue(Money::fromCents(1000 + (i * 7919) % 90000))});
    t.commit();
}

// bareMs and fillMs are medians over the alternating rounds, and ratio is the median of the
// per-round ratios. floorRatio is fillMs over the fastest statement that floorMs finds.
struct Figures {
    double fillMs, bareMs, tickMs, sortMs, ratio, floorRatio;
};

QString column(const char *name)
{
    // Prefixes the alias x that every branch gives its table, e.g. column("ihinvoiceid") gives
    // x.ihinvoiceid.
    return QStringLiteral("x.") + QLatin1String(name);
}

// A customer's open documents written by hand: one branch per kind and place,
// each reading that customer's documents only. `grouped`: what live
// settlements and receipts took is summed once per document and joined;
// otherwise looked up for each document.
FloorStatement openDocuments(Connection &c, int customer, bool grouped)
{
    QStringList branches;
    QVariantList params;
    // Head-office branches come first, then shop branches. A kind of place Either gets one branch
    // of each, split by whether its shop column is zero; Shop kinds appear only at shops and
    // HeadOffice kinds only at head office.
    for (const bool atShop : {false, true})
        for (const InvoiceKindInfo &k : invoiceKinds()) {
            if (atShop ? k.place == DocumentPlace::HeadOffice : k.place == DocumentPlace::Shop)
                continue;
            const QString id = column(k.idColumn);
            // Head-office rows report shop 0, or the shop column with null read as 0 when a
            // HeadOffice kind has one. Shop rows report their own shop.
            QString shop = QStringLiteral("0");
            if (atShop)
                shop = column(k.shopColumn);
            else if (k.shopColumn && k.place == DocumentPlace::HeadOffice)
                shop = QStringLiteral("coalesce(%1, 0)").arg(column(k.shopColumn));
            // A kind without an amount column uses its amountLines expression in its place.
            const QString amount =
                k.amountColumn ? column(k.amountColumn) : QLatin1String(k.amountLines);
            const QString byShop = QStringLiteral(", %1.shopid");
            QString settled, received, joins;
            // In grouped form the derived tables cover all of company 1's live details, not only
            // this customer's. At shops, both the grouping and the join also key on the shop id.
            if (grouped) {
                joins = QStringLiteral(
                    " left join (select cd.%1 as id%2, sum(cd.settlementamount) as amount "
                    "from customersettlementdetail cd join customersettlementheader ch "
                    "on ch.companyid = cd.companyid and ch.csid = cd.csid where ch.cancelled = 0 "
                    "and cd.companyid = 1 and cd.%1 is not null group by cd.%1%2) st "
                    "on st.id = %3%4")
                            .arg(QLatin1String(k.detailColumn),
                                atShop ? byShop.arg(QStringLiteral("cd")) : QString(), id,
                                atShop ? QStringLiteral(" and st.shopid = ") + shop : QString());
                joins += QStringLiteral(
                    " left join (select rd.%1 as id%2, sum(rd.amountreceived) as amount "
                    "from receiptvoucherdetails rd join receiptvoucherheader rh "
                    "on rh.companyid = rd.companyid and rh.receiptid = rd.receiptid "
                    "where rh.cancelled = 0 and rd.companyid = 1 and rd.%1 is not null "
                    "group by rd.%1%2) rc on rc.id = %3%4")
                             .arg(QLatin1String(k.receiptColumn),
                                 atShop ? byShop.arg(QStringLiteral("rd")) : QString(), id,
                                 atShop ? QStringLiteral(" and rc.shopid = ") + shop : QString());
                settled = QStringLiteral("coalesce(st.amount, 0)");
                received = QStringLiteral("coalesce(rc.amount, 0)");
            } else {
                settled = QStringLiteral(
                    "coalesce((select sum(cd.settlementamount) from customersettlementdetail cd "
                    "join customersettlementheader ch on ch.companyid = cd.companyid and ch.csid "
                    "= cd.csid where ch.cancelled = 0 and cd.companyid = 1 and cd.%1 = %2%3), 0)")
                              .arg(QLatin1String(k.detailColumn), id,
                                  atShop ? QStringLiteral(" and cd.shopid = ") + shop : QString());
                received = QStringLiteral(
                    "coalesce((select sum(rd.amountreceived) from receiptvoucherdetails rd "
                    "join receiptvoucherheader rh on rh.companyid = rd.companyid and "
                    "rh.receiptid = rd.receiptid where rh.cancelled = 0 and rd.companyid = 1 "
                    "and rd.%1 = %2%3), 0)")
                               .arg(QLatin1String(k.receiptColumn), id,
                                   atShop ? QStringLiteral(" and rd.shopid = ") + shop : QString());
            }
            // This balance is both the selected invoiceamount and the expression that isOpenSql
            // tests.
            const QString open =
                QStringLiteral("round(%1 - %2 - %3, 4)").arg(amount, settled, received);
            QStringList where {column(k.customerColumn) + QStringLiteral(" = ?"),
                column(k.companyColumn) + QStringLiteral(" = 1"), Settling::isOpenSql(open)};
            // Each branch has exactly one ?, so params ends up holding the customer once per
            // branch, in union order.
            params << customer;
            if (k.typeColumn)
                where << column(k.typeColumn) + QStringLiteral(" = ") + QLatin1String(k.typeValue);
            if (k.place == DocumentPlace::Either)
                where << QStringLiteral("coalesce(%1, 0) %2 0")
                             .arg(column(k.shopColumn),
                                 atShop ? QStringLiteral("<>") : QStringLiteral("="));
            // Every branch yields the same eight columns in the same order, as union all needs and
            // as the 8-column reads below expect. settleamount is the constant text '0.00'.
            branches << QStringLiteral(
                "select %1 as location, %2 as invoiceno, %3 as invoicedate, %4 as "
                "invoiceamount, '0.00' as settleamount, %5 as invoiceid, '%6' as invoicetype, "
                "%7 as shopid from %8 x%9%10 where %11")
                            .arg(atShop ? QStringLiteral("s.shopname")
                                        : QStringLiteral("'Head Quarters'"),
                                column(k.numberColumn), column(k.dateColumn), open, id,
                                QLatin1String(k.code), shop, QLatin1String(k.table),
                                atShop ? QStringLiteral(" join ashops s on s.shopid = ") +
                                        column(k.shopColumn)
                                       : QString(),
                                joins, where.join(QStringLiteral(" and ")));
        }
    // textOrder leaves it to the connection how the invoicetype text is compared.
    return {grouped ? "by kind, sums joined" : "by kind, sums looked up",
        branches.join(QStringLiteral(" union all ")) + QStringLiteral(" order by invoicedate, ") +
            c.textOrder(QStringLiteral("invoicetype")) + QStringLiteral(", shopid, invoiceid"),
        params};
}

Figures measure(int documents)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("entry.sqlite"));
    Connection connection;
    connection.open(path, nullptr, Connection::OpenMode::Create);
    Schema::create(connection);
    DemoData::generate(connection);
    addCustomer(connection, documents);

    // The windows read these globals, so they are set before either form loads. GAdoCon is cleared
    // at the end because the connection is local to this function.
    GAdoCon = &connection;
    GIntCompanyID = 1;
    GIntUserID = 1;
    GIntFinancialID = DemoData::CurrentYear;
    GDtProcessDate = DemoData::ProcessDate;
    FrmMaster browser;
    browser.Form_Load();
    GStrMasterNewEditFlag = QStringLiteral("N");
    frmCust form(frmCust::Mode::New, 0, &browser);
    form.Form_Load();
    form.show();
    // Chooses the busy customer in automatic mode, so each fill below also allocates.
    form.cboCustomer->setCurrentIndex(form.cboCustomer->findData(Customer));
    form.optAuto->setChecked(true);
    form.optManual->setChecked(false);

    // The bare side binds the procedure's statement directly and reads all 8 columns of every row.
    const BoundQuery q = spCustomerSettlementQuery(connection, Customer, 0, 1);
    int bareRows = 0;
    auto bare = [&] {
        QSqlQuery query(bareDatabase(connection));
        query.setForwardOnly(true);
        query.prepare(q.sql);
        for (int i = 0; i < q.params.size(); ++i)
            query.bindValue(i, q.params[i]);
        query.exec();
        bareRows = 0;
        while (query.next()) {
            for (int c = 0; c < 8; ++c)
                query.value(c);
            ++bareRows;
        }
    };
    // One untimed run before the rounds; it also sets bareRows for the row check.
    bare();
    Figures f {};
    auto fill = [&] {
        // Going to -1 and then 0 changes the receipt on every call, so each fill rebuilds the
        // list. processEvents lets queued work finish inside the timing.
        form.cboReceipt->setCurrentIndex(-1);
        form.cboReceipt->setCurrentIndex(0);
        QApplication::processEvents();
    };
    // Alternate the two so that both see the same state of caches and heap.
    std::vector<double> bareTimes, fillTimes, ratios;
    // Nine rounds, each alternating one bare run and one fill.
    for (int i = 0; i < 9; ++i) {
        bareTimes.push_back(medianMs(1, bare));
        fillTimes.push_back(medianMs(1, fill));
        ratios.push_back(fillTimes.back() / bareTimes.back());
    }
    f.bareMs = median(bareTimes);
    f.fillMs = median(fillTimes);
    f.ratio = median(ratios);
    // The list must hold exactly the bare query's rows, or the run aborts.
    if (form.invoiceList()->invoiceRowCount() != bareRows)
        qFatal("list has %d rows, the query %d", form.invoiceList()->invoiceRowCount(), bareRows);
    const FloorStatement procedure {"the procedure's statement", q.sql, q.params};
    // The procedure's statement and both hand-written forms are timed over 8 columns, with
    // readAll's row count as the expected count. A result of zero or less means some statement
    // returned other rows.
    const double floor = floorMs(bareDatabase(connection),
        {procedure, openDocuments(connection, Customer, false),
            openDocuments(connection, Customer, true)},
        8, readAll(bareDatabase(connection), procedure, 8));
    if (floor <= 0)
        qFatal("a floor statement gives other rows than the procedure");
    f.floorRatio = f.fillMs / floor;

    // Switches to manual mode before the tick timing starts.
    form.optManual->click();
    InvoiceListModel *model = form.invoiceList()->listModel();
    int row = 0;
    f.tickMs = medianMs(9, [&] {
        // Each tick flips one row, then moves 997 rows on, wrapping at the document count. With
        // 20000 documents the rows go 0, 997, 1994, and so on, so consecutive ticks land far
        // apart.
        model->setTicked(row, !model->ticks()[row]);
        row = (row + 997) % documents;
        QApplication::processEvents();
    });
    f.sortMs = medianMs(5, [&] {
        // Each timed run is one click on column 5 plus the events it queues.
        form.lvwInvoice_ColumnClick(5);
        QApplication::processEvents();
    });
    form.hide();
    GAdoCon = nullptr;
    return f;
}
} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Two sizes: tick time is reported for both, the other figures only for 20000.
    const Figures half = measure(10000);
    const Figures full = measure(20000);
    std::printf("# 20000 documents: bare procedure %.1f ms, choose-to-allocated %.1f ms\n",
        full.bareMs, full.fillMs);
    figure("invoice_list_ratio", full.ratio);
    figure("invoice_list_floor_ratio", full.floorRatio);
    figure("manual_tick_ms", full.tickMs);
    figure("manual_tick_ms_10000", half.tickMs);
    figure("invoice_sort_ms", full.sortMs);
    // The peak covers the whole process, so it includes both sizes.
    figure("entry_peak_mb", peakMb());
    return 0;
}
