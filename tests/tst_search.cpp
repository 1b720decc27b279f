/*
 * Tests settlement search at two levels. The Search helpers (sorting grid rows, finding the first
 * row that starts with a text, escaping LIKE patterns and building Search All statements) are
 * checked against plain lists and against demo data on every engine TestDatabase::engines()
 * returns. The FrmMaster browser is then driven through key clicks, mouse clicks, paste and drop.
 * Browser builds a session, loads and shows the form, and attaches a QAbstractItemModelTester to
 * the grid model so every model change is checked while a test runs. Each database test builds its
 * own TestDatabase, so inserts made by one data row never reach another.
 */
#include "basdividozori.h"
#include "demodata.h"
#include "flexgrid.h"
#include "frmmaster.h"
#include "schema.h"
#include "search.h"
#include "testsupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QUrl>

using namespace BasDiviDozori;

namespace {

// Start date of the browser's date window, passed to searchAllQuery and browserQuery by the tests
// that do not need a narrower window.
const QDate WindowStart(2026, 5, 24);

// Settlement numbers of a statement's rows, in its order.
QStringList numbers(Connection &connection, const BoundQuery &q)
{
    QStringList got;
    // The statement is run with its bound parameters, so texts under test reach the engine only as
    // values.
    RecordSet rs = connection.openRecordSet(q.sql, q.params);
    for (; !rs.eof(); rs.moveNext())
        got << rs.field(1).toString();
    return got;
}

// Customers whose names hold quotes, wildcards, backslashes and non-Latin
// letters, each with one settlement of the current year, and near-twins that
// an unescaped pattern would match too.
const QStringList HostileNames {
    "O'Brien & Sons",
    "100% Pure",
    "Plain 100 Pure",
    "A_B Traders",
    "AxB Traders",
    "Back\\slash Ltd",
    "Backslash Inc",
    QString::fromUtf8("Ørsted Тест 東京"),
};

// Adds one customer and one live settlement per hostile name, dated inside the current year and in
// department 1, so every name can be found by a year-wide Search All.
void addHostileCustomers(Connection &c)
{
    // The offsets give each name its own ids: for i = 2 the customer is 52 and its settlement is
    // 102, numbered H/3.
    for (int i = 0; i < HostileNames.size(); ++i) {
        c.execute(
            QStringLiteral(
                "insert into acustomermaster (companyid, customerid, customername, currencyid) "
                "values (1, ?, ?, 1)"),
            {50 + i, HostileNames[i]});
        c.execute(
            QStringLiteral(
                "insert into customersettlementheader (companyid, csid, csno, csdate, customerid, "
                "departmentid, cancelled, financialid) values (1, ?, ?, ?, ?, 1, 0, 3)"),
            {100 + i, QStringLiteral("H/%1").arg(i + 1), QDate(2026, 12, 5), 50 + i});
    }
}

// Owns one shown FrmMaster and drives it through its named child widgets as a user would, reading
// results back from the grid.
struct Browser {
    explicit Browser(TestDatabase &db, qint16 department = 0)
    {
        // The session must exist before Form_Load, which loads the grid under that company and
        // department; department 0 lists every department, as the searchAll rows with department 0
        // show.
        db.makeSession(1, 1, department);
        form = std::make_unique<FrmMaster>();
        form->Form_Load();
        form->show();
        // Makes the form the active window so that key clicks sent to its widgets are handled with
        // focus, as during real typing.
        QApplication::setActiveWindow(form.get());
        // In QtTest mode any inconsistent signal or index from the grid model, during any later
        // sort, reset or search, fails the running test.
        tester = std::make_unique<QAbstractItemModelTester>(
            grid()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    }
    template <typename T> T *control(const char *name) const
    {
        return form->findChild<T *>(QLatin1String(name));
    }
    QComboBox *combo(const char *name) const { return control<QComboBox>(name); }
    QLineEdit *text() const { return control<QLineEdit>("txtsearch"); }
    FlexGrid *grid() const { return form->grid(); }
    // Starts at row 1 because row 0 holds the headings.
    QStringList column(int c) const
    {
        QStringList texts;
        for (int r = 1; r < grid()->rows(); ++r)
            texts << grid()->textMatrix(r, c);
        return texts;
    }
    // Reads the text in the grid's current row, which the searches move.
    QString current(int c) const { return grid()->textMatrix(grid()->row(), c); }
    // Chooses a heading as the user does: with the arrow keys on the list.
    void choose(const char *comboName, const QString &heading) const
    {
        // Uses the combo's own text list, so the heading must be spelt exactly as the combo shows
        // it.
        QComboBox *box = combo(comboName);
        box->setFocus();
        const int wanted = box->findText(heading);
        // A failed QVERIFY here returns only from choose, but the test is still marked failed.
        QVERIFY(wanted >= 0);
        // Steps one entry per key press, so the combo raises the same change signals a user's
        // arrow keys would, including on entries passed along the way.
        while (box->currentIndex() != wanted)
            QTest::keyClick(box, box->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
    }
    void type(const QString &t) const
    {
        // Each character arrives as its own key event, so find-as-you-type runs once per
        // character, not once for the whole string.
        text()->setFocus();
        QTest::keyClicks(text(), t);
    }
    // Builds one letter per enabled button, in the order New, Edit, Delete, Preview: "NEP" means
    // only Delete is disabled.
    QString enabled() const
    {
        QString s;
        for (auto [name, letter] :
            {std::pair {"cmdnew", 'N'}, {"CmdEdit", 'E'}, {"CmdDelete", 'D'}, {"cmdpreview", 'P'}})
            if (control<QPushButton>(name)->isEnabled())
                s += QLatin1Char(letter);
        return s;
    }
    // Members are destroyed in reverse order, so the tester is gone before the form and its grid
    // model.
    std::unique_ptr<FrmMaster> form;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

// Builds the order a sort is expected to give: letters compared upper-cased, and a stable sort
// keeps equal texts in their input order.
QStringList sortedCopy(QStringList list, Qt::SortOrder order = Qt::AscendingOrder)
{
    std::stable_sort(list.begin(), list.end(), [&](const QString &a, const QString &b) {
        const int c = QString::compare(a.toUpper(), b.toUpper());
        // Descending flips the comparison rather than reversing the result, so equal texts keep
        // their input order in both directions.
        return order == Qt::AscendingOrder ? c < 0 : c > 0;
    });
    return list;
}

} // namespace

class TestSearch : public QObject {
    Q_OBJECT
private slots:
    void sortedRows_data();
    void sortedRows();
    void sortColumnAndMode();
    void findFirst_data();
    void findFirst();
    void findFirstReadsFewCells();
    void containsPattern();

    void searchAll_data();
    void searchAll();
    void cancelledFlag_data();
    void cancelledFlag();
    void hostileText_data();
    void hostileText();
    void newestThousandAreKept_data();
    void newestThousandAreKept();
    void emptyTextIsTheBrowserWindow_data();
    void emptyTextIsTheBrowserWindow();
    void schemaWithoutTrigramExtension();

    void sortByHeading_data();
    void sortByHeading();
    void directionClearsTheColumn();
    void findAsYouType();
    void findScrollsToTheFirstMatch();
    void keyDoesNotSortAgain();
    void arrowAndEnterKeys();
    void searchAllFromTheWindow_data();
    void searchAllFromTheWindow();
    void searchAllNeitherYesNorNoChangesNothing();
    void savedRowsRefreshAfterSearchAll_data();
    void savedRowsRefreshAfterSearchAll();
    void searchAllEndsOnTheHighestId_data();
    void searchAllEndsOnTheHighestId();
    void textPutInWithoutTypingSearches_data();
    void textPutInWithoutTypingSearches();
};

// Each mode number is cast to Search::SortMode, and each row's name says which order it expects.
void TestSearch::sortedRows_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QStringList>("sorted");
    // Upper-cased, "ST/10" comes before "ST/2" because '1' sorts before '2', and "st/2" ties with
    // nothing.
    const QStringList numbers {"ST/10", "RT/1", "ST/9", "st/2"};
    QTest::newRow("string ascending, letters without regard to case")
        << 7 << numbers << QStringList {"RT/1", "ST/10", "st/2", "ST/9"};
    QTest::newRow("string descending")
        << 8 << numbers << QStringList {"ST/9", "st/2", "ST/10", "RT/1"};
    QTest::newRow("equal texts keep their order")
        << 7 << QStringList {"b", "A", "a", "C"} << QStringList {"A", "a", "b", "C"};
    // Numeric cells sort by value, so -3, 2.5, 9, 10 come first; the empty cell and plain text
    // follow.
    QTest::newRow("generic: numbers by value before texts")
        << 1 << QStringList {"10", "abc", "9", "2.5", "", "-3"}
        << QStringList {"-3", "2.5", "9", "10", "", "abc"};
    // Descending puts text first, then numbers from the largest: abc, 100, 10, 9.
    QTest::newRow("generic descending")
        << 2 << QStringList {"10", "abc", "9", "100"} << QStringList {"abc", "100", "10", "9"};
}

void TestSearch::sortedRows()
{
    QFETCH(int, mode);
    QFETCH(QStringList, cells);
    QFETCH(QStringList, sorted);
    // Rows 1.. as in the grid, row 0 being the heading.
    const std::vector<int> order = Search::sortedRows(
        1, int(cells.size()), [&](int row) { return cells.at(row - 1); }, Search::SortMode(mode));
    QStringList got;
    // The result is a permutation of row numbers; mapping it back gives the cell order for the
    // comparison.
    for (int row : order)
        got << cells.at(row - 1);
    QCOMPARE(got, sorted);
}

void TestSearch::sortColumnAndMode()
{
    // A heading holding "date" in any case sorts by column 1 whatever column is passed; any other
    // heading keeps its own column.
    QCOMPARE(Search::sortColumn(QStringLiteral("Date"), 2), 1);
    QCOMPARE(Search::sortColumn(QStringLiteral("Invoice DATE"), 4), 1);
    QCOMPARE(Search::sortColumn(QStringLiteral("Customer Name"), 4), 4);
    // A text that reads as a number, blanks around it included, picks a generic mode; anything
    // else, the empty text too, picks a string mode.
    QCOMPARE(Search::sortMode(true, u"125"), Search::SortMode::GenericAscending);
    QCOMPARE(Search::sortMode(false, u" 12.5 "), Search::SortMode::GenericDescending);
    QCOMPARE(Search::sortMode(true, u"ST/1"), Search::SortMode::StringAscending);
    QCOMPARE(Search::sortMode(false, u""), Search::SortMode::StringDescending);
}

// Expected rows are grid rows counted from 1, with 0 for no match; every list is already in
// case-blind string order, the order findFirst searches.
void TestSearch::findFirst_data()
{
    QTest::addColumn<QStringList>("cells");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("row"); // 0: none
    const QStringList numbers {"RT/1", "RT/2", "ST/1", "ST/10", "ST/12", "ST/120", "ST/2", "ST/9"};
    // "ST/1" matches ST/1 at row 3 before ST/10 and ST/12, because the first row starting with the
    // text wins.
    QTest::newRow("first number starting with the text") << numbers << "ST/1" << 3;
    QTest::newRow("longer text") << numbers << "ST/12" << 5;
    QTest::newRow("lower case finds upper case") << numbers << "st/9" << 8;
    QTest::newRow("leading blank is trimmed") << numbers << " RT/2" << 2;
    QTest::newRow("nothing matches") << numbers << "ST/3" << 0;
    QTest::newRow("before every row") << numbers << "A" << 0;
    QTest::newRow("after every row") << numbers << "Z" << 0;
    QTest::newRow("first of equal rows wins")
        << QStringList {"Adriatic Foods", "Adriatic Foods", "Adriatic Foods", "Blue Line", "Cedar",
               "Delta"}
        << "adr" << 1;
    QTest::newRow("lower-case name among capitalised ones")
        << QStringList {"adriatic foods", "Blue Line", "CEDAR", "delta"} << "D" << 4;
    // String order puts "12" at row 3, before "120" and "125", so the plain prefix is found first.
    QTest::newRow("numbers: 12 finds the first cell starting with 12")
        << QStringList {"1", "100", "12", "120", "125", "13", "2"} << "12" << 3;
    QTest::newRow("one empty row") << QStringList {""} << "x" << 0;
}

void TestSearch::findFirst()
{
    QFETCH(QStringList, cells);
    QFETCH(QString, typed);
    QFETCH(int, row);
    // The row count passed includes the heading row, so n cells are passed as n + 1.
    const std::optional<int> found = Search::findFirst(
        int(cells.size()) + 1, [&](int r) { return cells.at(r - 1); }, typed);
    QCOMPARE(found.value_or(0), row);
}

// 100000 zero-padded cells from N000000 to N099999, already in order; "N0420" first matches
// N042000 at list index 42000, which is grid row 42001.
void TestSearch::findFirstReadsFewCells()
{
    QStringList cells;
    for (int i = 0; i < 100000; ++i)
        cells << QStringLiteral("N%1").arg(i, 6, 10, QLatin1Char('0'));
    // Counts reader calls to prove the search halves its range rather than scanning.
    int reads = 0;
    const std::optional<int> found = Search::findFirst(
        int(cells.size()) + 1,
        [&](int r) {
            ++reads;
            return cells.at(r - 1);
        },
        QStringLiteral("N0420"));
    QCOMPARE(found.value_or(0), 42001);
    // A halving search over 100000 rows needs about 17 reads; a scan would make 42001.
    QVERIFY2(reads <= 18, qPrintable(QString::number(reads)));
}

void TestSearch::containsPattern()
{
    // The text is wrapped in % for a contains match, and %, _ and the backslash are each escaped
    // with a backslash so they match only themselves.
    QCOMPARE(
        Search::containsPattern(QStringLiteral("50%_a\\b")), QStringLiteral("%50\\%\\_a\\\\b%"));
    // A quote is left as it is, since the pattern is bound as a value rather than spliced into
    // SQL.
    QCOMPARE(Search::containsPattern(QStringLiteral("O'Brien")), QStringLiteral("%O'Brien%"));
}

// Every case runs once per engine; results come highest number first, as Search All lists them.
void TestSearch::searchAll_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("department");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("found"); // highest numbers first
    const QStringList everyLive {"ST/10", "ST/9", "ST/3", "ST/2", "ST/1", "RT/2", "RT/1"};
    for (const QString &e : TestDatabase::engines()) {
        auto row = [&](const char *name, int department, const char *heading, const QString &text,
                       const QStringList &found) {
            QTest::newRow(qPrintable(e + u' ' + QLatin1String(name)))
                << e << department << QString::fromLatin1(heading) << text << found;
        };
        // The number is matched anywhere in it, so "T/1" finds ST/10, ST/1 and RT/1.
        row("number", 0, "Settlment No", "T/1", {"ST/10", "ST/1", "RT/1"});
        row("number in lower case", 0, "Settlment No", "st/1", {"ST/10", "ST/1"});
        row("customer name, outside the date window too", 0, "Customer Name", "adriatic",
            {"ST/10", "ST/1"});
        row("date with slashes", 0, "Date", "20/09/2026", {"ST/2"});
        // Dates are matched as day/month/year text, so "10/2026" finds the October settlements
        // RT/1 and RT/2.
        row("month and year with a slash", 0, "Date", "10/2026", {"RT/2", "RT/1"});
        row("date with hyphens", 0, "Date", "20-09-2026", {"ST/2"});
        // Hyphens are read as day-month-year too, so a year-first text matches nothing.
        row("hyphens are day-month-year", 0, "Date", "2026-09", {});
        // References are matched against prefixed numbers such as RV10 for receipts, CN for credit
        // notes, GRN and SPR for returns.
        row("receipt number", 0, "Ref No", "RV10", {"ST/10", "ST/9", "ST/4", "ST/1"});
        row("credit note number", 0, "Ref No", "cn205", {"ST/2"});
        row("goods return note number", 0, "Ref No", "GRN", {"ST/3"});
        row("special invoice return number", 0, "Ref No", "SPR404", {"RT/2"});
        row("shop credit notes name no number", 0, "Ref No", "SCN", {});
        row("cancelled yes", 0, "Cancelled", "yes", {"ST/4"});
        // Blanks are trimmed and an N selects every live settlement, so the cancelled ST/4 is left
        // out.
        row("cancelled no", 0, "Cancelled", " n ", everyLive);
        row("department: its settlements only", 2, "Settlment No", "T/", {"ST/9", "RT/2", "RT/1"});
        row("department and name", 2, "Customer Name", "adriatic", {});
        // A heading with no search condition ignores the text and lists every settlement, ST/4
        // included.
        row("heading without a condition", 0, "Settlement Id", "zzz",
            {"ST/10", "ST/9", "ST/4", "ST/3", "ST/2", "ST/1", "RT/2", "RT/1"});
        row("nothing matches", 0, "Customer Name", "zzz", {});
    }
}

void TestSearch::searchAll()
{
    QFETCH(QString, engine);
    QFETCH(int, department);
    QFETCH(QString, heading);
    QFETCH(QString, text);
    QFETCH(QStringList, found);
    // A fresh database per row keeps rows apart.
    TestDatabase db(engine);
    // A window that ST/1 lies before: a text searches the whole year.
    const std::optional<BoundQuery> q = Search::searchAllQuery(db.connection(),
        {1, qint16(department), DemoData::CurrentYear, QDate(2026, 11, 20), heading, text});
    // Only a text that cannot be searched gives no statement; every row here expects one.
    QVERIFY(q);
    QStringList got;
    QVERIFY_SQL(got = numbers(db.connection(), *q));
    QCOMPARE(got, found);
}

// "searched" says whether searchAllQuery returns a statement at all.
void TestSearch::cancelledFlag_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("searched");
    QTest::addColumn<QStringList>("found");
    const QStringList live {"ST/10", "ST/9", "ST/3", "ST/2", "ST/1", "RT/2", "RT/1"};
    for (const QString &e : TestDatabase::engines()) {
        auto row = [&](const char *name, const QString &text, bool searched,
                       const QStringList &found) {
            QTest::newRow(qPrintable(e + u' ' + QLatin1String(name)))
                << e << text << searched << found;
        };
        row("yes", "yes", true, {"ST/4"});
        // A text holding a Y selects cancelled rows even when an N comes first.
        row("Y wins over N", "ny", true, {"ST/4"});
        row("no", "No", true, live);
        // Neither letter, or blanks only, gives no statement, so nothing is searched.
        row("neither Y nor N", "abc", false, {});
        row("blanks only", "   ", false, {});
    }
}

