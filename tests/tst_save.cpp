/*
 * Exercises saving a customer settlement: the date and amount checks before a save, settlement
 * numbering, the detail rows and settled amounts SettlementWriter writes, rollback when any write
 * statement fails, the entry window's handling of OK, and two processes saving against one receipt
 * at once. Most tests start from evergreenDraft, save through SettlementWriter and read the tables
 * back with dump and settledOn. Faults are injected through the connection's statement hook.
 * snapshot dumps every table a save writes, so a partial write shows up as a difference.
 * Engine-driven tests repeat each case for every database engine.
 */
#include "allocation.h"
#include "demodata.h"
#include "entryfixture.h"
#include "flexgrid.h"
#include "numbering.h"
#include "settlementwriter.h"
#include "suitecomponents.h"
#include "textforms.h"
#include "validation.h"

#include <QDateEdit>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Every table a save can write, including the audit table; snapshot dumps them all so a test can
// prove a failed save left nothing behind.
const QStringList Tables{"customersettlementheader", "customersettlementdetail", "losinvoiceheader",
                         "losaccountsinvoiceheader", "losspecialinvoiceheader", "losserviceinvheader",
                         "losexportheader", "losapartmentbillheader", "lostenantservicebillheader",
                         "auserauditing"};

QStringList snapshot(Connection &c)
{
    QStringList all;
    for (const QString &t : Tables)
        all << t + u':' + dump(c, QStringLiteral("select * from ") + t + QStringLiteral(" order by 1, 2, 3")).join(u';');
    return all;
}

// Reads one settled-amount column for one invoice. The table, column and id-column names are
// spliced into the SQL text and only the invoice id is bound, so callers must pass fixed names.
Money settledOn(Connection &c, const char *table, const char *column, const char *id, int invoice)
{
    return TextForms::toMoney(c.scalar(QStringLiteral("select %1 from %2 where %3 = ?")
                                           .arg(QLatin1String(column), QLatin1String(table), QLatin1String(id)),
                                       {invoice}));
}

// A new settlement of Evergreen Farms' receipt RV105 over four of its shop invoices.
SettlementDraft evergreenDraft()
{
    SettlementDraft d;
    d.companyId = 1;
    d.financialYear = DemoData::CurrentYear;
    d.departmentChosen = 1;
    d.date = DemoData::ProcessDate;
    d.customerId = 5;
    d.kind = SourceKind::AdvanceReceipt;
    d.documentId = 105;
    d.mode = QStringLiteral("N");
    // The sixth field is the amount to settle: 10.00, 20.00, 0.00 and 30.00, so the draft settles
    // 60.00 over three invoices. The zero head-office row is listed but not written.
    d.rows = {{"1", "Central Shop", "SA934", "", "900.00", "10.00", "934", "SSERVICE", "1"},
              {"2", "Central Shop", "SS935", "", "900.00", "20.00", "935", "SSALES", "1"},
              {"3", "Head Quarters", "HS605", "", "249.99", "0.00", "605", "HSERVICE", "0"},
              {"4", "Central Shop", "UB940", "", "900.00", "30.00", "940", "UTB", "1"}};
    return d;
}

} // namespace

class TestSave : public QObject {
    Q_OBJECT
private slots:
    void validation_data();
    void validation();
    void editDateStaysInItsCompanysYear();
    void continueNumber_data();
    void continueNumber();
    void numbering_data();
    void numbering();
    void newSettlementFromTheWindow();
    void exactCents();
    void detailRowsInListOrder_data() { TestDatabase::addEngineColumn(); TestDatabase::addEngineRows(); }
    void detailRowsInListOrder();
    void sourceColumns_data();
    void sourceColumns();
    void editRewritesAndGivesBack_data() { TestDatabase::addEngineColumn(); TestDatabase::addEngineRows(); }
    void editRewritesAndGivesBack();
    void faultAtEachWriteStep_data();
    void faultAtEachWriteStep();
    void refusalsLeaveTheWindowOpen();
    void twoDesks_data() { TestDatabase::addEngineColumn(); TestDatabase::addEngineRows(); }
    void twoDesks();
};

