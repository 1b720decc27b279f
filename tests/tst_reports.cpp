/*
 * Tests the reporting layer end to end: translating selection formulas into parameterised SQL,
 * opening report files against test databases of each engine, rendering them to PDF and reading
 * the text back with pdftotext, finding report files whatever their case, reading log-on settings,
 * and the preview windows and headless command-line host. The helpers in the anonymous namespace
 * render a report into a temporary folder, normalise the PDF text into comparable lines, catch
 * previews through a replaceable handler, and cap file sizes with an rlimit. Global state is
 * shared between tests: the preview handler, several environment variables and the master edit
 * flag. The cleanup slot closes every preview after each test function.
 */
#include "basdividozori.h"
#include "flexgrid.h"
#include "frmcust.h"
#include "frmmaster.h"
#include "report.h"
#include "reportfiles.h"
#include "reportlogon.h"
#include "reportoutput.h"
#include "reportpreview.h"
#include "reportrequests.h"
#include "selectionformula.h"
#include "testsupport.h"
#include "textforms.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <csignal>
#include <optional>
#include <sys/resource.h>

using namespace BasDiviDozori;

#include "entryfixture.h"

namespace {

// The folder of the test executable, used as the application folder; the shipped report files sit
// in its "reports" subfolder, as shippedText shows.
QString shippedReports()
{
    return QCoreApplication::applicationDirPath();
}

// The text of a PDF as pdftotext lays it out; pages separated by form feeds.
QString pdfText(const QString &file)
{
    // With -layout pdftotext keeps each printed row on one line, and the output name "-" sends the
    // text to standard output rather than a file.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    // On a timeout after 60 seconds or a non-zero exit, pdftotext's error text is returned instead
    // of PDF text, so every later contains() check fails and the failure message shows why.
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("pdftotext failed: ") +
            QString::fromLocal8Bit(p.readAllStandardError());
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Writes the report into a temporary folder and reads it back; the text is taken before the
// QTemporaryDir goes out of scope and removes the folder with the PDF. The page count writePdf
// returns is not used here.
QString renderedText(const Report &report)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("report.pdf"));
    report.writePdf(file);
    return pdfText(file);
}

// Texts that must stand in the PDF; the missing ones, to show in a failure.
QStringList missingFrom(const QString &text, const QStringList &expected)
{
    // An empty result means every expected text was found; callers join the result into the
    // QVERIFY2 message so a failure lists exactly what was absent.
    QStringList missing;
    for (const QString &e : expected)
        if (!text.contains(e))
            missing << e;
    return missing;
}

// Lines of the PDF text with their words joined by single blanks, so a test
// can ask for "HS603 24/02/2026 349.99 349.99" whatever the column widths.
QStringList pdfLines(const QString &text)
{
    // simplified() trims each line and collapses runs of blanks, so "  1   Central   SS903 "
    // becomes "1 Central SS903". It also removes the form feed that separates pages, so a test
    // that needs pages must split on '\f' before calling this.
    QStringList lines;
    for (const QString &line : text.split(u'\n'))
        lines << line.simplified();
    return lines;
}