void TestSearch::cancelledFlag()
{
    QFETCH(QString, engine);
    QFETCH(QString, text);
    QFETCH(bool, searched);
    QFETCH(QStringList, found);
    TestDatabase db(engine);
    const std::optional<BoundQuery> q = Search::searchAllQuery(db.connection(),
        {1, 0, DemoData::CurrentYear, WindowStart, QStringLiteral("Cancelled"), text});
    // The optional must be empty exactly when no search is expected.
    QCOMPARE(q.has_value(), searched);
    if (q)
        QCOMPARE(numbers(db.connection(), *q), found);
}

// Each text must match only the exact name it holds, or nothing, and must leave the table
// unchanged.
void TestSearch::hostileText_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("names");
    for (const QString &e : TestDatabase::engines()) {
        auto row = [&](const char *name, const char *heading, const QString &text,
                       const QStringList &names) {
            QTest::newRow(qPrintable(e + u' ' + QLatin1String(name)))
                << e << QString::fromLatin1(heading) << text << names;
        };
        row("quote", "Customer Name", "o'b", {"O'Brien & Sons"});
        // Matches "100% Pure" but not "Plain 100 Pure", which an unescaped % would also match.
        row("percent is no wildcard", "Customer Name", "100%", {"100% Pure"});
        // Matches "A_B Traders" but not "AxB Traders", which an unescaped _ would also match.
        row("underscore is no wildcard", "Customer Name", "A_B", {"A_B Traders"});
        row("backslash", "Customer Name", "k\\s", {"Back\\slash Ltd"});
        row("non-Latin", "Customer Name", QString::fromUtf8("Тест 東京"),
            {QString::fromUtf8("Ørsted Тест 東京")});
        // SQL text in the search must match nothing as a condition and run nothing as a statement.
        row("quoted condition", "Customer Name", "x' or '1'='1", {});
        row("statement after a quote", "Customer Name",
            "'; delete from customersettlementheader; --", {});
        // A 5000-character text must still run as a bound value and find nothing.
        row("very long", "Customer Name", QString(5000, u'a'), {});
        row("percent on the number", "Settlment No", "%", {});
        row("underscore on the date", "Date", "__/__/2026", {});
        row("wildcards on the references", "Ref No", "%_%", {});
        row("quote on the cancelled flag", "Cancelled", "y'", {});
    }
}

