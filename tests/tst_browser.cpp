/*
 * Drives the customer settlement browser, FrmMaster, against a database of its own per test. The
 * tests cover the query it lists, its grid's texts, colours, focus and column widths, the command
 * buttons that user rights and the current row switch on, and the entry and cancel windows it
 * opens. Browser starts a session, shows the form and reaches its controls by object name.
 * ModalWatcher fills or closes each modal window, and MessageRecorder answers message boxes.
 * Several tests read or set globals the form shares, such as GStrMasterNewEditFlag and GAdoCon,
 * and clear or reset them where a later check depends on it.
 */
#include "basdividozori.h"
#include "demodata.h"
#include "flexgrid.h"
#include "frmmaster.h"
#include "suitecomponents.h"
#include "testsupport.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>

using namespace BasDiviDozori;

namespace {

struct Browser {
    // Makes the database the session's connection for the given company, user and department, then
    // loads and shows the form. Form_Load fills the grid and the buttons. The window is made
    // active so that key clicks reach it.
    explicit Browser(TestDatabase &db, qint16 company = 1, qint16 user = 1, qint16 department = 0)
    {
        db.makeSession(company, user, department);
        form = std::make_unique<FrmMaster>();
        form->Form_Load();
        form->show();
        QApplication::setActiveWindow(form.get());
    }
    QPushButton *button(const char *name) const
    {
        // Buttons are found by object name, in the mixed case the form uses, for example cmdnew
        // but CmdEdit.
        return form->findChild<QPushButton *>(QLatin1String(name));
    }
    FlexGrid *grid() const { return form->grid(); }
    QStringList column(int c) const
    {
        QStringList texts;
        // Grid row 0 holds the headings, so only rows 1 and up are read.
        for (int r = 1; r < grid()->rows(); ++r)
            texts << grid()->textMatrix(r, c);
        return texts;
    }
    int rowOf(const QString &number) const
    {
        // indexOf counts from 0 over the data rows and returns -1 when the number is absent. The
        // result is therefore the grid row, 1 for the first data row, or 0 when the number is not
        // listed.
        return int(column(FrmMaster::ColNumber).indexOf(number)) + 1;
    }
    // Which of New, Edit, Delete and Preview are enabled, as letters.
    QString enabled() const
    {
        QString s;
        // The letters come in the fixed order N, E, D, P, so "NEP" means that only Delete is off.
        for (auto [name, letter] :
            {std::pair {"cmdnew", 'N'}, {"CmdEdit", 'E'}, {"CmdDelete", 'D'}, {"cmdpreview", 'P'}})
            if (button(name)->isEnabled())
                s += QLatin1Char(letter);
        return s;
    }
    // The same with History as H.
    QString commands() const
    {
        return enabled() + (button("cmdHistory")->isEnabled() ? QStringLiteral("H") : QString());
    }
    template <typename T> T *control(const char *name) const
    {
        return form->findChild<T *>(QLatin1String(name));
    }
    // Search All on a heading, as the user asks for it: the heading, the box
    // checked, the text typed and Enter.
    void searchAll(const QString &heading, const QString &text) const
    {
        // Done in the user's order: the heading first, then the box checked, then the text typed
        // key by key, and finally Enter, which runs Search All.
        choose(heading);
        control<QCheckBox>("chkSearchAll")->setChecked(true);
        typeSearch(text);
        QTest::keyClick(control<QLineEdit>("txtsearch"), Qt::Key_Return);
    }
    // Chooses the heading to search on with the arrow keys.
    void choose(const QString &heading) const
    {
        auto *box = control<QComboBox>("cboSearch");
        box->setFocus();
        const int wanted = box->findText(heading);
        QVERIFY(wanted >= 0);
        // Steps with Down or Up until the wanted index is current, so the combo's own key handling
        // makes the choice. A heading that is not listed fails the QVERIFY above, which returns
        // only from this helper.
        while (box->currentIndex() != wanted)
            QTest::keyClick(box, box->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
    }
    // A text typed into the emptied search box: each key searches the grid.
    void typeSearch(const QString &text) const
    {
        auto *box = control<QLineEdit>("txtsearch");
        // The box is cleared first, so the keys typed start a new search instead of adding to the
        // old text.
        box->clear();
        box->setFocus();
        QTest::keyClicks(box, text);
    }
    std::unique_ptr<FrmMaster> form;
};

// Fills a new entry window as the user would and presses OK: a receipt of a
// customer, allocated automatically.
void saveReceipt(QWidget *entry, const QString &customer, const QString &receipt)
{
    auto pick = [entry](const char *name, const QString &text) {
        // Picks the first item whose text starts with the given text, so "Evergreen" selects
        // "Evergreen Farms". When no item matches, findText gives -1 and the box is left with no
        // selection.
        auto *box = entry->findChild<QComboBox *>(QLatin1String(name));
        box->setCurrentIndex(box->findText(text, Qt::MatchStartsWith));
    };
    auto *department = entry->findChild<QComboBox *>(QStringLiteral("cboDept"));
    // A department is chosen only when the box is enabled and still empty, so a department already
    // set is kept.
    if (department->isEnabled() && department->currentIndex() < 0)
        department->setCurrentIndex(0);
    pick("cboCustomer", customer);
    pick("cboReceipt", receipt);
    // Automatic allocation is chosen before OK, so the receipt is spread over the invoices without
    // ticking rows.
    entry->findChild<QRadioButton *>(QStringLiteral("optAuto"))->click();
    entry->findChild<QPushButton *>(QStringLiteral("cmdOk"))->click();
}

} // namespace

class TestBrowser : public QObject {
    Q_OBJECT
private slots:
    void query_data();
    void query();
    void opensWithTheWindowsSettlements();
    void emptyList();
    void rights_data();
    void rights();
    void cancelledRowsStayRed();
    void freezeDateDisablesDelete();
    void missingSettingsAndUser_data();
    void missingSettingsAndUser();
    void closedDatabaseIsReported();
    void newOpensTheEntryWindow();
    void keyboard();
    void doubleClickEditsLiveRowsOnly();
    void enableAfterSave();
    void updateEditedRow();
    void typedRowsBehindTheTexts_data();
    void typedRowsBehindTheTexts();
    void commandsFollowTheCurrentRow_data();
    void commandsFollowTheCurrentRow();
    void savedSettlementJoinsWhatTheListTakes_data();
    void savedSettlementJoinsWhatTheListTakes();
    void editedRowShowsWhatItNowIs_data();
    void editedRowShowsWhatItNowIs();
    void cancelledRowInASearchedList_data();
    void cancelledRowInASearchedList();
    void gridSettingsAreKept();
    void arrowKeysAsSoonAsTheGridHasTheFocus_data();
    void arrowKeysAsSoonAsTheGridHasTheFocus();
    void gridShowsItHasTheFocus();
    void columnsFillTheGridAtAnyWidth_data();
    void columnsFillTheGridAtAnyWidth();
};

void TestBrowser::query_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<int>("department");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QStringList>("numbers");
    for (const QString &e : TestDatabase::engines()) {
        // Each engine gets the same three cases. ST/9 before ST/10 shows that shorter numbers come
        // first, not plain text order.
        QTest::newRow(qPrintable(e + QStringLiteral(" all departments, shorter numbers first")))
            << e << 0 << QDate(2026, 5, 24)
            << QStringList {"RT/1", "RT/2", "ST/1", "ST/2", "ST/3", "ST/4", "ST/9", "ST/10"};
        QTest::newRow(qPrintable(e + QStringLiteral(" one department")))
            << e << 2 << QDate(2026, 5, 24) << QStringList {"RT/1", "RT/2", "ST/9"};
        // Starting the window on 20/11/2026, ST/4's own date, still lists ST/4, so the start date
        // is inclusive.
        QTest::newRow(qPrintable(e + QStringLiteral(" window starts on a settlement date")))
            << e << 0 << QDate(2026, 11, 20) << QStringList {"ST/4", "ST/9", "ST/10"};
    }
}

