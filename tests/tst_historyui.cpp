/*
 * Drives the settlement browser, the entry form, and the History and Invoice Trail windows inside
 * the test process. It checks what they show and enable for each user right and database state,
 * and how a save or a cancellation behaves when the connection is lost around its commit. The
 * helpers open a browser as a given user and build the fixtures. They also turn a table model into
 * one line per row, with timestamps masked. Modal windows are read from ModalWatcher callbacks
 * while they are open, because the click that opens one returns only after it closes. Lost
 * connections are staged with a statement hook that sees each statement the Connection runs. The
 * tests then check that an action keyed by its action key is recorded only once.
 */
#include "cancellation.h"
#include "consistency.h"
#include "drafts.h"
#include "entryfixture.h"
#include "flexgrid.h"
#include "frmhistory.h"
#include "frminvoicetrail.h"
#include "history.h"
#include "historytable.h"
#include "historyview.h"
#include "reload.h"
#include "report.h"
#include "reportpreview.h"
#include "textforms.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The text must parse, because the result is dereferenced without a check.
Money m(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// The rows of a history table as the user reads them, a line each, with a
// desk's time of day written as <time>.
QStringList shown(const HistoryTableModel *table)
{
    static const QRegularExpression time(
        QStringLiteral("^\\d\\d/\\d\\d/\\d\\d\\d\\d \\d\\d:\\d\\d:\\d\\d$"));
    QStringList lines;
    for (int r = 0; r < table->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columnCount(); ++c) {
            const QString text = table->text(r, c);
            cells << (time.match(text).hasMatch() ? QStringLiteral("<time>") : text);
        }
        lines << cells.join(QStringLiteral(" | "));
    }
    return lines;
}

// Reopens the saved settlement with this id as an edit, so that saving it records an Edited event.
// Each pair sets every row with that invoice number, and a number on no row changes nothing.
SettlementDraft edited(
    Connection &c, qint32 id, const QList<std::pair<const char *, const char *>> &amounts)
{
    SettlementDraft d = Reload::openForEdit(c, 1, id);
    d.sessionDepartment = 1;
    d.mode = QStringLiteral("E");
    for (const auto &[number, amount] : amounts)
        for (InvoiceLine &l : d.rows)
            if (l.invoiceNo == QLatin1String(number))
                l.settleAmount = m(amount);
    return d;
}

// Evergreen's ST/11 saved, edited twice and cancelled by the clerk.
qint32 createdEditedTwiceCancelled(Connection &c)
{
    // The amounts go 60.00, then 84.50 after SA934 goes to 4.50 and SS935 to 50.00, then 54.50
    // after UB940 goes to 0.00, then 0.00 when the clerk cancels.
    SettlementDraft d = Drafts::evergreen(); // SA934 10.00, SS935 20.00, UB940 30.00
    SettlementWriter(c).save(d, Drafts::audit());
    SettlementDraft e1 = edited(c, d.settlementId, {{"SS935", "50.00"}, {"SA934", "4.50"}});
    SettlementWriter(c).save(e1, Drafts::audit());
    SettlementDraft e2 = edited(c, d.settlementId, {{"UB940", "0.00"}});
    SettlementWriter(c).save(e2, Drafts::audit());
    Cancellation::cancel(c, 1, d.settlementId, QStringLiteral("Paid twice"), Drafts::audit(2));
    // The id is returned so that a test can check it against the id column of the browser row it
    // chooses.
    return d.settlementId;
}

// A database made before history: no history tables, no version, no number index.
void withoutHistory(Connection &c)
{
    c.execute(QStringLiteral("drop table customersettlementhistorydetail"));
    c.execute(QStringLiteral("drop table customersettlementhistory"));
    c.execute(QStringLiteral("drop table k2vs5017schema"));
    c.execute(QStringLiteral("drop index ix_csh_number"));
}