void TestSearch::hostileText()
{
    QFETCH(QString, engine);
    QFETCH(QString, heading);
    QFETCH(QString, text);
    QFETCH(QStringList, names);
    TestDatabase db(engine);
    addHostileCustomers(db.connection());
    const QString countAll = QStringLiteral("select count(*) from customersettlementheader");
    // The row count is taken before the search, so any statement smuggled through the text shows
    // as a change at the end.
    const int before = db.connection().scalar(countAll).toInt();
    const std::optional<BoundQuery> q = Search::searchAllQuery(
        db.connection(), {1, 0, DemoData::CurrentYear, WindowStart, heading, text});
    QVERIFY(q);
    // The typed text must never appear in the SQL string; it reaches the engine only through the
    // parameters.
    QVERIFY(!q->sql.contains(text));
    QStringList got;
    QVERIFY_SQL({
        RecordSet rs = db.connection().openRecordSet(q->sql, q->params);
        for (; !rs.eof(); rs.moveNext())
            got << rs.field(4).toString();
    });
    // On the Cancelled heading the text picks a flag, and Granite Builders owns the only cancelled
    // settlement, ST/4.
    if (heading == u"Cancelled") {
        // "y'" holds a Y: the live and cancelled flag, not the text, is bound.
        QCOMPARE(got, QStringList {"Granite Builders"});
    } else {
        QCOMPARE(got, names);
    }
    // The search has changed no rows.
    QCOMPARE(db.connection().scalar(countAll).toInt(), before);
}

