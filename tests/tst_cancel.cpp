#include "basdividozori.h"
#include "cancellation.h"
#include "consistency.h"
#include "drafts.h"
#include "flexgrid.h"
#include "frmcancel.h"
#include "frmmaster.h"
#include "messagebox.h"
#include "testsupport.h"

#include <QApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

using namespace BasDiviDozori;

namespace {

// Evergreen Farms' receipt RV105 over one invoice of every shop kind that
// keeps a settled amount, export invoice included.
SettlementDraft everyKind()
{
    Drafts::Draft d(5, SourceKind::AdvanceReceipt, 105);
    d.d.rows = Drafts::numbered(
        {Drafts::line("Central Shop", "SA934", "900.00", "10.00", 934, "SSERVICE", 1),
            Drafts::line("Central Shop", "SS935", "900.00", "20.00", 935, "SSALES", 1),
            Drafts::line("Central Shop", "SP936", "900.00", "3.00", 936, "SSPECIAL", 1),
            Drafts::line("Central Shop", "SB937", "900.00", "4.00", 937, "BOOKINVOICE", 1),
            Drafts::line("Central Shop", "EX938", "900.00", "5.00", 938, "RE", 1),
            Drafts::line("Central Shop", "RB939", "900.00", "6.00", 939, "RBI", 1),
            Drafts::line("Central Shop", "UB940", "900.00", "30.00", 940, "UTB", 1),
            Drafts::line("Head Quarters", "HS605", "249.99", "7.00", 605, "HSERVICE", 0)});
    return d;
}

struct Settled {
    const char *table, *column, *idColumn;
    int id;
    const char *amount;
};
const Settled EveryKindSettled[] = {
    {"LosAccountsInvoiceHeader", "aisettledamount", "aiinvoiceid", 934, "10.00"},
    {"LosInvoiceHeader", "ihsettledamount", "ihinvoiceid", 935, "20.00"},
    {"losspecialinvoiceheader", "ihsettledamount", "ihinvoiceid", 936, "3.00"},
    {"losserviceinvheader", "serinvhsettled", "serinvhid", 937, "4.00"},
    {"losexportheader", "rehSettledAmount", "rehExportID", 938, "5.00"},
    {"losApartmentBillHeader", "abhsettledamount", "abhbillid", 939, "6.00"},
    {"losTenantServiceBillHeader", "tbhsettledamount", "tbhbillid", 940, "30.00"},
};

QList<Money> settledAmounts(Connection &c)
{
    QList<Money> out;
    for (const Settled &s : EveryKindSettled)
        out << settledOn(c, s.table, s.column, s.idColumn, s.id);
    return out;
}

QStringList findings(Connection &c)
{
    return Consistency::check(c).lines();
}

qint32 saved(Connection &c, SettlementDraft d)
{
    SettlementWriter(c).save(d, Drafts::audit());
    return d.settlementId;
}

} // namespace

class TestCancel : public QObject {
    Q_OBJECT
private slots:
    void init() { MessageBoxes::setHandler({}); }
    void dataInUse();

    void givesBackEveryKind_data() { engines(); }
    void givesBackEveryKind();
    void reasonIsBound_data() { engines(); }
    void reasonIsBound();
    void emptyReasonIsRefused_data() { engines(); }
    void emptyReasonIsRefused();
    void secondCancellationChangesNothing_data() { engines(); }
    void secondCancellationChangesNothing();
    void faultAtEachStep_data();
    void faultAtEachStep();
    void twoDesksCancelOnce_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addRaceEngineRows();
    }
    void twoDesksCancelOnce();
    void checkFindsADifference_data() { engines(); }
    void checkFindsADifference();
    void checkFromTheHost_data() { engines(); }
    void checkFromTheHost();

    void reasonDialog();
    void reasonDialogClosedByTheWindowButton_data();
    void reasonDialogClosedByTheWindowButton();
    void deleteFromTheBrowser_data();
    void deleteFromTheBrowser();

private:
    static void engines()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
};