void TestBrowser::query()
{
    QFETCH(QString, engine);
    QFETCH(int, department);
    QFETCH(QDate, from);
    QFETCH(QStringList, numbers);
    TestDatabase db(engine);
    // Builds the browser's statement with its parameters kept apart and runs it on the same
    // connection. Field 1 is the number, field 3 the reference and field 5 the cancelled text.
    const BoundQuery q = FrmMaster::browserQuery(db.connection(), 1, qint16(department), 3, from);
    QStringList got, references, cancelled;
    RecordSet rs = db.connection().openRecordSet(q.sql, q.params);
    QCOMPARE(rs.fieldCount(), 6);
    for (; !rs.eof(); rs.moveNext()) {
        got << rs.field(1).toString();
        references << rs.field(3).toString();
        cancelled << rs.field(5).toString();
    }
    QCOMPARE(got, numbers);
    // References and flags are checked only for the full list, whose order the expected lists
    // follow.
    if (department == 0 && from == QDate(2026, 5, 24)) {
        // Shop credit notes name no source number; the other kinds do.
        QCOMPARE(references,
            (QStringList {"", "SPR404", "RV101", "CN205", "GRN505", "RV107", "RV106", "RV101"}));
        QCOMPARE(cancelled, (QStringList {"No", "No", "No", "No", "No", "Yes", "No", "No"}));
    }
}

void TestBrowser::opensWithTheWindowsSettlements()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Browser b(db);
    QAbstractItemModelTester tester(
        b.grid()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(b.form->windowTitle(), QStringLiteral("Customer Settlement"));
    QCOMPARE(b.form->fromDate(), QDate(2026, 5, 24));
    // Eight settlements plus the heading row make nine grid rows. Column 0 holds the id and is
    // hidden at width 0.
    QCOMPARE(b.grid()->rows(), 9);
    QCOMPARE(b.grid()->cols(), 6);
    QCOMPARE(b.grid()->colWidth(0), 0);
    QVERIFY(b.grid()->colWidth(1) > 0);
    // RT/1, the first row, has id 4, and its date shows as day/month/year.
    QCOMPARE(b.column(FrmMaster::ColId).first(), QStringLiteral("4"));
    QCOMPARE(b.grid()->textMatrix(1, FrmMaster::ColDate), QStringLiteral("05/10/2026"));
    const QStringList headings {"Settlment No", "Date", "Ref No", "Customer Name", "Cancelled"};
    for (int c = 1; c <= 5; ++c)
        QCOMPARE(b.grid()->textMatrix(0, c), headings[c - 1]);
    // The sort list offers the five visible columns, and each item's data is its column index, so
    // the fifth item is column 5.
    auto *sortColumns = b.form->findChild<QComboBox *>(QStringLiteral("cboColNames"));
    QCOMPARE(sortColumns->count(), 5);
    QCOMPARE(sortColumns->itemData(4).toInt(), 5);
    // The last row is current and selected, and the columns fill the grid.
    QCOMPARE(b.grid()->row(), 8);
    QCOMPARE(b.grid()->selectedRowCount(), 1);
    int sum = 0;
    for (int c = 0; c < 6; ++c)
        sum += b.grid()->colWidth(c);
    // Column widths are in twips and must add up to nearly the grid's width; a shortfall of up to
    // 400 is accepted.
    QVERIFY(sum >= b.grid()->widthTwips() - 400);
    // Loading the form sets the session globals for this window's interface, the user's group and
    // the table whose grid settings are kept.
    QCOMPARE(GIntInterfaceID, InterfaceId);
    QCOMPARE(GIntUserGroupID, qint16(1));
    QCOMPARE(GStrGridTable, QStringLiteral("CustomerSettlementHeader"));
}

void TestBrowser::emptyList()
{
    TestDatabase db(QStringLiteral("sqlite"));
    // User 6 in company 2 has every right but no settlements.
    db.connection().execute(QStringLiteral(
        "insert into auserrights (userid, interfaceid, functionrights) values (6, 5011, 'NEDP')"));
    db.connection().execute(QStringLiteral(
        "insert into ausers (userid, username, usergroupid) values (6, 'north', 1)"));
    Browser b(db, 2, 6);
    // The grid keeps one blank data row and no settlement is current. Only New and Preview are on,
    // because Edit and Delete act on a row.
    QCOMPARE(b.grid()->rows(), 2);
    for (int c = 0; c < b.grid()->cols(); ++c)
        QCOMPARE(b.grid()->textMatrix(1, c), QString());
    QCOMPARE(b.grid()->textMatrix(0, 1), QStringLiteral("Settlment No"));
    QCOMPARE(b.grid()->row(), 1);
    QCOMPARE(b.form->currentSettlement(), nullptr);
    QCOMPARE(b.commands(), QStringLiteral("NP"));
}