// 1100 extra B/ settlements exceed the row cap; "B/" matches only them, so the 100 oldest, B/1 to
// B/100, fall out and B/101 to B/1100 stay.
void TestSearch::newestThousandAreKept_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("dropped");
    for (const QString &e : TestDatabase::engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(" by number")))
            << e << QStringLiteral("B/") << QStringList {"B/1100", "B/1000", "B/999", "B/101"}
            << QStringList {"B/100", "B/99", "B/1"};
        // Empty text: the window, the newest of every prefix; ST/10 is as long as B/100.
        QTest::newRow(qPrintable(e + QStringLiteral(" the whole window")))
            << e << QString() << QStringList {"B/1100", "ST/10", "B/102"}
            << QStringList {"B/101", "ST/9", "RT/1"};
    }
}

void TestSearch::newestThousandAreKept()
{
    QFETCH(QString, engine);
    QFETCH(QString, text);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, dropped);
    // The third argument adds that many B/ settlements to the demo data.
    TestDatabase db(engine, TestDatabase::Fill::Demo, 1100);
    const std::optional<BoundQuery> q = Search::searchAllQuery(db.connection(),
        {1, 0, DemoData::CurrentYear, WindowStart, QStringLiteral("Settlment No"), text});
    QStringList got;
    QVERIFY_SQL(got = numbers(db.connection(), *q));
    // The result is cut to exactly Search::MaxSearchRows rows.
    QCOMPARE(got.size(), Search::MaxSearchRows);
    // Both rows expect the newest number first.
    QCOMPARE(got.first(), QStringLiteral("B/1100"));
    for (const QString &n : kept)
        QVERIFY2(got.contains(n), qPrintable(n));
    for (const QString &n : dropped)
        QVERIFY2(!got.contains(n), qPrintable(n));
}