void TestCancel::givesBackEveryKind()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    QCOMPARE(findings(c), QStringList());
    const QList<Money> before = settledAmounts(c);
    const qint32 id = saved(c, everyKind());
    const QList<Money> after = settledAmounts(c);
    for (int i = 0; i < after.size(); ++i)
        QCOMPARE(
            after[i] - before[i], *Money::parse(QString::fromLatin1(EveryKindSettled[i].amount)));
    QCOMPARE(findings(c), QStringList());

    QCOMPARE(Cancellation::cancel(c, 1, id, QStringLiteral("Wrong customer"), Drafts::audit()),
        Cancellation::Outcome::Cancelled);
    QCOMPARE(settledAmounts(c), before);
    QCOMPARE(dump(c,
                 QStringLiteral("select cancelled, cancelledremarks from "
                                "customersettlementheader where csid = ? and companyid = 1"),
                 {id}),
        QStringList {"1|Wrong customer"});
    QCOMPARE(dump(c,
                 QStringLiteral("select recordno, mode, interfaceid from auserauditing "
                                "where recordid = ? and mode = 'D'"),
                 {id}),
        QStringList {"ST/11|D|5011"});
    QCOMPARE(findings(c), QStringList());
    QVERIFY(!c.inTransaction());
}

void TestCancel::reasonIsBound()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    const qint32 id = saved(c, Drafts::evergreen());
    const QString reason = QStringLiteral("x', cancelled = 0 where 1 = 1; --");
    Cancellation::cancel(c, 1, id, reason, Drafts::audit());
    QCOMPARE(c.scalar(QStringLiteral("select cancelledremarks from customersettlementheader "
                                     "where csid = ? and companyid = 1"),
                  {id})
                 .toString(),
        reason);
    QCOMPARE(c.scalar(QStringLiteral("select count(*) from customersettlementheader where "
                                     "cancelled = 1 and companyid = 1"))
                 .toInt(),
        2); // the demo's ST/4 and this one
}

void TestCancel::emptyReasonIsRefused()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    const qint32 id = saved(c, Drafts::evergreen());
    const QStringList before = snapshot(c);
    for (const QString &reason : {QString(), QStringLiteral("   ")}) {
        try {
            Cancellation::cancel(c, 1, id, reason, Drafts::audit());
            QFAIL("cancelled without a reason");
        } catch (const SaveRefusal &r) {
            QCOMPARE(r.message(), QStringLiteral("Enter reason for deletion"));
        }
    }
    QCOMPARE(snapshot(c), before);
}

void TestCancel::secondCancellationChangesNothing()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    const QList<Money> before = settledAmounts(c);
    const qint32 id = saved(c, everyKind());
    Cancellation::cancel(c, 1, id, QStringLiteral("first"), Drafts::audit());
    const QStringList once = snapshot(c);
    auto other = db.openAnother();
    QCOMPARE(Cancellation::cancel(*other, 1, id, QStringLiteral("second"), Drafts::audit()),
        Cancellation::Outcome::AlreadyCancelled);
    QCOMPARE(snapshot(c), once);
    QCOMPARE(settledAmounts(c), before);
    QVERIFY(!other->inTransaction());
}

void TestCancel::faultAtEachStep_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("routine");
    for (const QString &e : TestDatabase::engines()) {
        auto row = [&](const char *name, const char *statement, const char *routine) {
            QTest::newRow(qPrintable(e + QStringLiteral(": ") + QLatin1String(name)))
                << e << QString::fromLatin1(statement) << QString::fromLatin1(routine);
        };
        row("header", "update CustomerSettlementHeader set cancelled", "CmdDelete_Click ");
        row("first reversal", "update LosAccountsInvoiceHeader", "Dividozoriupdate");
        row("export reversal", "update losexportheader", "Dividozoriupdate");
        row("last reversal", "update losTenantServiceBillHeader", "Dividozoriupdate");
        row("audit record", "insert into auserauditing", "CmdDelete_Click ");
    }
}