void TestSave::validation_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("user");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("missing"); // "", "department", "customer", "document"
    QTest::addColumn<int>("kind");
    // The reply given if the other-year question is asked. An empty expected message with asked
    // set means the user said No and validation stopped without a message.
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<QString>("message"); // "ok" when it passes
    QTest::addColumn<bool>("asked");
    const QDate today = DemoData::ProcessDate;
    const int receipt = int(SourceKind::AdvanceReceipt);
    // Each case is repeated for every engine; the engine prefix keeps row names unique.
    for (const QString &e : TestDatabase::engines()) {
        // newRow returns a reference, so the lambda hands back its address and each case streams
        // into it through *row(...).
        auto row = [&](const char *name) { return &QTest::newRow(qPrintable(e + QStringLiteral(": ") + QLatin1String(name))); };
        *row("current year passes without a question") << e << "N" << 1 << today << "100" << "50" << "" << receipt << true << "ok" << false;
        *row("past year with an empty right") << e << "N" << 2 << QDate(2025, 12, 1) << "100" << "50" << "" << receipt << true << "Date entered should be in current financial year" << false;
        *row("past open year, no rights row, Yes") << e << "N" << 3 << QDate(2025, 6, 30) << "100" << "50" << "" << receipt << true << "ok" << true;
        *row("past open year, No") << e << "N" << 1 << QDate(2025, 12, 1) << "100" << "50" << "" << receipt << false << "" << true;
        *row("closed year, no question") << e << "N" << 1 << QDate(2024, 12, 1) << "100" << "50" << "" << receipt << true << "Date entered should not be in closed financial year" << false;
        *row("outside every year") << e << "N" << 1 << QDate(2023, 1, 1) << "100" << "50" << "" << receipt << true << "Date entered should be in any of the financial year" << false;
        *row("on the package date, in the next year") << e << "N" << 1 << DemoData::PackageDate << "100" << "50" << "" << receipt << true << "ok" << true;
        *row("a day after the package date") << e << "N" << 1 << DemoData::PackageDate.addDays(1) << "100" << "50" << "" << receipt << true << "Date should not be greater than package date " << true;
        *row("on the freeze date") << e << "N" << 1 << DemoData::FreezeDate << "100" << "50" << "" << receipt << true << "The date must be later than Accounts Freeze Date" << false;
        *row("a day after the freeze date") << e << "N" << 1 << DemoData::FreezeDate.addDays(1) << "100" << "50" << "" << receipt << true << "ok" << false;
        *row("no department") << e << "N" << 1 << today << "100" << "50" << "department" << receipt << true << "Select the department" << false;
        *row("no customer") << e << "N" << 1 << today << "100" << "50" << "customer" << receipt << true << "Select Customer Name" << false;
        *row("no receipt") << e << "N" << 1 << today << "100" << "50" << "document" << receipt << true << "Select the Receipt Number" << false;
        *row("no credit note") << e << "N" << 1 << today << "100" << "50" << "document" << int(SourceKind::CreditNote) << true << "Select the Credit note number" << false;
        *row("no goods return note") << e << "N" << 1 << today << "100" << "50" << "document" << int(SourceKind::GoodsReturn) << true << "Select the Goods Return Note No" << false;
        *row("no special return") << e << "N" << 1 << today << "100" << "50" << "document" << int(SourceKind::SpecialReturn) << true << "Select the SpecilInvoice Return Note No" << false;
        *row("shop credit note is not checked") << e << "N" << 1 << today << "100" << "50" << "document" << int(SourceKind::ShopCreditNote) << true << "ok" << false;
        *row("nothing allocated") << e << "N" << 1 << today << "100" << "0.00" << "" << receipt << true << "Enter settlement amount" << false;
        *row("a cent too much") << e << "N" << 1 << today << "100" << "100.01" << "" << receipt << true << "Can not Settle more than receipt amount" << false;
        *row("exactly the source") << e << "N" << 1 << today << "100" << "100.00" << "" << receipt << true << "ok" << false;
        *row("edit: more than the source") << e << "E" << 1 << today << "10" << "20" << "" << receipt << true << "Can not Settle more than receipt amount" << false;
        *row("edit: into another year") << e << "E" << 1 << QDate(2026, 3, 1) << "100" << "20" << "" << receipt << true << "Date entered should be in the same financial year" << false;
        *row("edit: same year, past the package date") << e << "E" << 1 << QDate(2027, 1, 2) << "100" << "20" << "" << receipt << true << "Date should not be greater than package date " << false;
        *row("edit: same year passes") << e << "E" << 1 << today << "100" << "20" << "department" << receipt << true << "ok" << false;
    }
}

void TestSave::validation()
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
    // The user id decides whose rights row applies to a past-year date. In the data, user 2 is
    // refused a past year outright, while user 3, who has no rights row, is asked and passes on
    // Yes.
    db.makeSession(1, qint16(user));
    // Edit cases that must fail on the package date need a package date that their own year can
    // pass, so it is set to 2027-01-01 and the edit dates 2027-01-02.
    if (mode == u"E" && message.startsWith(u"Date should not be greater"))
        db.connection().execute(QStringLiteral("update apackagesettings set packagedate = ?"), {QDate(2027, 1, 1)});
    // Cases that must pass with a date before the demo freeze date move the freeze date back, so
    // only the rule under test can refuse them.
    if (date < DemoData::FreezeDate && message == u"ok")
        db.connection().execute(QStringLiteral("update miscsettings set accountsfreezedate = ?"), {QDate(2025, 1, 1)});
    ValidationInput in;
    in.edit = mode == u"E";
    in.settlementId = 8; // ST/10, year 3
    in.date = date;
    // Amounts arrive as text and are parsed to Money, so "100" and "100.00" compare equal and
    // "100.01" is exactly one cent over.
    in.sourceAmount = TextForms::read(source);
    in.total = TextForms::read(total);
    in.departmentChosen = missing != u"department";
    in.customerChosen = missing != u"customer";
    in.documentChosen = missing != u"document";
    in.kind = SourceKind(kind);
    in.companyId = 1;
    in.userId = qint16(user);
    bool wasAsked = false;
    // The callback answers Yes only to OtherYearQuestion and only when the case says so; any other
    // question gets No.
    const ValidationResult r = validateSettlement(db.connection(), in, [&](const QString &q) {
        wasAsked = true;
        return q == OtherYearQuestion && answerYes;
    });
    // A passing result is compared as the word ok. Otherwise the refusal text must match exactly,
    // including the trailing blank in the package-date message.
    QCOMPARE(r.ok ? QStringLiteral("ok") : r.message, message);
    QCOMPARE(wasAsked, asked);
}