// Opens the settlement browser in a session of the given user. The form is loaded, shown and made
// the active window, so that clicks and keys reach it.
struct Browser {
    explicit Browser(TestDatabase &db, qint16 user = 1)
    {
        db.makeSession(1, user);
        form = std::make_unique<FrmMaster>();
        form->Form_Load();
        form->show();
        QApplication::setActiveWindow(form.get());
    }
    QPushButton *button(const char *name) const
    {
        return form->findChild<QPushButton *>(QLatin1String(name));
    }
    // Row 0 is the grid's heading, so the search starts at row 1. It selects the first row with
    // this number and reports whether any row had it.
    bool choose(const QString &number) const
    {
        FlexGrid *grid = form->grid();
        for (int r = 1; r < grid->rows(); ++r)
            if (grid->textMatrix(r, FrmMaster::ColNumber) == number) {
                grid->selectWholeRow(r);
                return true;
            }
        return false;
    }
    // The text in the given column of the grid's current row.
    QString cell(int column) const { return form->grid()->textMatrix(form->grid()->row(), column); }
    std::unique_ptr<FrmMaster> form;
};

// What the History window showed: its heading, its events, and the rows of
// each event chosen in turn.
struct HistorySeen {
    QString title, heading;
    QStringList events;
    // One list for each event, in the order the events are listed.
    QList<QStringList> rows; // per event
    // The rows shown when the window opens, before the test chooses any event.
    QStringList initialRows;
    // True by default, so that a window that never appeared fails the check that it starts
    // disabled.
    bool trailEnabledAtFirst = true;
};

// Any window that is not frmHistory is left alone. The initial rows are read before any event is
// selected, because selecting an event changes what rows() shows.
void look(QWidget *w, HistorySeen &seen)
{
    auto *h = qobject_cast<frmHistory *>(w);
    if (!h)
        return;
    seen.title = h->windowTitle();
    seen.heading = h->lblSettlement->text();
    seen.events = shown(h->events());
    seen.initialRows = shown(h->rows());
    seen.trailEnabledAtFirst = h->cmdTrail->isEnabled();
    for (int e = 0; e < h->events()->rowCount(); ++e) {
        h->lvwEvents->selectRow(e);
        seen.rows << shown(h->rows());
    }
}

} // namespace

// QtTest runs init() before each test, so a message handler set by an earlier test does not answer
// in the next one.
class TestHistoryUi : public QObject {
    Q_OBJECT
private slots:
    void init() { MessageBoxes::setHandler({}); }
    void historyCommandByRight_data();
    void historyCommandByRight();
    void historyCommandFollowsTheList();
    void eventsAndRows_data() { engines(); }
    void eventsAndRows();
    void foundEntryOfADemoSettlement_data() { engines(); }
    void foundEntryOfADemoSettlement();
    void notUpgradedDatabase();
    void trailFromTheHistoryWindow_data() { engines(); }
    void trailFromTheHistoryWindow();
    void trailFromTheInvoiceList_data() { engines(); }
    void trailFromTheInvoiceList();
    void historyReportAsPdf_data() { engines(); }
    void historyReportAsPdf();
    void saveWhoseCommitWasLost_data() { engines(); }
    void saveWhoseCommitWasLost();
    void saveRepeatedAfterAnUntoldCommit_data() { engines(); }
    void saveRepeatedAfterAnUntoldCommit();
    void saveWithACommittedKey_data() { engines(); }
    void saveWithACommittedKey();
    void cancellationWhoseCommitWasLost_data() { engines(); }
    void cancellationWhoseCommitWasLost();
    void cancellationRetriedAfterALostConnection();

private:
    static void engines()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
};

// Only users whose rights hold P get the command: the manager has NEDP and the auditor has P
// alone. The clerk's lowercase ne does not count, ADMIN as a name grants nothing, and a user with
// no rights row gets nothing.
void TestHistoryUi::historyCommandByRight_data()
{
    QTest::addColumn<int>("user");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("manager, NEDP") << 1 << true;
    QTest::newRow("clerk, ne: no preview right") << 2 << false;
    QTest::newRow("auditor, P alone") << 3 << true;
    QTest::newRow("ADMIN grants no letter") << 4 << false;
    QTest::newRow("guest without a rights row") << 5 << false;
}

void TestHistoryUi::historyCommandByRight()
{
    QFETCH(int, user);
    QFETCH(bool, enabled);
    TestDatabase db(QStringLiteral("sqlite"));
    Browser b(db, qint16(user));
    QCOMPARE(b.button("cmdHistory")->text(), QStringLiteral("&History"));
    QCOMPARE(b.button("cmdHistory")->isEnabled(), enabled);
    // A cancelled settlement keeps its history.
    QVERIFY(b.choose(QStringLiteral("ST/4")));
    QCOMPARE(b.cell(FrmMaster::ColCancelled), QStringLiteral("Yes"));
    // On a cancelled row the command is enabled exactly as it was.
    QCOMPARE(b.button("cmdHistory")->isEnabled(), enabled);
}