// Makes the parent folders first, so tests can write nested paths in one call. A failed QVERIFY
// here returns from this helper only; the failure is recorded and the calling test carries on.
void writeFile(const QString &path, const QString &text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

// Reads a shipped report file by name; a file that cannot be opened gives an empty string, and a
// test that copies it then writes an empty report file.
QString shippedText(const QString &name)
{
    QFile f(shippedReports() + QStringLiteral("/reports/") + name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// A settlement of many invoices of customer 1, each its own sales invoice.
void bigSettlement(Connection &c, int csid, int invoices)
{
    Transaction t(c);
    // The header is fixed to company 1 and customer 1; its number is "BIG/" followed by csid, so
    // csid 500 gives "BIG/500".
    c.execute(
        QStringLiteral(
            "insert into customersettlementheader (companyid, csid, csno, csdate, customerid, "
            "departmentid, receiptid, cancelled, financialid) values (1, ?, ?, ?, 1, 1, 101, 0, "
            "3)"),
        {csid, QStringLiteral("BIG/%1").arg(csid), QDate(2026, 12, 5)});
    // Invoice i gets the id 70000 + i and the number BIG plus i padded to four digits; it is
    // invoiced at 100.00 plus i cents and settled at 1.00 plus i cents, so invoice 7 is BIG0007
    // with 100.07 invoiced and 1.07 settled.
    for (int i = 1; i <= invoices; ++i) {
        const int id = 70000 + i;
        c.execute(
            QStringLiteral(
                "insert into losinvoiceheader (ihcompanyid, ihshopid, ihinvoiceid, ihinvoiceno, "
                "ihinvoicedate, ihcustomerid, ihinvoiceamount, ihsettledamount) "
                "values (1, 1, ?, ?, ?, 1, ?, 0)"),
            {id, QStringLiteral("BIG%1").arg(i, 4, 10, QLatin1Char('0')), QDate(2026, 11, 1),
                QVariant::fromValue(Money::fromCents(10000 + i))});
        // The detail line number csdetailid is i itself, so detail lines run 1 to invoices in the
        // same order as the invoices.
        c.execute(
            QStringLiteral(
                "insert into customersettlementdetail (companyid, csid, csdetailid, losinvoiceid, "
                "shopid, invoiceamount, settlementamount) values (1, ?, ?, ?, 1, ?, ?)"),
            {csid, i, id, QVariant::fromValue(Money::fromCents(10000 + i)),
                QVariant::fromValue(Money::fromCents(100 + i))});
    }
    t.commit();
}

// The report each preview of these tests hands over instead of a window.
struct PreviewCatcher {
    PreviewCatcher()
    {
        // The handler captures this, so the catcher must stay where it was made while it is
        // installed; tests keep it as a local for their whole length.
        ReportPreview::setHandler([this](const Report &r) {
            titles << r.title();
            texts << renderedText(r);
        });
    }
    // Installing an empty handler makes previews open windows again once the catcher goes out of
    // scope.
    ~PreviewCatcher() { ReportPreview::setHandler({}); }
    QStringList titles;
    QStringList texts;
};

// The error log's procedure and context, in the order the errors were written; tests compare it
// with an empty list to show that nothing was logged.
QStringList loggedProcedures(Connection &c)
{
    return dump(c, QStringLiteral("select procedurename, context from aerrorlog order by errorid"));
}

// Files may grow no larger than this while it lives, as on a disk that is
// full: a write beyond it fails instead of ending the process.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The old limits are kept so the destructor can put them back, and the hard limit is
        // copied unchanged into the new one.
        getrlimit(RLIMIT_FSIZE, &m_old);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the old limit and the old signal handler, so only writes made while this object
    // lives are capped.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }
    // Copies are deleted because each copy would restore the limit and handler again when
    // destroyed.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    // The limits in force before construction, restored by the destructor.
    rlimit m_old {};
    // The SIGXFSZ handler std::signal returned, put back by the destructor.
    void (*m_handler)(int) = nullptr;
};

// Everything in a folder, hidden files included.
QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// The file's text as UTF-8, or an empty string when it cannot be opened; used to show an existing
// file kept its old contents.
QString fileText(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The host as a support engineer runs it over ssh: no display.
int runHost(const QStringList &arguments, const QString &folder, QString *out, QString *err)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With the display variables and the Qt platform variable removed, the host must manage
    // without a window system, as it would over ssh.
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    p.setProcessEnvironment(env);
    // The working folder is where relative names such as "out.pdf" are written, so tests can list
    // it afterwards.
    p.setWorkingDirectory(folder);
    p.start(QStringLiteral(HOST), arguments);
    if (!p.waitForFinished(120000))
        return -1;
    *out = QString::fromLocal8Bit(p.readAllStandardOutput());
    *err = QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

// The preview windows open now.
QList<QPrintPreviewDialog *> openPreviews()
{
    QList<QPrintPreviewDialog *> found;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (auto *p = qobject_cast<QPrintPreviewDialog *>(w); p && p->isVisible())
            found << p;
    return found;
}

// Clicks the preview's Zoom In button as the window system delivers a
// click, which a window blocked by a modal one never receives.
bool zoomsInOnAClick(QPrintPreviewDialog *preview)
{
    auto *view = preview->findChild<QPrintPreviewWidget *>();
    QToolButton *zoomIn = nullptr;
    for (QToolButton *b : preview->findChildren<QToolButton *>())
        if (b->defaultAction() && b->defaultAction()->text() == u"Zoom in")
            zoomIn = b;
    if (!view || !zoomIn || !preview->windowHandle())
        return false;
    const qreal before = view->zoomFactor();
    QTest::mouseClick(preview->windowHandle(), Qt::LeftButton, {},
        zoomIn->mapTo(preview, zoomIn->rect().center()));
    return view->zoomFactor() > before;
}

} // namespace

// Qt Test runs each private slot as a test; a slot ending in _data fills the table of rows its
// test is run with, and cleanup runs after each of them.
class TestReports : public QObject {
    Q_OBJECT
private slots:
    // Closing every preview after each test keeps windows from one test out of the next test's
    // openPreviews().
    void cleanup() { ReportPreview::closeAll(); }
    void formula_data();
    void formula();
    // The shared helpers add an "engine" column and a row for each database engine, so the test
    // runs once per engine.
    void hostileValueSelectsNothing_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void hostileValueSelectsNothing();
    void settlementReport_data();
    void settlementReport();
    void settlementOfSeveralPages();
    void otherCompanyWithTheSameId_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void otherCompanyWithTheSameId();
    void sourceReports_data();
    void sourceReports();
    void reportPaths_data();
    void reportPaths();
    void shopsFolder_data();
    void shopsFolder();
    void shopsReportsFoundInPosFolder();
    void fileFailures_data();
    void fileFailures();
    void badReportFiles_data();
    void badReportFiles();
    void logOnSettings();
    void otherDataSource();
    void entryPreview_data();
    void entryPreview();
    void browserPreview();
    void previewWindow();
    void commandLine_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void commandLine();
    void deepFormula_data();
    void deepFormula();
    void pdfWholeOrNotAtAll_data();
    void pdfWholeOrNotAtAll();
    void commandLinePdfFailures_data();
    void commandLinePdfFailures();
    void commandLineArguments_data();
    void commandLineArguments();
    void logOnPasswordFromTheInstallation();
    void previewOutlivesItsOpener_data();
    void previewOutlivesItsOpener();
    void previewUsableUnderModalWindows();
    void previewsCloseWhenTheApplicationQuits();
    void previewExport_data();
    void previewExport();
    void previewRestoresToMostOfTheScreen();
};

// Each row gives a formula, the SQL it must become, the values bound to its placeholders in order,
// and a fragment of the expected error; an empty error means the formula must be accepted.
// Accepted rows show field names lowered, every value replaced by "?", "!=" written as "<>", and
// doubled quotes inside text undone.
void TestReports::formula_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantList>("values");
    QTest::addColumn<QString>("error");

    QTest::newRow("credit note")
        << "{vwDebitCreditNote.dcncompanyid} = 1 and {vwDebitCreditNote.dcnID} = 17"
        << "vwdebitcreditnote.dcncompanyid = ? and vwdebitcreditnote.dcnid = ?"
        << QVariantList {1, 17} << "";
    QTest::newRow("browser's spacing") << " {vwCustomerSettlementHeader.companyid}= 1 and "
                                          "{vwCustomerSettlementHeader.SettlementID} =5"
                                       << "vwcustomersettlementheader.companyid = ? and "
                                          "vwcustomersettlementheader.settlementid = ?"
                                       << QVariantList {1, 5} << "";
    // The decimal 12.5 must come back as Money of 1250 cents, and the text 'CN''5' as CN'5 with
    // one quote.
    QTest::newRow("or, not, brackets, text, other operators")
        << "not ({vwDebitCreditNote.dcnno} <> 'CN''5' OR {vwDebitCreditNote.dcnamount} >= 12.5) "
           "and {vwDebitCreditNote.dcnID} != -3"
        << "not (vwdebitcreditnote.dcnno <> ? or vwdebitcreditnote.dcnamount >= ?) and "
           "vwdebitcreditnote.dcnid <> ?"
        << QVariantList {"CN'5", QVariant::fromValue(Money::fromCents(1250)), -3} << "";
    // A parameter written {?strNo} is looked up by name and bound like any other value, here
    // "CN201".
    QTest::newRow("value on the left, parameter")
        << "7 < {vwDebitCreditNote.dcnid} and {vwDebitCreditNote.dcnno} = {?strNo}"
        << "? < vwdebitcreditnote.dcnid and vwdebitcreditnote.dcnno = ?"
        << QVariantList {7, "CN201"} << "";
    // A formula of blanks only gives no SQL and no values, not an error.
    QTest::newRow("empty") << "   "
                           << "" << QVariantList {} << "";
    // The whole quoted text, quotes and the word "or" included, becomes one bound value, so it can
    // only be compared with, never added to the SQL.
    QTest::newRow("hostile text value")
        << "{vwDebitCreditNote.dcnno} = 'x'' or ''1''=''1'"
        << "vwdebitcreditnote.dcnno = ?" << QVariantList {"x' or '1'='1"} << "";
    // The position counts characters from 1: "{vwDebitCreditNote.dcnid}" is 25 characters and " =
    // 1" adds 4, so the ";" is character 30.
    QTest::newRow("hostile statement after a value")
        << "{vwDebitCreditNote.dcnid} = 1; drop table customersettlementdetail"
        << "" << QVariantList {} << "Malformed selection formula at character 30: unexpected \";\"";
    QTest::newRow("hostile field")
        << "{vwDebitCreditNote.dcnid; drop table x} = 1"
        << "" << QVariantList {} << "is not a field written {view.column}";
    // The field lookup knows no such column and returns nothing, which the translator turns into
    // an error naming the field.
    QTest::newRow("unknown column")
        << "{vwDebitCreditNote.password} = 1"
        << "" << QVariantList {}
        << "Unknown field {vwDebitCreditNote.password} in the selection formula";
    QTest::newRow("unknown view") << "{ausers.username} = 'admin'"
                                  << "" << QVariantList {} << "Unknown field {ausers.username}";
    QTest::newRow("unknown parameter") << "{vwDebitCreditNote.dcnid} = {?other}"
                                       << "" << QVariantList {} << "Unknown parameter {?other}";
    // Each comparison must have a field on one side, so a comparison of two values such as "1 = 1"
    // is refused.
    QTest::newRow("no field compared") << "{vwDebitCreditNote.dcnid} = 1 or 1 = 1"
                                       << "" << QVariantList {} << "a comparison must name a field";
    QTest::newRow("missing value") << "{vwDebitCreditNote.dcnid} ="
                                   << "" << QVariantList {} << "expected a field or a value";
    // The second "=" stands where a field or a value is expected.
    QTest::newRow("double equals") << "{vwDebitCreditNote.dcnid} == 1"
                                   << "" << QVariantList {} << "expected a field or a value";
    QTest::newRow("unclosed field") << "{vwDebitCreditNote.dcnid = 1"
                                    << "" << QVariantList {} << "a field is not closed";
    QTest::newRow("unclosed text") << "{vwDebitCreditNote.dcnno} = 'CN1"
                                   << "" << QVariantList {} << "a text value is not closed";
    QTest::newRow("unclosed bracket") << "({vwDebitCreditNote.dcnid} = 1"
                                      << "" << QVariantList {} << "expected \")\"";
    // Words that are neither a field, a value nor one of the accepted operators are refused, so no
    // further SQL can be written in.
    QTest::newRow("SQL words") << "{vwDebitCreditNote.dcnid} in (select 1)"
                               << "" << QVariantList {} << "\"in\" is neither a field nor a value";
    QTest::newRow("comment") << "{vwDebitCreditNote.dcnid} = 1 --"
                             << "" << QVariantList {} << "unexpected \"-\"";
}

// The field lookup accepts only the columns listed below, in any case, and returns them lowered as
// "table.column"; the parameter lookup knows only strNo.
void TestReports::formula()
{
    QFETCH(QString, formula);
    QFETCH(QString, sql);
    QFETCH(QVariantList, values);
    QFETCH(QString, error);
    const QHash<QString, QStringList> columns {
        {"vwdebitcreditnote", {"dcncompanyid", "dcnid", "dcnno", "dcnamount"}},
        {"vwcustomersettlementheader", {"companyid", "settlementid"}}};
    const SelectionFormula::FieldLookup fields =
        [&](const QString &table, const QString &column) -> std::optional<QString> {
        if (!columns.value(table.toLower()).contains(column.toLower()))
            return std::nullopt;
        return table.toLower() + u'.' + column.toLower();
    };
    const SelectionFormula::ParameterLookup parameters =
        [](const QString &name) -> std::optional<QVariant> {
        if (name == u"strNo")
            return QVariant(QStringLiteral("CN201"));
        return std::nullopt;
    };
    try {
        const SelectionFormula::Condition c =
            SelectionFormula::translate(formula, fields, parameters);
        // Getting here means the formula was accepted, so a row expecting an error fails, and the
        // message shows the SQL produced.
        QVERIFY2(error.isEmpty(), qPrintable(QStringLiteral("accepted: ") + c.sql));
        QCOMPARE(c.sql, sql);
        QCOMPARE(c.values.size(), values.size());
        for (int i = 0; i < values.size(); ++i) {
            // Whole numbers come back as 64-bit integers, so an expected Int is compared as
            // LongLong; text and Money must keep their own types.
            QCOMPARE(c.values[i].userType(),
                values[i].userType() == QMetaType::Int ? int(QMetaType::LongLong)
                                                       : values[i].userType());
            QCOMPARE(c.values[i].toString(), values[i].toString());
            // Money is compared as Money too, since the text comparison above alone would not
            // check the value's own type.
            if (values[i].userType() == qMetaTypeId<Money>())
                QCOMPARE(c.values[i].value<Money>(), values[i].value<Money>());
        }
    } catch (const RuntimeError &e) {
        // A refusal must be expected, carry the BadFormula number and contain the expected
        // fragment; its description is shown when it was not expected.
        QVERIFY2(!error.isEmpty(), qPrintable(e.description()));
        QCOMPARE(e.number(), ReportFiles::ErrorNumber::BadFormula);
        QVERIFY2(e.description().contains(error), qPrintable(e.description()));
    }
}

// Runs the settlement report with a formula that compares the customer name with a quoted text
// holding "or"; since that text is bound as one value it matches no customer and the report has no
// rows. The detail count before and after shows that nothing was changed.
void TestReports::hostileValueSelectsNothing()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    const QStringList before =
        dump(c, QStringLiteral("select count(*) from customersettlementdetail"));
    ReportRequest r = ReportRequests::settlement(shippedReports(), 1, 8, QStringLiteral("manager"));
    r.selectionFormula =
        QStringLiteral("{vwCustomerSettlementHeader.customername} = 'x'' or ''1''=''1'");
    Report none;
    QVERIFY_SQL(none = Report::open(c, r));
    // No rows means the text was compared as a name, not read as a condition.
    QCOMPARE(none.rowCount(), 0);
    // The same value spelled as the name it is finds the customer's settlements.
    r.selectionFormula =
        QStringLiteral("{vwCustomerSettlementHeader.customername} = 'Adriatic Foods' and "
                       "{vwCustomerSettlementHeader.cancelled} = 0");
    Report adriatic;
    QVERIFY_SQL(adriatic = Report::open(c, r));
    // The report has one row per settled invoice, so each settlement number is taken once, in the
    // order of the report's rows.
    QStringList numbers;
    for (int i = 0; i < adriatic.rowCount(); ++i)
        if (!numbers.contains(adriatic.value(i, QStringLiteral("csno")).toString()))
            numbers << adriatic.value(i, QStringLiteral("csno")).toString();
    QCOMPARE(numbers, (QStringList {"CS0009", "ST/1", "ST/10"}));
    QCOMPARE(dump(c, QStringLiteral("select count(*) from customersettlementdetail")), before);
}