void TestCancel::faultAtEachStep()
{
    QFETCH(QString, engine);
    QFETCH(QString, statement);
    QFETCH(QString, routine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    const qint32 id = saved(c, everyKind());
    const QStringList before = snapshot(c);
    c.setStatementHook([&](const QString &sql) {
        if (sql.startsWith(statement, Qt::CaseInsensitive))
            throw DbError(
                DbErrorNumber::Statement, QStringLiteral("test"), QStringLiteral("injected fault"));
    });
    try {
        Cancellation::cancel(c, 1, id, QStringLiteral("reason"), Drafts::audit());
        QFAIL("the cancellation went through");
    } catch (const SaveFailure &f) {
        QCOMPARE(f.routine(), routine);
        QCOMPARE(f.description(), QStringLiteral("injected fault"));
    }
    c.setStatementHook({});
    QVERIFY(!c.inTransaction());
    QCOMPARE(snapshot(c), before);
    // Nothing half done: the next try goes through whole.
    QCOMPARE(Cancellation::cancel(c, 1, id, QStringLiteral("reason"), Drafts::audit()),
        Cancellation::Outcome::Cancelled);
    QCOMPARE(findings(c), QStringList());
}

namespace {
// race_saver MODE ADDRESS ... START (see race_saver.cpp), all desks at once.
QStringList race(const QList<QStringList> &desks)
{
    QList<QStringList> withStart;
    for (const QStringList &args : desks)
        withStart << (QStringList(args) << QStringLiteral("@start"));
    QStringList lines;
    for (const QStringList &desk : runDesks(QStringLiteral(RACE_SAVER), withStart))
        lines << desk;
    lines.sort();
    return lines;
}
} // namespace

void TestCancel::twoDesksCancelOnce()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    const QList<Money> before = settledAmounts(c);
    const QString id = QString::number(saved(c, everyKind()));
    const QStringList args {QStringLiteral("cancel"), db.address(), id};
    QCOMPARE(race({args, args}), (QStringList {"already cancelled", "cancelled"}));
    QCOMPARE(settledAmounts(c), before);
    QCOMPARE(findings(c), QStringList());
}

void TestCancel::checkFindsADifference()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    const qint32 id = saved(c, Drafts::evergreen());
    c.execute(QStringLiteral(
        "update losexportheader set rehsettledamount = 12.5 where rehexportid = 938"));
    const Consistency::Findings f = Consistency::check(c);
    QCOMPARE(f.invoices.size(), 1);
    QCOMPARE(f.invoices[0].kind, QStringLiteral("RE"));
    QCOMPARE(f.invoices[0].invoiceId, 938);
    QCOMPARE(f.invoices[0].shopId, 1);
    QCOMPARE(f.invoices[0].stored, *Money::parse(u"12.50"));
    QCOMPARE(f.invoices[0].expected, Money());
    QVERIFY(f.sources.isEmpty());
    // A source spent beyond what it holds.
    c.execute(QStringLiteral("update customersettlementdetail set settlementamount = 999999 "
                             "where csid = ? and companyid = 1 and losinvoiceid = 935"),
        {id});
    c.execute(QStringLiteral("update losinvoiceheader set ihsettledamount = ihsettledamount "
                             "- 20 + 999999 where ihinvoiceid = 935"));
    const Consistency::Findings g = Consistency::check(c);
    QCOMPARE(g.invoices.size(), 1);
    QCOMPARE(g.sources.size(), 1);
    QCOMPARE(g.sources[0].kind, SourceKind::AdvanceReceipt);
    QCOMPARE(g.sources[0].documentId, 105);
}

void TestCancel::checkFromTheHost()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    auto run = [&](QString *out) {
        QProcess host;
        host.start(QStringLiteral(HOST), {"--database", db.address(), "--check"});
        if (!host.waitForFinished(120000))
            return -1;
        *out = QString::fromUtf8(host.readAllStandardOutput());
        return host.exitCode();
    };
    QString out;
    QCOMPARE(run(&out), 0);
    QCOMPARE(out, QStringLiteral("No differences found.\n"));
    c.execute(QStringLiteral("update losexportheader set rehsettledamount = 12.5 "
                             "where rehexportid = 938"));
    const QStringList before = snapshot(c);
    QCOMPARE(run(&out), 1);
    QCOMPARE(out,
        QStringLiteral("invoice 938 kind RE shop 1 company 1: stored 12.5000, expected 0.0000, "
                       "difference 12.5000\n"));
    QCOMPARE(snapshot(c), before); // it only reads
}