void TestSave::editDateStaysInItsCompanysYear()
{
    TestDatabase db(QStringLiteral("sqlite"));
    db.makeSession();
    // Company 2 has a settlement with the same id in the previous year.
    db.connection().execute(QStringLiteral("insert into customersettlementheader (companyid, csid, csno, csdate, customerid, cancelled, financialid) values (2, 8, 'N/8', ?, 101, 0, 2)"), {QDate(2025, 12, 1)});
    ValidationInput in;
    in.edit = true;
    in.settlementId = 8;
    in.companyId = 1;
    in.userId = 1;
    in.date = QDate(2025, 12, 1);
    in.sourceAmount = Money::fromCents(100);
    in.total = Money::fromCents(100);
    // Settlement 8 of company 1 is in year 3, and company 2's row with the same id is dated
    // 2025-12-01. The date must be judged against company 1's year, so it is refused as another
    // year.
    const ValidationResult r = validateSettlement(db.connection(), in, [](const QString &) { return true; });
    QCOMPARE(r.message, QStringLiteral("Date entered should be in the same financial year"));
}

void TestSave::continueNumber_data()
{
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("next");
    // The trailing digits are read as a number and increased, so CS0009 becomes CS10 and the zero
    // padding is lost.
    QTest::newRow("leading zeros are lost") << "CS0009" << "CS10";
    QTest::newRow("prefix with 00") << "R/00" << "R/1";
    QTest::newRow("plain number") << "9" << "10";
    // A number with no trailing digits, or with a tail too large to continue, gives an empty
    // optional, compared here as an empty string.
    QTest::newRow("no digits at the end") << "CS9A" << "";
    QTest::newRow("tail too large") << "X99999999999" << "";
}

void TestSave::continueNumber()
{
    QFETCH(QString, last);
    QFETCH(QString, next);
    QCOMPARE(Numbering::continueNumber(last).value_or(QString()), next);
}

void TestSave::numbering_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("setup");    // statements separated by ';'
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("department");
    QTest::addColumn<int>("sessionDepartment");
    QTest::addColumn<QString>("number");   // "!" for a refusal
    // Year 3 follows the prefix rule: the highest ST number across all years and departments plus
    // one, refused at ST/32767. Year 2 continues company 1's last number in that year, and starts
    // at 1, or at the prefix plus 1, when there is none.
    for (const QString &e : TestDatabase::engines()) {
        auto row = [&](const char *name) { return &QTest::newRow(qPrintable(e + QStringLiteral(": ") + QLatin1String(name))); };
        *row("prefix rule continues the highest") << e << "" << 3 << 1 << 0 << "ST/11";
        *row("prefix rule, all years and departments") << e << "update customersettlementheader set csno = 'ST/41' where csid = 4" << 3 << 1 << 0 << "ST/42";
        *row("no prefix row: plain numbers") << e << "delete from aprefix; update customersettlementheader set csno = cast(csid as varchar(10)) where csid < 9" << 3 << 1 << 0 << "9";
        *row("prefix rule at its limit") << e << "update customersettlementheader set csno = 'ST/32767' where csid = 8" << 3 << 1 << 0 << "!";
        *row("other year continues its last number") << e << "" << 2 << 1 << 0 << "CS10";
        *row("other year without settlements or prefix") << e << "delete from customersettlementdetail where csid = 1; delete from customersettlementheader where csid = 1; delete from aprefix" << 2 << 1 << 0 << "1";
        *row("other year with only a prefix") << e << "delete from customersettlementdetail where csid = 1; delete from customersettlementheader where csid = 1; update aprefix set departmentid = 0 where prefixid = 3" << 2 << 1 << 0 << "CS1";
        *row("other year, number without digits") << e << "update customersettlementheader set csno = 'OLD' where csid = 1" << 2 << 1 << 0 << "!";
        *row("other year, another company's settlements do not count") << e << "insert into customersettlementheader (companyid, csid, csno, csdate, customerid, cancelled, financialid) values (2, 99, 'Z7', '2026-01-01', 101, 0, 2)" << 2 << 1 << 0 << "CS10";
    }
}