void TestSearch::emptyTextIsTheBrowserWindow_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("department");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QStringList>("window"); // as the browser lists it
    for (const QString &e : TestDatabase::engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(" all departments")))
            << e << 0 << WindowStart
            << QStringList {"RT/1", "RT/2", "ST/1", "ST/2", "ST/3", "ST/4", "ST/9", "ST/10"};
        // RT/1 of 05/10/2026 lies before the window.
        QTest::newRow(qPrintable(e + QStringLiteral(" one department, short window")))
            << e << 2 << QDate(2026, 10, 18) << QStringList {"RT/2", "ST/9"};
    }
}

// With an empty text Search All must list exactly the browser's own window, only in the opposite
// order.
void TestSearch::emptyTextIsTheBrowserWindow()
{
    QFETCH(QString, engine);
    QFETCH(int, department);
    QFETCH(QDate, from);
    QFETCH(QStringList, window);
    TestDatabase db(engine);
    // The financial year 3 matches the value DemoData::CurrentYear stands for in the other tests.
    const BoundQuery browser =
        FrmMaster::browserQuery(db.connection(), 1, qint16(department), 3, from);
    const std::optional<BoundQuery> search = Search::searchAllQuery(db.connection(),
        {1, qint16(department), 3, from, QStringLiteral("Customer Name"), QString()});
    QCOMPARE(numbers(db.connection(), browser), window);
    // Search All lists the highest numbers first.
    std::reverse(window.begin(), window.end());
    QCOMPARE(numbers(db.connection(), *search), window);
}

// Runs only against a PostgreSQL server named by K2_TEST_PG_URL; schema creation must still work
// where the trigram index cannot be built, and searching must still find by number.
void TestSearch::schemaWithoutTrigramExtension()
{
    const QString server = qEnvironmentVariable("K2_TEST_PG_URL");
    if (server.isEmpty())
        QSKIP("needs a PostgreSQL server");
    const QString indexesSql = QStringLiteral(
        "select indexname from pg_indexes where tablename = 'customersettlementheader' "
        "and indexname like 'ix_csh_number%' order by indexname");
    {
        // On a full server both number indexes exist.
        TestDatabase db(QStringLiteral("postgresql"), TestDatabase::Fill::Schema);
        QCOMPARE(dump(db.connection(), indexesSql),
            (QStringList {"ix_csh_number", "ix_csh_number_trgm"}));
    }
    // A desk that may create tables but no extension in its database.
    const QString name = QStringLiteral("k2t_notrgm_%1").arg(QCoreApplication::applicationPid());
    Connection admin;
    QVERIFY(admin.open(server));
    // Leftovers from an earlier run that stopped early are dropped before anything is created.
    admin.execute(QStringLiteral("drop database if exists ") + name);
    admin.execute(QStringLiteral("drop role if exists ") + name);
    admin.execute(QStringLiteral("create role ") + name + QStringLiteral(" login"));
    admin.execute(QStringLiteral("create database ") + name);
    // With CREATE on the database taken from public, the new role cannot create anything at
    // database level, an extension included.
    admin.execute(
        QStringLiteral("revoke create on database ") + name + QStringLiteral(" from public"));
    // The URL keeps the server's user but points at the new database.
    QUrl url(server);
    url.setPath(u'/' + name);
    {
        Connection owner;
        QVERIFY(owner.open(url.toString()));
        // Recent PostgreSQL versions no longer give every role CREATE on the public schema, so it
        // is granted here for the tables.
        owner.execute(QStringLiteral("grant create, usage on schema public to ") + name);
    }
    // From here the connection logs in as the limited role.
    url.setUserName(name);
    {
        Connection desk;
        QVERIFY(desk.open(url.toString()));
        QVERIFY_SQL(Schema::create(desk));
        QVERIFY_SQL(DemoData::generate(desk));
        // Only the plain number index is built, and creation did not fail.
        QCOMPARE(dump(desk, indexesSql), QStringList {"ix_csh_number"});
        const std::optional<BoundQuery> q = Search::searchAllQuery(desk,
            {1, 0, DemoData::CurrentYear, WindowStart, QStringLiteral("Settlment No"),
                QStringLiteral("T/1")});
        // Without the trigram index the contains search still finds ST/10, ST/1 and RT/1.
        QCOMPARE(numbers(desk, *q), (QStringList {"ST/10", "ST/1", "RT/1"}));
    }
    // The desk connection closed at the end of its block; PostgreSQL refuses to drop a database
    // that still has connections.
    admin.execute(QStringLiteral("drop database ") + name);
    admin.execute(QStringLiteral("drop role ") + name);
}

// The column is where the sorted values live: Date sorts by the number column, as sortColumn maps
// it.
void TestSearch::sortByHeading_data()
{
    QTest::addColumn<QString>("heading");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<int>("column");
    QTest::newRow("number ascending") << "Settlment No" << false << 1;
    QTest::newRow("number descending") << "Settlment No" << true << 1;
    QTest::newRow("date sorts by number") << "Date" << false << 1;
    QTest::newRow("customer descending") << "Customer Name" << true << 4;
    QTest::newRow("reference ascending") << "Ref No" << false << 3;
}

void TestSearch::sortByHeading()
{
    QFETCH(QString, heading);
    QFETCH(bool, descending);
    QFETCH(int, column);
    TestDatabase db(QStringLiteral("sqlite"));
    Browser b(db);
    // The direction is set before the heading, because choosing a heading is what sorts.
    if (descending)
        QTest::mouseClick(b.control<QRadioButton>("optDescend"), Qt::LeftButton);
    // The current settlement is recorded so the sort can be checked not to move the cursor to
    // another settlement.
    const QString settlement = b.current(FrmMaster::ColNumber);
    const QStringList before = b.column(column);
    b.choose("cboColNames", heading);
    // The column must now be in case-blind string order, with ties kept from the previous order.
    QCOMPARE(b.column(column),
        sortedCopy(before, descending ? Qt::DescendingOrder : Qt::AscendingOrder));
    // String order puts ST/10 before ST/2.
    if (column == 1 && !descending)
        QCOMPARE(b.column(1),
            (QStringList {"RT/1", "RT/2", "ST/1", "ST/10", "ST/2", "ST/3", "ST/4", "ST/9"}));
    // The same settlement stays the current one, so the buttons still fit it.
    QCOMPARE(b.current(FrmMaster::ColNumber), settlement);
    // The rows moved whole.
    for (int r = 1; r < b.grid()->rows(); ++r)
        if (b.grid()->textMatrix(r, 1) == u"ST/4")
            QCOMPARE(b.grid()->textMatrix(r, FrmMaster::ColCancelled), QStringLiteral("Yes"));
}

