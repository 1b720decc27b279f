// The PostgreSQL server ends the desk's session in the middle of a window's
// action (a restart, a network gone): the user is told once, in plain words;
// nothing of the action is written, nothing goes to the error log, and the
// next action works on the connection opened again.
#include "flexgrid.h"
#include "frmcancel.h"
#include "textforms.h"

#include <QCheckBox>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>

#include "entryfixture.h"

namespace {

// This is shown when the session is lost at any statement before the commit.
const QString LostMessage = QStringLiteral(
    "The connection to the database was lost, and nothing of this action was saved. It is open "
    "again: please repeat what you were doing.");
// Lost at the commit, the server is asked whether it committed before the user is told.
const QString LostAtSaveCommit =
    QStringLiteral("The connection to the database was lost while saving, and nothing was "
                   "saved. It is open again: press OK to save.");
// "ST/10" is the settlement that the cancel test selects.
const QString LostAtCancelCommit = QStringLiteral(
    "The connection to the database was lost while settlement ST/10 was being cancelled, and it "
    "was not cancelled. It is open again: press Delete to cancel it.");

// Ends `desk`'s session from `admin` when it is about to run its `occurrence`-th
// statement starting with `statement`, and waits until the server has let it go.
class SessionKiller {
public:
    // The backend pid is read before the hook is set, so this query is not counted. The hook skips
    // statements once it has fired or when they don't start with `statement`. Because of the
    // short-circuit, m_seen counts only matching statements: with occurrence 2, the first match
    // returns and the second fires. The kill runs from `admin` because the desk's own session is
    // the one being ended.
    SessionKiller(Connection &desk, Connection &admin, const QString &statement, int occurrence)
        : m_desk(desk)
    {
        const int pid = desk.scalar(QStringLiteral("select pg_backend_pid()")).toInt();
        desk.setStatementHook([this, &admin, statement, occurrence, pid](const QString &sql) {
            if (m_fired || !sql.startsWith(statement, Qt::CaseInsensitive) || ++m_seen < occurrence)
                return;
            m_fired = true;
            admin.scalar(QStringLiteral("select pg_terminate_backend(?)"), {pid});
            // The hook polls every 5 ms, for at most 20 s, until the pid leaves pg_stat_activity.
            // The desk's statement then meets a session the server has already closed.
            const QDeadlineTimer deadline(20000);
            while (!deadline.hasExpired() &&
                admin.scalar(QStringLiteral("select count(*) from pg_stat_activity where pid = ?"),
                         {pid})
                        .toInt() > 0)
                QThread::msleep(5);
        });
    }
    // The hook is removed so that the retry after the scope runs with no kill. The tests place
    // each killer in its own block for this reason.
    ~SessionKiller() { m_desk.setStatementHook({}); }
    // The tests check this so that a statement that never ran cannot pass as a handled loss.
    bool fired() const { return m_fired; }

private:
    Connection &m_desk;
    bool m_fired = false;
    int m_seen = 0;
};

// The tests expect this to stay 0: a lost session must not be written to the error log.
int errorLogRows(Connection &c)
{
    return c.scalar(QStringLiteral("select count(*) from aerrorlog")).toInt();
}

int rowOf(FlexGrid *grid, const QString &number)
{
    // The search starts at row 1, so row 0 is never matched. The result is -1 when no row has the
    // number.
    for (int r = 1; r < grid->rows(); ++r)
        if (grid->textMatrix(r, FrmMaster::ColNumber) == number)
            return r;
    return -1;
}

} // namespace

class TestLostServer : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // init runs before each test function, so every test here is skipped when the PostgreSQL
        // server is absent.
        if (!TestDatabase::engines().contains(QStringLiteral("postgresql")))
            QSKIP("needs the PostgreSQL server that ./test starts");
    }
    void save_data();
    void save();
    void cancel_data();
    void cancel();
    void searchAll_data();
    void searchAll();

private:
    // This builds one data row per statement, named for example "COMMIT #1".
    static void statements(const QList<std::pair<const char *, int>> &rows)
    {
        QTest::addColumn<QString>("statement");
        QTest::addColumn<int>("occurrence");
        for (const auto &[statement, occurrence] : rows)
            QTest::newRow(qPrintable(QStringLiteral("%1 #%2").arg(statement).arg(occurrence)))
                << QString::fromLatin1(statement) << occurrence;
    }
};