void TestBrowser::rights_data()
{
    QTest::addColumn<QVariant>("rights");
    QTest::addColumn<QString>("enabled");
    // The rights text is read without regard to case or surrounding spaces. ADMIN, in any case,
    // grants no button. A null value means no rights row is inserted, and then Preview keeps its
    // enabled state while the other three stay off.
    QTest::newRow("all four") << QVariant("NEDP") << "NEDP";
    QTest::newRow("letters in any case") << QVariant("ne") << "NE";
    QTest::newRow("padded") << QVariant("  p ") << "P";
    QTest::newRow("ADMIN grants none") << QVariant("ADMIN") << "";
    QTest::newRow("admin in lower case grants none") << QVariant("admin") << "";
    QTest::newRow("empty text") << QVariant("") << "";
    QTest::newRow("no rights row: Preview keeps its state") << QVariant() << "P";
}

void TestBrowser::rights()
{
    QFETCH(QVariant, rights);
    QFETCH(QString, enabled);
    TestDatabase db(QStringLiteral("sqlite"));
    db.connection().execute(
        QStringLiteral("delete from auserrights where userid = 1 and interfaceid = 5011"));
    if (!rights.isNull())
        db.connection().execute(QStringLiteral("insert into auserrights (userid, interfaceid, "
                                               "functionrights) values (1, 5011, ?)"),
            {rights});
    Browser b(db);
    // The current row is ST/10: live and after the freeze date.
    QCOMPARE(b.enabled(), enabled);
}

void TestBrowser::cancelledRowsStayRed()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Browser b(db);
    const int cancelled = b.rowOf(QStringLiteral("ST/4"));
    const int live = b.rowOf(QStringLiteral("ST/9"));
    // A cancelled row carries a red row colour, which the model also returns as its foreground. A
    // live row has no colour of its own.
    QCOMPARE(b.grid()->rowForeColor(cancelled), QColor(255, 0, 0));
    QVERIFY(!b.grid()->rowForeColor(live).isValid());
    const QModelIndex cell = b.grid()->model()->index(cancelled - 1, 3);
    QCOMPARE(cell.data(Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));

    // Selecting the cancelled row turns the highlighted text red so the row still reads as
    // cancelled. Delete goes off while Edit stays on.
    b.grid()->selectWholeRow(cancelled);
    QCOMPARE(b.grid()->palette().color(QPalette::HighlightedText), QColor(255, 0, 0));
    QVERIFY(!b.button("CmdDelete")->isEnabled());
    QVERIFY(b.button("CmdEdit")->isEnabled());

    b.grid()->selectWholeRow(live);
    // A live row brings back the application's highlighted text colour and turns Delete on.
    QCOMPARE(b.grid()->palette().color(QPalette::HighlightedText),
        QApplication::palette().color(QPalette::HighlightedText));
    QVERIFY(b.button("CmdDelete")->isEnabled());

    // With two rows selected, one of them cancelled, the highlighted text takes 0,255,255: neither
    // red nor the default.
    b.grid()->selectionModel()->select(b.grid()->model()->index(cancelled - 1, 0),
        QItemSelectionModel::Select | QItemSelectionModel::Rows);
    QCOMPARE(b.grid()->selectedRowCount(), 2);
    QCOMPARE(b.grid()->palette().color(QPalette::HighlightedText), QColor(0, 255, 255));
}

void TestBrowser::freezeDateDisablesDelete()
{
    TestDatabase db(QStringLiteral("sqlite"));
    // Freeze on ST/3's date: that row is frozen, the day after is not.
    db.connection().execute(
        QStringLiteral("update miscsettings set accountsfreezedate = ?"), {QDate(2026, 11, 2)});
    Browser b(db);
    MessageRecorder messages;
    b.grid()->selectWholeRow(b.rowOf(QStringLiteral("ST/3")));
    QVERIFY(!b.button("CmdDelete")->isEnabled());
    QVERIFY(b.button("CmdEdit")->isEnabled());
    // Calling the handler directly, past the disabled button, still refuses, and says why in an
    // Information box.
    b.form->CmdDelete_Click();
    QCOMPARE(messages.texts(),
        QStringList {
            "This entry cannot be deleted because the date is before account freeze date"});
    QCOMPARE(messages.messages[0].icon, QMessageBox::Information);
    b.grid()->selectWholeRow(b.rowOf(QStringLiteral("ST/10")));
    QVERIFY(b.button("CmdDelete")->isEnabled());
}

void TestBrowser::missingSettingsAndUser_data()
{
    QTest::addColumn<QString>("statement");
    QTest::addColumn<int>("user");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("enabled");
    // Each case changes the demo before the browser opens, and rows counts the data rows. With no
    // settings the window starts at the process date and lists nothing, so there is one blank row.
    // A user with no ausers row keeps every right, and user 5, who has no rights row, gets Preview
    // only.
    QTest::newRow("no settings: window starts at the process date")
        << "delete from asettings" << 1 << 1 << "NEDP";
    QTest::newRow("user without a row")
        << "delete from ausers where userid = 1" << 1 << 8 << "NEDP";
    QTest::newRow("user without a rights row") << "" << 5 << 8 << "P";
}