void TestSearch::directionClearsTheColumn()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Browser b(db);
    b.choose("cboColNames", QStringLiteral("Customer Name"));
    // Customer Name is entry 3 of the column list.
    QCOMPARE(b.combo("cboColNames")->currentIndex(), 3);
    // Changing direction clears the chosen column without sorting again.
    QTest::mouseClick(b.control<QRadioButton>("optDescend"), Qt::LeftButton);
    QCOMPARE(b.combo("cboColNames")->currentIndex(), -1);
    // Still sorted ascending until a column is chosen again.
    QCOMPARE(b.column(4).first(), QStringLiteral("Adriatic Foods"));
    b.choose("cboColNames", QStringLiteral("Customer Name"));
    // Choosing the column again sorts descending, so Granite Builders comes first.
    QCOMPARE(b.column(4).first(), QStringLiteral("Granite Builders"));
    QTest::mouseClick(b.control<QRadioButton>("optAscend"), Qt::LeftButton);
    QCOMPARE(b.combo("cboColNames")->currentIndex(), -1);
}

void TestSearch::findAsYouType()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Browser b(db);
    b.choose("cboSearch", QStringLiteral("Settlment No"));
    b.type(QStringLiteral("ST/1"));
    QCOMPARE(b.current(1), QStringLiteral("ST/1"));
    // With the window in number order, ST/1 is the third data row, after RT/1 and RT/2.
    QCOMPARE(b.grid()->row(), 3);
    // Find-as-you-type selects exactly one row, the found one.
    QCOMPARE(b.grid()->selectedRowCount(), 1);
    b.type(QStringLiteral("0"));
    QCOMPARE(b.current(1), QStringLiteral("ST/10"));
    // No number starts with ST/105: nothing moves.
    b.type(QStringLiteral("5"));
    QCOMPARE(b.current(1), QStringLiteral("ST/10"));
    QCOMPARE(b.text()->text(), QStringLiteral("ST/105"));

    // The first of equal names wins; letters compare without regard to case.
    b.text()->clear();
    b.choose("cboSearch", QStringLiteral("Customer Name"));
    b.type(QStringLiteral("adr"));
    QCOMPARE(b.grid()->row(), 1);
    QCOMPARE(b.current(4), QStringLiteral("Adriatic Foods"));
    QCOMPARE(b.grid()->textMatrix(2, 4), QStringLiteral("Adriatic Foods"));

    // Entering a cancelled row through the search disables Delete.
    b.text()->clear();
    b.type(QStringLiteral("granite"));
    QCOMPARE(b.current(1), QStringLiteral("ST/4"));
    // ST/4 is cancelled: New, Edit and Preview stay enabled and Delete does not.
    QCOMPARE(b.enabled(), QStringLiteral("NEP"));
    b.text()->clear();
    b.type(QStringLiteral("fjord"));
    QCOMPARE(b.current(1), QStringLiteral("ST/9"));
    // ST/9 is live, so Delete is enabled again.
    QCOMPARE(b.enabled(), QStringLiteral("NEDP"));
}

void TestSearch::findScrollsToTheFirstMatch()
{
    // 400 extra B/ settlements make the grid taller than its view, so scrolling can be checked.
    TestDatabase db(QStringLiteral("sqlite"), TestDatabase::Fill::Demo, 400);
    Browser b(db);
    b.choose("cboSearch", QStringLiteral("Settlment No"));
    b.type(QStringLiteral("b/2"));
    // In string order B/2 comes after B/199 and before B/20.
    QCOMPARE(b.current(1), QStringLiteral("B/2"));
    QCOMPARE(b.grid()->textMatrix(b.grid()->row() - 1, 1), QStringLiteral("B/199"));
    // The found row is scrolled to the top of the view, not merely into it.
    QCOMPARE(b.grid()->topRow(), b.grid()->row());
    b.type(QStringLiteral("5"));
    QCOMPARE(b.current(1), QStringLiteral("B/25"));
    QCOMPARE(b.grid()->topRow(), b.grid()->row());
}

void TestSearch::keyDoesNotSortAgain()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Browser b(db);
    // Each sort of the grid model raises one layoutChanged, so the spy counts sorts.
    QSignalSpy sorts(b.grid()->model(), &QAbstractItemModel::layoutChanged);
    b.choose("cboSearch", QStringLiteral("Customer Name"));
    b.type(QStringLiteral("Ce"));
    // Choosing a heading and typing two characters sorts once; later keys search the rows already
    // sorted.
    QCOMPARE(sorts.count(), 1);
    QCOMPARE(b.current(4), QStringLiteral("Cedar Pharmacy"));
    // Another column sorts once more; back again, once more.
    b.choose("cboSearch", QStringLiteral("Settlment No"));
    b.text()->clear();
    b.type(QStringLiteral("RT"));
    // A different heading sorts once more, for two in all.
    QCOMPARE(sorts.count(), 2);
    QCOMPARE(b.current(1), QStringLiteral("RT/1"));
}

void TestSearch::arrowAndEnterKeys()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Browser b(db);
    // Focus checks below need the window to be active.
    QVERIFY(QTest::qWaitForWindowActive(b.form.get()));
    b.choose("cboSearch", QStringLiteral("Settlment No"));
    b.type(QStringLiteral("ST/3"));
    const int found = b.grid()->row();
    // Up moves focus from the text box to the grid without moving the current row.
    QTest::keyClick(b.text(), Qt::Key_Up);
    QVERIFY(b.grid()->hasFocus());
    QCOMPARE(b.grid()->row(), found);

    // Enter moves on to Search All, and searches nothing.
    const int rows = b.grid()->rows();
    b.text()->setFocus();
    QTest::keyClick(b.text(), Qt::Key_Return);
    QVERIFY(b.control<QCheckBox>("chkSearchAll")->hasFocus());
    QCOMPARE(b.grid()->rows(), rows);
    QCOMPARE(b.current(1), QStringLiteral("ST/3"));
}