void TestSave::numbering()
{
    QFETCH(QString, engine);
    QFETCH(QString, setup);
    QFETCH(int, year);
    QFETCH(int, department);
    QFETCH(int, sessionDepartment);
    QFETCH(QString, number);
    TestDatabase db(engine);
    // Setup is split on semicolons, so a single statement must not contain one.
    for (const QString &statement : setup.split(u';', Qt::SkipEmptyParts))
        QVERIFY_SQL(db.connection().execute(statement.trimmed()));
    const Numbering::Request request{1, qint16(year), department, qint16(sessionDepartment)};
    try {
        // A refusal is thrown as RuntimeError. It is expected only where the case gives "!" and
        // must carry a description.
        QCOMPARE(Numbering::GenerateSettlementNo(db.connection(), request), number);
    } catch (const RuntimeError &e) {
        QCOMPARE(QStringLiteral("!"), number);
        QVERIFY(!e.description().isEmpty());
    }
}

void TestSave::newSettlementFromTheWindow()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Entry e(db);
    MessageRecorder messages;
    Connection &c = db.connection();
    // The sales invoice's settled amount before the save, so the increase can be measured
    // afterwards.
    const Money salesBefore = settledOn(c, "losinvoiceheader", "ihsettledamount", "ihinvoiceid", 935);
    e.receiptOf(QStringLiteral("Evergreen"), QStringLiteral("RV105"));
    InvoiceListModel *m = e.list();
    const int sales = int(e.column(InvoiceListModel::InvoiceNo).indexOf("SS935"));
    const int service = int(e.column(InvoiceListModel::InvoiceNo).indexOf("SA934"));
    const int head = int(e.column(InvoiceListModel::InvoiceNo).indexOf("HS605"));
    // Confirms the list shows head office, then service, then sales; the saved detail numbering
    // below depends on this order.
    QVERIFY(head < service && service < sales);
    // Three ticked rows, the middle one then set to zero in the dialog's place.
    m->setTicked(head, true);
    m->setTicked(service, true);
    m->setTicked(sales, true);
    m->update([&](QList<InvoiceRow> &rows) { rows[service].settleAmount = QStringLiteral("0.00"); });
    // Recomputes the total field from the edited rows before it is read as the expected sum.
    e.form->SettlementSum();
    // Shown in another order; saved in SlNo order.
    e.form->lvwInvoice_ColumnClick(3);
    e.form->lvwInvoice_ColumnClick(3);
    const QString total = e.form->txtSettleSum->text();
    // OK validates and saves. With no message shown, the window must close and disable OK.
    e.form->cmdOk->click();
    QCOMPARE(messages.texts(), QStringList());
    QVERIFY(!e.form->isVisible());
    QVERIFY(!e.form->cmdOk->isEnabled());
    // Year 3's prefix rule continues ST/10 to ST/11, and id 10 is one past the highest csid in the
    // demo data.
    QCOMPARE(e.form->settlementNo(), QStringLiteral("ST/11"));
    QCOMPARE(e.form->settlementId(), 10);
    QCOMPARE(dump(c, QStringLiteral("select csid, csno, customerid, departmentid, receiptid, dcnid, shopid, cancelled, financialid from customersettlementheader where csid = 10")),
             QStringList{"10|ST/11|5|1|105|||0|3"});
    QCOMPARE(TextForms::toDate(c.scalar(QStringLiteral("select csdate from customersettlementheader where csid = 10"))), DemoData::ProcessDate);
    // Only two rows are written, because the zeroed service row is skipped. The head-office
    // invoice goes to accinvoiceid with shop 0, and the shop invoice goes to losinvoiceid with its
    // shop.
    QCOMPARE(dump(c, QStringLiteral("select csdetailid, accinvoiceid, losinvoiceid, shopid from customersettlementdetail where csid = 10 order by csdetailid")),
             (QStringList{"1|605||0", "2||935|1"}));
    QCOMPARE(TextForms::toMoney(c.scalar(QStringLiteral("select sum(settlementamount) from customersettlementdetail where csid = 10"))),
             TextForms::read(total));
    // If the first row's invoice amount reads as zero, the sales invoice must be unchanged;
    // otherwise it must rise by exactly its detail amount.
    QCOMPARE(settledOn(c, "losinvoiceheader", "ihsettledamount", "ihinvoiceid", 935) - salesBefore,
             TextForms::read(m->rows().value(0).invoiceAmount) == Money() ? Money() :
             TextForms::toMoney(c.scalar(QStringLiteral("select settlementamount from customersettlementdetail where csid = 10 and losinvoiceid = 935"))));
    // One audit row for the save, holding the new id, number and mode.
    QCOMPARE(dump(c, QStringLiteral("select recordid, recordno, mode from auserauditing")), QStringList{"10|ST/11|N"});
    // The browser shows the new row, current and selected.
    FlexGrid *grid = e.browser->grid();
    QCOMPARE(grid->textMatrix(grid->row(), 1), QStringLiteral("ST/11"));
    QCOMPARE(grid->textMatrix(grid->row(), 4), QStringLiteral("Evergreen Farms"));
    // The browser's New, Edit and Delete buttons are enabled once the new row is current.
    for (const char *name : {"cmdnew", "CmdEdit", "CmdDelete"})
        QVERIFY(e.browser->findChild<QPushButton *>(QLatin1String(name))->isEnabled());
    // The save must not leave a transaction open.
    QVERIFY(!c.inTransaction());
}