void TestHistoryUi::historyCommandFollowsTheList()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Connection &c = db.connection();
    // A company whose list is empty: nothing to show the history of.
    c.execute(QStringLiteral("delete from customersettlementdetail where companyid = 1"));
    c.execute(QStringLiteral("delete from customersettlementheader where companyid = 1"));
    Entry e(db);
    auto *history = e.browser->findChild<QPushButton *>(QStringLiteral("cmdHistory"));
    FlexGrid *grid = e.browser->grid();
    // The empty grid still keeps a blank row 1, so the command follows whether that row holds a
    // number, not how many rows there are.
    QCOMPARE(grid->textMatrix(1, FrmMaster::ColNumber), QString());
    QVERIFY(!history->isEnabled());
    // Its first settlement fills the empty row in place, and has a history.
    MessageRecorder messages;
    e.receiptOf(QStringLiteral("Evergreen"), QStringLiteral("RV105"));
    e.form->optAuto->click();
    e.form->cmdOk->click();
    QCOMPARE(messages.texts(), QStringList());
    // The new settlement replaces the blank row instead of adding one, so there are two rows
    // counting the heading.
    QCOMPARE(grid->rows(), 2);
    QCOMPARE(grid->textMatrix(1, FrmMaster::ColNumber), e.form->settlementNo());
    QVERIFY(history->isEnabled());
    // A Search All that finds nothing leaves nothing to choose.
    auto *column = e.browser->findChild<QComboBox *>(QStringLiteral("cboSearch"));
    // The combo's item is matched by its text, as it stands.
    column->setCurrentIndex(column->findText(QStringLiteral("Settlment No")));
    e.browser->findChild<QCheckBox *>(QStringLiteral("chkSearchAll"))->setChecked(true);
    auto *text = e.browser->findChild<QLineEdit *>(QStringLiteral("txtsearch"));
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral("XX/404"));
    QTest::keyClick(text, Qt::Key_Return);
    // A search that finds nothing leaves the grid with a blank row again, and the command goes
    // back to disabled.
    QCOMPARE(grid->textMatrix(1, FrmMaster::ColNumber), QString());
    QVERIFY(!history->isEnabled());
}

void TestHistoryUi::eventsAndRows()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    const qint32 id = createdEditedTwiceCancelled(db.connection());
    Browser b(db);
    QVERIFY(b.choose(QStringLiteral("ST/11")));
    QCOMPARE(b.cell(FrmMaster::ColId), QString::number(id));
    HistorySeen seen;
    // look() runs while the window is open; the click returns only after the window closes.
    ModalWatcher watcher([&](QWidget *w) { look(w, seen); });
    QTest::mouseClick(b.button("cmdHistory"), Qt::LeftButton);
    // Exactly one modal window opened, the History window.
    QCOMPARE(watcher.seen(), QStringList {"frmHistory"});
    QCOMPARE(seen.title, QStringLiteral("Settlement History - ST/11"));
    QCOMPARE(seen.heading,
        QStringLiteral("Settlement ST/11: 10/12/2026, Evergreen Farms, Advance receipt RV105, "
                       "Cancelled: Paid twice"));
    // The columns are time, user, action, reason, total before and total after.
    QCOMPARE(seen.events,
        (QStringList {"<time> | manager | Saved |  | 0.00 | 60.00",
            "<time> | manager | Edited |  | 60.00 | 84.50",
            "<time> | manager | Edited |  | 84.50 | 54.50",
            "<time> | clerk | Cancelled | Paid twice | 54.50 | 0.00"}));
    // The columns are shop, invoice, before, after and change; SA934 going from 10.00 to 4.50 is
    // -5.50. Each event lists only the invoices it changed.
    const QList<QStringList> rows {{"Central Shop | SA934 | 0.00 | 10.00 | 10.00",
                                       "Central Shop | SS935 | 0.00 | 20.00 | 20.00",
                                       "Central Shop | UB940 | 0.00 | 30.00 | 30.00"},
        {"Central Shop | SA934 | 10.00 | 4.50 | -5.50",
            "Central Shop | SS935 | 20.00 | 50.00 | 30.00"},
        {"Central Shop | UB940 | 30.00 | 0.00 | -30.00"},
        {"Central Shop | SA934 | 4.50 | 0.00 | -4.50",
            "Central Shop | SS935 | 50.00 | 0.00 | -50.00"}};
    QCOMPARE(seen.rows, rows);
    // It opens on the latest event, no invoice chosen yet.
    QCOMPARE(seen.initialRows, rows.last());
    QVERIFY(!seen.trailEnabledAtFirst);
}

