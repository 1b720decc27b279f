/*
 * Runs validateSettlement on every engine with a table of inputs and checks the message it returns
 * (or "ok") and whether it asked the other-year question. Each row starts from a fresh demo
 * database, and the body changes the package or freeze date only for the rows that need it. The
 * answer callback notes that it was called and says Yes only to OtherYearQuestion, so answerYes
 * decides a past open year. Two more tests pin single rules: an edit's year comes from its own
 * company's settlement, and a negative line is refused even when the total matches.
 */
#include "demodata.h"
#include "testsupport.h"
#include "textforms.h"
#include "validation.h"

class TestValidation : public QObject {
    Q_OBJECT
private slots:
    void negativeLineIsRefused();
    void validation_data();
    void validation();
    void editDateStaysInItsCompanysYear();
};

void TestValidation::validation_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("mode");
    // The user matters for the past-year rows: user 2's rows call for the empty-right message and
    // user 3 gets the question.
    QTest::addColumn<int>("user");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("missing"); // "", "department", "customer", "document"
    QTest::addColumn<int>("kind");
    // Used only when the question is asked; a No refuses with an empty message.
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<QString>("message"); // "ok" when it passes
    // Whether the callback ran at all, whatever its answer.
    QTest::addColumn<bool>("asked");
    // The dates are taken from DemoData rather than the clock. The freeze date itself is refused
    // and the day after passes; the package date passes after the next-year question and the day
    // after is refused.
    const QDate today = DemoData::ProcessDate;
    // Receipt is the kind for most rows; rows with a missing document use other kinds to check
    // each kind's own message.
    const int receipt = int(SourceKind::AdvanceReceipt);
    for (const QString &e : TestDatabase::engines()) {
        auto row = [&](const char *name) {
            return &QTest::newRow(qPrintable(e + QStringLiteral(": ") + QLatin1String(name)));
        };
        *row("current year passes without a question") << e << "N" << 1 << today << "100"
                                                       << "50"
                                                       << "" << receipt << true << "ok" << false;
        *row("past year with an empty right")
            << e << "N" << 2 << QDate(2025, 12, 1) << "100"
            << "50"
            << "" << receipt << true << "Date entered should be in current financial year" << false;
        *row("past open year, no rights row, Yes") << e << "N" << 3 << QDate(2025, 6, 30) << "100"
                                                   << "50"
                                                   << "" << receipt << true << "ok" << true;
        *row("past open year, No") << e << "N" << 1 << QDate(2025, 12, 1) << "100"
                                   << "50"
                                   << "" << receipt << false << "" << true;
        *row("closed year, no question")
            << e << "N" << 1 << QDate(2024, 12, 1) << "100"
            << "50"
            << "" << receipt << true << "Date entered should not be in closed financial year"
            << false;
        *row("outside every year")
            << e << "N" << 1 << QDate(2023, 1, 1) << "100"
            << "50"
            << "" << receipt << true << "Date entered should be in any of the financial year"
            << false;
        *row("on the package date, in the next year")
            << e << "N" << 1 << DemoData::PackageDate << "100"
            << "50"
            << "" << receipt << true << "ok" << true;
        *row("a day after the package date")
            << e << "N" << 1 << DemoData::PackageDate.addDays(1) << "100"
            << "50"
            << "" << receipt << true << "Date should not be greater than package date " << true;
        *row("on the freeze date")
            << e << "N" << 1 << DemoData::FreezeDate << "100"
            << "50"
            << "" << receipt << true << "The date must be later than Accounts Freeze Date" << false;
        *row("a day after the freeze date")
            << e << "N" << 1 << DemoData::FreezeDate.addDays(1) << "100"
            << "50"
            << "" << receipt << true << "ok" << false;
        *row("no department") << e << "N" << 1 << today << "100"
                              << "50"
                              << "department" << receipt << true << "Select the department"
                              << false;
        *row("no customer") << e << "N" << 1 << today << "100"
                            << "50"
                            << "customer" << receipt << true << "Select Customer Name" << false;
        *row("no receipt") << e << "N" << 1 << today << "100"
                           << "50"
                           << "document" << receipt << true << "Select the Receipt Number" << false;
        *row("no credit note") << e << "N" << 1 << today << "100"
                               << "50"
                               << "document" << int(SourceKind::CreditNote) << true
                               << "Select the Credit note number" << false;
        *row("no goods return note") << e << "N" << 1 << today << "100"
                                     << "50"
                                     << "document" << int(SourceKind::GoodsReturn) << true
                                     << "Select the Goods Return Note No" << false;
        *row("no special return") << e << "N" << 1 << today << "100"
                                  << "50"
                                  << "document" << int(SourceKind::SpecialReturn) << true
                                  << "Select the SpecilInvoice Return Note No" << false;
        *row("shop credit note is not checked")
            << e << "N" << 1 << today << "100"
            << "50"
            << "document" << int(SourceKind::ShopCreditNote) << true << "ok" << false;
        *row("nothing allocated") << e << "N" << 1 << today << "100"
                                  << "0.00"
                                  << "" << receipt << true << "Enter settlement amount" << false;
        *row("a cent too much") << e << "N" << 1 << today << "100"
                                << "100.01"
                                << "" << receipt << true
                                << "Can not Settle more than receipt amount" << false;
        *row("exactly the source") << e << "N" << 1 << today << "100"
                                   << "100.00"
                                   << "" << receipt << true << "ok" << false;
        *row("edit: more than the source")
            << e << "E" << 1 << today << "10"
            << "20"
            << "" << receipt << true << "Can not Settle more than receipt amount" << false;
        *row("edit: into another year")
            << e << "E" << 1 << QDate(2026, 3, 1) << "100"
            << "20"
            << "" << receipt << true << "Date entered should be in the same financial year"
            << false;
        *row("edit: same year, past the package date")
            << e << "E" << 1 << QDate(2027, 1, 2) << "100"
            << "20"
            << "" << receipt << true << "Date should not be greater than package date " << false;
        *row("edit: same year passes") << e << "E" << 1 << today << "100"
                                       << "20"
                                       << "department" << receipt << true << "ok" << false;
    }
}