void TestSave::exactCents()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Connection &c = db.connection();
    db.makeSession();
    // Cuts the receipt's advance to 0.30, so settling 0.10 and 0.20 must use it exactly and leave
    // exactly zero open.
    c.execute(QStringLiteral("update receiptvoucherheader set advanceamount = 0.30 where receiptid = 105"));
    SettlementDraft d = evergreenDraft();
    d.rows = {{"1", "Central Shop", "SA934", "", "900.00", "0.10", "934", "SSERVICE", "1"},
              {"2", "Central Shop", "SS935", "", "900.00", "0.20", "935", "SSALES", "1"}};
    QVERIFY_SQL(SettlementWriter(c).save(d));
    QCOMPARE(TextForms::toMoney(c.scalar(QStringLiteral("select sum(settlementamount) from customersettlementdetail where csid = ?"), {d.settlementId})),
             *Money::parse(u"0.30"));
    // The view's receipt amount minus settled amount must come to exactly zero.
    QCOMPARE(TextForms::toMoney(c.scalar(QStringLiteral("select rptamt - settledamt from vwadvancepaidreceiptsamounts where receiptid = 105"))), Money());
    // Nothing is left: the receipt is no longer offered, and one cent more is refused.
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from vwadvancepaidreceiptsamounts where receiptid = 105 and rptamt > settledamt")).toInt(), 0);
    SettlementDraft more = evergreenDraft();
    more.rows = {{"1", "Central Shop", "SS935", "", "900.00", "0.01", "935", "SSALES", "1"}};
    // A further 0.01 must be refused with SaveRefusal before anything is written.
    QVERIFY_THROWS_EXCEPTION(SaveRefusal, SettlementWriter(c).save(more));
}

void TestSave::detailRowsInListOrder()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    db.makeSession();
    SettlementDraft d = evergreenDraft();
    // Rows in order: a sales invoice, a zero row, an invoice whose type code is in lower case, and
    // a debit note claiming shop 9.
    d.rows = {{"1", "Central Shop", "SS935", "", "900.00", "2.00", "935", "SSALES", "1"},
              {"2", "Central Shop", "SS935", "", "900.00", "0.00", "935", "SSALES", "1"},
              {"3", "Central Shop", "X1", "", "50.00", "3.00", "77", "ssales", "1"},
              {"4", "Head Quarters", "DN210", "", "75.25", "4.00", "210", "HDEBIT", "9"}};
    QVERIFY_SQL(SettlementWriter(db.connection()).save(d));
    // A code in another letter case names no invoice and no shop.
    QCOMPARE(dump(db.connection(), QStringLiteral("select csdetailid, losinvoiceid, dcnid, shopid from customersettlementdetail "
                                                  "where csid = ? order by csdetailid"), {d.settlementId}),
             (QStringList{"1|935||1", "2|||", "3||210|0"}));
    // Zero rows are skipped and the rest are numbered 1, 2, 3 in list order, so detail line n
    // holds (n + 1) × 1.00: 2.00, 3.00 and 4.00.
    for (int line = 1; line <= 3; ++line)
        QCOMPARE(TextForms::toMoney(db.connection().scalar(
                     QStringLiteral("select settlementamount from customersettlementdetail where csid = ? and csdetailid = ?"),
                     {d.settlementId, line})),
                 Money::fromCents(100 * (line + 1)));
}

void TestSave::sourceColumns_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("document");
    QTest::addColumn<int>("shop"); // 0: no shop chosen
    QTest::addColumn<QString>("columns"); // receiptid|dcnid|losgoodsreturnnoteid|losdcnid|losshopdcnid|shopid
    // Each source kind fills only its own document column, and the header shop is set only when a
    // shop was chosen.
    QTest::newRow("advance receipt") << int(SourceKind::AdvanceReceipt) << 105 << 0 << "105|||||";
    QTest::newRow("credit note") << int(SourceKind::CreditNote) << 209 << 0 << "|209||||";
    QTest::newRow("goods return note") << int(SourceKind::GoodsReturn) << 503 << 1 << "||503|||1";
    QTest::newRow("special invoice return") << int(SourceKind::SpecialReturn) << 405 << 1 << "|||405||1";
    QTest::newRow("shop credit note leaves dcnid empty") << int(SourceKind::ShopCreditNote) << 305 << 1 << "||||305|1";
}

