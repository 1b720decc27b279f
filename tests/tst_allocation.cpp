#include "allocation.h"
#include "basdividozori.h"
#include "invoicelist.h"
#include "testsupport.h"
#include "textforms.h"

#include <QTest>

namespace {
QList<InvoiceRow> rowsOf(const QStringList &amounts)
{
    QList<InvoiceRow> rows;
    for (int i = 0; i < amounts.size(); ++i)
        rows.append({QString::number(i + 1), "Central Shop", QStringLiteral("SS%1").arg(i), "01/10/2026",
                     amounts[i], "0.00", QString::number(100 + i), "SSALES", "1"});
    return rows;
}
QStringList settled(const QList<InvoiceRow> &rows)
{
    QStringList s;
    for (const InvoiceRow &r : rows)
        s << r.settleAmount;
    return s;
}
} // namespace

class TestAllocation : public QObject {
    Q_OBJECT
private slots:
    void automatic_data();
    void automatic();
    void automaticStopsOnANonNumber();
    void manual_data();
    void manual();
    void sortList_data();
    void sortList();
    void sortRefusals();
};

void TestAllocation::automatic_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("invoices");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("total");
    QTest::newRow("last row takes the rest") << "100.00" << QStringList{"30.00", "50.00", "40.00"}
                                             << QStringList{"30.00", "50.00", "20.00"} << "100.00";
    QTest::newRow("source 0 stops at the first row") << "0" << QStringList{"30.00", "50.00"}
                                                     << QStringList{"0.00", "0.00"} << "0.00";
    QTest::newRow("excess stays unallocated") << "150.00" << QStringList{"30.00", "90.00"}
                                              << QStringList{"30.00", "90.00"} << "120.00";
    QTest::newRow("equal to what is left takes it all") << "80.00" << QStringList{"30.00", "50.00", "40.00"}
                                                        << QStringList{"30.00", "50.00", "0.00"} << "80.00";
    QTest::newRow("cents never drift") << "0.30" << QStringList{"0.10", "0.10", "0.10", "0.10"}
                                       << QStringList{"0.10", "0.10", "0.10", "0.00"} << "0.30";
    QTest::newRow("empty source reads as 0") << "" << QStringList{"5.00"} << QStringList{"0.00"} << "0.00";
    QTest::newRow("source with letters reads its number") << "12.5abc" << QStringList{"20.00"}
                                                          << QStringList{"12.50"} << "12.50";
}

void TestAllocation::automatic()
{
    QFETCH(QString, source);
    QFETCH(QStringList, invoices);
    QFETCH(QStringList, expected);
    QFETCH(QString, total);
    QList<InvoiceRow> rows = rowsOf(invoices);
    Allocation::clearSettled(rows);
    Allocation::pourFromTop(rows, source);
    QCOMPARE(settled(rows), expected);
    QCOMPARE(TextForms::amount(Allocation::settlementSum(rows)), total);
}

void TestAllocation::automaticStopsOnANonNumber()
{
    QList<InvoiceRow> rows = rowsOf({"10.00", "1,000.00", "5.00"});
    Allocation::clearSettled(rows);
    QVERIFY_THROWS_EXCEPTION(RuntimeError, Allocation::pourFromTop(rows, "2000"));
    // Rows already changed keep their amounts.
    QCOMPARE(settled(rows), (QStringList{"10.00", "1,000.00", "0.00"}));
}

void TestAllocation::manual_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("invoices");
    // Each step toggles one row; after it the amounts and the total.
    QTest::addColumn<QList<int>>("toggles");
    QTest::addColumn<QList<QStringList>>("after");
    QTest::addColumn<QStringList>("totals");
    QTest::newRow("tick, tick, clear") << "100.00" << QStringList{"60.00", "70.00"} << QList<int>{0, 1, 0}
        << QList<QStringList>{{"60.00", "0.00"}, {"60.00", "40.00"}, {"0.00", "40.00"}}
        << QStringList{"60.00", "100.00", "40.00"};
    QTest::newRow("row larger than the source") << "50.00" << QStringList{"80.00"} << QList<int>{0}
        << QList<QStringList>{{"50.00"}} << QStringList{"50.00"};
    QTest::newRow("rows below the one that ran out get nothing") << "100.00"
        << QStringList{"90.00", "30.00", "20.00"} << QList<int>{2, 1, 0}
        << QList<QStringList>{{"0.00", "0.00", "20.00"}, {"0.00", "30.00", "20.00"}, {"90.00", "10.00", "0.00"}}
        << QStringList{"20.00", "50.00", "100.00"};
}

