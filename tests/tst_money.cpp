/*
 * Checks Money, a fixed-point amount held as a 64-bit count of units where one unit is 0.0001
 * ("12.5" is 125000), and the TextForms helpers that turn text, database values and dates into
 * Money and back. Each _data slot fills a table that the slot of the same name runs once per row.
 * TextForms::convert is strict and gives an empty result on bad text, while TextForms::read takes
 * only the leading number and falls back to zero. Sums must stay exact, and overflow must throw
 * std::overflow_error rather than wrap. The display form rounds to two decimals half away from
 * zero, and the tooltip form groups thousands and keeps extra decimals.
 */
#include "money.h"
#include "textforms.h"

#include <QTest>

class TestMoney : public QObject {
    Q_OBJECT
private slots:
    void sumsAreExact();
    void overflowThrows();
    void parse_data();
    void parse();
    void read_data();
    void read();
    void amount_data();
    void amount();
    void toolTipAmount_data();
    void toolTipAmount();
    void enginesValuesReadBack_data();
    void enginesValuesReadBack();
    void dateForms();
};

void TestMoney::sumsAreExact()
{
    // Decimal text is parsed exactly, so 0.10 + 0.20 equals 0.30 with no binary-fraction error.
    const Money a = *Money::parse(u"0.10");
    const Money b = *Money::parse(u"0.20");
    QCOMPARE(a + b, *Money::parse(u"0.30"));
    Money total;
    // A thousand additions of 0.01 must land on exactly 10.00, that is fromCents(1000).
    for (int i = 0; i < 1000; ++i)
        total += *Money::parse(u"0.01");
    QCOMPARE(total, Money::fromCents(1000));
    // 100 - 99.99 is 0.01, and the plain form shows four decimals, hence "0.0100".
    QCOMPARE((*Money::parse(u"100") - *Money::parse(u"99.99")).toPlainString(),
        QStringLiteral("0.0100"));
}

void TestMoney::overflowThrows()
{
    const Money big = Money::fromUnits(std::numeric_limits<std::int64_t>::max());
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, big + Money::fromUnits(1));
    // -max is one above the lowest int64, so subtracting 1 would still fit; subtracting 2 goes one
    // past it.
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, -big - Money::fromUnits(2));
    // A double far beyond the range must throw rather than saturate.
    QVERIFY_THROWS_EXCEPTION(std::overflow_error, Money::fromDouble(1e300));
    // Twenty nines exceed even the raw int64 range, so parse gives an empty result instead of
    // throwing.
    QVERIFY(!Money::parse(u"99999999999999999999"));
}

void TestMoney::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("units");
    QTest::newRow("plain") << "12.5" << true << qint64(125000);
    QTest::newRow("blanks around") << "  7 " << true << qint64(70000);
    QTest::newRow("negative") << "-0.01" << true << qint64(-100);
    QTest::newRow("point first") << ".5" << true << qint64(5000);
    // 0.00005 is half a unit and rounds up to 1 unit, while 0.00004 rounds down to 0.
    QTest::newRow("fifth decimal rounds up") << "0.00005" << true << qint64(1);
    QTest::newRow("fifth decimal rounds down") << "0.00004" << true << qint64(0);
    QTest::newRow("empty") << "" << false << qint64(0);
    QTest::newRow("letters") << "12a" << false << qint64(0);
    QTest::newRow("thousands separator") << "1,234.00" << false << qint64(0);
    QTest::newRow("two points") << "1.2.3" << false << qint64(0);
    QTest::newRow("sign only") << "-" << false << qint64(0);
}

void TestMoney::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(qint64, units);
    // The result is empty when the text is rejected, and units() is read only for valid rows.
    const auto m = TextForms::convert(text);
    QCOMPARE(bool(m), valid);
    if (valid)
        QCOMPARE(m->units(), units);
}