void TestSave::sourceColumns()
{
    QFETCH(int, kind);
    QFETCH(int, document);
    QFETCH(int, shop);
    QFETCH(QString, columns);
    TestDatabase db(QStringLiteral("sqlite"));
    db.makeSession();
    SettlementDraft d = evergreenDraft();
    d.kind = SourceKind(kind);
    d.documentId = document;
    // Shop 0 in the data leaves the draft's shop unset.
    if (shop)
        d.shopId = shop;
    // A head-office row that claims shop 7.
    d.rows = {{"1", "Head Quarters", "HS605", "", "249.99", "1.00", "605", "HSERVICE", "7"}};
    QVERIFY_SQL(SettlementWriter(db.connection()).save(d));
    QCOMPARE(dump(db.connection(), QStringLiteral("select receiptid, dcnid, losgoodsreturnnoteid, losdcnid, losshopdcnid, shopid "
                                                  "from customersettlementheader where csid = ?"), {d.settlementId}),
             QStringList{columns});
    // A head-office invoice is stored with shop 0 whatever its row said.
    QCOMPARE(dump(db.connection(), QStringLiteral("select accinvoiceid, shopid from customersettlementdetail where csid = ?"), {d.settlementId}),
             QStringList{"605|0"});
}

void TestSave::editRewritesAndGivesBack()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    db.makeSession();
    SettlementDraft d = evergreenDraft();
    // The sales invoice gets 50.00 instead of 20.00, so the edit below moves it by 30.00.
    d.rows[1].settleAmount = QStringLiteral("50.00");
    QVERIFY_SQL(SettlementWriter(c).save(d));
    // Settled amounts after the first save, the baseline for the edit's differences.
    const Money sales = settledOn(c, "losinvoiceheader", "ihsettledamount", "ihinvoiceid", 935);
    const Money service = settledOn(c, "losaccountsinvoiceheader", "aisettledamount", "aiinvoiceid", 934);
    const Money utility = settledOn(c, "lostenantservicebillheader", "tbhsettledamount", "tbhbillid", 940);
    QCOMPARE(utility, *Money::parse(u"30.00"));

    // The edit starts from the saved draft, so it keeps the settlement id and number that the
    // first save filled in.
    SettlementDraft edit = d;
    edit.edit = true;
    edit.mode = QStringLiteral("E");
    edit.departmentChosen = 2;
    edit.rows[1].settleAmount = QStringLiteral("80.00"); // 50 -> 80
    edit.rows[0].settleAmount = QStringLiteral("0.00");  // 10 -> 0: given back
    edit.rows.removeLast();                               // no longer listed: 30 given back
    // The edit replaces the old detail rows. Each invoice's settled amount moves by new minus old:
    // sales +30.00, service −10.00 and utility −30.00 back to zero.
    QVERIFY_SQL(SettlementWriter(c).save(edit));
    QCOMPARE(settledOn(c, "losinvoiceheader", "ihsettledamount", "ihinvoiceid", 935) - sales, *Money::parse(u"30.00"));
    QCOMPARE(service - settledOn(c, "losaccountsinvoiceheader", "aisettledamount", "aiinvoiceid", 934), *Money::parse(u"10.00"));
    QCOMPARE(settledOn(c, "lostenantservicebillheader", "tbhsettledamount", "tbhbillid", 940), Money());
    // Only the 80.00 sales row remains, renumbered as detail 1.
    QCOMPARE(dump(c, QStringLiteral("select csdetailid, losinvoiceid from customersettlementdetail where csid = ? order by csdetailid"), {d.settlementId}),
             QStringList{"1|935"});
    // The number is kept and the department becomes 2.
    QCOMPARE(dump(c, QStringLiteral("select csno, departmentid from customersettlementheader where csid = ?"), {d.settlementId}),
             QStringList{d.settlementNo + QStringLiteral("|2")});
    // An edit stamps updatetime on the header.
    QVERIFY(!c.scalar(QStringLiteral("select updatetime from customersettlementheader where csid = ?"), {d.settlementId}).isNull());
    // Both saves are audited, N first and then E.
    QCOMPARE(dump(c, QStringLiteral("select mode from auserauditing order by auditid")), (QStringList{"N", "E"}));
}