// Each row names a settlement id and lines that must appear, after pdfLines normalises them,
// somewhere in the rendered text; a row is added for each engine.
void TestReports::settlementReport_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("csid");
    QTest::addColumn<QStringList>("lines");
    for (const QString &engine : TestDatabase::engines()) {
        QTest::addRow("%s: receipt over a shop and a head-office invoice", qPrintable(engine))
            << engine << 8
            << QStringList {"Varnet Trading Co. Customer Settlement Report", "Settlement ST/10",
                   "Settlement No. ST/10 Date 01/12/2026",
                   "Customer Adriatic Foods Department Wholesale",
                   "Source document Advance receipt RV101 Source date 02/03/2026",
                   "1 Central Shop SS903 03/04/2026 400.00 150.25",
                   "2 Head Quarters PV701 14/03/2026 150.00 150.00", "Invoices 2",
                   "Total settled 300.25", "Printed by manager on"};
        QTest::addRow("%s: credit note over two head-office documents", qPrintable(engine))
            << engine << 3
            << QStringList {"Settlement ST/2", "Customer Cedar Pharmacy Department Wholesale",
                   "Source document Credit note CN205",
                   "1 Head Quarters HS603 24/02/2026 349.99 349.99",
                   "2 Head Quarters DN206 06/03/2026 75.25 75.25", "Total settled 425.24"};
        QTest::addRow("%s: cancelled", qPrintable(engine))
            << engine << 7
            << QStringList {"Settlement ST/4", "Customer Granite Builders", "Advance receipt RV107",
                   "Status Cancelled: Entered against",
                   "1 Central Shop SS951 09/04/2026 500.00 500.00", "Total settled 500.00"};
        QTest::addRow("%s: goods return note of a shop", qPrintable(engine))
            << engine << 6
            << QStringList {"Source document Goods return note GRN505", "Shop Central Shop",
                   "1 Central Shop RB939", "190.40 190.40", "Total settled 190.40"};
    }
}

void TestReports::settlementReport()
{
    QFETCH(QString, engine);
    QFETCH(int, csid);
    QFETCH(QStringList, lines);
    TestDatabase db(engine);
    Report report;
    QVERIFY_SQL(
        report = Report::open(db.connection(),
            ReportRequests::settlement(shippedReports(), 1, csid, QStringLiteral("manager"))));
    QCOMPARE(report.title(), QStringLiteral("Customer Settlement Report"));
    // The normalised lines are joined back, so each expected line can be found as a substring
    // anywhere in the document.
    const QString text = pdfLines(renderedText(report)).join(u'\n');
    QVERIFY2(missingFrom(text, lines).isEmpty(),
        qPrintable(missingFrom(text, lines).join(u',') + QStringLiteral("\n---\n") + text));
    // Each of these settlements fits on a single page.
    QVERIFY(text.contains(QStringLiteral("Page 1 of 1")));
}

void TestReports::settlementOfSeveralPages()
{
    // 150 invoices are more than fit on one page, so the report must break across pages.
    TestDatabase db(QStringLiteral("sqlite"));
    const int invoices = 150;
    QVERIFY_SQL(bigSettlement(db.connection(), 500, invoices));
    Report report;
    QVERIFY_SQL(
        report = Report::open(db.connection(),
            ReportRequests::settlement(shippedReports(), 1, 500, QStringLiteral("manager"))));
    QCOMPARE(report.rowCount(), invoices);
    // pdftotext ends every page with a form feed; SkipEmptyParts drops the empty piece after the
    // last one, so the list holds exactly the pages.
    const QStringList pages = renderedText(report).split(u'\f', Qt::SkipEmptyParts);
    QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));
    QStringList seen;
    for (int p = 0; p < pages.size(); ++p) {
        const QStringList lines = pdfLines(pages[p]);
        // Every page has its header and its number, and the column headings
        // above the invoices it shows.
        QVERIFY(lines.contains(QStringLiteral("Varnet Trading Co. Customer Settlement Report")));
        QVERIFY(pages[p].contains(QStringLiteral("Page %1 of %2").arg(p + 1).arg(pages.size())));
        // An invoice line begins with its row number, the shop name and an invoice number starting
        // with BIG.
        static const QRegularExpression invoiceLine(QStringLiteral("^\\d+ Central Shop BIG"));
        // Each page must add at least one invoice line to those already seen.
        const qsizetype before = seen.size();
        for (const QString &line : lines)
            if (invoiceLine.match(line).hasMatch())
                seen << line;
        QVERIFY2(seen.size() > before,
            qPrintable(QStringLiteral("page %1 shows no invoice").arg(p + 1)));
        QVERIFY(lines.contains(
            QStringLiteral("No. Location Invoice No Invoice Date Invoice Amount Settle Amount")));
    }
    // Each invoice exactly once, in order, none lost at a page break.
    QCOMPARE(seen.size(), invoices);
    for (int i = 1; i <= invoices; ++i)
        QCOMPARE(seen[i - 1],
            QStringLiteral("%1 Central Shop BIG%2 01/11/2026 %3 %4")
                .arg(i)
                .arg(i, 4, 10, QLatin1Char('0'))
                .arg(TextForms::amount(Money::fromCents(10000 + i)),
                    TextForms::amount(Money::fromCents(100 + i))));
    // 150 x 1.00 + (1 + 2 + ... + 150) cents
    const QString last = pdfLines(pages.last()).join(u'\n');
    // 150 invoices at 1.00 make 150.00, and 1 + 2 + ... + 150 = 11325 cents make 113.25, which
    // together give 263.25.
    QVERIFY2(last.contains(QStringLiteral("Total settled 263.25")), qPrintable(last));
    QVERIFY(last.contains(QStringLiteral("Invoices 150")));
}

// The settlement of company 2 shares its id with one of company 1, so the report must filter on
// the company as well as the id.
void TestReports::otherCompanyWithTheSameId()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    // Company 2's first settlement has id 1, as company 1's CS0009 has.
    QVERIFY_SQL(c.execute(
        QStringLiteral("insert into customersettlementheader (companyid, csid, csno, csdate, "
                       "customerid, cancelled, financialid) values (2, 1, 'N/1', ?, 101, 0, 3)"),
        {QDate(2026, 12, 4)}));
    // The detail points at invoice 903 of shop 1, which the report shows as SS903, settled at
    // 12.34.
    QVERIFY_SQL(c.execute(QStringLiteral(
        "insert into customersettlementdetail (companyid, csid, csdetailid, losinvoiceid, shopid, "
        "invoiceamount, settlementamount) values (2, 1, 1, 903, 1, 400, 12.34)")));
    Report report;
    QVERIFY_SQL(report = Report::open(c,
                    ReportRequests::settlement(shippedReports(), 2, 1, QStringLiteral("manager"))));
    // A single row shows that company 1's details with the same id were not joined in.
    QCOMPARE(report.rowCount(), 1);
    const QString text = pdfLines(renderedText(report)).join(u'\n');
    const QStringList lines {"Varnet Services Ltd. Customer Settlement Report", "Settlement N/1",
        "Settlement No. N/1 Date 04/12/2026", "Customer Northwind Services",
        "1 Central Shop SS903 03/04/2026 400.00 12.34", "Invoices 1", "Total settled 12.34"};
    QVERIFY2(missingFrom(text, lines).isEmpty(),
        qPrintable(missingFrom(text, lines).join(u',') + QStringLiteral("\n---\n") + text));
    // None of company 1's settlement number, customer, invoices or company name may appear in
    // company 2's report.
    for (const char *companyOne : {"CS0009", "Adriatic", "HS601", "Varnet Trading"})
        QVERIFY2(!text.contains(QLatin1String(companyOne)), qPrintable(text));
}

// Each row names a source kind, the document id, its shop (0 for head-office documents), the
// report title it must have and lines that must appear; the title is compared exactly, its
// trailing blank included.
void TestReports::sourceReports_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("document");
    QTest::addColumn<int>("shop");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("lines");
    for (const QString &engine : TestDatabase::engines()) {
        // The still-open amount is the amount less what was settled: 503.50 - 425.24 = 78.26.
        QTest::addRow("%s: credit note", qPrintable(engine))
            << engine << int(SourceKind::CreditNote) << 205 << 0 << "Debit /Credit Note "
            << QStringList {"Credit Note CN205", "Customer Cedar Pharmacy", "Amount 503.50",
                   "Settled so far 425.24", "Still open 78.26"};
        // 2517.25 received less 600.25 settled leaves 1917.00 open.
        QTest::addRow("%s: advance receipt", qPrintable(engine))
            << engine << int(SourceKind::AdvanceReceipt) << 101 << 0 << "Receipts"
            << QStringList {"Receipt RV101", "Customer Adriatic Foods", "Amount received 2517.25",
                   "Settled so far 600.25", "Advance still open 1917.00"};
        QTest::addRow("%s: goods return note", qPrintable(engine))
            << engine << int(SourceKind::GoodsReturn) << 501 << 1 << "Goods Return Note"
            << QStringList {"Goods Return Note GRN501", "Customer Adriatic Foods Shop Central Shop",
                   "Amount returned 190.00", "Still open 190.00", "Printed by clerk on"};
        // 420.75 returned less 120.00 settled leaves 300.75 open.
        QTest::addRow("%s: special invoice return", qPrintable(engine))
            << engine << int(SourceKind::SpecialReturn) << 404 << 2 << "Special Invoice Return"
            << QStringList {"Special Invoice Return SPR404",
                   "Customer Delta Marine Shop Harbour Shop", "Amount returned 420.75",
                   "Settled so far 120.00", "Still open 300.75"};
    }
}

void TestReports::sourceReports()
{
    QFETCH(QString, engine);
    QFETCH(int, kind);
    QFETCH(int, document);
    QFETCH(int, shop);
    QFETCH(QString, title);
    QFETCH(QStringList, lines);
    TestDatabase db(engine);
    // The name of user 2 is looked up from the database and must be "clerk"; the report then
    // prints that name.
    const QString user = ReportRequests::userName(db.connection(), 2);
    QCOMPARE(user, QStringLiteral("clerk"));
    Report report;
    QVERIFY_SQL(report = Report::open(db.connection(),
                    ReportRequests::forSource(
                        SourceKind(kind), shippedReports(), 1, document, shop, user)));
    QCOMPARE(report.rowCount(), 1);
    QCOMPARE(report.title(), title);
    const QString text = pdfLines(renderedText(report)).join(u'\n');
    QVERIFY2(missingFrom(text, lines).isEmpty(),
        qPrintable(missingFrom(text, lines).join(u',') + QStringLiteral("\n---\n") + text));
}