void TestBrowser::missingSettingsAndUser()
{
    QFETCH(QString, statement);
    QFETCH(int, user);
    QFETCH(int, rows);
    QFETCH(QString, enabled);
    TestDatabase db(QStringLiteral("sqlite"));
    if (!statement.isEmpty())
        db.connection().execute(statement);
    const QStringList before = dump(
        db.connection(), QStringLiteral("select * from customersettlementheader order by csid"));
    MessageRecorder messages;
    Browser b(db, 1, qint16(user));
    QCOMPARE(messages.messages.size(), 0);
    QCOMPARE(b.grid()->rows() - 1, rows);
    if (rows == 1)
        QCOMPARE(b.grid()->textMatrix(1, 1), QString());
    // An empty list drops Edit and Delete from the expected letters, as those two need a current
    // settlement.
    QCOMPARE(b.enabled(), rows == 1 ? QString(enabled).remove(u'E').remove(u'D') : enabled);
    // Opening the browser in these states shows no message and leaves the settlement table
    // unchanged.
    QCOMPARE(dump(db.connection(),
                 QStringLiteral("select * from customersettlementheader order by csid")),
        before);
}

void TestBrowser::closedDatabaseIsReported()
{
    // An unopened Connection becomes the global connection. Form_Load logs a warning naming itself
    // and shows one Critical box saying the database is not open, and the grid keeps only its
    // heading row.
    Connection closed;
    GAdoCon = &closed;
    GIntCompanyID = 1;
    MessageRecorder messages;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Form_Load")));
    FrmMaster form;
    form.Form_Load();
    QCOMPARE(messages.messages.size(), 1);
    QCOMPARE(messages.messages[0].icon, QMessageBox::Critical);
    QVERIFY(messages.texts()[0].contains(u"not open"));
    QCOMPARE(form.grid()->rows(), 1);
    // Reset so that no later test reaches this local after it goes out of scope.
    GAdoCon = nullptr;
}

void TestBrowser::newOpensTheEntryWindow()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Browser b(db);
    QString opened;
    // While the entry window is open, the watcher records its name, its title and the new/edit
    // flag, then presses Cancel so that the click on New returns.
    ModalWatcher windows([&](QWidget *w) {
        opened = w->objectName() + u'|' + w->windowTitle() + u'|' + GStrMasterNewEditFlag;
        w->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
    });
    const QDateTime before = QDateTime::currentDateTime();
    b.button("cmdnew")->click();
    QCOMPARE(windows.seen(), QStringList {"frmCust"});
    QCOMPARE(opened, QStringLiteral("frmCust|Customer Settlement|N"));
    // Opening the entry stamps the audit object's logged time. A time up to one second before the
    // click is accepted.
    QVERIFY(GObjUserAuditing->LoggedTime >= before.addSecs(-1));
    QVERIFY(b.form->isVisible());
}

void TestBrowser::keyboard()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Browser b(db);
    // Key clicks need the active window. Ctrl+D moves the focus from a button to the grid.
    QVERIFY(QTest::qWaitForWindowActive(b.form.get()));
    b.button("cmdpreview")->setFocus();
    QTest::keyClick(b.button("cmdpreview"), Qt::Key_D, Qt::ControlModifier);
    QVERIFY(b.grid()->hasFocus());

    {
        ModalWatcher windows;
        // Ctrl+Enter in the grid acts as New while New is enabled, and opens the entry window.
        QTest::keyClick(b.grid(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(windows.seen(), QStringList {"frmCust"});
    }

    // Without the right to create, Ctrl+Enter does nothing.
    b.button("cmdnew")->setEnabled(false);
    MessageRecorder messages;
    // The flag is cleared first, so a New that did run would show up by setting it.
    GStrMasterNewEditFlag.clear();
    {
        ModalWatcher windows;
        QTest::keyClick(b.grid(), Qt::Key_Return, Qt::ControlModifier);
        QCOMPARE(windows.seen(), QStringList());
    }
    QCOMPARE(GStrMasterNewEditFlag, QString());

    // Enter in the sort column list moves on to the next control.
    auto *columns = b.form->findChild<QComboBox *>(QStringLiteral("cboColNames"));
    // The list is given the focus and Enter is pressed on it; the check below is that the focus
    // has left it.
    columns->setFocus();
    QTest::keyClick(columns, Qt::Key_Return);
    QVERIFY(!columns->hasFocus());
}

void TestBrowser::doubleClickEditsLiveRowsOnly()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Browser b(db);
    GStrMasterNewEditFlag.clear();
    // ST/4 is cancelled: a double click on it opens no window and leaves the flag untouched.
    b.grid()->selectWholeRow(b.rowOf(QStringLiteral("ST/4")));
    {
        ModalWatcher windows;
        b.form->flexMaster_DblClick();
        QCOMPARE(windows.seen(), QStringList());
    }
    QCOMPARE(GStrMasterNewEditFlag, QString());
    b.grid()->selectWholeRow(b.rowOf(QStringLiteral("ST/9")));
    // Enter in the grid edits the current live row. The entry opens in E mode, showing ST/9's
    // number.
    b.grid()->setFocus();
    QString opened;
    ModalWatcher windows([&](QWidget *w) {
        opened = w->findChild<QLineEdit *>(QStringLiteral("txtSettleNo"))->text();
    });
    QTest::keyClick(b.grid(), Qt::Key_Return);
    QCOMPARE(windows.seen(), QStringList {"frmCust"});
    QCOMPARE(GStrMasterNewEditFlag, QStringLiteral("E"));
    QCOMPARE(opened, QStringLiteral("ST/9"));
}

void TestBrowser::enableAfterSave()
{
    TestDatabase db(QStringLiteral("sqlite"));
    db.connection().execute(QStringLiteral(
        "update auserrights set functionrights = 'NE' where userid = 1 and interfaceid = 5011"));
    Browser b(db);
    // After a save the form sets the buttons again from the rights. With rights NE, New and Edit
    // come back on, while Delete and Preview stay off.
    for (const char *name : {"cmdnew", "CmdEdit", "CmdDelete"})
        b.button(name)->setEnabled(false);
    b.form->DiableEnableControls(true);
    QCOMPARE(b.enabled(), QStringLiteral("NE"));
}

