/*
 * Tests settlement numbering: Numbering::continueNumber raises the trailing digits of a number by
 * one, and Numbering::next picks the next settlement number and id from a seeded test database.
 * Every case in the numbering table runs once per engine that TestDatabase offers. Each row gives
 * SQL setup statements to run first, then the year, department and session department of the
 * request. It also gives the expected number, or "!" when next must refuse with a SaveRefusal. The
 * expected id is computed from the table after setup, so ids and numbers are checked together.
 */
#include "numbering.h"
#include "refusal.h"
#include "testsupport.h"

class TestNumbering : public QObject {
    Q_OBJECT
private slots:
    void continueNumber_data();
    void continueNumber();
    void numbering_data();
    void numbering();
};

void TestNumbering::continueNumber_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("next");
    // The trailing run "0009" is read as 9 and raised to 10, and the prefix "CS" is kept, so the
    // leading zeros drop out: "CS10".
    QTest::newRow("leading zeros are lost") << "CS0009"
                                            << "CS10";
    QTest::newRow("prefix with 00") << "R/00"
                                    << "R/1";
    QTest::newRow("plain number") << "9"
                                  << "10";
    // A value with no trailing digits gives no number, shown here as the empty string.
    QTest::newRow("no digits at the end") << "CS9A"
                                          << "";
    // An eleven-digit tail also gives no number instead of a raised one.
    QTest::newRow("tail too large") << "X99999999999"
                                    << "";
}

void TestNumbering::continueNumber()
{
    QFETCH(QString, last);
    QFETCH(QString, next);
    // value_or lets "no number" and a real number share one string column, with the empty string
    // standing for none.
    QCOMPARE(Numbering::continueNumber(last).value_or(QString()), next);
}

void TestNumbering::numbering_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("setup"); // statements separated by ';'
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("department");
    QTest::addColumn<int>("sessionDepartment");
    QTest::addColumn<QString>("number"); // "!" for a refusal
    // The engine name goes in front of each row name, so rows stay unique across engines.
    for (const QString &e : TestDatabase::engines()) {
        auto row = [&](const char *name) {
            // An auto-returning lambda would copy the QTestData that newRow returns by reference,
            // so the lambda returns its address, and callers dereference it before streaming
            // values in.
            return &QTest::newRow(qPrintable(e + QStringLiteral(": ") + QLatin1String(name)));
        };
        *row("prefix rule continues the highest") << e << "" << 3 << 1 << 0 << "ST/11";
        *row("prefix rule, second department") << e << "" << 3 << 2 << 0 << "RT/3";
        *row("prefix rule, all years and departments")
            << e << "update customersettlementheader set csno = 'ST/41' where csid = 4" << 3 << 1
            << 0 << "ST/42";
        *row("no prefix row: plain numbers")
            << e
            << "delete from aprefix; update customersettlementheader set csno = cast(csid as "
               "varchar(10)) where csid < 9"
            << 3 << 1 << 0 << "9";
        // The longest number is the highest unless it starts with a zero.
        *row("prefix rule, a longer number with leading zeros, lower")
            << e << "update customersettlementheader set csno = 'ST/0005' where csid = 4" << 3 << 1
            << 0 << "ST/11";
        *row("prefix rule, a longer number with leading zeros, higher")
            << e << "update customersettlementheader set csno = 'ST/0042' where csid = 4" << 3 << 1
            << 0 << "ST/43";
        *row("prefix rule, only numbers with leading zeros")
            << e
            << "update customersettlementheader set csno = 'ST/0' || cast(csid + 100 as "
               "varchar(10)) where csno like 'ST/%'"
            << 3 << 1 << 0 << "ST/110";
        *row("prefix rule, a longer number that is no number")
            << e << "update customersettlementheader set csno = 'ST/12a' where csid = 4" << 3 << 1
            << 0 << "ST/11";
        // Read one length at a time from the longest: longer numbers of
        // another prefix, and of this one past 18 digits, are passed over.
        *row("prefix rule, longer numbers of another prefix and no numbers")
            << e
            << "insert into customersettlementheader (companyid, csid, csno, csdate, customerid, "
               "cancelled, financialid) values (1, 97, 'B/123456789', '2026-01-02', 2, 0, 3), "
               "(1, 98, 'ST/A/77', '2026-01-02', 2, 0, 3), (1, 99, 'ST/:77', '2026-01-02', 2, 0, "
               "3), (1, 100, 'ST/1234567890123456789', '2026-01-02', 2, 0, 3), (1, 101, 'ST/99', "
               "'2026-01-02', 2, 0, 2)"
            << 3 << 1 << 0 << "ST/100";
        *row("prefix rule at its limit")
            << e << "update customersettlementheader set csno = 'ST/32767' where csid = 8" << 3 << 1
            << 0 << "!";
        *row("other year continues its last number") << e << "" << 2 << 1 << 0 << "CS10";
        *row("other year without settlements or prefix")
            << e
            << "delete from customersettlementdetail where csid = 1; delete from "
               "customersettlementheader where csid = 1; delete from aprefix"
            << 2 << 1 << 0 << "1";
        *row("other year with only a prefix")
            << e
            << "delete from customersettlementdetail where csid = 1; delete from "
               "customersettlementheader where csid = 1; update aprefix set departmentid = 0 where "
               "prefixid = 3"
            << 2 << 1 << 0 << "CS1";
        *row("other year, number without digits")
            << e << "update customersettlementheader set csno = 'OLD' where csid = 1" << 2 << 1 << 0
            << "!";
        *row("other year, another company's settlements do not count")
            << e
            << "insert into customersettlementheader (companyid, csid, csno, csdate, customerid, "
               "cancelled, financialid) values (2, 99, 'Z7', '2026-01-01', 101, 0, 2)"
            << 2 << 1 << 0 << "CS10";
        // A desk bound to a department numbers the other year from its own settlements.
        *row("session department: other year continues its department's last number")
            << e
            << "insert into customersettlementheader (companyid, csid, csno, csdate, customerid, "
               "departmentid, cancelled, financialid) values (1, 99, 'RX7', '2026-01-02', 2, 2, "
               "0, 2)"
            << 2 << 1 << 1 << "CS10";
        *row("session department: the other department's last number")
            << e
            << "insert into customersettlementheader (companyid, csid, csno, csdate, customerid, "
               "departmentid, cancelled, financialid) values (1, 99, 'RX7', '2026-01-02', 2, 2, "
               "0, 2)"
            << 2 << 2 << 2 << "RX8";
        *row("session department: other year starts from its department's prefix")
            << e
            << "insert into aprefix (prefixid, companyid, interfaceid, departmentid, "
               "financialid, prefix) values (4, 1, 5011, 2, 2, 'RC')"
            << 2 << 2 << 2 << "RC1";
        *row("session department: no prefix of its own") << e << "" << 2 << 2 << 2 << "1";
        *row("session department: the current year's prefix rule takes the chosen department")
            << e << "" << 3 << 2 << 2 << "RT/3";
        *row("session department: the current year's first number of a prefix")
            << e
            << "delete from customersettlementdetail where csid in (4, 5); delete from "
               "customersettlementheader where csid in (4, 5)"
            << 3 << 2 << 2 << "RT/1";
    }
}