void TestHistoryUi::foundEntryOfADemoSettlement()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Browser b(db);
    QVERIFY(b.choose(QStringLiteral("ST/10")));
    HistorySeen seen;
    ModalWatcher watcher([&](QWidget *w) { look(w, seen); });
    b.button("cmdHistory")->click();
    QCOMPARE(watcher.seen(), QStringList {"frmHistory"});
    // Saved before history began: no time and no user are made up.
    QCOMPARE(seen.events, QStringList {"when history began |  | Found |  | 300.25 | 300.25"});
    // A Found row has equal amounts before and after, so its change is 0.00.
    const QList<QStringList> rows {{"Central Shop | SS903 | 150.25 | 150.25 | 0.00",
        "Head Quarters | PV701 | 150.00 | 150.00 | 0.00"}};
    QCOMPARE(seen.rows, rows);
}

void TestHistoryUi::notUpgradedDatabase()
{
    TestDatabase db(QStringLiteral("sqlite"));
    withoutHistory(db.connection());
    MessageRecorder messages;
    Browser b(db);
    QVERIFY(b.choose(QStringLiteral("ST/10")));
    // The command does not look at the schema, so it stays enabled and the problem is told only
    // when it is clicked.
    QVERIFY(b.button("cmdHistory")->isEnabled());
    ModalWatcher watcher;
    b.button("cmdHistory")->click();
    // No window opens; an information message says what the database needs.
    QCOMPARE(watcher.seen(), QStringList());
    QCOMPARE(messages.texts(), QStringList {HistoryView::upgradeNeeded()});
    QVERIFY(messages.texts().first().contains(u"dividozori-host --database ADDRESS --upgrade"));
    QCOMPARE(messages.messages.first().icon, QMessageBox::Information);
    // Everything else works as before: the list, the commands, the entry window.
    QCOMPARE(b.cell(FrmMaster::ColNumber), QStringLiteral("ST/10"));
    for (const char *name : {"cmdnew", "CmdEdit", "CmdDelete", "cmdpreview"})
        QVERIFY2(b.button(name)->isEnabled(), name);
    // The invoice list's trail says the same.
    Entry e(db);
    e.receiptOf(QStringLiteral("Adriatic"), QStringLiteral("RV101"));
    e.form->invoiceList()->selectRow(0);
    e.form->actionInvoiceTrail->trigger();
    QCOMPARE(watcher.seen(), QStringList());
    // The trail from the invoice list adds the same text, so the message has been recorded twice.
    QCOMPARE(messages.texts(), QStringList(2, HistoryView::upgradeNeeded()));
}

void TestHistoryUi::trailFromTheHistoryWindow()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    // SS903 of Adriatic Foods: ST/1 took 200.00 and ST/10 150.25 before history.
    SettlementDraft d = edited(c, 8, {{"SS903", "100.25"}});
    SettlementWriter(c).save(d, Drafts::audit());
    Browser b(db);
    QVERIFY(b.choose(QStringLiteral("ST/10")));
    QStringList trail, events;
    QString invoice, title;
    ModalWatcher watcher([&](QWidget *w) {
        if (auto *h = qobject_cast<frmHistory *>(w)) {
            events = shown(h->events());
            // The edit is chosen; its one row, by a right click's menu.
            const QModelIndex ss903 = h->rows()->index(0, frmHistory::InvoiceNo);
            // The edit is the event the window opens on, so its single SS903 row is clicked to
            // make it the chosen invoice.
            QTest::mouseClick(h->lvwEventRows->viewport(), Qt::LeftButton, {},
                h->lvwEventRows->visualRect(ss903).center());
            // The trail opens over the history window, which waits for it.
            whenModalShows([&](QWidget *over) {
                if (auto *t = qobject_cast<frmInvoiceTrail *>(over)) {
                    title = t->windowTitle();
                    invoice = t->lblInvoice->text();
                    trail = shown(t->trail());
                }
                over->close();
            });
            h->actionInvoiceTrail->trigger();
        }
    });
    b.button("cmdHistory")->click();
    QCOMPARE(watcher.seen(), QStringList {"frmHistory"});
    // The Found event keeps the demo total, and the edit lowers it by the 50.00 taken off SS903.
    QCOMPARE(events,
        (QStringList {"when history began |  | Found |  | 300.25 | 300.25",
            "<time> | manager | Edited |  | 300.25 | 250.25"}));
    QCOMPARE(title, QStringLiteral("Invoice Trail - SS903"));
    QCOMPARE(invoice, QStringLiteral("Invoice SS903, Central Shop"));
    QCOMPARE(trail,
        (QStringList {"when history began |  | ST/1 | Found |  | 200.00 | 200.00 | 200.00",
            "when history began |  | ST/10 | Found |  | 150.25 | 150.25 | 350.25",
            "<time> | manager | ST/10 | Edited |  | 150.25 | 100.25 | 300.25"}));
    // The running figure ends where the invoice stands.
    QCOMPARE(settledOn(c, "losinvoiceheader", "ihsettledamount", "ihinvoiceid", 903), m("300.25"));
}