void TestBrowser::updateEditedRow()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Connection &c = db.connection();
    const QString insert =
        QStringLiteral("insert into customersettlementheader (companyid, csid, csno, csdate, "
                       "customerid, departmentid, receiptid, cancelled, financialid) "
                       "values (?, ?, ?, ?, ?, 1, ?, 0, 3)");
    {
        // A first settlement in an empty browser fills the one empty row.
        db.connection().execute(QStringLiteral(
            "insert into ausers (userid, username, usergroupid) values (6, 'north', 1)"));
        // User 6 is added so that a company with no settlements can be browsed.
        Browser b(db, 2, 6);
        // The empty QVariant leaves receiptid null.
        c.execute(insert, {2, 1, QStringLiteral("N/1"), QDate(2026, 12, 9), 101, QVariant()});
        GStrMasterNewEditFlag = QStringLiteral("N");
        // UpdateEditedRow reads the flag: with N it adds the settlement by its id. The one blank
        // row is reused, so the grid still has two rows, and the hidden column 0 shows id 1.
        b.form->UpdateEditedRow(1);
        QCOMPARE(b.grid()->rows(), 2);
        QCOMPARE(b.column(1), QStringList {"N/1"});
        QCOMPARE(b.grid()->textMatrix(1, 0), QStringLiteral("1"));
    }
    Browser b(db);
    // A new settlement joins as the ninth data row and becomes current at row 9. Its id, receipt
    // reference and customer name are read from the database.
    c.execute(insert, {1, 10, QStringLiteral("ST/11"), QDate(2026, 12, 9), 2, 102});
    GStrMasterNewEditFlag = QStringLiteral("N");
    b.form->UpdateEditedRow(10);
    QCOMPARE(b.grid()->rows(), 10);
    QCOMPARE(b.grid()->row(), 9);
    QCOMPARE(b.grid()->textMatrix(9, 0), QStringLiteral("10"));
    QCOMPARE(b.grid()->textMatrix(9, 3), QStringLiteral("RV102"));
    QCOMPARE(b.grid()->textMatrix(9, 4), QStringLiteral("Blue Line Hotels"));

    // A listed settlement is found by its id, whichever row is current.
    b.grid()->selectWholeRow(b.rowOf(QStringLiteral("ST/10")));
    c.execute(QStringLiteral("update customersettlementheader set cancelled = 1 where csid = 9"));
    GStrMasterNewEditFlag = QStringLiteral("E");
    // With flag E, the row holding id 9 changes to Yes, while ST/10 stays the current row and the
    // row count stays 10.
    b.form->UpdateEditedRow(9);
    QCOMPARE(b.grid()->textMatrix(b.rowOf(QStringLiteral("ST/9")), 5), QStringLiteral("Yes"));
    QCOMPARE(b.grid()->textMatrix(b.rowOf(QStringLiteral("ST/10")), 5), QStringLiteral("No"));
    QCOMPARE(b.form->currentSettlement()->number, QStringLiteral("ST/10"));
    QCOMPARE(b.grid()->rows(), 10);
}

void TestBrowser::gridSettingsAreKept()
{
    TestDatabase db(QStringLiteral("sqlite"));
    {
        // A width the user set is kept for the next browser on the same database, and column 0
        // stays hidden.
        Browser b(db);
        b.grid()->setColWidth(4, 4500);
        b.button("CmdClose")->click();
        QVERIFY(!b.form->isVisible());
    }
    Browser again(db);
    QCOMPARE(again.grid()->colWidth(4), 4500);
    QCOMPARE(again.grid()->colWidth(0), 0);
}

void TestBrowser::arrowKeysAsSoonAsTheGridHasTheFocus_data()
{
    QTest::addColumn<bool>("fromSearchBox");
    QTest::newRow("Ctrl+D at start") << false;
    QTest::newRow("Up from the search box") << true;
}