void TestNumbering::numbering()
{
    QFETCH(QString, engine);
    QFETCH(QString, setup);
    QFETCH(int, year);
    QFETCH(int, department);
    QFETCH(int, sessionDepartment);
    QFETCH(QString, number);
    // The database is opened for this row's engine before any setup runs against it.
    TestDatabase db(engine);
    // Setup is split on ';', so an empty setup runs nothing and no statement may hold a ';' inside
    // a literal. Each statement must succeed, or the row fails before numbering.
    for (const QString &statement : setup.split(u';', Qt::SkipEmptyParts))
        QVERIFY_SQL(db.connection().execute(statement.trimmed()));
    // The values follow the member order of Request: company 1, the year, the department and the
    // session department, with year and session department narrowed to 16 bits.
    const Numbering::Request request {1, qint16(year), department, qint16(sessionDepartment)};
    // The id comes with the number: one past the company's highest.
    const int nextId = db.connection()
                           .scalar(QStringLiteral("select coalesce(max(csid), 0) + 1 from "
                                                  "customersettlementheader where companyid = 1"))
                           .toInt();
    // If next returns, both number and id must match. If it throws SaveRefusal, the row must have
    // expected "!". A refusal on any other row fails the comparison in the catch, and a number
    // returned on a "!" row can never equal "!".
    try {
        const Numbering::Numbered n = Numbering::next(db.connection(), request);
        QCOMPARE(n.number, number);
        // nextId is read after setup, so rows inserted there count, and coalesce makes it 1 when
        // company 1 has no settlements.
        QCOMPARE(n.settlementId, nextId);
    } catch (const SaveRefusal &e) {
        QCOMPARE(QStringLiteral("!"), number);
        // A refusal must carry a message for the user.
        QVERIFY(!e.message().isEmpty());
    }
}

QTEST_MAIN(TestNumbering)
#include "tst_numbering.moc"
