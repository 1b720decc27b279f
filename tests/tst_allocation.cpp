/*
 * Checks how a source amount is spread over invoice rows, both poured automatically from the top
 * and rebalanced as the user ticks rows by hand. rowsOf turns a list of amount texts into invoice
 * lines, and settled reads each row's settled amount back as text. Each test compares those texts,
 * and the formatted total, with a table of expected values.
 */
#include "allocation.h"
#include "drafts.h"
#include "textforms.h"

#include <QTest>

namespace {
// Builds one invoice line per amount text. The numbers SS0, SS1, ... and the ids 100, 101, ...
// follow the index. slNo is set 1-based after the line is made, so three amounts give slNo 1, 2
// and 3.
QList<InvoiceLine> rowsOf(const QStringList &amounts)
{
    QList<InvoiceLine> rows;
    for (int i = 0; i < amounts.size(); ++i) {
        rows.append(Drafts::line("Central Shop", QStringLiteral("SS%1").arg(i), amounts[i], "0.00",
            100 + i, "SSALES", 1, QDate(2026, 10, 1)));
        rows.last().slNo = i + 1;
    }
    return rows;
}
// Formats each row's settleAmount with TextForms::amount, so the comparisons run on the same text
// the user sees, such as "30.00".
QStringList settled(const QList<InvoiceLine> &rows)
{
    QStringList s;
    for (const InvoiceLine &r : rows)
        s << TextForms::amount(r.settleAmount);
    return s;
}
} // namespace

class TestAllocation : public QObject {
    Q_OBJECT
private slots:
    void automatic_data();
    void automatic();
    void manual_data();
    void manual();
};

void TestAllocation::automatic_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("invoices");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("total");
    // Each row gives the source text, the invoice amounts, the amount each row should settle and
    // the total. Here 30 and 50 take 80 of the 100, so the last row gets the 20 left, not its full
    // 40.
    QTest::newRow("last row takes the rest") << "100.00" << QStringList {"30.00", "50.00", "40.00"}
                                             << QStringList {"30.00", "50.00", "20.00"} << "100.00";
    QTest::newRow("source 0 stops at the first row")
        << "0" << QStringList {"30.00", "50.00"} << QStringList {"0.00", "0.00"} << "0.00";
    QTest::newRow("excess stays unallocated")
        << "150.00" << QStringList {"30.00", "90.00"} << QStringList {"30.00", "90.00"} << "120.00";
    // A source equal to what the first rows need leaves exactly 0.00 for the last row, not a
    // negative amount.
    QTest::newRow("equal to what is left takes it all")
        << "80.00" << QStringList {"30.00", "50.00", "40.00"}
        << QStringList {"30.00", "50.00", "0.00"} << "80.00";
    // Four rows of 0.10 against 0.30: three rows take 0.10 each and the fourth gets 0.00. The
    // total is exactly 0.30, with no rounding remainder.
    QTest::newRow("cents never drift") << "0.30" << QStringList {"0.10", "0.10", "0.10", "0.10"}
                                       << QStringList {"0.10", "0.10", "0.10", "0.00"} << "0.30";
    // These rows pin how TextForms::read handles odd input: an empty source reads as 0, and
    // "12.5abc" reads as its leading number, 12.50.
    QTest::newRow("empty source reads as 0")
        << "" << QStringList {"5.00"} << QStringList {"0.00"} << "0.00";
    QTest::newRow("source with letters reads its number")
        << "12.5abc" << QStringList {"20.00"} << QStringList {"12.50"} << "12.50";
}

void TestAllocation::automatic()
{
    QFETCH(QString, source);
    QFETCH(QStringList, invoices);
    QFETCH(QStringList, expected);
    QFETCH(QString, total);
    QList<InvoiceLine> rows = rowsOf(invoices);
    // Settled amounts are cleared first, so pourFromTop starts from rows that hold nothing.
    Allocation::clearSettled(rows);
    Allocation::pourFromTop(rows, TextForms::read(source));
    QCOMPARE(settled(rows), expected);
    QCOMPARE(TextForms::amount(Allocation::settlementSum(rows)), total);
}

void TestAllocation::manual_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QStringList>("invoices");
    // Each step toggles one row; after it the amounts and the total.
    QTest::addColumn<QList<int>>("toggles");
    QTest::addColumn<QList<QStringList>>("after");
    QTest::addColumn<QStringList>("totals");
    // Tick row 0 and it takes 60 of the 100. Tick row 1 and it gets the remaining 40. Untick row 0
    // and it drops to 0.00, while row 1 keeps 40 rather than growing to its 70.
    QTest::newRow("tick, tick, clear")
        << "100.00" << QStringList {"60.00", "70.00"} << QList<int> {0, 1, 0}
        << QList<QStringList> {{"60.00", "0.00"}, {"60.00", "40.00"}, {"0.00", "40.00"}}
        << QStringList {"60.00", "100.00", "40.00"};
    QTest::newRow("row larger than the source")
        << "50.00" << QStringList {"80.00"} << QList<int> {0} << QList<QStringList> {{"50.00"}}
        << QStringList {"50.00"};
    // Ticking bottom-up gives 20 and then 30. Ticking row 0 last makes the rows refill from the
    // top: row 0 takes 90, row 1 the 10 left, and row 2 gets nothing.
    QTest::newRow("rows below the one that ran out get nothing")
        << "100.00" << QStringList {"90.00", "30.00", "20.00"} << QList<int> {2, 1, 0}
        << QList<QStringList> {{"0.00", "0.00", "20.00"}, {"0.00", "30.00", "20.00"},
               {"90.00", "10.00", "0.00"}}
        << QStringList {"20.00", "50.00", "100.00"};
}

void TestAllocation::manual()
{
    QFETCH(QString, source);
    QFETCH(QStringList, invoices);
    QFETCH(QList<int>, toggles);
    QFETCH(QList<QStringList>, after);
    QFETCH(QStringList, totals);
    QList<InvoiceLine> rows = rowsOf(invoices);
    // The test keeps the tick state itself. Each step passes the whole list to rebalance, together
    // with the index just toggled, and rebalance returns the new total.
    QList<bool> ticked(rows.size(), false);
    for (int step = 0; step < toggles.size(); ++step) {
        ticked[toggles[step]] = !ticked[toggles[step]];
        const Money total =
            Allocation::rebalance(rows, ticked, toggles[step], TextForms::read(source));
        QCOMPARE(settled(rows), after[step]);
        QCOMPARE(TextForms::amount(total), totals[step]);
    }
}

QTEST_MAIN(TestAllocation)
#include "tst_allocation.moc"