void TestValidation::validation()
{
    QFETCH(QString, engine);
    QFETCH(QString, mode);
    QFETCH(int, user);
    QFETCH(QDate, date);
    QFETCH(QString, source);
    QFETCH(QString, total);
    QFETCH(QString, missing);
    QFETCH(int, kind);
    QFETCH(bool, answerYes);
    QFETCH(QString, message);
    QFETCH(bool, asked);
    TestDatabase db(engine);

    // Edit rows expecting the package-date message move the package date to 2027-01-01, so
    // 2027-01-02 is one day past it while still in the settlement's year.
    if (mode == u"E" && message.startsWith(u"Date should not be greater"))
        db.connection().execute(
            QStringLiteral("update apackagesettings set packagedate = ?"), {QDate(2027, 1, 1)});
    // A row dated before the freeze date that must pass needs the freeze date moved back to
    // 2025-01-01, or the freeze rule would refuse it first.
    if (date < DemoData::FreezeDate && message == u"ok")
        db.connection().execute(
            QStringLiteral("update miscsettings set accountsfreezedate = ?"), {QDate(2025, 1, 1)});
    ValidationInput in;
    // Only "E" turns on edit mode; edit rows compare dates with settlement 8's year.
    in.edit = mode == u"E";
    in.settlementId = 8; // ST/10, year 3
    in.date = date;
    // Amounts come from their text form: a total of 100.01 against a source of 100 is refused,
    // 100.00 passes, and 0.00 has nothing to settle.
    in.sourceAmount = TextForms::read(source);
    in.total = TextForms::read(total);
    // The missing column names the one selection left out; an empty value leaves all three chosen.
    in.departmentChosen = missing != u"department";
    in.customerChosen = missing != u"customer";
    in.documentChosen = missing != u"document";
    in.kind = SourceKind(kind);
    in.companyId = 1;
    in.userId = qint16(user);
    bool wasAsked = false;
    // Any question counts as asked. A Yes goes back only for the other-year question on a row that
    // allows it, and a No yields r.ok false with an empty message.
    const ValidationResult r = validateSettlement(db.connection(), in, [&](const QString &q) {
        wasAsked = true;
        return q == OtherYearQuestion && answerYes;
    });
    // Folding success into "ok" lets one column state both outcomes.
    QCOMPARE(r.ok ? QStringLiteral("ok") : r.message, message);
    QCOMPARE(wasAsked, asked);
}

void TestValidation::editDateStaysInItsCompanysYear()
{
    // One engine is enough; the rule is about which row the year is read from.
    TestDatabase db(QStringLiteral("sqlite"));
    // Company 2 has a settlement with the same id in the previous year.
    db.connection().execute(
        QStringLiteral("insert into customersettlementheader (companyid, csid, csno, csdate, "
                       "customerid, cancelled, financialid) values (2, 8, 'N/8', ?, 101, 0, 2)"),
        {QDate(2025, 12, 1)});
    // Settlement 8 now exists for companies 1 and 2. 2025-12-01 lies in company 2's year, so the
    // refusal shows the year was taken from company 1's row.
    ValidationInput in;
    in.edit = true;
    in.settlementId = 8;
    in.companyId = 1;
    in.userId = 1;
    in.date = QDate(2025, 12, 1);
    // Equal amounts of one cent keep the amount rules from refusing first.
    in.sourceAmount = Money::fromCents(100);
    in.total = Money::fromCents(100);
    const ValidationResult r =
        validateSettlement(db.connection(), in, [](const QString &) { return true; });
    QCOMPARE(r.message, QStringLiteral("Date entered should be in the same financial year"));
}

void TestValidation::negativeLineIsRefused()
{
    TestDatabase db(QStringLiteral("sqlite"));
    ValidationInput in;
    in.date = DemoData::ProcessDate;
    in.sourceAmount = *Money::parse(u"100");
    // The total equals the source, so only the negative line can cause the refusal.
    in.total = *Money::parse(u"100"); // +600 and -500
    // negativeLine says some list line is below zero, which the other checks would not catch.
    in.negativeLine = true;
    in.departmentChosen = in.customerChosen = in.documentChosen = true;
    in.companyId = 1;
    in.userId = 1;
    const ValidationResult r =
        validateSettlement(db.connection(), in, [](const QString &) { return true; });
    QCOMPARE(r.message, QStringLiteral("A settle amount cannot be below zero"));
    // Focus::List puts the user back in the list instead of a header field.
    QCOMPARE(r.focus, ValidationResult::Focus::List);
}

// main() for this test, with its moc include for the in-file Q_OBJECT class.
QTEST_MAIN(TestValidation)
#include "tst_validation.moc"