void TestBrowser::arrowKeysAsSoonAsTheGridHasTheFocus()
{
    QFETCH(bool, fromSearchBox);
    TestDatabase db(QStringLiteral("sqlite"));
    Browser b(db);
    QVERIFY(QTest::qWaitForWindowActive(b.form.get()));
    // When the form first shows, the New button has the focus.
    QVERIFY(b.button("cmdnew")->hasFocus());
    if (fromSearchBox) {
        auto *search = b.form->findChild<QLineEdit *>(QStringLiteral("txtsearch"));
        search->setFocus();
        // Up in the search box hands the focus to the grid, just as Ctrl+D does.
        QTest::keyClick(search, Qt::Key_Up);
    } else {
        QTest::keyClick(b.button("cmdnew"), Qt::Key_D, Qt::ControlModifier);
    }
    QVERIFY(b.grid()->hasFocus());
    // The grid takes the focus on the last row, row 8, which is ST/10.
    QCOMPARE(b.grid()->row(), 8);
    // ST/9 above ST/10, then ST/4, which is cancelled: Delete follows the row.
    QTest::keyClick(b.grid(), Qt::Key_Up);
    QCOMPARE(b.grid()->textMatrix(b.grid()->row(), 1), QStringLiteral("ST/9"));
    QCOMPARE(b.enabled(), QStringLiteral("NEDP"));
    QTest::keyClick(b.grid(), Qt::Key_Up);
    QCOMPARE(b.grid()->textMatrix(b.grid()->row(), 1), QStringLiteral("ST/4"));
    QCOMPARE(b.grid()->selectedRowCount(), 1);
    // ST/4 is cancelled, so Delete goes off. Only one row stays selected as the current row moves.
    QCOMPARE(b.enabled(), QStringLiteral("NEP"));
    QTest::keyClick(b.grid(), Qt::Key_Down);
    QCOMPARE(b.grid()->row(), 7);
    // Ctrl+Home goes to the first data row, 1, not to the heading row.
    QTest::keyClick(b.grid(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(b.grid()->row(), 1);
}

void TestBrowser::gridShowsItHasTheFocus()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Browser b(db);
    QVERIFY(QTest::qWaitForWindowActive(b.form.get()));
    const QColor highlight = b.grid()->palette().color(QPalette::Highlight);
    // The left edge of the rows, half way down, as the user sees it.
    auto edge = [&] {
        const QRect rows = b.grid()->viewport()->geometry();
        return b.grid()->grab().toImage().pixelColor(rows.left(), rows.center().y());
    };
    // The left edge of the rows takes the highlight colour only while the grid has the focus, and
    // loses it when Tab moves the focus on.
    b.button("cmdnew")->setFocus();
    QVERIFY(edge() != highlight);
    QTest::keyClick(b.button("cmdnew"), Qt::Key_D, Qt::ControlModifier);
    QVERIFY(b.grid()->hasFocus());
    QCOMPARE(edge(), highlight);
    QTest::keyClick(b.grid(), Qt::Key_Tab);
    QVERIFY(!b.grid()->hasFocus());
    QVERIFY(edge() != highlight);
}

void TestBrowser::columnsFillTheGridAtAnyWidth_data()
{
    QTest::addColumn<int>("scale");
    // Scale 0 is the plain demo. Scale 60 gives enough rows for the vertical scroll bar, as the
    // check below asserts.
    QTest::newRow("rows that fit") << 0;
    QTest::newRow("rows that need the vertical scroll bar") << 60;
}

void TestBrowser::columnsFillTheGridAtAnyWidth()
{
    QFETCH(int, scale);
    TestDatabase db(QStringLiteral("sqlite"), TestDatabase::Fill::Demo, scale);
    Browser b(db);
    QVERIFY(QTest::qWaitForWindowExposed(b.form.get()));
    FlexGrid *grid = b.grid();
    auto widths = [&] {
        QList<int> w;
        for (int c = 1; c < grid->cols(); ++c)
            w << grid->columnWidth(c);
        return w;
    };
    auto sum = [&] {
        int total = 0;
        for (int w : widths())
            total += w;
        return total;
    };
    auto lastRowShown = [&] {
        // Grid rows count the heading but model rows do not. The last grid row, rows() - 1, is
        // therefore model row rows() - 2, and it must lie inside the viewport.
        const QRect last = grid->visualRect(grid->model()->index(grid->rows() - 2, 1));
        return grid->viewport()->rect().contains(last);
    };
    // Pending layout runs first, so the widths read are those the grid settled on.
    QApplication::processEvents();
    QCOMPARE(grid->verticalScrollBar()->isVisible(), scale > 0);
    QVERIFY(!grid->horizontalScrollBar()->isVisible());
    // The visible columns add up to exactly the viewport's width, whether or not the vertical bar
    // takes room. The last row is current and scrolled into view.
    QCOMPARE(sum(), grid->viewport()->width());
    QCOMPARE(grid->row(), grid->rows() - 1);
    QVERIFY(lastRowShown());
    const QList<int> atFirst = widths();

    // Wider: every column takes a share; back again: the same widths.
    const QSize size = b.form->size();
    // QTRY_ waits until the resize has been laid out.
    b.form->resize(size.width() + 300, size.height() + 100);
    QTRY_COMPARE(sum(), grid->viewport()->width());
    QTRY_VERIFY(!grid->horizontalScrollBar()->isVisible());
    const QList<int> wider = widths();
    // Each column grows by at least its even share of the 300 extra pixels, less one for rounding.
    // With five columns that is 60 each, so at least 59.
    for (int c = 0; c < wider.size(); ++c)
        QVERIFY2(wider[c] >= atFirst[c] + 300 / wider.size() - 1, qPrintable(QString::number(c)));
    b.form->resize(size);
    QTRY_COMPARE(widths(), atFirst);
    QTRY_VERIFY(!grid->horizontalScrollBar()->isVisible());
    QCOMPARE(sum(), grid->viewport()->width());
}

void TestBrowser::typedRowsBehindTheTexts_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("id");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<QStringList>("texts"); // columns 0 to 5
    // Each case names a settlement, the typed fields the current settlement should hold, and the
    // six texts of its grid row. The date shows as day/month/year and Cancelled as Yes or No.
    for (const QString &e : TestDatabase::engines()) {
        auto row = [&](const char *name) {
            return &QTest::newRow(qPrintable(e + QStringLiteral(": ") + QLatin1String(name)));
        };
        *row("cancelled, a receipt")
            << e << "ST/4" << 7 << QDate(2026, 11, 20) << "RV107"
            << "Granite Builders" << true
            << QStringList {"7", "ST/4", "20/11/2026", "RV107", "Granite Builders", "Yes"};
        *row("shop credit note: no source number")
            << e << "RT/1" << 4 << QDate(2026, 10, 5) << ""
            << "Blue Line Hotels" << false
            << QStringList {"4", "RT/1", "05/10/2026", "", "Blue Line Hotels", "No"};
        *row("credit note") << e << "ST/2" << 3 << QDate(2026, 9, 20) << "CN205"
                            << "Cedar Pharmacy" << false
                            << QStringList {
                                   "3", "ST/2", "20/09/2026", "CN205", "Cedar Pharmacy", "No"};
        *row("goods return") << e << "ST/3" << 6 << QDate(2026, 11, 2) << "GRN505"
                             << "Evergreen Farms" << false
                             << QStringList {
                                    "6", "ST/3", "02/11/2026", "GRN505", "Evergreen Farms", "No"};
        *row("special return") << e << "RT/2" << 5 << QDate(2026, 10, 18) << "SPR404"
                               << "Delta Marine" << false
                               << QStringList {
                                      "5", "RT/2", "18/10/2026", "SPR404", "Delta Marine", "No"};
    }
}