void TestHistoryUi::trailFromTheInvoiceList()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    createdEditedTwiceCancelled(c);
    // A new settlement for Evergreen lists SS935, which ST/11 changed four times.
    Entry e(db);
    e.receiptOf(QStringLiteral("Evergreen"), QStringLiteral("RV105"));
    InvoiceListView *list = e.form->invoiceList();
    // The position of SS935 in the list's invoice-number column; -1 would mean the new settlement
    // does not list it.
    const int row = int(e.column(InvoiceListModel::InvoiceNo).indexOf("SS935"));
    QVERIFY(row >= 0);
    // Each trail window seen: its heading, its rows, and what it says when it has none.
    QList<QStringList> seen;
    ModalWatcher watcher([&](QWidget *w) {
        if (auto *t = qobject_cast<frmInvoiceTrail *>(w))
            seen << (QStringList {t->lblInvoice->text(),
                         t->lblNone->isVisibleTo(t) ? t->lblNone->text() : QString()} +
                shown(t->trail()));
    });
    // A right click on the row, and the menu's Invoice Trail.
    const QPoint at =
        list->visualRect(list->model()->index(row, InvoiceListModel::InvoiceNo)).center();
    // The right click selects the row, so the menu acts on SS935.
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, at);
    QCOMPARE(list->selectedRow(), row);
    // The context menu runs its own event loop, which blocks sendEvent, so this timer is queued
    // first. That loop runs it: the timer triggers the menu's Invoice Trail action and then closes
    // the popup.
    QTimer::singleShot(0, [] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget()))
            for (QAction *a : menu->actions())
                if (a->objectName() == u"actionInvoiceTrail")
                    a->trigger();
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    });
    QContextMenuEvent menu(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
    QApplication::sendEvent(list->viewport(), &menu);
    // Retries while events are processed, because the trail opens from inside the menu's loop.
    QTRY_COMPARE(watcher.seen(), QStringList {"frmInvoiceTrail"});
    // An invoice no settlement ever touched: an empty trail that says so.
    const int untouched = int(e.column(InvoiceListModel::InvoiceNo).indexOf("HS605"));
    QVERIFY(untouched >= 0);
    list->selectRow(untouched);
    // This time the action is triggered directly, on the row just selected.
    e.form->actionInvoiceTrail->trigger();
    QCOMPARE(watcher.seen(), (QStringList {"frmInvoiceTrail", "frmInvoiceTrail"}));
    // SS935 has three events, because the second edit of ST/11 left it alone. Settled moves 20.00,
    // 50.00, 0.00, because no other settlement touched it. The unsaved new settlement does not
    // appear.
    QCOMPARE(seen,
        (QList<QStringList> {{"Invoice SS935, Central Shop", "",
                                 "<time> | manager | ST/11 | Saved |  | 0.00 | 20.00 | 20.00",
                                 "<time> | manager | ST/11 | Edited |  | 20.00 | 50.00 | 50.00",
                                 "<time> | clerk | ST/11 | Cancelled | Paid twice | 50.00 | 0.00 "
                                 "| 0.00"},
            {"Invoice HS605, Head Quarters", "No settlement has settled any of this invoice."}}));
}

