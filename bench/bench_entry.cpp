// The entry window on a customer with many outstanding documents: filling
// and allocating the list against the bare procedure query, one tick in
// manual mode, and sorting by amount.
#include "basdividozori.h"
#include "benchsupport.h"
#include "connection.h"
#include "demodata.h"
#include "frmcust.h"
#include "frmmaster.h"
#include "invoicelist.h"
#include "outstandinginvoices.h"
#include "schema.h"

#include <QApplication>
#include <QComboBox>
#include <QRadioButton>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>

using namespace BasDiviDozori;

namespace {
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
    c.execute(
        QStringLiteral(
            "insert into receiptvoucherheader (companyid, receiptid, receiptno, receiptdate, "
            "customerid, departmentid, advanceamount, cancelled) values (1, ?, ?, ?, ?, 1, ?, 0)"),
        {700000, QStringLiteral("RV700000"), QDate(2026, 1, 5), Customer,
            QVariant::fromValue(Money::fromCents(documents * 40000LL))});
    for (int i = 0; i < documents; ++i)
        c.execute(
            QStringLiteral("insert into losinvoiceheader (ihcompanyid, ihshopid, ihinvoiceid, "
                           "ihinvoiceno, ihinvoicedate, ihcustomerid, ihinvoiceamount, "
                           "ihsettledamount) values (1, 1, ?, ?, ?, ?, ?, 0)"),
            {700000 + i, QStringLiteral("BW%1").arg(i), QDate(2025, 1, 1).addDays(i % 700),
                Customer, QVariant::fromValue(Money::fromCents(1000 + (i * 7919) % 90000))});
    t.commit();
}

struct Figures {
    double fillMs, bareMs, tickMs, sortMs, ratio;
};

Figures measure(int documents)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("entry.sqlite"));
    Connection connection;
    connection.open(path, nullptr, Connection::OpenMode::Create);
    Schema::create(connection);
    DemoData::generate(connection);
    addCustomer(connection, documents);

    GAdoCon = &connection;
    GIntCompanyID = 1;
    GIntUserID = 1;
    GIntFinancialID = DemoData::CurrentYear;
    GDtProcessDate = DemoData::ProcessDate;
    FrmMaster browser;
    browser.Form_Load();
    GStrMasterNewEditFlag = QStringLiteral("N");
    frmCust form(&browser);
    form.Form_Load();
    form.show();
    form.cboCustomer->setCurrentIndex(form.cboCustomer->findData(Customer));
    form.optAuto->setChecked(true);
    form.optManual->setChecked(false);

    const BoundQuery q = spCustomerSettlementQuery(connection, Customer, 0, 1);
    int bareRows = 0;
    auto bare = [&] {
        QSqlQuery query(QSqlDatabase::database(connection.connectionName()));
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
    bare();
    Figures f {};
    auto fill = [&] {
        form.cboReceipt->setCurrentIndex(-1);
        form.cboReceipt->setCurrentIndex(0);
        QApplication::processEvents();
    };
    // Alternate the two so that both see the same state of caches and heap.
    std::vector<double> bareTimes, fillTimes, ratios;
    for (int i = 0; i < 9; ++i) {
        bareTimes.push_back(medianMs(1, bare));
        fillTimes.push_back(medianMs(1, fill));
        ratios.push_back(fillTimes.back() / bareTimes.back());
    }
    f.bareMs = median(bareTimes);
    f.fillMs = median(fillTimes);
    f.ratio = median(ratios);
    if (form.invoiceList()->invoiceRowCount() != bareRows)
        qFatal("list has %d rows, the query %d", form.invoiceList()->invoiceRowCount(), bareRows);

    form.optManual->click();
    InvoiceListModel *model = form.invoiceList()->listModel();
    int row = 0;
    f.tickMs = medianMs(9, [&] {
        model->setTicked(row, !model->ticks()[row]);
        row = (row + 997) % documents;
        QApplication::processEvents();
    });
    f.sortMs = medianMs(5, [&] {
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
    const Figures half = measure(10000);
    const Figures full = measure(20000);
    std::printf("# 20000 documents: bare procedure %.1f ms, choose-to-allocated %.1f ms\n",
        full.bareMs, full.fillMs);
    figure("invoice_list_ratio", full.ratio);
    figure("manual_tick_ms", full.tickMs);
    figure("manual_tick_ms_10000", half.tickMs);
    figure("invoice_sort_ms", full.sortMs);
    figure("entry_peak_mb", peakMb());
    return 0;
}