void TestBrowser::typedRowsBehindTheTexts()
{
    QFETCH(QString, engine);
    QFETCH(QString, number);
    QFETCH(int, id);
    QFETCH(QDate, date);
    QFETCH(QString, reference);
    QFETCH(QString, customer);
    QFETCH(bool, cancelled);
    QFETCH(QStringList, texts);
    TestDatabase db(engine);
    Browser b(db);
    QAbstractItemModelTester tester(
        b.grid()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    const int r = b.rowOf(number);
    QVERIFY(r >= 1);
    b.grid()->selectWholeRow(r);
    // currentSettlement returns the typed row behind the selected grid row. Its fields are checked
    // here, and then the texts drawn from them.
    const SettlementList::Row *s = b.form->currentSettlement();
    QVERIFY(s);
    QCOMPARE(s->id, id);
    QCOMPARE(s->number, number);
    QCOMPARE(s->date, date);
    QCOMPARE(s->reference, reference);
    QCOMPARE(s->customer, customer);
    QCOMPARE(s->cancelled, cancelled);
    QStringList shown;
    for (int c = 0; c < 6; ++c)
        shown << b.grid()->textMatrix(r, c);
    QCOMPARE(shown, texts);
    // The view reads the same texts, and the tool tip too.
    const QModelIndex cell = b.grid()->model()->index(r - 1, FrmMaster::ColDate);
    QCOMPARE(cell.data().toString(), texts[FrmMaster::ColDate]);
    QCOMPARE(cell.data(Qt::ToolTipRole).toString(), texts[FrmMaster::ColDate]);
    // Out of the grid: nothing.
    QCOMPARE(b.grid()->textMatrix(r, 6), QString());
    // rows() is one past the last grid row, so this reads outside the grid.
    QCOMPARE(b.grid()->textMatrix(b.grid()->rows(), 1), QString());
}

void TestBrowser::commandsFollowTheCurrentRow_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("number"); // the row made current
    QTest::addColumn<QString>("commands"); // N, E, D, P, H
    // History follows Preview: the P right gives H, on cancelled and frozen rows too. Delete needs
    // the D right and a live row dated after the freeze. A lower-case "d" grants Delete alone, and
    // on a frozen row nothing.
    for (const QString &e : TestDatabase::engines()) {
        auto row = [&](const char *name) {
            return &QTest::newRow(qPrintable(e + QStringLiteral(": ") + QLatin1String(name)));
        };
        *row("live") << e << "NEDP"
                     << "ST/10"
                     << "NEDPH";
        *row("cancelled: History still") << e << "NEDP"
                                         << "ST/4"
                                         << "NEPH";
        // The demo freezes the books on 30/06/2026.
        *row("frozen") << e << "NEDP"
                       << "ST/1"
                       << "NEPH";
        *row("no preview: no History") << e << "NED"
                                       << "ST/4"
                                       << "NE";
        *row("delete only, on a live row") << e << "d"
                                           << "ST/9"
                                           << "D";
        *row("delete only, on a frozen row") << e << "d"
                                             << "ST/1"
                                             << "";
    }
}

void TestBrowser::commandsFollowTheCurrentRow()
{
    QFETCH(QString, engine);
    QFETCH(QString, rights);
    QFETCH(QString, number);
    QFETCH(QString, commands);
    TestDatabase db(engine);
    db.connection().execute(
        QStringLiteral("update auserrights set functionrights = ? where userid = 1 and "
                       "interfaceid = 5011"),
        {rights});
    Browser b(db);
    // Entering the row by the keys, from the last one.
    b.grid()->setFocus();
    // Moves up from the last row until the wanted settlement is current. The loop stops at row 1,
    // so a number that is not listed cannot loop forever.
    while (b.grid()->row() > 1 && b.form->currentSettlement()->number != number)
        QTest::keyClick(b.grid(), Qt::Key_Up);
    QCOMPARE(b.form->currentSettlement()->number, number);
    QCOMPARE(b.commands(), commands);
    // After a save the commands are those of the current row again, not every right.
    for (const char *name : {"cmdnew", "CmdEdit", "CmdDelete", "cmdHistory"})
        b.button(name)->setEnabled(false);
    // settlementSaved gets the current row's id, so the commands are worked out again for that
    // same row.
    b.form->settlementSaved(b.form->currentSettlement()->id);
    QCOMPARE(b.commands(), commands);
}

void TestBrowser::savedSettlementJoinsWhatTheListTakes_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("search"); // Search All on customer names; empty: the window
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QString>("current");
    for (const QString &e : TestDatabase::engines()) {
        auto row = [&](const char *name) {
            return &QTest::newRow(qPrintable(e + QStringLiteral(": ") + QLatin1String(name)));
        };
        // A new Evergreen settlement joins the list only when the list would take it. The window's
        // list and the "evergreen" search get ST/11 at the end. The "adriatic" search does not,
        // and ST/10 stays current.
        const QStringList window {"RT/1", "RT/2", "ST/1", "ST/2", "ST/3", "ST/4", "ST/9", "ST/10"};
        *row("the window's list") << e << "" << window << (window + QStringList {"ST/11"})
                                  << "ST/11";
        *row("a search that takes it")
            << e << "evergreen" << QStringList {"ST/3"} << QStringList {"ST/3", "ST/11"} << "ST/11";
        *row("a search that does not") << e << "adriatic" << QStringList {"ST/1", "ST/10"}
                                       << QStringList {"ST/1", "ST/10"} << "ST/10";
    }
}

void TestBrowser::savedSettlementJoinsWhatTheListTakes()
{
    QFETCH(QString, engine);
    QFETCH(QString, search);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QString, current);
    TestDatabase db(engine);
    Browser b(db);
    QAbstractItemModelTester tester(
        b.grid()->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
    if (!search.isEmpty())
        b.searchAll(QStringLiteral("Customer Name"), search);
    QCOMPARE(b.column(FrmMaster::ColNumber), before);

    MessageRecorder messages;
    // Only the entry window is filled and saved. The watcher closes any other modal window, so a
    // window that should not have opened fails the test instead of blocking it.
    ModalWatcher windows([](QWidget *w) {
        if (w->objectName() == u"frmCust")
            saveReceipt(w, QStringLiteral("Evergreen"), QStringLiteral("RV105"));
    });
    b.button("cmdnew")->click();
    // The click has returned by now, so the watch ends before the checks.
    windows.stop();
    QCOMPARE(windows.seen(), QStringList {"frmCust"});
    QCOMPARE(messages.texts(), QStringList());
    // The saved settlement got id 10 and the next number, ST/11.
    QCOMPARE(db.connection().scalar(
                 QStringLiteral("select csno from customersettlementheader where csid = 10")),
        QVariant(QStringLiteral("ST/11")));

    QCOMPARE(b.column(FrmMaster::ColNumber), after);
    const SettlementList::Row *s = b.form->currentSettlement();
    QVERIFY(s);
    QCOMPARE(s->number, current);
    // Whichever settlement is current, it sits on the last grid row and is the only row selected.
    QCOMPARE(b.grid()->row(), b.grid()->rows() - 1);
    QCOMPARE(b.grid()->selectedRowCount(), 1);
    if (current == u"ST/11") {
        QCOMPARE(s->id, 10);
        QCOMPARE(s->date, DemoData::ProcessDate);
        QCOMPARE(s->reference, QStringLiteral("RV105"));
        QCOMPARE(s->customer, QStringLiteral("Evergreen Farms"));
        QVERIFY(!s->cancelled);
        QCOMPARE(b.grid()->textMatrix(b.grid()->row(), FrmMaster::ColId), QStringLiteral("10"));
        // The new settlement carries the demo's process date, shown as 10/12/2026.
        QCOMPARE(b.grid()->textMatrix(b.grid()->row(), FrmMaster::ColDate),
            QStringLiteral("10/12/2026"));
    }
    QCOMPARE(b.commands(), QStringLiteral("NEDPH"));
}