void TestAllocation::manual()
{
    QFETCH(QString, source);
    QFETCH(QStringList, invoices);
    QFETCH(QList<int>, toggles);
    QFETCH(QList<QStringList>, after);
    QFETCH(QStringList, totals);
    QList<InvoiceRow> rows = rowsOf(invoices);
    QList<bool> ticked(rows.size(), false);
    for (int step = 0; step < toggles.size(); ++step) {
        ticked[toggles[step]] = !ticked[toggles[step]];
        const Money total = Allocation::rebalance(rows, ticked, toggles[step], source);
        QCOMPARE(settled(rows), after[step]);
        QCOMPARE(TextForms::amount(total), totals[step]);
    }
}

void TestAllocation::sortList_data()
{
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QStringList>("values");
    QTest::addColumn<QStringList>("sorted");
    QTest::newRow("numbers ascending") << 5 << 0 << 1 << QStringList{"100", "5", "12.5"}
                                       << QStringList{"5.00", "12.50", "100.00"};
    QTest::newRow("numbers descending, empty as 0") << 5 << 1 << 1 << QStringList{"", "5", "12.5"}
                                                    << QStringList{"12.50", "5.00", "0.00"};
    QTest::newRow("negative numbers in order") << 5 << 0 << 1 << QStringList{"-5", "3", "-12"}
                                               << QStringList{"-12.00", "-5.00", "3.00"};
    QTest::newRow("dates ascending") << 4 << 0 << 2 << QStringList{"02/01/2027", "31/12/2026", "01/03/2026"}
                                     << QStringList{"01/03/2026", "31/12/2026", "02/01/2027"};
    QTest::newRow("dates descending") << 4 << 1 << 2 << QStringList{"02/01/2027", "31/12/2026", "01/03/2026"}
                                      << QStringList{"02/01/2027", "31/12/2026", "01/03/2026"};
    QTest::newRow("text, any case") << 2 << 0 << 0 << QStringList{"harbour", "Central", "airport"}
                                    << QStringList{"airport", "Central", "harbour"};
    QTest::newRow("unknown kind leaves the order") << 2 << 0 << 7 << QStringList{"b", "a"} << QStringList{"b", "a"};
}

void TestAllocation::sortList()
{
    QFETCH(int, column);
    QFETCH(int, order);
    QFETCH(int, kind);
    QFETCH(QStringList, values);
    QFETCH(QStringList, sorted);
    InvoiceListView list;
    QList<InvoiceRow> rows = rowsOf(QStringList(values.size(), "1.00"));
    for (int i = 0; i < values.size(); ++i)
        InvoiceListModel::setCell(rows[i], column - 1, values[i]);
    list.listModel()->append(rows);
    QVERIFY(BasDiviDozori::SortListView(&list, column, order, kind));
    QStringList got;
    for (const InvoiceRow &r : list.listModel()->rows())
        got << InvoiceListModel::cell(r, column - 1);
    QCOMPARE(got, sorted);
}

void TestAllocation::sortRefusals()
{
    MessageRecorder messages;
    InvoiceListView list;
    QList<InvoiceRow> rows = rowsOf({"1.00", "2.00"});
    rows[0].invoiceAmount = QStringLiteral("99999999999999999999");
    rows[0].slNo = QStringLiteral("2");
    rows[1].slNo = QStringLiteral("1");
    list.listModel()->append(rows);
    BasDiviDozori::SortListView(&list, 5, 0, 1);
    QCOMPARE(messages.texts(), QStringList{"Values in this column is too big to sort"});
    // It falls back to the serial numbers.
    QCOMPARE(list.listModel()->rows()[0].slNo, QStringLiteral("1.00"));

    list.listModel()->update([](QList<InvoiceRow> &r) { r[0].settleAmount = QStringLiteral("abc"); });
    BasDiviDozori::SortListView(&list, 6, 0, 1);
    QCOMPARE(messages.texts().last(), QStringLiteral("ERROR IN SORT ROUTINE:\n13\tType mismatch"));
}

QTEST_MAIN(TestAllocation)
#include "tst_allocation.moc"