// "listed" gives the numbers in the order the grid must show them, which is ascending settlement
// id.
void TestSearch::searchAllFromTheWindow_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("listed"); // by settlement id
    QTest::addColumn<QString>("enabled");
    for (const QString &e : TestDatabase::engines()) {
        auto row = [&](const char *name, const char *heading, const char *text,
                       const QStringList &listed, const char *enabled) {
            QTest::newRow(qPrintable(e + u' ' + QLatin1String(name)))
                << e << QString::fromLatin1(heading) << QString::fromLatin1(text) << listed
                << QString::fromLatin1(enabled);
        };
        // The highest id, ST/10, is current: live and after the freeze date.
        row("customer", "Customer Name", "adriatic", {"ST/1", "ST/10"}, "NEDP");
        row("cancelled only: no Delete", "Cancelled", "Yes", {"ST/4"}, "NEP");
        row("empty text: the window again", "Settlment No", "",
            {"ST/1", "ST/2", "RT/1", "RT/2", "ST/3", "ST/4", "ST/10", "ST/9"}, "NEDP");
        // An empty result leaves one blank data row, and with nothing current only New and Preview
        // stay enabled.
        row("nothing found: no Edit or Delete", "Customer Name", "zzz", {""}, "NP");
    }
}

void TestSearch::searchAllFromTheWindow()
{
    QFETCH(QString, engine);
    QFETCH(QString, heading);
    QFETCH(QString, text);
    QFETCH(QStringList, listed);
    QFETCH(QString, enabled);
    TestDatabase db(engine);
    Browser b(db);
    // Records any message box shown; a successful Search All must show none.
    MessageRecorder messages;
    b.choose("cboSearch", heading);
    // With Search All checked, typing still only searches the loaded rows; Enter queries the
    // database.
    b.control<QCheckBox>("chkSearchAll")->setChecked(true);
    // Typing still searches the grid; Enter searches the database.
    b.text()->clear();
    b.type(text);
    QTest::keyClick(b.text(), Qt::Key_Return);
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(b.column(1), listed);
    // Ids must ascend whenever there are two or more rows to compare.
    if (listed.size() > 1) {
        QStringList ids = b.column(FrmMaster::ColId);
        QStringList sortedIds = ids;
        std::sort(sortedIds.begin(), sortedIds.end(),
            [](const QString &x, const QString &y) { return x.toInt() < y.toInt(); });
        QCOMPARE(ids, sortedIds);
    }
    // The search heading stays chosen while the sort column is cleared, since the new rows are in
    // id order rather than sorted by any column.
    QCOMPARE(b.combo("cboSearch")->currentText(), heading);
    QCOMPARE(b.combo("cboColNames")->currentIndex(), -1);
    QCOMPARE(b.grid()->textMatrix(0, 4), QStringLiteral("Customer Name"));
    QCOMPARE(b.enabled(), enabled);
    // The global table name must still name the settlement header after the grid is reloaded.
    QCOMPARE(GStrGridTable, QStringLiteral("CustomerSettlementHeader"));
}

// A Cancelled text with neither Y nor N gives no statement, so Enter must leave the grid
// untouched.
void TestSearch::searchAllNeitherYesNorNoChangesNothing()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Browser b(db);
    b.choose("cboSearch", QStringLiteral("Cancelled"));
    b.control<QCheckBox>("chkSearchAll")->setChecked(true);
    b.type(QStringLiteral("abc"));
    const QStringList before = b.column(1);
    QSignalSpy resets(b.grid()->model(), &QAbstractItemModel::modelReset);
    QTest::keyClick(b.text(), Qt::Key_Return);
    // No model reset means the grid was not reloaded.
    QCOMPARE(resets.count(), 0);
    QCOMPARE(b.combo("cboSearch")->currentText(), QStringLiteral("Cancelled"));
    QCOMPARE(b.column(1), before);
    // All eight settlements of the window are still listed.
    QCOMPARE(before.size(), 8);
}

void TestSearch::savedRowsRefreshAfterSearchAll_data()
{
    // One row per engine, from the shared helpers.
    TestDatabase::addEngineColumn();
    TestDatabase::addEngineRows();
}

void TestSearch::savedRowsRefreshAfterSearchAll()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Browser b(db);
    b.choose("cboSearch", QStringLiteral("Customer Name"));
    b.control<QCheckBox>("chkSearchAll")->setChecked(true);
    b.type(QStringLiteral("adriatic"));
    QTest::keyClick(b.text(), Qt::Key_Return);
    // The Search All result must stay the grid's statement, so refreshes keep its bound text.
    QCOMPARE(b.column(1), (QStringList {"ST/1", "ST/10"}));

    // The list's own statement, with its bound text, finds the saved rows again.
    Connection &c = db.connection();
    // Row 2 holds ST/10, the settlement with csid 8 that the update below cancels.
    b.grid()->selectWholeRow(2);
    c.execute(QStringLiteral("update customersettlementheader set cancelled = 1 where csid = 8"));
    // With the flag at E, UpdateEditedRow re-reads the edited settlement into its existing row.
    GStrMasterNewEditFlag = QStringLiteral("E");
    b.form->UpdateEditedRow(8);
    // The refreshed row shows the new cancelled flag.
    QCOMPARE(b.grid()->textMatrix(2, FrmMaster::ColCancelled), QStringLiteral("Yes"));

    // A new settlement for the same customer, so the list's own statement with "adriatic" bound
    // finds it.
    c.execute(
        QStringLiteral(
            "insert into customersettlementheader (companyid, csid, csno, csdate, customerid, "
            "departmentid, receiptid, cancelled, financialid) values (1, 10, 'ST/11', ?, 1, 1, "
            "101, 0, 3)"),
        {QDate(2026, 12, 9)});
    // With the flag at N, the new settlement is added to the grid as a new row.
    GStrMasterNewEditFlag = QStringLiteral("N");
    b.form->UpdateEditedRow(10);
    QCOMPARE(b.column(1), (QStringList {"ST/1", "ST/10", "ST/11"}));
    // Its reference is built from receipt 101 as RV101.
    QCOMPARE(b.grid()->textMatrix(3, FrmMaster::ColReference), QStringLiteral("RV101"));
}