void TestSave::faultAtEachWriteStep_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<QString>("statement"); // the start of the statement that fails
    QTest::addColumn<int>("occurrence");
    // The routine name the SaveFailure must report for the failing step.
    QTest::addColumn<QString>("routine");
    QTest::addColumn<int>("batch"); // rows per statement; 1 puts each row in its own
    // The failing statement is matched by its start, ignoring case. occurrence picks which match
    // throws, so 3 with batch 1 fails the third detail insert, that is the last of the three rows
    // written.
    for (const QString &e : TestDatabase::engines()) {
        auto row = [&](const char *name) { return &QTest::newRow(qPrintable(e + QStringLiteral(": ") + QLatin1String(name))); };
        *row("all detail rows in one statement") << e << false << "insert into CustomerSettlementDetail" << 1 << "UpdateSettlementDetail" << 100;
        *row("header") << e << false << "insert into CustomerSettlementHeader" << 1 << "UpdateSettlementHeader" << 1;
        *row("number") << e << false << "select count(*) from afinancialyear" << 1 << "GenerateSettlementNo" << 1;
        *row("first settled amount") << e << false << "update LosAccountsInvoiceHeader" << 1 << "CustomerSettleSave" << 1;
        *row("second settled amount") << e << false << "update LosInvoiceHeader" << 1 << "CustomerSettleSave" << 1;
        *row("third settled amount") << e << false << "update losTenantServiceBillHeader" << 1 << "CustomerSettleSave" << 1;
        *row("first detail row") << e << false << "insert into CustomerSettlementDetail" << 1 << "UpdateSettlementDetail" << 1;
        *row("last detail row") << e << false << "insert into CustomerSettlementDetail" << 3 << "UpdateSettlementDetail" << 1;
        *row("audit record") << e << false << "insert into auserauditing" << 1 << "cmdOk_Click " << 1;
        *row("edit: old detail rows") << e << true << "delete from CustomerSettlementDetail" << 1 << "UpdateSettlementDetail" << 1;
        *row("edit: settled amount") << e << true << "update LosInvoiceHeader" << 1 << "CustomerSettleSave" << 1;
        *row("edit: stamp") << e << true << "update CustomerSettlementHeader set updatetime" << 1 << "cmdOk_Click " << 1;
        *row("edit: audit record") << e << true << "insert into auserauditing" << 1 << "cmdOk_Click " << 1;
    }
}

void TestSave::faultAtEachWriteStep()
{
    QFETCH(QString, engine);
    QFETCH(bool, edit);
    QFETCH(QString, statement);
    QFETCH(int, occurrence);
    QFETCH(QString, routine);
    QFETCH(int, batch);
    TestDatabase db(engine);
    Connection &c = db.connection();
    db.makeSession();
    SettlementDraft d = evergreenDraft();
    if (edit) {
        // Edit cases first save the draft normally, before the hook is set, so the fault hits only
        // the edit's writes.
        QVERIFY_SQL(SettlementWriter(c).save(d));
        d.edit = true;
        d.mode = QStringLiteral("E");
        d.rows[1].settleAmount = QStringLiteral("25.00");
        GIntDepartmentID = 1;
        d.sessionDepartment = 1;
    }
    // Taken after any setup save, so rollback is judged against the state the failing save started
    // from.
    const QStringList before = snapshot(c);
    int seen = 0;
    // Throws a DbError at the chosen occurrence of the chosen statement; every other statement
    // passes through.
    c.setStatementHook([&](const QString &sql) {
        if (sql.startsWith(statement, Qt::CaseInsensitive) && ++seen == occurrence)
            throw DbError(DbErrorNumber::Statement, QStringLiteral("test"), QStringLiteral("injected fault"));
    });
    try {
        SettlementWriter writer(c);
        writer.setBatchRows(batch);
        writer.save(d);
        // Reaching this line means the injected fault never surfaced as a failure.
        QFAIL("the save went through");
    } catch (const SaveFailure &f) {
        // The writer must report the DbError as a SaveFailure that names the step and keeps the
        // database's description.
        QCOMPARE(f.routine(), routine);
        QCOMPARE(f.description(), QStringLiteral("injected fault"));
    }
    // The hook is cleared first so the snapshot's own reads are neither counted nor failed.
    c.setStatementHook({});
    QVERIFY(!c.inTransaction());
    // With no transaction open and every table unchanged, the whole save was rolled back.
    QCOMPARE(snapshot(c), before);
}

