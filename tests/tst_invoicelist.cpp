/*
 * Tests the invoice list model: sorting its rows by one column and its signal when a settle amount
 * is edited. sortList fills an InvoiceListView with one line per input value in the chosen column,
 * sorts through BasDiviDozori::SortListView, and reads the column back as the model shows it.
 * Columns in the table are one more than the model's column numbers. Numbers come back with two
 * decimals, so "12.5" reads "12.50" and an empty amount reads "0.00".
 */
#include "drafts.h"
#include "invoicelist.h"
#include "textforms.h"

#include <QAbstractItemModelTester>
#include <QTest>

class TestInvoiceList : public QObject {
    Q_OBJECT
private slots:
    void sortList_data();
    void sortList();
    void editedAmountIsSignalled();
};

void TestInvoiceList::sortList_data()
{
    // The column is one-based: sortList subtracts one before matching it to Location, InvoiceDate
    // or InvoiceAmount, and any other column fails the row.
    QTest::addColumn<int>("column");
    // In these rows 0 gives ascending and 1 descending order.
    QTest::addColumn<int>("order");
    // In these rows 0 sorts as text without regard to case, 1 as numbers and 2 as dates; 7 is a
    // kind with no sort, and the rows stay as given.
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("sorted");
    // Inputs in no order: a sort that does nothing, or only reverses, fails.
    QTest::newRow("numbers ascending")
        << 5 << 0 << 1 << QStringList {"100", "5", "40", "12.5", "-3"}
        << QStringList {"-3.00", "5.00", "12.50", "40.00", "100.00"};
    QTest::newRow("numbers descending, empty as 0")
        << 5 << 1 << 1 << QStringList {"5", "", "12.5", "3", "100"}
        << QStringList {"100.00", "12.50", "5.00", "3.00", "0.00"};
    QTest::newRow("negative numbers in order") << 5 << 0 << 1 << QStringList {"-5", "3", "-12", "0"}
                                               << QStringList {"-12.00", "-5.00", "0.00", "3.00"};
    // Day first: as text these would sort 01/03, 02/01, 15/06, 31/12.
    QTest::newRow("dates ascending")
        << 4 << 0 << 2 << QStringList {"31/12/2026", "01/03/2026", "02/01/2027", "15/06/2026"}
        << QStringList {"01/03/2026", "15/06/2026", "31/12/2026", "02/01/2027"};
    QTest::newRow("dates descending")
        << 4 << 1 << 2 << QStringList {"15/06/2026", "02/01/2027", "01/03/2026", "31/12/2026"}
        << QStringList {"02/01/2027", "31/12/2026", "15/06/2026", "01/03/2026"};
    QTest::newRow("text, any case")
        << 2 << 0 << 0 << QStringList {"harbour", "Central", "airport", "Dock"}
        << QStringList {"airport", "Central", "Dock", "harbour"};
    QTest::newRow("text descending, any case")
        << 2 << 1 << 0 << QStringList {"Central", "harbour", "airport", "Dock"}
        << QStringList {"harbour", "Dock", "Central", "airport"};
    QTest::newRow("unknown kind leaves the order")
        << 2 << 0 << 7 << QStringList {"b", "a"} << QStringList {"b", "a"};
}

void TestInvoiceList::sortList()
{
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(int, kind);
    QFETCH(QStringList, values);
    QFETCH(QStringList, sorted);
    InvoiceListView list;
    QList<InvoiceLine> rows;
    for (int i = 0; i < values.size(); ++i) {
        // Each line gets its own value from 100 + i and a serial number of i + 1. Only the tested
        // column differs between lines, so the order read back shows the sort alone.
        InvoiceLine l = Drafts::line("Central Shop", "SS", "1.00", "0.00", 100 + i, "SSALES", 1);
        l.slNo = i + 1;
        switch (column - 1) {
        case InvoiceListModel::Location: l.location = values[i]; break;
        case InvoiceListModel::InvoiceDate:
            l.invoiceDate = TextForms::fromDateText(values[i]);
            break;
        case InvoiceListModel::InvoiceAmount: l.invoiceAmount = TextForms::read(values[i]); break;
        default: QFAIL("no such column in the table");
        }
        rows.append(l);
    }
    list.listModel()->append(rows);
    // SortListView returns true for the unknown kind as well, so every row checks it.
    QVERIFY(BasDiviDozori::SortListView(&list, column, order, kind));
    QStringList got;
    for (const InvoiceLine &r : list.listModel()->rows())
        got << InvoiceListModel::cell(r, column - 1);
    QCOMPARE(got, sorted);
}

void TestInvoiceList::editedAmountIsSignalled()
{
    InvoiceListView list;
    // The tester checks the model's signals and indexes for consistency on every change made
    // below.
    QAbstractItemModelTester tester(list.listModel());
    list.listModel()->append({Drafts::line("Central Shop", "SS1", "80.00", "0.00", 1, "SSALES", 1),
        Drafts::line("Central Shop", "SS2", "20.00", "0.00", 2, "SSALES", 1)});
    QList<int> edited;
    connect(list.listModel(), &InvoiceListModel::settleAmountEdited, this,
        [&](int row) { edited << row; });
    // Only row 1 is edited. The checks that follow expect exactly one signal, carrying row 1, with
    // the value shown as "12.50" while row 0 stays "0.00".
    list.listModel()->setSettleAmount(1, *Money::parse(u"12.5"));
    QCOMPARE(edited, QList<int> {1});
    QCOMPARE(list.listModel()->index(1, InvoiceListModel::SettleAmount).data().toString(),
        QStringLiteral("12.50"));
    QCOMPARE(list.listModel()->index(0, InvoiceListModel::SettleAmount).data().toString(),
        QStringLiteral("0.00"));
}

QTEST_MAIN(TestInvoiceList)
#include "tst_invoicelist.moc"