void TestMoney::read_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("value");
    QTest::newRow("empty is zero") << ""
                                   << "0.0000";
    QTest::newRow("letters are zero") << "abc"
                                      << "0.0000";
    QTest::newRow("leading number") << "12.50abc"
                                    << "12.5000";
    // Reading stops at the first character that cannot continue the number, so "1,234.00" reads as
    // 1 and "1.2.3" as 1.2.
    QTest::newRow("stops at thousands separator") << "1,234.00"
                                                  << "1.0000";
    QTest::newRow("negative") << "-3.25"
                              << "-3.2500";
    QTest::newRow("second point ends it") << "1.2.3"
                                          << "1.2000";
    QTest::newRow("leading blanks") << "  4"
                                    << "4.0000";
    // Twenty-one digits are too long, and the whole text reads as zero rather than as a shortened
    // prefix.
    QTest::newRow("too long reads as zero") << "123456789012345678901"
                                            << "0.0000";
}

void TestMoney::read()
{
    QFETCH(QString, text);
    QFETCH(QString, value);
    QCOMPARE(TextForms::read(text).toPlainString(), value);
}

void TestMoney::amount_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("one decimal gets two") << "12.5"
                                          << "12.50";
    // Halves round away from zero on both signs: 0.005 gives 0.01 and -0.005 gives -0.01.
    QTest::newRow("half rounds up") << "0.005"
                                    << "0.01";
    QTest::newRow("half away from zero") << "-0.005"
                                         << "-0.01";
    QTest::newRow("below half") << "2.3449"
                                << "2.34";
    QTest::newRow("whole") << "100"
                           << "100.00";
    QTest::newRow("no thousands separator") << "1234567.891"
                                            << "1234567.89";
    QTest::newRow("zero") << "0"
                          << "0.00";
}

void TestMoney::amount()
{
    QFETCH(QString, value);
    QFETCH(QString, text);
    QCOMPARE(TextForms::amount(*Money::parse(value)), text);
}

void TestMoney::toolTipAmount_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("grouped") << "1234567.5"
                             << "1,234,567.50";
    QTest::newRow("small") << "0"
                           << "0.00";
    // The tooltip keeps decimals past the second, so 12.3456 stays as it is.
    QTest::newRow("extra decimals kept") << "12.3456"
                                         << "12.3456";
    QTest::newRow("negative") << "-1000"
                              << "-1,000.00";
}

void TestMoney::toolTipAmount()
{
    QFETCH(QString, value);
    QFETCH(QString, text);
    QCOMPARE(TextForms::toolTipAmount(*Money::parse(value)), text);
}

void TestMoney::enginesValuesReadBack_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("plain");
    // As a double, 0.1 + 0.2 is slightly above 0.3, and rounding to four decimals reads it back as
    // 0.3000.
    QTest::newRow("sqlite double") << QVariant(0.1 + 0.2) << "0.3000";
    QTest::newRow("sqlite integer") << QVariant(qlonglong(5)) << "5.0000";
    QTest::newRow("postgres numeric text") << QVariant(QStringLiteral("123.4500")) << "123.4500";
    // A null value reads as zero.
    QTest::newRow("null") << QVariant() << "0.0000";
}

void TestMoney::enginesValuesReadBack()
{
    QFETCH(QVariant, value);
    QFETCH(QString, plain);
    QCOMPARE(TextForms::toMoney(value).toPlainString(), plain);
}

void TestMoney::dateForms()
{
    const QDate d(2026, 3, 7);
    // Dates are shown day first as dd/MM/yyyy, and fromDateText reads that same form back.
    QCOMPARE(TextForms::date(d), QStringLiteral("07/03/2026"));
    QCOMPARE(TextForms::fromDateText(QStringLiteral("07/03/2026")), d);
    QCOMPARE(TextForms::toDate(QStringLiteral("2026-03-07")), d);
    QCOMPARE(TextForms::toDate(QVariant(d)), d);
    // A null value gives an invalid date.
    QVERIFY(!TextForms::toDate(QVariant()).isValid());
}

// These tests run without an application object.
QTEST_APPLESS_MAIN(TestMoney)
#include "tst_money.moc"