void TestCancel::reasonDialog()
{
    QString reason = QStringLiteral("left over");
    frmcancel dialog(reason);
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Reason for deletion"));
    QCOMPARE(reason, QString());
    auto *text = dialog.findChild<QLineEdit *>(QStringLiteral("txtcanreason"));
    auto *ok = dialog.findChild<QPushButton *>(QStringLiteral("cmdok"));
    QVERIFY(!ok->isEnabled());
    QTest::keyClicks(text, QStringLiteral("  "));
    QVERIFY(!ok->isEnabled());
    QTest::keyClicks(text, QStringLiteral("it's wrong "));
    QCOMPARE(text->text(), QStringLiteral("  its wrong "));
    QVERIFY(ok->isEnabled());
    text->selectAll();
    QTest::keyClick(text, Qt::Key_Delete);
    QVERIFY(!ok->isEnabled());
    QTest::keyClicks(text, QStringLiteral(" dup "));
    QTest::mouseClick(ok, Qt::LeftButton);
    QCOMPARE(reason, QStringLiteral(" dup "));
    QVERIFY(!ok->isEnabled());
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void TestCancel::reasonDialogClosedByTheWindowButton_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("reason");
    QTest::newRow("with text: OK runs") << "duplicate"
                                        << "duplicate";
    QTest::newRow("empty: closes without a reason") << ""
                                                    << "";
}

void TestCancel::reasonDialogClosedByTheWindowButton()
{
    QFETCH(QString, typed);
    QFETCH(QString, reason);
    QString got;
    frmcancel dialog(got);
    dialog.show();
    QTest::keyClicks(dialog.findChild<QLineEdit *>(QStringLiteral("txtcanreason")), typed);
    dialog.close();
    QVERIFY(!dialog.isVisible());
    QCOMPARE(got, reason);
}

void TestCancel::deleteFromTheBrowser_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("number");
    QTest::addColumn<int>("answer"); // to the question; 0 when none is asked
    QTest::addColumn<QString>("typed"); // into the reason dialog; null when it never shows
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("cancelled");
    const QString question = QStringLiteral("Are you sure you want to delete the entry - 'ST/9' ?");
    for (const QString &e : TestDatabase::engines()) {
        auto row = [&](const char *name) {
            return &QTest::newRow(qPrintable(e + QStringLiteral(": ") + QLatin1String(name)));
        };
        *row("yes") << e << "ST/9" << int(QMessageBox::Yes) << "Paid twice"
                    << QStringList {question} << true;
        *row("no") << e << "ST/9" << int(QMessageBox::No) << QString() << QStringList {question}
                   << false;
        *row("empty reason") << e << "ST/9" << int(QMessageBox::Yes) << ""
                             << QStringList {question, "Enter reason for deletion"} << false;
        *row("already cancelled") << e << "ST/4" << 0 << QString() << QStringList() << true;
        *row("frozen") << e << "ST/3" << 0 << QString()
                       << QStringList {"This entry cannot be deleted because the date is before "
                                       "account freeze date"}
                       << false;
    }
}