void TestLostServer::save_data()
{
    // The session is killed at one statement of the save in each row, the commit included.
    // Occurrence 2 waits for the second detail row.
    statements({{"select pg_advisory_xact_lock", 1},
        {"with w0 as (insert into CustomerSettlementHeader", 1},
        {"update LosAccountsInvoiceHeader", 1}, {"insert into CustomerSettlementDetail", 2},
        {"with e as (insert into customersettlementhistory ", 1}, {"insert into auserauditing", 1},
        {"COMMIT", 1}});
}

void TestLostServer::save()
{
    QFETCH(QString, statement);
    QFETCH(int, occurrence);
    TestDatabase db(QStringLiteral("postgresql"));
    Connection &c = db.connection();
    std::unique_ptr<Connection> admin = db.openAnother();
    Entry e(db);
    MessageRecorder messages;
    // This selects receipt RV105 for Evergreen and lets optAuto fill the amounts. The first OK
    // click is then the save the killer interrupts.
    e.receiptOf(QStringLiteral("Evergreen"), QStringLiteral("RV105"));
    e.form->optAuto->click();
    const QStringList before = snapshot(*admin);
    {
        SessionKiller killer(c, *admin, statement, occurrence);
        e.form->cmdOk->click();
        QVERIFY(killer.fired());
    }
    // A loss at COMMIT gets its own message, which asks for OK to be pressed again.
    const QString lost = statement == u"COMMIT" ? LostAtSaveCommit : LostMessage;
    QCOMPARE(messages.texts(), QStringList {lost});
    QCOMPARE(messages.messages[0].icon, QMessageBox::Warning);
    QVERIFY(e.form->isVisible());
    QVERIFY(e.form->cmdOk->isEnabled());
    QVERIFY(!c.inTransaction());
    // The snapshot taken through `admin` must match the one taken before the save, so no part of
    // it was written.
    QCOMPARE(snapshot(*admin), before);
    QCOMPARE(errorLogRows(*admin), 0);

    // OK again: saved whole, on the session opened again.
    e.form->cmdOk->click();
    // The successful retry adds no message, so the list still holds only the first warning.
    QCOMPARE(messages.texts(), QStringList {lost});
    QVERIFY(!e.form->isVisible());
    // ST/11 with csid 10 is the same number and id that desk A gets in the lock-wait test, so the
    // lost attempt took no number.
    QCOMPARE(e.form->settlementNo(), QStringLiteral("ST/11"));
    QCOMPARE(dump(*admin,
                 QStringLiteral("select csno, receiptid from customersettlementheader where "
                                "csid = 10")),
        QStringList {"ST/11|105"});
    QCOMPARE(TextForms::toMoney(admin->scalar(QStringLiteral(
                 "select sum(settlementamount) from customersettlementdetail where csid = 10"))),
        *Money::parse(u"2586.25"));
    QCOMPARE(errorLogRows(*admin), 0);
}

void TestLostServer::cancel_data()
{
    statements({{"select 1 from CustomerSettlementHeader", 1},
        {"update CustomerSettlementHeader set cancelled", 1}, {"update LosInvoiceHeader", 1},
        {"insert into auserauditing", 1}, {"COMMIT", 1}});
}