// A file is written at onDisk inside a temporary folder and asked for by a Windows-style path with
// backslashes or in another case; found says whether resolve must return the file on disk or, when
// it is absent, the joined path unchanged.
void TestReports::reportPaths_data()
{
    QTest::addColumn<QString>("onDisk");
    QTest::addColumn<QString>("asked");
    QTest::addColumn<bool>("found");
    QTest::newRow("same case") << "reports/rptcrdrNote.rpt"
                               << "\\reports\\rptcrdrNote.rpt" << true;
    QTest::newRow("folder in other case") << "reports/rptSpecialInvReturn.rpt"
                                          << "\\Reports\\rptSpecialInvReturn.rpt" << true;
    QTest::newRow("file in other case") << "REPORTS/RPTCRDRNOTE.RPT"
                                        << "\\reports\\rptcrdrNote.rpt" << true;
    QTest::newRow("nested folders") << "Shop/Reports/Goods/RptGoodsReturn.rpt"
                                    << "/shop/reports/goods/rptgoodsreturn.rpt" << true;
    // Only the name matches case-insensitively; a different name, here with a "2" added, is not
    // found.
    QTest::newRow("another file") << "reports/rptcrdrNote2.rpt"
                                  << "\\reports\\rptcrdrNote.rpt" << false;
}

void TestReports::reportPaths()
{
    QFETCH(QString, onDisk);
    QFETCH(QString, asked);
    QFETCH(bool, found);
    QTemporaryDir dir;
    writeFile(dir.filePath(onDisk), QStringLiteral("title x\n"));
    const QString path = ReportFiles::join(dir.path(), asked);
    // The joined path begins with the base folder and a "/", even when the asked path starts with
    // a separator.
    QCOMPARE(path.left(dir.path().size() + 1), dir.path() + u'/');
    QCOMPARE(ReportFiles::resolve(path), found ? dir.filePath(onDisk) : path);
}

// Each occurrence of "accounts" in the path, in any case, becomes "POS":
// "/srv/Accounts/MyAccounts2" gives "/srv/POS/MyPOS2". A path without it comes back unchanged.
void TestReports::shopsFolder_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("shops");
    QTest::newRow("lower case") << "/opt/varnet/accounts"
                                << "/opt/varnet/POS";
    QTest::newRow("upper case, deeper") << "/opt/Varnet/ACCOUNTS/bin"
                                        << "/opt/Varnet/POS/bin";
    QTest::newRow("inside a word, twice") << "/srv/Accounts/MyAccounts2"
                                          << "/srv/POS/MyPOS2";
    QTest::newRow("no accounts folder") << "/opt/varnet/pos"
                                        << "/opt/varnet/pos";
}

void TestReports::shopsFolder()
{
    QFETCH(QString, folder);
    QFETCH(QString, shops);
    QCOMPARE(ReportFiles::shopsFolder(folder), shops);
}

// The shop report files exist only in the POS folder beside the accounts folder, in folders and
// names of mixed case; the requests name the accounts folder and must still find them there.
void TestReports::shopsReportsFoundInPosFolder()
{
    TestDatabase db(QStringLiteral("sqlite"));
    QTemporaryDir dir;
    const QString accounts = dir.filePath(QStringLiteral("Varnet/Accounts"));
    QVERIFY(QDir().mkpath(accounts));
    writeFile(dir.filePath(QStringLiteral("Varnet/pos/Reports/RPTGOODSRETURN.rpt")),
        shippedText(QStringLiteral("RptGoodsReturn.rpt")));
    writeFile(dir.filePath(QStringLiteral("Varnet/pos/reports/rptspecialinvreturn.RPT")),
        shippedText(QStringLiteral("rptSpecialInvReturn.rpt")));
    Report goods, special;
    QVERIFY_SQL(goods = Report::open(
                    db.connection(), ReportRequests::goodsReturn(accounts, 1, 501, "clerk")));
    // The resolved path is the file as it is spelled on disk, not as it was asked for.
    QCOMPARE(goods.path(), dir.filePath(QStringLiteral("Varnet/pos/Reports/RPTGOODSRETURN.rpt")));
    QCOMPARE(goods.value(0, QStringLiteral("grnhgoodsreturnnoteno")).toString(),
        QStringLiteral("GRN501"));
    QVERIFY_SQL(special = Report::open(
                    db.connection(), ReportRequests::specialReturn(accounts, 1, 401, "clerk")));
    QCOMPARE(special.value(0, QStringLiteral("ihinvoiceno")).toString(), QStringLiteral("SPR401"));
    // The accounts folder itself holds no shop reports.
    try {
        // A folder without "accounts" in its path is left as it is, and nothing was written there,
        // so the report file is not found.
        Report::open(db.connection(),
            ReportRequests::goodsReturn(dir.filePath("Varnet/Other"), 1, 501, "clerk"));
        QFAIL("opened a report that is not there");
    } catch (const RuntimeError &e) {
        QCOMPARE(e.number(), ReportFiles::ErrorNumber::FileNotFound);
    }
}

// problem says how the report file is broken: missing, a folder in place of the file, or a file
// that is not a valid report. message is the expected first message with %1 for the application
// folder, or empty when only one message is expected; procedure is the single error-log row
// expected.
void TestReports::fileFailures_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("problem");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("procedure");
    const QString notFound = "Report file '%1/reports/rpthqreceipt.rpt' not found in your system";
    QTest::newRow("receipt report missing")
        << int(SourceKind::AdvanceReceipt) << "missing" << notFound << "CallReportView|A";
    QTest::newRow("receipt report in use")
        << int(SourceKind::AdvanceReceipt) << "directory"
        << "The file '%1/reports/rpthqreceipt.rpt' is in use by another application."
        << "CallReportView|A";
    QTest::newRow("credit note report missing")
        << int(SourceKind::CreditNote) << "missing"
        << "Report file '%1/reports/rptcrdrNote.rpt' not found in your system"
        << "CallReportView|A";
    QTest::newRow("receipt report not understood") << int(SourceKind::AdvanceReceipt) << "garbled"
                                                   << ""
                                                   << "cmdPreview_Click |N/A";
    QTest::newRow("goods return report missing") << int(SourceKind::GoodsReturn) << "missing"
                                                 << ""
                                                 << "WIndowsprintGoodsReturn|A";
    QTest::newRow("special return report missing") << int(SourceKind::SpecialReturn) << "missing"
                                                   << ""
                                                   << "WindowsPrint|A";
}

// Opens a source report through the preview path with the application folder set to a temporary
// folder, so each kind of file failure can be arranged there.
void TestReports::fileFailures()
{
    QFETCH(int, kind);
    QFETCH(QString, problem);
    QFETCH(QString, message);
    QFETCH(QString, procedure);
    TestDatabase db(QStringLiteral("sqlite"));
    db.makeSession();
    // The global edit flag is set before the preview; it is shared by the whole test program.
    GStrMasterNewEditFlag = QStringLiteral("A");
    QTemporaryDir dir;
    if (problem == u"directory")
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("reports/rpthqreceipt.rpt"))));
    if (problem == u"garbled")
        writeFile(dir.filePath(QStringLiteral("reports/rpthqreceipt.rpt")),
            QStringLiteral("select *\nfrom x\nlayout\n"));
    PreviewCatcher previews;
    MessageRecorder messages;
    // The context starts from the session and only its application folder is replaced, so report
    // files are looked up in the temporary folder.
    ReportContext context = ReportContext::fromSession();
    context.applicationFolder = dir.path();
    ReportPreview::previewSource(
        nullptr, QStringLiteral("frmCust "), context, SourceKind(kind), 101, 1);
    // No preview may be handed over when the report cannot be opened.
    QVERIFY(previews.titles.isEmpty());
    QVERIFY(!messages.messages.isEmpty());
    if (!message.isEmpty()) {
        // The message with the full path, then the error report.
        QCOMPARE(messages.messages.first().text, message.arg(dir.path()));
        QCOMPARE(messages.messages.first().icon, QMessageBox::Critical);
        QCOMPARE(messages.messages.first().title, QStringLiteral("Varnet"));
        QCOMPARE(messages.messages.size(), 2);
    } else {
        QCOMPARE(messages.messages.size(), 1);
    }
    QCOMPARE(loggedProcedures(db.connection()), QStringList {procedure});
    // For goods return notes the last message names the file the request looked for under the
    // temporary folder.
    if (kind == int(SourceKind::GoodsReturn))
        QVERIFY(messages.texts().last().contains(
            dir.path() + QStringLiteral("/reports/RptGoodsReturn.rpt")));
}

void TestReports::badReportFiles_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QVariantList>("positional");
    QTest::addColumn<QString>("error");
    const QString head = "tables vwHqReceipt\nselect vwHqReceipt.receiptno\nfrom vwHqReceipt\n";
    QTest::newRow("unknown key") << head + "colour blue\n"
                                 << QVariantList {} << "line 4: \"colour blue\" is not understood";
    QTest::newRow("column outside details")
        << head + "report header\n    column a | {receiptno} | 10\n"
        << QVariantList {} << "line 5: columns belong under \"details\"";
    QTest::newRow("bad width") << head + "details\n    column a | {receiptno} | 0\n"
                               << QVariantList {} << "line 5: the width of a column is a per cent";
    QTest::newRow("unknown layout element")
        << head + "details\n    picture logo.png\n"
        << QVariantList {} << "\"picture\" is not a layout element";
    QTest::newRow("layout field the query does not read")
        << head + "report header\n    text {customername}\n"
        << QVariantList {} << "report header: {customername} is not a field the query reads";
    QTest::newRow("page number in the body")
        << head + "report header\n    text {page}\n"
        << QVariantList {} << "{page} belongs in the page header or footer";
    QTest::newRow("no query") << "title Nothing\n"
                              << QVariantList {} << "a report needs \"select\" and \"from\"";
    QTest::newRow("parameter without a value") << "parameter 1 intCompanyID integer\n" +
            head << QVariantList {} << "needs a value for parameter intCompanyID";
    // A text where a whole number is expected is refused rather than put into the query.
    QTest::newRow("parameter of the wrong type")
        << "parameter 1 intCompanyID integer\n" + head << QVariantList {"1 or 1=1"}
        << "parameter intCompanyID expects a whole number, not '1 or 1=1'";
    QTest::newRow("parameter that is not there")
        << head << QVariantList {1} << "has no parameter 1";
    // A report that takes the component's rows may not have its own query, and one that has none
    // needs the caller to hand the rows over.
    QTest::newRow("rows and a query") << "rows settlement history\n" +
            head << QVariantList {} << "a report that takes the component's rows has no \"select\"";
    QTest::newRow("rows the caller does not hand over")
        << "rows settlement history\n"
        << QVariantList {}
        << "shows the rows of settlement history, which only the component hands over";
    QTest::newRow("groups on a page it does not know")
        << head + "group by receiptno next page\n"
        << QVariantList {} << "group by reads: column [new page | same page]";
    // The names after "tables" must be plain table or view names, so "; drop" is refused.
    QTest::newRow("formula table that is not a name")
        << "tables vwHqReceipt; drop\nselect 1\nfrom vwHqReceipt\n"
        << QVariantList {} << "is not a table or view name";
}