void TestHistoryUi::historyReportAsPdf()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    createdEditedTwiceCancelled(db.connection());
    std::optional<Report> opened;
    // The handler keeps the report instead of opening a preview. It is cleared after the click so
    // that later previews open as usual.
    ReportPreview::setHandler([&](const Report &r) { opened = r; });
    Browser b(db);
    QVERIFY(b.choose(QStringLiteral("ST/11")));
    // Clicking Preview inside the History window hands the report to the handler before the window
    // closes.
    ModalWatcher watcher([](QWidget *w) {
        if (auto *h = qobject_cast<frmHistory *>(w))
            h->cmdPreview->click();
    });
    b.button("cmdHistory")->click();
    ReportPreview::setHandler({});
    QVERIFY(opened);
    QCOMPARE(opened->title(), QStringLiteral("Settlement History"));
    QCOMPARE(opened->rowCount(), 8); // 3 + 2 + 1 + 2 invoice rows
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("history.pdf"));
    // writePdf returns 1 here, matching the 1 page the host reports for the same history.
    QCOMPARE(opened->writePdf(file), 1);
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    QVERIFY(p.waitForFinished(60000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput()).simplified();
    static const QRegularExpression stamp(
        QStringLiteral("\\d\\d/\\d\\d/\\d\\d\\d\\d \\d\\d:\\d\\d:\\d\\d"));
    // QString::replace changes its string, and text is const, so it works on a copy.
    const QString plain = QString(text).replace(stamp, QStringLiteral("<time>"));
    // The browser's user is 1, the manager, who therefore prints the report. Total before 54.50
    // Total after 0.00 belongs to the fourth event, the cancellation.
    for (const char *expected : {"Settlement ST/11", "Customer Evergreen Farms",
             "Source document Advance receipt RV105", "Status Cancelled: Paid twice",
             "1. Saved, <time>", "2. Edited, <time>", "3. Edited, <time>", "4. Cancelled, <time>",
             "User clerk Reason Paid twice", "Total before 54.50 Total after 0.00",
             "1 Central Shop SA934 10.00 4.50 -5.50", "2 Central Shop SS935 20.00 50.00 30.00",
             "1 Central Shop UB940 30.00 0.00 -30.00", "Printed by manager"})
        QVERIFY2(plain.contains(QLatin1String(expected)), expected);
    // In the order they happened.
    QVERIFY(plain.indexOf(u"1. Saved") < plain.indexOf(u"2. Edited"));
    QVERIFY(plain.indexOf(u"3. Edited") < plain.indexOf(u"4. Cancelled"));
}

namespace {

// Lets the server commit, then drops the reply as a lost line would: the
// action is saved, and the desk does not know it.
void commitThenLoseTheLine(Connection &c, bool alsoLoseTheLookup = false)
{
    // The hook may be copied, so the state is shared through this pointer. It is 0 before the
    // commit, 1 once the commit has run, and 2 once the lookup has also been lost. The hook's own
    // COMMIT passes back through the hook at state 1 and is not caught again.
    auto state = std::make_shared<int>(0);
    // c is captured by reference, so each test clears the hook with setStatementHook({}) while the
    // connection still exists.
    c.setStatementHook([&c, state, alsoLoseTheLookup](const QString &sql) {
        if (*state == 0 && sql == u"COMMIT") {
            *state = 1;
            // The server commits (this statement passes the hook as state 1)...
            c.execute(QStringLiteral("COMMIT"));
            // ...and its answer never comes back.
            throw ConnectionLost(DbErrorNumber::Unspecified, QStringLiteral("Connection"),
                QStringLiteral("server closed the connection unexpectedly"), sql);
        }
        // With alsoLoseTheLookup, the first lookup of the history by action key also fails, so the
        // desk cannot tell whether its commit landed.
        if (*state == 1 && alsoLoseTheLookup &&
            sql.contains(QLatin1String("customersettlementhistory where actionkey"))) {
            *state = 2;
            throw ConnectionLost(DbErrorNumber::Unspecified, QStringLiteral("Connection"),
                QStringLiteral("no connection to the server"), sql);
        }
    });
}

// Counts the settlement headers for one receipt id. The tests pass 105 after choosing receipt
// RV105.
int settlementsOf(Connection &c, int receiptId)
{
    return c
        .scalar(QStringLiteral("select count(*) from customersettlementheader where receiptid = ?"),
            {receiptId})
        .toInt();
}

} // namespace