void TestLostServer::cancel()
{
    QFETCH(QString, statement);
    QFETCH(int, occurrence);
    TestDatabase db(QStringLiteral("postgresql"));
    Connection &c = db.connection();
    std::unique_ptr<Connection> admin = db.openAnother();
    db.makeSession();
    FrmMaster form;
    form.Form_Load();
    form.show();
    QApplication::setActiveWindow(&form);
    FlexGrid *grid = form.grid();
    // ST/10 settled 150.25 of SS903 and 150.00 of PV701.
    const int r = rowOf(grid, QStringLiteral("ST/10"));
    QVERIFY(r > 0);
    grid->selectWholeRow(r);
    const QStringList before = snapshot(*admin);
    MessageRecorder messages;
    // `remove` answers Yes to the confirmation, fills the reason in the cancel dialog and presses
    // its OK, then presses Delete. It returns the names of the dialogs it saw, which should be
    // only frmcancel.
    auto remove = [&] {
        messages.answer(QMessageBox::Yes);
        ModalWatcher reason([](QWidget *w) {
            QTest::keyClicks(
                w->findChild<QLineEdit *>(QStringLiteral("txtcanreason")), "Paid twice");
            w->findChild<QPushButton *>(QStringLiteral("cmdok"))->click();
        });
        form.findChild<QPushButton *>(QStringLiteral("CmdDelete"))->click();
        return reason.seen();
    };
    {
        SessionKiller killer(c, *admin, statement, occurrence);
        QCOMPARE(remove(), QStringList {"frmcancel"});
        QVERIFY(killer.fired());
    }
    QCOMPARE(messages.texts(),
        (QStringList {"Are you sure you want to delete the entry - 'ST/10' ?",
            statement == u"COMMIT" ? LostAtCancelCommit : LostMessage}));
    QCOMPARE(messages.messages[1].icon, QMessageBox::Warning);
    QVERIFY(!c.inTransaction());
    QCOMPARE(snapshot(*admin), before);
    QCOMPARE(errorLogRows(*admin), 0);
    // The grid must still show the settlement as not cancelled after the failed attempt.
    QCOMPARE(grid->textMatrix(r, FrmMaster::ColCancelled), QStringLiteral("No"));

    // Delete again: cancelled once, its amounts given back.
    QCOMPARE(remove(), QStringList {"frmcancel"});
    // The retry adds only its own confirmation, making three messages: no second warning appears.
    QCOMPARE(messages.texts().size(), 3);
    QCOMPARE(grid->textMatrix(r, FrmMaster::ColCancelled), QStringLiteral("Yes"));
    QCOMPARE(dump(*admin,
                 QStringLiteral("select cancelled, cancelledremarks from customersettlementheader "
                                "where csid = 8")),
        QStringList {"1|Paid twice"});
    // SS903's settled amount after the cancellation is 200.00.
    QCOMPARE(settledOn(*admin, "losinvoiceheader", "ihsettledamount", "ihinvoiceid", 903),
        *Money::parse(u"200.00"));
    QCOMPARE(errorLogRows(*admin), 0);
}

void TestLostServer::searchAll_data()
{
    // The only statement killed is the search query itself.
    statements({{"select cs.CSID", 1}});
}

void TestLostServer::searchAll()
{
    QFETCH(QString, statement);
    QFETCH(int, occurrence);
    TestDatabase db(QStringLiteral("postgresql"));
    Connection &c = db.connection();
    std::unique_ptr<Connection> admin = db.openAnother();
    db.makeSession();
    FrmMaster form;
    form.Form_Load();
    form.show();
    QApplication::setActiveWindow(&form);
    auto *search = form.findChild<QComboBox *>(QStringLiteral("cboSearch"));
    // This searches by customer name across all entries, for "adriatic".
    search->setCurrentIndex(search->findText(QStringLiteral("Customer Name")));
    form.findChild<QCheckBox *>(QStringLiteral("chkSearchAll"))->setChecked(true);
    auto *text = form.findChild<QLineEdit *>(QStringLiteral("txtsearch"));
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral("adriatic"));
    const QStringList before = snapshot(*admin);
    MessageRecorder messages;
    auto column = [&] {
        QStringList numbers;
        for (int r = 1; r < form.grid()->rows(); ++r)
            numbers << form.grid()->textMatrix(r, FrmMaster::ColNumber);
        return numbers;
    };
    // This is the grid as shown before the search, for comparison after the lost query.
    const QStringList window = column();
    {
        SessionKiller killer(c, *admin, statement, occurrence);
        QTest::keyClick(text, Qt::Key_Return);
        QVERIFY(killer.fired());
    }
    QCOMPARE(messages.texts(), QStringList {LostMessage});
    // The grid is emptied before the statement runs, and stays so when it fails.
    QEXPECT_FAIL("", "a failed Search All leaves the grid empty", Continue);
    QCOMPARE(column(), window);
    QCOMPARE(snapshot(*admin), before);
    QCOMPARE(errorLogRows(*admin), 0);

    // Enter again: found.
    text->setFocus();
    QTest::keyClick(text, Qt::Key_Return);
    QCOMPARE(messages.texts(), QStringList {LostMessage});
    // The search run again lists ST/1 and ST/10.
    QCOMPARE(column(), (QStringList {"ST/1", "ST/10"}));
    QCOMPARE(errorLogRows(*admin), 0);
}

QTEST_MAIN(TestLostServer)
#include "tst_lostserver.moc"