// Each bad file must be refused with a description that contains the expected fragment and the
// file's path, and a number for a bad report or a bad parameter.
void TestReports::badReportFiles()
{
    QFETCH(QString, text);
    QFETCH(QVariantList, positional);
    QFETCH(QString, error);
    TestDatabase db(QStringLiteral("sqlite"));
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("bad.rpt")), text);
    ReportRequest r;
    r.path = dir.filePath(QStringLiteral("bad.rpt"));
    r.positional = positional;
    try {
        Report::open(db.connection(), r);
        QFAIL("a bad report file was accepted");
    } catch (const RuntimeError &e) {
        QVERIFY2(e.description().contains(error), qPrintable(e.description()));
        QVERIFY(e.description().contains(r.path));
        QVERIFY(e.number() == ReportFiles::ErrorNumber::BadReport ||
            e.number() == ReportFiles::ErrorNumber::BadParameter);
    }
}

// The settings file variable points at a file that does not exist yet and the override variables
// are cleared, so the first read gives the built-in defaults. Then the file supplies the user and
// password, and the environment overrides the database and, in turn, the password.
void TestReports::logOnSettings()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("reports.ini"));
    qputenv("K2_REPORT_SETTINGS", file.toUtf8());
    for (const char *v : {"K2_REPORT_DRIVER", "K2_REPORT_DSN", "K2_REPORT_DATABASE",
             "K2_REPORT_USER", "K2_REPORT_PASSWORD"})
        qunsetenv(v);
    ReportLogOn l = ReportLogOn::fromSettings();
    QCOMPARE((QStringList {l.driver, l.dataSource, l.database, l.user, l.password}),
        (QStringList {"pdsodbc.dll", "admindsnv2", "adminv2", "admin", "ueodvfwdi456"}));

    writeFile(file, QStringLiteral("[logon]\nuser=reporter\npassword=s3cret\n"));
    qputenv("K2_REPORT_DATABASE", "company7");
    l = ReportLogOn::fromSettings();
    QCOMPARE((QStringList {l.database, l.user, l.password}),
        (QStringList {"company7", "reporter", "s3cret"}));
    qputenv("K2_REPORT_PASSWORD", "fromenv");
    // A variable overrides the same value from the settings file.
    QCOMPARE(ReportLogOn::fromSettings().password, QStringLiteral("fromenv"));

    // l still holds the values read before the password variable was set, so the address gets the
    // file's password together with the database from the environment.
    const DatabaseAddress address = l.addressFor(QStringLiteral("postgresql://db.example:5433"));
    QCOMPARE(address.value("user"), QStringLiteral("reporter"));
    QCOMPARE(address.value("password"), QStringLiteral("s3cret"));
    QCOMPARE(address.value("dbname"), QStringLiteral("company7"));
    // The shown form of an address leaves out the password.
    QCOMPARE(address.shown(), QStringLiteral("postgresql://reporter@db.example:5433/company7"));
    // An address that names its own user, password and database keeps them instead of the
    // log-on's.
    const DatabaseAddress own = l.addressFor(QStringLiteral("postgresql://own:pw@db/x"));
    QCOMPARE((QStringList {own.value("user"), own.value("password"), own.value("dbname")}),
        (QStringList {"own", "pw", "x"}));
    // A service names its own user and database.
    const DatabaseAddress service = l.addressFor(QStringLiteral("service=acct"));
    QVERIFY(!service.sets("user"));
    QVERIFY(!service.sets("dbname"));
    // A file path is taken as a database file and passed through unchanged.
    QCOMPARE(l.addressFor(QStringLiteral("/srv/other.sqlite")).path(),
        QStringLiteral("/srv/other.sqlite"));
    qunsetenv("K2_REPORT_SETTINGS");
    qunsetenv("K2_REPORT_DATABASE");
    qunsetenv("K2_REPORT_PASSWORD");
}

// Two separate test databases: the report file names the second one in a "datasource" line, so its
// query runs there and sees a value changed only there.
void TestReports::otherDataSource()
{
    TestDatabase session(QStringLiteral("sqlite"));
    TestDatabase other(QStringLiteral("sqlite"));
    other.connection().execute(
        QStringLiteral("update debitcreditnote set dcnno = 'ELSEWHERE' where dcnid = 205"));
    QTemporaryDir dir;
    QString text = shippedText(QStringLiteral("rptcrdrNote.rpt"));
    writeFile(dir.filePath(QStringLiteral("reports/rptcrdrNote.rpt")),
        QStringLiteral("datasource ") + other.address() + u'\n' + text);
    Report report;
    QVERIFY_SQL(report = Report::open(
                    session.connection(), ReportRequests::creditNote(dir.path(), 1, 205)));
    QCOMPARE(report.value(0, QStringLiteral("dcnno")).toString(), QStringLiteral("ELSEWHERE"));

    // A server that cannot be reached: its address is named, never the password.
    writeFile(dir.filePath(QStringLiteral("reports/rptcrdrNote.rpt")),
        QStringLiteral("datasource postgresql://127.0.0.1:1\n") + text);
    // Only the password is set here; the user and database in the expected address come from the
    // log-on's other fields.
    ReportLogOn logOn;
    logOn.password = QStringLiteral("s3cret");
    try {
        Report::open(session.connection(), ReportRequests::creditNote(dir.path(), 1, 205), logOn);
        QFAIL("reached a server that is not there");
    } catch (const RuntimeError &e) {
        QCOMPARE(e.number(), ReportFiles::ErrorNumber::DataSource);
        QVERIFY2(
            e.description().contains(QStringLiteral("'postgresql://admin@127.0.0.1:1/adminv2'")),
            qPrintable(e.description()));
        // The password must appear nowhere in the error.
        QVERIFY(!e.description().contains(logOn.password));
    }
}

// Each row gives the source kind, the shop and document to pick, the information message expected
// instead of a preview, the title of the preview expected, and lines its text must contain. An
// empty title means no preview; shop credit notes never open one, even without a message.
void TestReports::entryPreview_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("shop");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("credit note") << int(SourceKind::CreditNote) << ""
                                 << "CN201"
                                 << ""
                                 << "Debit /Credit Note "
                                 << QStringList {"Credit Note CN201", "Customer Adriatic Foods",
                                        "Amount 501.50"};
    QTest::newRow("advance receipt")
        << int(SourceKind::AdvanceReceipt) << ""
        << "RV101"
        << ""
        << "Receipts"
        << QStringList {"Receipt RV101", "Customer Adriatic Foods", "Advance still open 1917.00"};
    QTest::newRow("goods return note") << int(SourceKind::GoodsReturn) << "Central"
                                       << "GRN501"
                                       << ""
                                       << "Goods Return Note"
                                       << QStringList {"Goods Return Note GRN501",
                                              "Customer Adriatic Foods", "Printed by manager on"};
    QTest::newRow("special invoice return")
        << int(SourceKind::SpecialReturn) << "Central"
        << "SPR401"
        << ""
        << "Special Invoice Return"
        << QStringList {
               "Special Invoice Return SPR401", "Amount returned 420.75", "Printed by manager on"};
    QTest::newRow("shop credit note: nothing") << int(SourceKind::ShopCreditNote) << "Central"
                                               << "SCN301"
                                               << ""
                                               << "" << QStringList {};
    QTest::newRow("no credit note") << int(SourceKind::CreditNote) << ""
                                    << ""
                                    << "Select a Debit/Credit Note number."
                                    << "" << QStringList {};
    QTest::newRow("no receipt") << int(SourceKind::AdvanceReceipt) << ""
                                << ""
                                << "Select a receipt number."
                                << "" << QStringList {};
    QTest::newRow("no goods return") << int(SourceKind::GoodsReturn) << "Central"
                                     << ""
                                     << "Select Goods Return number."
                                     << "" << QStringList {};
    QTest::newRow("no special return") << int(SourceKind::SpecialReturn) << ""
                                       << ""
                                       << "Select a Special Return Number."
                                       << "" << QStringList {};
    QTest::newRow("no shop credit note: nothing") << int(SourceKind::ShopCreditNote) << ""
                                                  << ""
                                                  << ""
                                                  << "" << QStringList {};
}