void TestHistoryUi::saveWhoseCommitWasLost()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    Entry e(db);
    MessageRecorder messages;
    e.receiptOf(QStringLiteral("Evergreen"), QStringLiteral("RV105"));
    e.form->optAuto->click();
    // The form has given this action its key before any save, and the test later finds the commit
    // through it.
    const QString key = e.form->actionKey();
    QVERIFY(!key.isEmpty());
    // The hook is set after the form is filled, so only the save's statements pass through it.
    commitThenLoseTheLine(c);
    e.form->cmdOk->click();
    c.setStatementHook({});
    QCOMPARE(messages.texts(),
        QStringList {"The connection to the database was lost while saving, but the settlement "
                     "was saved as ST/11."});
    // Then as after any save: closed, and the browser lists it.
    QVERIFY(!e.form->isVisible());
    QCOMPARE(e.form->settlementNo(), QStringLiteral("ST/11"));
    FlexGrid *grid = e.browser->grid();
    QCOMPARE(grid->textMatrix(grid->row(), FrmMaster::ColNumber), QStringLiteral("ST/11"));
    // The commit did land, exactly once, and History::committed finds it through the key.
    QCOMPARE(settlementsOf(c, 105), 1);
    QCOMPARE(History::committed(c, key)->settlementNo, QStringLiteral("ST/11"));
    // No transaction is left open after the lost reply.
    QVERIFY(!c.inTransaction());
}

void TestHistoryUi::saveRepeatedAfterAnUntoldCommit()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    Entry e(db);
    MessageRecorder messages;
    e.receiptOf(QStringLiteral("Evergreen"), QStringLiteral("RV105"));
    e.form->optAuto->click();
    const QString key = e.form->actionKey();
    // Committed, but the line is still down when the desk asks.
    commitThenLoseTheLine(c, true);
    // The form logs a warning with this text, and the test expects it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be told")));
    e.form->cmdOk->click();
    c.setStatementHook({});
    QCOMPARE(messages.texts().size(), 1);
    QVERIFY2(messages.texts().first().contains(u"whether it was saved cannot be told"),
        qPrintable(messages.texts().first()));
    // The form stays open with the same key, so a second OK repeats the same action.
    QVERIFY(e.form->isVisible());
    QCOMPARE(e.form->actionKey(), key);
    // The first try's commit landed even though the desk could not confirm it.
    QCOMPARE(settlementsOf(c, 105), 1);
    // OK again, with the line back: the same action, saved once.
    e.form->cmdOk->click();
    // The second OK finds the key already committed and says so instead of saving again.
    QCOMPARE(
        messages.texts().last(), QStringLiteral("This settlement was already saved as ST/11."));
    QVERIFY(!e.form->isVisible());
    QCOMPARE(settlementsOf(c, 105), 1);
    // The demo settlements have no history rows, so the single row here is this action's Saved
    // event.
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from customersettlementhistory")).toInt(), 1);
    FlexGrid *grid = e.browser->grid();
    QCOMPARE(grid->textMatrix(grid->row(), FrmMaster::ColNumber), QStringLiteral("ST/11"));
    // Consistency::check returns no lines for a consistent database.
    QCOMPARE(Consistency::check(c).lines(), QStringList());
}

void TestHistoryUi::saveWithACommittedKey()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    // An earlier try of this window's action reached the server.
    SettlementDraft earlier = Drafts::evergreen();
    // A fresh key, saved directly, stands for an earlier try that reached the server.
    earlier.actionKey = History::newActionKey();
    SettlementWriter(c).save(earlier, Drafts::audit());
    Entry e(db);
    MessageRecorder messages;
    e.receiptOf(QStringLiteral("Evergreen"), QStringLiteral("RV105"));
    e.form->optAuto->click();
    // The form is given that key, so its OK is the same action.
    e.form->setActionKey(earlier.actionKey);
    const QStringList before = snapshot(c);
    e.form->cmdOk->click();
    QCOMPARE(messages.texts(), QStringList {"This settlement was already saved as ST/11."});
    QVERIFY(!e.form->isVisible());
    QCOMPARE(e.form->settlementNo(), QStringLiteral("ST/11"));
    // The database is identical to before the click, so nothing was written a second time.
    QCOMPARE(snapshot(c), before);
    FlexGrid *grid = e.browser->grid();
    QCOMPARE(grid->textMatrix(grid->row(), FrmMaster::ColNumber), QStringLiteral("ST/11"));
}