void TestBrowser::editedRowShowsWhatItNowIs_data()
{
    TestDatabase::addEngineColumn();
    TestDatabase::addEngineRows();
}

void TestBrowser::editedRowShowsWhatItNowIs()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Browser b(db);
    // Search All on customer names lists only Adriatic's two settlements.
    b.searchAll(QStringLiteral("Customer Name"), QStringLiteral("adriatic"));
    QCOMPARE(b.column(FrmMaster::ColNumber), (QStringList {"ST/1", "ST/10"}));
    // Found as the user types: the rows sorted by customer.
    b.typeSearch(QStringLiteral("adr"));
    // Typing re-sorts the rows by customer and finds the first match at row 1.
    QCOMPARE(b.grid()->row(), 1);
    b.grid()->selectWholeRow(b.rowOf(QStringLiteral("ST/10")));

    // Another desk renames the customer while ST/10 is being edited.
    std::unique_ptr<Connection> other = db.openAnother();
    MessageRecorder messages;
    // Three Yes answers are queued for the boxes the save may show. Any further box gets OK.
    for (int i = 0; i < 3; ++i)
        messages.answer(QMessageBox::Yes);
    bool closed = false;
    // With the entry window open, the other connection renames customer 1, and then OK saves.
    // closed records whether the save closed the window; if it did not, the failure shows the
    // message texts.
    ModalWatcher windows([&](QWidget *w) {
        if (w->objectName() != u"frmCust")
            return;
        other->execute(QStringLiteral("update acustomermaster set customername = 'Aardvark Foods' "
                                      "where companyid = 1 and customerid = 1"));
        w->findChild<QPushButton *>(QStringLiteral("cmdOk"))->click();
        closed = !w->isVisible();
    });
    b.button("CmdEdit")->click();
    windows.stop();
    QCOMPARE(windows.seen(), QStringList {"frmCust"});
    QVERIFY2(closed, qPrintable(messages.texts().join(u'|')));

    // The saved row shows what the settlement now is, though the search would
    // no longer take it; the other row keeps what it showed.
    QCOMPARE(b.column(FrmMaster::ColNumber), (QStringList {"ST/1", "ST/10"}));
    QCOMPARE(b.column(FrmMaster::ColCustomer), (QStringList {"Adriatic Foods", "Aardvark Foods"}));
    QCOMPARE(b.form->currentSettlement()->number, QStringLiteral("ST/10"));
    QCOMPARE(b.commands(), QStringLiteral("NEDPH"));
    // The rows are no longer in the order of their customers: the next key sorts them again.
    b.typeSearch(QStringLiteral("aa"));
    QCOMPARE(b.form->currentSettlement()->number, QStringLiteral("ST/10"));
    // Typing "aa" re-sorts the rows by customer, so Aardvark's ST/10 comes first, at row 1.
    QCOMPARE(b.grid()->row(), 1);
}

void TestBrowser::cancelledRowInASearchedList_data()
{
    TestDatabase::addEngineColumn();
    TestDatabase::addEngineRows();
}

void TestBrowser::cancelledRowInASearchedList()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Browser b(db);
    // Search All on Cancelled with "no" lists only live settlements, so ST/4 is left out.
    b.searchAll(QStringLiteral("Cancelled"), QStringLiteral("no"));
    const QStringList listed = b.column(FrmMaster::ColNumber);
    QVERIFY(!listed.contains(QStringLiteral("ST/4")));
    QVERIFY(listed.contains(QStringLiteral("ST/2")));
    // Found as the user types: the rows sorted by the flag, all No.
    b.typeSearch(QStringLiteral("n"));
    QCOMPARE(b.grid()->row(), 1);
    const int r = b.rowOf(QStringLiteral("ST/2"));
    b.grid()->selectWholeRow(r);

    MessageRecorder messages;
    // One Yes is queued for a message box. The reason window gets a typed reason and OK.
    messages.answer(QMessageBox::Yes);
    ModalWatcher reason([](QWidget *w) {
        QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("txtcanreason")),
            QStringLiteral("Entered twice"));
        w->findChild<QPushButton *>(QStringLiteral("cmdok"))->click();
    });
    // Delete on a live row opens frmcancel. Once the reason is given, the settlement is cancelled.
    b.button("CmdDelete")->click();
    reason.stop();
    QCOMPARE(reason.seen(), QStringList {"frmcancel"});

    // Still listed, though the search would no longer take it, in its place.
    QCOMPARE(b.column(FrmMaster::ColNumber), listed);
    QCOMPARE(b.grid()->row(), r);
    const SettlementList::Row *s = b.form->currentSettlement();
    QCOMPARE(s->number, QStringLiteral("ST/2"));
    QVERIFY(s->cancelled);
    QCOMPARE(b.grid()->textMatrix(r, FrmMaster::ColCancelled), QStringLiteral("Yes"));
    QCOMPARE(b.grid()->rowForeColor(r), QColor(255, 0, 0));
    // Now that ST/2 is cancelled, Delete is off while Edit, Preview and History stay on.
    QCOMPARE(b.commands(), QStringLiteral("NEPH"));
    // The flags are no longer all alike: the next key sorts them again and finds it.
    b.typeSearch(QStringLiteral("y"));
    QCOMPARE(b.form->currentSettlement()->number, QStringLiteral("ST/2"));
    // Sorted by the flag, the one Yes row ends up last.
    QCOMPARE(b.grid()->row(), b.grid()->rows() - 1);
    QCOMPARE(b.commands(), QStringLiteral("NEPH"));
}

QTEST_MAIN(TestBrowser)
#include "tst_browser.moc"