// Fills the entry window as a user would, clicks its preview button and checks which message,
// preview and error-log rows result.
void TestReports::entryPreview()
{
    QFETCH(int, kind);
    QFETCH(QString, shop);
    QFETCH(QString, document);
    QFETCH(QString, message);
    QFETCH(QString, title);
    QFETCH(QStringList, lines);
    TestDatabase db(QStringLiteral("sqlite"));
    Entry e(db);
    MessageRecorder messages;
    e.form->cboDept->setCurrentIndex(0);
    Entry::pick(e.form->cboCustomer, QStringLiteral("Adriatic"));
    // Other kinds switch the form to their source; for receipts the receipt list is cleared, so
    // only a pick below selects a receipt.
    if (SourceKind(kind) != SourceKind::AdvanceReceipt)
        e.form->chooseSource(SourceKind(kind));
    else
        e.form->cboReceipt->setCurrentIndex(-1);
    if (!shop.isEmpty())
        Entry::pick(e.form->cboShop, shop);
    // The list to pick the document from is found by the combo name sourceKindInfo gives for the
    // kind.
    QComboBox *list =
        e.form->findChild<QComboBox *>(QLatin1String(sourceKindInfo(SourceKind(kind)).combo));
    QVERIFY(list);
    if (!document.isEmpty())
        Entry::pick(list, document);
    // Setting up the form must raise no message, so any message below comes from the preview
    // button.
    QCOMPARE(messages.texts(), QStringList {});

    PreviewCatcher previews;
    auto *button = e.form->findChild<QPushButton *>(QStringLiteral("cmdPreview"));
    QVERIFY(button);
    QCOMPARE(button->text(), QStringLiteral("&Preview Refered Transaction"));
    QTest::mouseClick(button, Qt::LeftButton);

    if (!message.isEmpty()) {
        QCOMPARE(messages.texts(), QStringList {message});
        QCOMPARE(messages.messages.first().icon, QMessageBox::Information);
        QCOMPARE(messages.messages.first().title, QStringLiteral("Varnet"));
    } else {
        QCOMPARE(messages.texts(), QStringList {});
    }
    QCOMPARE(previews.titles, title.isEmpty() ? QStringList {} : QStringList {title});
    if (!title.isEmpty()) {
        const QString text = pdfLines(previews.texts.first()).join(u'\n');
        QVERIFY2(missingFrom(text, lines).isEmpty(),
            qPrintable(missingFrom(text, lines).join(u',') + QStringLiteral("\n---\n") + text));
    }
    QCOMPARE(loggedProcedures(db.connection()), QStringList {});
}

// A session of company 1 and user 3 opens the settlement browser; the row whose number column
// holds ST/2 is selected and previewed. Row 0 holds the headings, so the search starts at row 1.
void TestReports::browserPreview()
{
    TestDatabase db(QStringLiteral("sqlite"));
    db.makeSession(1, 3);
    MessageRecorder messages;
    PreviewCatcher previews;
    {
        FrmMaster browser;
        browser.Form_Load();
        FlexGrid *grid = browser.grid();
        int row = -1;
        for (int r = 1; r < grid->rows(); ++r)
            if (grid->textMatrix(r, FrmMaster::ColNumber) == u"ST/2")
                row = r;
        QVERIFY(row > 0);
        grid->selectWholeRow(row);
        auto *button = browser.findChild<QPushButton *>(QStringLiteral("cmdpreview"));
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(previews.titles, QStringList {"Customer Settlement Report"});
        const QString text = pdfLines(previews.texts.first()).join(u'\n');
        // The report names the session's user as the one who printed it.
        for (const char *line : {"Settlement No. ST/2 Date 20/09/2026", "Customer Cedar Pharmacy",
                 "Total settled 425.24", "Printed by auditor on"})
            QVERIFY2(text.contains(QLatin1String(line)), qPrintable(text));
    }
    // An empty grid: nothing happens.
    db.makeSession(2, 1);
    // In company 2's session the grid has the heading row and one empty row; clicking preview on
    // it neither opens a preview nor shows a message.
    FrmMaster empty;
    empty.Form_Load();
    QCOMPARE(empty.grid()->rows(), 2);
    QCOMPARE(empty.grid()->textMatrix(1, FrmMaster::ColNumber), QString());
    QTest::mouseClick(empty.findChild<QPushButton *>(QStringLiteral("cmdpreview")), Qt::LeftButton);
    QCOMPARE(previews.titles.size(), 1);
    QCOMPARE(messages.texts(), QStringList {});
    QCOMPARE(loggedProcedures(db.connection()), QStringList {});
}

// ReportPreview::show takes shared ownership of the report, opens a maximised, non-modal preview
// titled by the report, with export, print and zoom actions on its tool bars.
void TestReports::previewWindow()
{
    TestDatabase db(QStringLiteral("sqlite"));
    auto report = std::make_shared<const Report>(
        Report::open(db.connection(), ReportRequests::receipt(shippedReports(), 1, 101)));
    QPointer<QPrintPreviewDialog> dialog = ReportPreview::show(nullptr, report);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(!dialog->isModal());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Receipts"));
    QVERIFY(dialog->windowState() & Qt::WindowMaximized);
    QStringList actions;
    for (QToolBar *bar : dialog->findChildren<QToolBar *>())
        for (QAction *a : bar->actions())
            if (!a->text().isEmpty())
                actions << a->text();
    QVERIFY2(actions.contains(QStringLiteral("Export PDF...")), qPrintable(actions.join(u',')));
    QVERIFY2(actions.filter(QStringLiteral("Print"), Qt::CaseInsensitive).size() >= 1,
        qPrintable(actions.join(u',')));
    QVERIFY2(actions.filter(QStringLiteral("Zoom"), Qt::CaseInsensitive).size() >= 2,
        qPrintable(actions.join(u',')));
    dialog->close();
    // The dialog is deleted after it closes, and QTRY_VERIFY keeps processing events until the
    // QPointer is cleared.
    QTRY_VERIFY(!dialog);
}

void TestReports::commandLine()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QTemporaryDir dir;
    // The PDF name holds a blank, so the argument must reach the host as one name.
    const QString pdf = dir.filePath(QStringLiteral("ST 10.pdf"));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Runs the host headless with the test database's address before the given arguments; returns
    // -1 on a timeout or an abnormal exit, and fills err only when asked.
    auto run = [&](const QStringList &args, QString *err = nullptr) {
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(HOST), QStringList {"--database", db.address()} + args);
        if (!p.waitForFinished(120000))
            return -1;
        if (err)
            *err = QString::fromLocal8Bit(p.readAllStandardError());
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    };
    QString err;
    QCOMPARE(run({"--report", "rptCustomerSettlement", "--id", "8", "--pdf", pdf}, &err), 0);
    const QString text = pdfLines(pdfText(pdf)).join(u'\n');
    for (const char *line : {"Settlement ST/10", "Customer Adriatic Foods", "SS903", "PV701",
             "Total settled 300.25", "Printed by manager on"})
        QVERIFY2(text.contains(QLatin1String(line)), qPrintable(text + err));

    // An id that matches no record ends with exit code 1 and leaves no PDF behind.
    QCOMPARE(
        run({"--report", "rptCustomerSettlement", "--id", "999", "--pdf", dir.filePath("none.pdf")},
            &err),
        1);
    QVERIFY2(err.contains(QStringLiteral("no record of rptCustomerSettlement has the id 999")),
        qPrintable(err));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("none.pdf"))));
    // An unknown report name is an argument error, exit code 2.
    QCOMPARE(run({"--report", "rptNothing", "--id", "1", "--pdf", dir.filePath("x.pdf")}, &err), 2);
}

// Nesting of brackets and "not" is limited to 100: 99 of either is accepted, 100 is refused. Each
// "not (" counts twice, so 50 of them reach 100 and are refused. The rows of 100,000 must end in
// the same error.
void TestReports::deepFormula_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("sql");
    const QString field = QStringLiteral("{vwDebitCreditNote.dcnid} = 1");
    QTest::newRow("99 brackets") << QString(99, u'(') + field + QString(99, u')')
                                 << QString(99, u'(') + "vwdebitcreditnote.dcnid = ?" +
            QString(99, u')');
    QTest::newRow("99 nots") << QStringLiteral("not ").repeated(99) + field
                             << QStringLiteral("not ").repeated(99) + "vwdebitcreditnote.dcnid = ?";
    QTest::newRow("100 brackets") << QString(100, u'(') + field + QString(100, u')') << "";
    QTest::newRow("100 nots") << QStringLiteral("not ").repeated(100) + field << "";
    QTest::newRow("50 nots each before a bracket")
        << QStringLiteral("not (").repeated(50) + field + QString(50, u')') << "";
    QTest::newRow("100,000 brackets")
        << QString(100000, u'(') + field + QString(100000, u')') << "";
    QTest::newRow("100,000 nots") << QStringLiteral("not ").repeated(100000) + field << "";
    QTest::newRow("100,000 brackets never closed") << QString(100000, u'(') << "";
}

void TestReports::deepFormula()
{
    QFETCH(QString, formula);
    QFETCH(QString, sql);
    // Every field is accepted, so only the nesting decides whether a formula passes.
    const SelectionFormula::FieldLookup fields = [](const QString &table, const QString &column) {
        return std::optional<QString>(table.toLower() + u'.' + column.toLower());
    };
    try {
        const SelectionFormula::Condition c = SelectionFormula::translate(formula, fields);
        QVERIFY2(!sql.isEmpty(), "a formula nested too deep was accepted");
        QCOMPARE(c.sql, sql);
        // The one value bound is the 1 of the comparison, as a 64-bit integer.
        QCOMPARE(c.values, QVariantList {1LL});
    } catch (const RuntimeError &e) {
        // Only the first 300 characters are shown, since the formula itself may be very long.
        QVERIFY2(sql.isEmpty(), qPrintable(e.description().left(300)));
        QCOMPARE(e.number(), ReportFiles::ErrorNumber::BadFormula);
        QVERIFY2(e.description().contains(
                     QStringLiteral("nested more than 100 deep in brackets or \"not\"")),
            qPrintable(e.description().left(300)));
        // The message quotes the formula's start, not all of it.
        QVERIFY2(e.description().size() < 400, qPrintable(e.description().left(600)));
    }
}

// target says where the PDF goes: a new file, a file that is already there, or the full device;
// diskFull caps file sizes during the write; an empty error means the write must succeed.
void TestReports::pdfWholeOrNotAtAll_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("diskFull");
    QTest::addColumn<QString>("error");
    QTest::newRow("a new file") << "new" << false << "";
    QTest::newRow("a file that is there") << "existing" << false << "";
    QTest::newRow("a new file on a full disk")
        << "new" << true << "cannot be written: File too large; no file was made";
    QTest::newRow("a file that is there, on a full disk")
        << "existing" << true << "cannot be written: File too large; the file was left as it was";
    QTest::newRow("a full device")
        << "device" << false
        << "The PDF file '/dev/full' cannot be written: No space left on device";
}