void TestSearch::searchAllEndsOnTheHighestId_data()
{
    TestDatabase::addEngineColumn();
    TestDatabase::addEngineRows();
}

void TestSearch::searchAllEndsOnTheHighestId()
{
    QFETCH(QString, engine);
    // 60 extra B/ settlements, so the result is taller than the view.
    TestDatabase db(engine, TestDatabase::Fill::Demo, 60);
    Browser b(db);
    MessageRecorder messages;
    b.choose("cboSearch", QStringLiteral("Settlment No"));
    b.control<QCheckBox>("chkSearchAll")->setChecked(true);
    b.type(QStringLiteral("B/"));
    QTest::keyClick(b.text(), Qt::Key_Return);
    // All 60 B/ settlements are listed, in ascending id order.
    QCOMPARE(b.grid()->rows() - 1, 60);
    QList<int> ids;
    for (const QString &id : b.column(FrmMaster::ColId))
        ids << id.toInt();
    QVERIFY(std::is_sorted(ids.begin(), ids.end()));
    // The highest-id B/ number is read straight from the table to compare with what the grid
    // shows.
    const QString highest = db.connection()
                                .scalar(QStringLiteral("select csno from customersettlementheader "
                                                       "where companyid = 1 and csno like 'B/%' "
                                                       "order by csid desc limit 1"))
                                .toString();

    // The last row, the highest id, is current, selected and wholly in view.
    QCOMPARE(b.grid()->row(), b.grid()->rows() - 1);
    QCOMPARE(b.current(FrmMaster::ColNumber), highest);
    QCOMPARE(b.grid()->selectedRowCount(), 1);
    // Lets pending layout and scrolling finish before the row's place in the view is measured.
    QApplication::processEvents();
    const QRect shown = b.grid()->visualRect(b.grid()->currentIndex().siblingAtColumn(1));
    // On failure the message gives the row's top and bottom, the view height and whether the
    // horizontal scroll bar shows, as it can hide the last row.
    QVERIFY2(b.grid()->viewport()->rect().contains(shown),
        qPrintable(QStringLiteral("row at %1..%2 of %3, %4")
                       .arg(shown.top())
                       .arg(shown.bottom())
                       .arg(b.grid()->viewport()->height())
                       .arg(b.grid()->horizontalScrollBar()->isVisible())));

    // Edit and Delete act on it.
    QString opened;
    // Captures the number shown by the edit dialog, then closes it so the modal call returns.
    whenModalShows([&](QWidget *w) {
        opened = w->findChild<QLineEdit *>(QStringLiteral("txtSettleNo"))->text();
        w->close();
    });
    b.control<QPushButton>("CmdEdit")->click();
    QCOMPARE(opened, highest);
    // Answering No to the delete question leaves the settlement in place; the question itself
    // proves Delete acted on the highest one.
    messages.answer(QMessageBox::No);
    b.control<QPushButton>("CmdDelete")->click();
    QCOMPARE(messages.texts(),
        QStringList {"Are you sure you want to delete the entry - '" + highest + "' ?"});
}

void TestSearch::textPutInWithoutTypingSearches_data()
{
    QTest::addColumn<QString>("way");
    // Each way of putting text in without typing keys must search exactly as typing does.
    QTest::newRow("Ctrl+V") << "ctrl+v";
    QTest::newRow("Shift+Insert") << "shift+insert";
    QTest::newRow("the context menu's Paste") << "menu";
    QTest::newRow("a drop") << "drop";
}

void TestSearch::textPutInWithoutTypingSearches()
{
    QFETCH(QString, way);
    TestDatabase db(QStringLiteral("sqlite"));
    Browser b(db);
    QVERIFY(QTest::qWaitForWindowActive(b.form.get()));
    b.choose("cboSearch", QStringLiteral("Settlment No"));
    // ST/10 is current at the start, so moving to ST/3 shows that a search ran.
    QCOMPARE(b.current(1), QStringLiteral("ST/10"));
    b.text()->setFocus();
    const QString text = QStringLiteral("ST/3");
    if (way == u"ctrl+v" || way == u"shift+insert") {
        QApplication::clipboard()->setText(text);
        if (way == u"ctrl+v") {
            // V comes up while Ctrl is still held: that release searches.
            QKeyEvent press(
                QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
            // Raw press and release events carry the Ctrl modifier, as a real keyboard sends them.
            QApplication::sendEvent(b.text(), &press);
            QKeyEvent release(
                QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
            QApplication::sendEvent(b.text(), &release);
        } else
            QTest::keyClick(b.text(), Qt::Key_Insert, Qt::ShiftModifier);
    } else if (way == u"menu") {
        // Fails with a message when the box's context menu offers no Paste.
        QVERIFY2(pasteFromContextMenu(b.text(), text), "the context menu offered no Paste");
    } else {
        dropText(b.text(), text);
    }
    // The text box holds the pasted or dropped text, and the grid moved to it with one row
    // selected.
    QCOMPARE(b.text()->text(), text);
    QCOMPARE(b.current(1), text);
    QCOMPARE(b.grid()->selectedRowCount(), 1);
    // A cancelled row found the same way disables Delete.
    b.text()->clear();
    QApplication::clipboard()->setText(QStringLiteral("ST/4"));
    // The second paste goes through the context menu, whatever the row's way.
    QVERIFY(pasteFromContextMenu(b.text(), QStringLiteral("ST/4")));
    QCOMPARE(b.current(1), QStringLiteral("ST/4"));
    QVERIFY(!b.control<QPushButton>("CmdDelete")->isEnabled());
}

// Creates the application object and runs every private slot in declaration order, each _data slot
// before its test.
QTEST_MAIN(TestSearch)
#include "tst_search.moc"