void TestHistoryUi::cancellationWhoseCommitWasLost()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    MessageRecorder messages;
    // Yes answers the question asking whether to delete the entry.
    messages.answer(QMessageBox::Yes);
    Browser b(db);
    QVERIFY(b.choose(QStringLiteral("ST/9")));
    // Types a reason into the cancel window and confirms it; the window's fields are found by
    // name.
    ModalWatcher reason([](QWidget *w) {
        QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("txtcanreason")), "Paid twice");
        w->findChild<QPushButton *>(QStringLiteral("cmdok"))->click();
    });
    // The hook is set after the browser is open, so only the cancellation's statements pass
    // through it.
    commitThenLoseTheLine(c);
    b.button("CmdDelete")->click();
    c.setStatementHook({});
    QCOMPARE(reason.seen(), QStringList {"frmcancel"});
    QCOMPARE(messages.texts(),
        (QStringList {"Are you sure you want to delete the entry - 'ST/9' ?",
            "The connection to the database was lost while cancelling, but settlement ST/9 was "
            "cancelled."}));
    // The row shows it cancelled, as after any cancellation.
    QCOMPARE(b.cell(FrmMaster::ColNumber), QStringLiteral("ST/9"));
    QCOMPARE(b.cell(FrmMaster::ColCancelled), QStringLiteral("Yes"));
    // A cancelled row is shown in red.
    QCOMPARE(b.form->grid()->rowForeColor(b.form->grid()->row()), QColor(255, 0, 0));
    // An already cancelled settlement cannot be cancelled again.
    QVERIFY(!b.button("CmdDelete")->isEnabled());
    // A single audit row with mode D shows that the cancellation was recorded once.
    QCOMPARE(
        c.scalar(QStringLiteral("select count(*) from auserauditing where mode = 'D'")).toInt(), 1);
    QVERIFY(!c.inTransaction());
}

void TestHistoryUi::cancellationRetriedAfterALostConnection()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Connection &c = db.connection();
    MessageRecorder messages;
    Browser b(db);
    QVERIFY(b.choose(QStringLiteral("ST/9")));
    ModalWatcher reason([](QWidget *w) {
        QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("txtcanreason")), "Paid twice");
        w->findChild<QPushButton *>(QStringLiteral("cmdok"))->click();
    });
    // The line drops before the commit: the server rolls back, nothing is cancelled.
    c.setStatementHook([&c](const QString &sql) {
        if (sql == u"COMMIT") {
            // The rollback goes through a QSqlQuery on the same named connection, bypassing the
            // hook, so the transaction is undone before the lost connection is reported.
            QSqlQuery rollback(QSqlDatabase::database(c.connectionName()));
            rollback.exec(QStringLiteral("ROLLBACK"));
            throw ConnectionLost(DbErrorNumber::Unspecified, QStringLiteral("Connection"),
                QStringLiteral("server closed the connection unexpectedly"), sql);
        }
    });
    messages.answer(QMessageBox::Yes);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("it was not cancelled")));
    b.button("CmdDelete")->click();
    c.setStatementHook({});
    // The two messages are the confirmation question and the report that the settlement was not
    // cancelled.
    QCOMPARE(messages.texts().size(), 2);
    QVERIFY2(
        messages.texts()[1].contains(u"it was not cancelled"), qPrintable(messages.texts()[1]));
    QCOMPARE(b.cell(FrmMaster::ColCancelled), QStringLiteral("No"));
    // Nothing changed, so the row still reads No and Delete is still enabled.
    QVERIFY(b.button("CmdDelete")->isEnabled());
    // Pressed again: cancelled once.
    messages.answer(QMessageBox::Yes);
    b.button("CmdDelete")->click();
    // The retry adds only its confirmation question; the successful cancellation adds no message.
    QCOMPARE(messages.texts().size(), 3);
    QCOMPARE(b.cell(FrmMaster::ColCancelled), QStringLiteral("Yes"));
    // A single D row in the history shows that the failed try left nothing behind.
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from customersettlementhistory where action "
                                     "= 'D'"))
                 .toInt(),
        1);
}

QTEST_MAIN(TestHistoryUi)
#include "tst_historyui.moc"