void TestSave::refusalsLeaveTheWindowOpen()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Entry e(db);
    MessageRecorder messages;
    Connection &c = db.connection();
    e.receiptOf(QStringLiteral("Evergreen"), QStringLiteral("RV105"));
    e.form->optAuto->click();
    const QStringList before = snapshot(c);

    // Another desk spends the receipt meanwhile.
    c.execute(QStringLiteral("update receiptvoucherheader set advanceamount = 1 where receiptid = 105"));
    // The state after the outside change; the refused OK must leave it exactly as is.
    const QStringList spent = snapshot(c);
    e.form->cmdOk->click();
    // The allocation no longer fits the reduced receipt, so OK refuses with one message and leaves
    // the window open with OK enabled.
    QCOMPARE(messages.texts(), QStringList{"Can not Settle more than receipt amount"});
    QVERIFY(e.form->isVisible());
    QVERIFY(e.form->cmdOk->isEnabled());
    QCOMPARE(snapshot(c), spent);

    // A failing write is reported once, rolled back, and OK stays enabled.
    c.execute(QStringLiteral("update receiptvoucherheader set advanceamount = 2586.25 where receiptid = 105"));
    // The advance is raised so validation passes, then every detail insert fails, so OK reaches
    // the write stage and fails there.
    c.setStatementHook([](const QString &sql) {
        if (sql.startsWith(QLatin1String("insert into CustomerSettlementDetail")))
            throw DbError(DbErrorNumber::Statement, QStringLiteral("test"), QStringLiteral("disk full"));
    });
    // The failure must also log a warning containing the database text; ignoreMessage expects it
    // and keeps it out of the output.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("disk full")));
    e.form->cmdOk->click();
    c.setStatementHook({});
    // Exactly one new message: a critical box that names the failing routine.
    QCOMPARE(messages.messages.size(), 2);
    QCOMPARE(messages.messages[1].icon, QMessageBox::Critical);
    QVERIFY(messages.texts()[1].contains(u"UpdateSettlementDetail"));
    QVERIFY(e.form->isVisible());
    QVERIFY(e.form->cmdOk->isEnabled());
    QVERIFY(!c.inTransaction());
    QCOMPARE(snapshot(c), before);
    // The failure is logged in aerrorlog under the routine name. aerrorlog is not part of the
    // snapshot, and its row is still present after the rollback.
    QCOMPARE(dump(c, QStringLiteral("select procedurename from aerrorlog")), QStringList{"UpdateSettlementDetail"});

    // Ctrl+S runs OK: this time it saves.
    QTest::keyClick(e.form->invoiceList(), Qt::Key_S, Qt::ControlModifier);
    // With the hook cleared the save goes through, and it takes ST/11 because the rolled-back
    // attempt used no number.
    QVERIFY(!e.form->isVisible());
    QCOMPARE(e.form->settlementNo(), QStringLiteral("ST/11"));
    // A date in the frozen period stops before anything is written.
    Entry late(db);
    late.receiptOf(QStringLiteral("Harbour"), QStringLiteral("RV108"));
    late.form->optAuto->click();
    // The freeze date itself counts as frozen.
    late.form->dtpSettleDate->setDate(DemoData::FreezeDate);
    late.form->cmdOk->click();
    QCOMPARE(messages.texts().last(), QStringLiteral("The date must be later than Accounts Freeze Date"));
    QVERIFY(late.form->isVisible());
}

void TestSave::twoDesks()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    // Receipt 101 has 1917.00 open; two desks settle 1.00 at a time against one invoice.
    const Money before = settledOn(c, "losinvoiceheader", "ihsettledamount", "ihinvoiceid", 903);
    // Starts two helper processes, named by RACE_SAVER, on the same database with one shared start
    // time. Each saves count settlements of amount against receipt 101 and invoice 903. The lambda
    // returns their output lines.
    auto run = [&](int count, const QString &amount) -> QStringList {
        const qint64 start = QDateTime::currentMSecsSinceEpoch() + 700;
        QList<QProcess *> desks;
        for (int i = 0; i < 2; ++i) {
            auto *p = new QProcess(this);
            p->start(QStringLiteral(RACE_SAVER), {db.address(), QString::number(count), "101", "903", amount,
                                                  QString::number(start)});
            desks << p;
        }
        QStringList lines;
        for (QProcess *p : desks) {
            // A process still running after two minutes adds a timeout line, and its output is
            // read anyway.
            if (!p->waitForFinished(120000))
                lines << QStringLiteral("timeout");
            lines << QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
            delete p;
        }
        return lines;
    };
    QStringList lines;
    lines = run(15, QStringLiteral("1.00"));
    // 15 saves per desk, and all 30 must succeed.
    QCOMPARE(lines.filter(QStringLiteral("saved")).size(), 30);
    // 30 distinct numbers and ids 10 to 39 with none skipped mean no two saves took the same
    // number or id.
    QCOMPARE(c.scalar(QStringLiteral("select count(distinct csno) from customersettlementheader where receiptid = 101 and csid > 9")).toInt(), 30);
    QCOMPARE(c.scalar(QStringLiteral("select max(csid) from customersettlementheader")).toInt(), 39);
    // Thirty saves of 1.00 must add exactly 30.00 to the invoice.
    QCOMPARE(settledOn(c, "losinvoiceheader", "ihsettledamount", "ihinvoiceid", 903) - before, Money::fromCents(3000));

    // Both desks try to spend what is left at once: one of them is refused.
    const Money left = TextForms::toMoney(c.scalar(QStringLiteral("select rptamt - settledamt from vwadvancepaidreceiptsamounts where receiptid = 101")));
    // Each desk tries to settle the full remainder once, so only one save fits the receipt.
    lines = run(1, TextForms::amount(left));
    QCOMPARE(lines.filter(QStringLiteral("saved")).size(), 1);
    QCOMPARE(lines.filter(QStringLiteral("refused Can not Settle more than receipt amount")).size(), 1);
    // The receipt ends fully settled and not overspent.
    QCOMPARE(TextForms::toMoney(c.scalar(QStringLiteral("select rptamt - settledamt from vwadvancepaidreceiptsamounts where receiptid = 101"))), Money());
}

QTEST_MAIN(TestSave)
#include "tst_save.moc"