// Writing the PDF must either give the whole file or leave no trace: no new file, the old file
// unchanged, and nothing created beside the device.
void TestReports::pdfWholeOrNotAtAll()
{
    QFETCH(QString, target);
    QFETCH(bool, diskFull);
    QFETCH(QString, error);
    TestDatabase db(QStringLiteral("sqlite"));
    Report report;
    QVERIFY_SQL(
        report = Report::open(db.connection(), ReportRequests::receipt(shippedReports(), 1, 101)));
    QTemporaryDir dir;
    // /dev/full fails every write with "No space left on device".
    const QString path = target == u"device" ? QStringLiteral("/dev/full")
                                             : dir.filePath(QStringLiteral("RV101.pdf"));
    if (target == u"existing")
        writeFile(path, QStringLiteral("the PDF of last month"));
    // The device folder is listed before the write, so any file the write makes beside the device
    // shows up below.
    const QStringList devices = entries(QStringLiteral("/dev"));
    QString failure;
    int pages = 0;
    {
        // The limit lives only for the write; it is lifted before pdfText and the checks read or
        // write files.
        std::optional<FileSizeLimit> full;
        if (diskFull)
            full.emplace(8192);
        try {
            pages = report.writePdf(path);
        } catch (const RuntimeError &e) {
            QCOMPARE(e.number(), ReportFiles::ErrorNumber::Output);
            failure = e.description();
        }
    }
    if (error.isEmpty()) {
        QCOMPARE(failure, QString());
        QCOMPARE(pages, 1);
        QVERIFY(pdfText(path).contains(QStringLiteral("Receipt RV101")));
        // Only the PDF is in the folder, so no temporary file was left behind.
        QCOMPARE(entries(dir.path()), QStringList {"RV101.pdf"});
        return;
    }
    QVERIFY2(failure.contains(error), qPrintable(failure));
    if (target == u"device") {
        // Nothing was made or renamed beside the device.
        QCOMPARE(entries(QStringLiteral("/dev")), devices);
        return;
    }
    // The message starts by naming the file that was asked for.
    QVERIFY2(
        failure.startsWith(QStringLiteral("The PDF file '%1'").arg(path)), qPrintable(failure));
    QCOMPARE(
        entries(dir.path()), target == u"existing" ? QStringList {"RV101.pdf"} : QStringList {});
    if (target == u"existing")
        QCOMPARE(fileText(path), QStringLiteral("the PDF of last month"));
}

// %1 stands for the temporary folder. A write failure ends with exit code 1, a --pdf that names no
// file that could be written ends with 2 before any writing; says is the exact line on standard
// error.
void TestReports::commandLinePdfFailures_data()
{
    QTest::addColumn<QString>("pdf");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    QTest::newRow("a full device")
        << "/dev/full" << 1
        << "The PDF file '/dev/full' cannot be written: No space left on device";
    QTest::newRow("a folder that is not there")
        << "%1/missing/ST10.pdf" << 2 << "The folder of --pdf, '%1/missing', does not exist.";
    QTest::newRow("a folder") << "%1" << 2 << "--pdf names the folder '%1'; give a file name.";
    QTest::newRow("nothing") << "" << 2 << "--pdf needs the name of the PDF file to write.";
}

// Whatever the failure, the host prints only the message line on standard error, nothing on
// standard output, and makes nothing in the folder or in the device folder.
void TestReports::commandLinePdfFailures()
{
    QFETCH(QString, pdf);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    TestDatabase db(QStringLiteral("sqlite"));
    QTemporaryDir dir;
    if (pdf.contains(u'%'))
        pdf = pdf.arg(dir.path());
    if (says.contains(u'%'))
        says = says.arg(dir.path());
    const QStringList devices = entries(QStringLiteral("/dev"));
    QString out, err;
    QCOMPARE(runHost({"--database", db.address(), "--report", "rptCustomerSettlement", "--id", "8",
                         "--pdf", pdf},
                 dir.path(), &out, &err),
        exitCode);
    QCOMPARE(err, says + u'\n');
    QCOMPARE(out, QString());
    QCOMPARE(entries(dir.path()), QStringList {});
    QCOMPARE(entries(QStringLiteral("/dev")), devices);
}

// whole is filled with the option, its largest value and the value given. 2147483647 is the
// largest value a 32-bit signed int holds, so 2147483648 is just beyond it. A report name is
// accepted in any case and with ".rpt", and is printed as the report is spelled.
void TestReports::commandLineArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    const QString whole = "%1 must be a whole number from 1 to %2, not '%3'.\n";
    const QString settlement = "rptCustomerSettlement";
    QTest::newRow("settlement") << QStringList {"--report", settlement, "--id", "8"} << 0
                                << "Wrote %1/out.pdf (rptCustomerSettlement, id 8, 1 page).\n";
    QTest::newRow("goods return note of its shop")
        << QStringList {"--report", "RptGoodsReturn", "--id", "501", "--shop", "1"} << 0
        << "Wrote %1/out.pdf (RptGoodsReturn, id 501, 1 page).\n";
    QTest::newRow("special return of its shop")
        << QStringList {"--report", "rptSpecialInvReturn.rpt", "--id", "404", "--shop", "2"} << 0
        << "Wrote %1/out.pdf (rptSpecialInvReturn, id 404, 1 page).\n";
    QTest::newRow("goods return note of another shop")
        << QStringList {"--report", "RptGoodsReturn", "--id", "501", "--shop", "2"} << 1
        << "Nothing to print: no record of RptGoodsReturn has the id 501 in shop 2.\n";
    // Refused before the database is opened: the address names none.
    QTest::newRow("id in words") << QStringList {"--report", settlement, "--id", "eight"} << 2
                                 << whole.arg("--id", "2147483647", "eight");
    QTest::newRow("id with letters after it") << QStringList {"--report", settlement, "--id", "8x"}
                                              << 2 << whole.arg("--id", "2147483647", "8x");
    QTest::newRow("id zero") << QStringList {"--report", settlement, "--id", "0"} << 2
                             << whole.arg("--id", "2147483647", "0");
    QTest::newRow("id below zero") << QStringList {"--report", settlement, "--id=-8"} << 2
                                   << whole.arg("--id", "2147483647", "-8");
    QTest::newRow("id beyond the column")
        << QStringList {"--report", settlement, "--id", "2147483648"} << 2
        << whole.arg("--id", "2147483647", "2147483648");
    QTest::newRow("goods return note without a shop")
        << QStringList {"--report", "RptGoodsReturn", "--id", "501"} << 2
        << "RptGoodsReturn prints a shop's document: it needs --shop, the shop's id.\n";
    QTest::newRow("special return without a shop")
        << QStringList {"--report", "rptspecialinvreturn", "--id", "404"} << 2
        << "rptSpecialInvReturn prints a shop's document: it needs --shop, the shop's id.\n";
    QTest::newRow("shop in words")
        << QStringList {"--report", "RptGoodsReturn", "--id", "501", "--shop", "Central"} << 2
        << whole.arg("--shop", "2147483647", "Central");
    QTest::newRow("company in words")
        << QStringList {"--report", settlement, "--id", "8", "--company", "one"} << 2
        << whole.arg("--company", "32767", "one");
    QTest::newRow("user beyond the column")
        << QStringList {"--report", settlement, "--id", "8", "--user", "40000"} << 2
        << whole.arg("--user", "32767", "40000");
    QTest::newRow("unknown report") << QStringList {"--report", "rptNothing", "--id", "8"} << 2
                                    << "Unknown report rptNothing: rptCustomerSettlement, "
                                       "rptcrdrNote, rpthqreceipt, RptGoodsReturn, "
                                       "rptSpecialInvReturn or rptSettlementHistory.\n";
}

// The folder is made canonical, since the host prints the full path of the PDF it wrote and the
// temporary folder may lie behind a symbolic link.
void TestReports::commandLineArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    TestDatabase db(QStringLiteral("sqlite"));
    QTemporaryDir dir;
    const QString folder = QFileInfo(dir.path()).canonicalFilePath();
    // What is refused is refused before the database is opened.
    const QString address = exitCode == 2 ? QStringLiteral("not-a-database.sqlite") : db.address();
    QString out, err;
    QCOMPARE(runHost(QStringList {"--database", address, "--pdf", "out.pdf"} + arguments, folder,
                 &out, &err),
        exitCode);
    // Success reports on standard output and failure on standard error, with nothing on the other
    // stream.
    QCOMPARE(exitCode == 0 ? out : err, says.contains(u'%') ? says.arg(folder) : says);
    QCOMPARE(exitCode == 0 ? err : out, QString());
    QCOMPARE(entries(folder), exitCode == 0 ? QStringList {"out.pdf"} : QStringList {});
    QVERIFY(!QFile::exists(QDir(folder).filePath(QStringLiteral("not-a-database.sqlite"))));
}

// Finds the log-on from, lowest first: built-in defaults, the installation's file in its reports
// folder, the user's settings file, then the environment. An installation without its file has no
// password.
void TestReports::logOnPasswordFromTheInstallation()
{
    QTemporaryDir dir;
    qputenv("K2_REPORT_SETTINGS", dir.filePath(QStringLiteral("user.ini")).toUtf8());
    for (const char *v : {"K2_REPORT_DRIVER", "K2_REPORT_DSN", "K2_REPORT_DATABASE",
             "K2_REPORT_USER", "K2_REPORT_PASSWORD"})
        qunsetenv(v);
    // An installation without its settings file knows no password.
    const QString bare = dir.filePath(QStringLiteral("bare"));
    QVERIFY(QDir().mkpath(bare + QStringLiteral("/reports")));
    ReportLogOn l = ReportLogOn::fromSettings(bare);
    QCOMPARE((QStringList {l.driver, l.dataSource, l.database, l.user, l.password}),
        (QStringList {"pdsodbc.dll", "admindsnv2", "adminv2", "admin", ""}));

    // The file shipped beside the report files holds the suite's log-on.
    QCOMPARE(ReportLogOn::fromSettings(shippedReports()).password, QStringLiteral("ueodvfwdi456"));
    // The installation's file sits in the reports folder of the application folder.
    QCOMPARE(ReportLogOn::installedFile(shippedReports()),
        shippedReports() + QStringLiteral("/reports/k2vs5017-reports.ini"));

    // An installation's own file, in a "Reports" folder; the user's file and
    // the environment still override it.
    const QString installed = dir.filePath(QStringLiteral("installed"));
    // The file is placed in a "Reports" folder; it must still be found, whatever the folder's
    // case.
    writeFile(installed + QStringLiteral("/Reports/k2vs5017-reports.ini"),
        QStringLiteral("[logon]\nuser=reports\npassword=fromInstallation\n"));
    l = ReportLogOn::fromSettings(installed);
    QCOMPARE((QStringList {l.user, l.password}), (QStringList {"reports", "fromInstallation"}));
    writeFile(dir.filePath(QStringLiteral("user.ini")), QStringLiteral("[logon]\npassword=mine\n"));
    l = ReportLogOn::fromSettings(installed);
    QCOMPARE((QStringList {l.user, l.password}), (QStringList {"reports", "mine"}));
    qputenv("K2_REPORT_PASSWORD", "fromenv");
    QCOMPARE(ReportLogOn::fromSettings(installed).password, QStringLiteral("fromenv"));
    qunsetenv("K2_REPORT_PASSWORD");
    qunsetenv("K2_REPORT_SETTINGS");
}