void TestCancel::deleteFromTheBrowser()
{
    QFETCH(QString, engine);
    QFETCH(QString, number);
    QFETCH(int, answer);
    QFETCH(QString, typed);
    QFETCH(QStringList, messages);
    QFETCH(bool, cancelled);
    TestDatabase db(engine);
    Connection &c = db.connection();
    // ST/3 lies on the freeze date.
    c.execute(
        QStringLiteral("update miscsettings set accountsfreezedate = ?"), {QDate(2026, 11, 2)});
    db.makeSession();
    FrmMaster form;
    form.Form_Load();
    form.show();
    QApplication::setActiveWindow(&form);
    FlexGrid *grid = form.grid();
    int r = 1;
    while (r < grid->rows() && grid->textMatrix(r, FrmMaster::ColNumber) != number)
        ++r;
    QVERIFY(r < grid->rows());
    grid->selectWholeRow(r);
    const QString id = grid->textMatrix(r, FrmMaster::ColId);
    const QStringList before = snapshot(c);

    MessageRecorder recorder;
    if (answer)
        recorder.answer(QMessageBox::StandardButton(answer));
    bool reasonShown = false;
    if (!typed.isNull())
        whenModalShows([&](QWidget *w) {
            reasonShown = w->objectName() == u"frmcancel";
            auto *text = w->findChild<QLineEdit *>(QStringLiteral("txtcanreason"));
            QTest::keyClicks(text, typed);
            w->close();
        });
    // Delete is disabled on a frozen row; the handler still refuses on its own.
    auto *deleteButton = form.findChild<QPushButton *>(QStringLiteral("CmdDelete"));
    if (deleteButton->isEnabled())
        deleteButton->click();
    else
        form.CmdDelete_Click();

    QCOMPARE(recorder.texts(), messages);
    if (answer)
        QCOMPARE(recorder.messages[0].defaultButton, QMessageBox::No);
    QCOMPARE(reasonShown, !typed.isNull());
    QCOMPARE(grid->row(), r);
    QCOMPARE(grid->textMatrix(r, FrmMaster::ColCancelled), cancelled ? "Yes" : "No");
    if (cancelled) {
        QCOMPARE(grid->rowForeColor(r), QColor(255, 0, 0));
        QVERIFY(!form.findChild<QPushButton *>(QStringLiteral("CmdDelete"))->isEnabled());
    }
    if (!typed.isEmpty()) {
        QCOMPARE(dump(c,
                     QStringLiteral("select cancelled, cancelledremarks from "
                                    "customersettlementheader where csid = ? and companyid = 1"),
                     {id}),
            QStringList {"1|" + typed});
        QCOMPARE(c.scalar(QStringLiteral("select count(*) from auserauditing where recordid = ? "
                                         "and mode = 'D'"),
                      {id})
                     .toInt(),
            1);
    } else {
        QCOMPARE(snapshot(c), before);
    }
    QCOMPARE(findings(c), QStringList());
    QVERIFY(!c.inTransaction());
}

void TestCancel::dataInUse()
{
    TestDatabase db(QStringLiteral("sqlite"));
    Connection &c = db.connection();
    db.makeSession();
    FrmMaster form;
    form.Form_Load();
    form.show();
    QApplication::setActiveWindow(&form);
    FlexGrid *grid = form.grid();
    int r = 1;
    while (r < grid->rows() && grid->textMatrix(r, FrmMaster::ColNumber) != u"ST/9")
        ++r;
    grid->selectWholeRow(r);
    const QStringList before = snapshot(c);
    // Another module holds a key the cancellation runs into.
    c.setStatementHook([](const QString &sql) {
        if (sql.startsWith(QLatin1String("update customersettlementheader"), Qt::CaseInsensitive))
            throw DbError(DbErrorNumber::IntegrityViolation, QStringLiteral("test"),
                QStringLiteral("key held elsewhere"));
    });
    MessageRecorder recorder;
    recorder.answer(QMessageBox::Yes);
    whenModalShows([&](QWidget *w) {
        QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("txtcanreason")), "Paid twice");
        w->close();
    });
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("key held elsewhere")));
    form.findChild<QPushButton *>(QStringLiteral("CmdDelete"))->click();
    c.setStatementHook({});
    QCOMPARE(recorder.texts().size(), 3);
    QCOMPARE(recorder.texts()[1], QStringLiteral("Data in Use"));
    QCOMPARE(recorder.messages[2].icon, QMessageBox::Critical);
    QVERIFY2(recorder.texts()[2].contains(u"key held elsewhere"), qPrintable(recorder.texts()[2]));
    QVERIFY(!c.inTransaction());
    QCOMPARE(snapshot(c), before);
    QCOMPARE(grid->textMatrix(r, FrmMaster::ColCancelled), QStringLiteral("No"));
}

QTEST_MAIN(TestCancel)
#include "tst_cancel.moc"