// The preview is opened from the entry window for a receipt or from the browser for a settlement,
// and each row gives the title expected.
void TestReports::previewOutlivesItsOpener_data()
{
    QTest::addColumn<QString>("opener");
    QTest::addColumn<QString>("title");
    QTest::newRow("entry window") << "frmCust"
                                  << "Receipts";
    QTest::newRow("browser") << "FrmMaster"
                             << "Customer Settlement Report";
}

// The preview must stay open and answer clicks after the window that opened it, and then the whole
// Entry fixture, are gone.
void TestReports::previewOutlivesItsOpener()
{
    QFETCH(QString, opener);
    QFETCH(QString, title);
    TestDatabase db(QStringLiteral("sqlite"));
    MessageRecorder messages;
    QPointer<QPrintPreviewDialog> preview;
    {
        Entry e(db);
        if (opener == u"frmCust") {
            e.receiptOf(QStringLiteral("Adriatic"), QStringLiteral("RV101"));
            QTest::mouseClick(
                e.form->findChild<QPushButton *>(QStringLiteral("cmdPreview")), Qt::LeftButton);
        } else {
            // The pointer is cleared after the delete, so the shared delete below deletes a null
            // pointer, which does nothing.
            delete e.form;
            e.form = nullptr;
            e.browser->show();
            QTest::mouseClick(
                e.browser->findChild<QPushButton *>(QStringLiteral("cmdpreview")), Qt::LeftButton);
        }
        // A real window is expected here, since no catcher is installed.
        QCOMPARE(openPreviews().size(), 1);
        preview = openPreviews().first();
        QCOMPARE(preview->windowTitle(), title);
        // The entry window closes (the browser's New ends), then the browser.
        delete e.form;
        e.form = nullptr;
        QVERIFY(preview);
        QVERIFY(preview->isVisible());
    }
    QVERIFY(preview);
    QVERIFY(preview->isVisible());
    QVERIFY(zoomsInOnAClick(preview));
    preview->close();
    QTRY_VERIFY(!preview);
    QCOMPARE(messages.texts(), QStringList {});
    QCOMPARE(loggedProcedures(db.connection()), QStringList {});
}

// The browser and the entry window over it are both application-modal, yet the preview must still
// receive clicks that go through the window system, before and after the entry window goes.
void TestReports::previewUsableUnderModalWindows()
{
    TestDatabase db(QStringLiteral("sqlite"));
    MessageRecorder messages;
    Entry e(db);
    // As in the host: the browser shown modally, and the entry window over it.
    e.browser->setWindowModality(Qt::ApplicationModal);
    e.browser->show();
    // The form is hidden first because a change of modality takes effect on a visible widget only
    // once it is hidden and shown again.
    e.form->hide();
    e.form->setWindowModality(Qt::ApplicationModal);
    e.form->show();
    e.receiptOf(QStringLiteral("Adriatic"), QStringLiteral("RV101"));
    QTest::mouseClick(
        e.form->findChild<QPushButton *>(QStringLiteral("cmdPreview")), Qt::LeftButton);
    QCOMPARE(openPreviews().size(), 1);
    QPointer<QPrintPreviewDialog> preview = openPreviews().first();
    // The click only reaches the preview once its window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(preview));
    QVERIFY(zoomsInOnAClick(preview));
    // The entry window closes; the browser is still modal.
    delete e.form;
    e.form = nullptr;
    QVERIFY(preview);
    QVERIFY(zoomsInOnAClick(preview));
    preview->close();
    QTRY_VERIFY(!preview);
    QCOMPARE(messages.texts(), QStringList {});
}

// When the application is about to quit, every preview hides at once and is deleted later, while
// other windows stay. closeAll closes them at once, so the pointers are cleared without waiting.
void TestReports::previewsCloseWhenTheApplicationQuits()
{
    TestDatabase db(QStringLiteral("sqlite"));
    auto receipt = std::make_shared<const Report>(
        Report::open(db.connection(), ReportRequests::receipt(shippedReports(), 1, 101)));
    auto note = std::make_shared<const Report>(
        Report::open(db.connection(), ReportRequests::creditNote(shippedReports(), 1, 205)));
    QPointer<QPrintPreviewDialog> first = ReportPreview::show(nullptr, receipt);
    QPointer<QPrintPreviewDialog> second = ReportPreview::show(nullptr, note);
    QWidget other;
    other.show();
    QVERIFY(first && second);
    // The aboutToQuit signal is emitted directly, as the application would on quitting, without
    // ending the test program.
    QVERIFY(QMetaObject::invokeMethod(qApp, "aboutToQuit"));
    QVERIFY(!first->isVisible());
    QVERIFY(!second->isVisible());
    QTRY_VERIFY(!first && !second);
    QVERIFY(other.isVisible());

    // A component that made its own application closes them as it ends.
    first = ReportPreview::show(nullptr, receipt);
    second = ReportPreview::show(nullptr, note);
    ReportPreview::closeAll();
    QVERIFY(!first);
    QVERIFY(!second);
    QVERIFY(other.isVisible());
}

// target and diskFull are as for the direct write; message is the one error message expected in
// the preview, with %1 for the file's path, or empty when the export must succeed.
void TestReports::previewExport_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("diskFull");
    QTest::addColumn<QString>("message");
    QTest::newRow("a new file") << "new" << false << "";
    QTest::newRow("a full device") << "device" << false
                                   << "Error 1014 in ExportPdf (Reports):\nThe PDF file "
                                      "'/dev/full' cannot be written: No space left on device";
    QTest::newRow("a file that is there, on a full disk")
        << "existing" << true
        << "Error 1014 in ExportPdf (Reports):\nThe PDF file '%1' cannot be written: File too "
           "large; the file was left as it was";
}

// Exports from the preview's own action while a timer plays the user in the save dialog and in the
// question about replacing a file, then checks the messages and the files.
void TestReports::previewExport()
{
    QFETCH(QString, target);
    QFETCH(bool, diskFull);
    QFETCH(QString, message);
    TestDatabase db(QStringLiteral("sqlite"));
    db.makeSession();
    auto report = std::make_shared<const Report>(
        Report::open(db.connection(), ReportRequests::receipt(shippedReports(), 1, 101)));
    QPointer<QPrintPreviewDialog> preview = ReportPreview::show(nullptr, report);
    QVERIFY(preview);
    QTemporaryDir dir;
    const QString path = target == u"device" ? QStringLiteral("/dev/full")
                                             : dir.filePath(QStringLiteral("RV101.pdf"));
    if (target == u"existing")
        writeFile(path, QStringLiteral("the PDF of last month"));
    MessageRecorder messages;
    // The user names the file in the save dialog, and agrees to replace one
    // that is there. Each click comes later, from an event of its own, as the
    // question it may raise runs a loop of its own.
    QTimer user;
    // Every 20 ms the timer looks at the active modal window: in the file dialog it types the path
    // and presses Save, in a question it presses Yes.
    user.setInterval(20);
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget *modal = QApplication::activeModalWidget();
        QAbstractButton *button = nullptr;
        if (auto *files = qobject_cast<QFileDialog *>(modal)) {
            auto *name = files->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            // Once the name is typed, nothing more is done in the dialog, so Save is not pressed
            // again while the dialog is still answering it.
            if (name->text() == path)
                return;
            name->setText(path);
            button = files->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Save);
        } else if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            button = box->button(QMessageBox::Yes);
        }
        // The click is queued for its own event, so it runs inside the dialog's or question's
        // event loop rather than inside this timer's handler.
        if (button)
            QTimer::singleShot(0, button, &QAbstractButton::click);
    });
    user.start();
    {
        // The size limit covers only the export, which runs the dialogs' event loops inside
        // trigger() and returns when they are done.
        std::optional<FileSizeLimit> full;
        if (diskFull)
            full.emplace(8192);
        QAction *exportPdf = preview->findChild<QAction *>(QStringLiteral("actionExportPdf"));
        QVERIFY(exportPdf);
        exportPdf->trigger();
    }
    user.stop();
    QVERIFY(preview);
    if (message.isEmpty()) {
        QCOMPARE(messages.texts(), QStringList {});
        QVERIFY(pdfText(path).contains(QStringLiteral("Receipt RV101")));
    } else {
        QCOMPARE(
            messages.texts(), QStringList {message.contains(u'%') ? message.arg(path) : message});
        QCOMPARE(messages.messages.first().icon, QMessageBox::Critical);
    }
    if (target == u"existing")
        QCOMPARE(fileText(path), QStringLiteral("the PDF of last month"));
    // The device case has no file in the temporary folder to check.
    if (target != u"device")
        QCOMPARE(entries(dir.path()), QStringList {"RV101.pdf"});
    preview->close();
    QTRY_VERIFY(!preview);
}

// The preview opens maximised; restoring it gives three quarters of the available area of the
// primary screen, so an area of 1920 by 1040 gives 1440 by 780.
void TestReports::previewRestoresToMostOfTheScreen()
{
    TestDatabase db(QStringLiteral("sqlite"));
    auto report = std::make_shared<const Report>(
        Report::open(db.connection(), ReportRequests::receipt(shippedReports(), 1, 101)));
    QPointer<QPrintPreviewDialog> preview = ReportPreview::show(nullptr, report);
    QVERIFY(preview->windowState() & Qt::WindowMaximized);
    preview->showNormal();
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    QCOMPARE(preview->size(), screen * 3 / 4);
    preview->close();
    QTRY_VERIFY(!preview);
}

// QTEST_MAIN makes the application object the widgets need and runs every test slot of
// TestReports.
QTEST_MAIN(TestReports)
#include "tst_reports.moc"
