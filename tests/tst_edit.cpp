/*
 * Qt Test cases for the Edit path of the settlement browser, run once per database engine, plus a
 * race case and fault cases. Browser builds and shows FrmMaster on a test database, selects a
 * settlement row by number and clicks Edit. A ModalWatcher hands the modal frmCust entry window to
 * a callback, which either reads it into Shown through read() or changes amounts and clicks OK.
 * The tests then check the shown values, the recorded message texts, database snapshots,
 * Consistency::check and the settled amounts. A Browser must be built after its TestDatabase,
 * because its constructor asks that database for a session.
 */
#include "basdividozori.h"
#include "cancellation.h"
#include "consistency.h"
#include "drafts.h"
#include "flexgrid.h"
#include "frmcust.h"
#include "frmmaster.h"
#include "invoicelist.h"
#include "reload.h"
#include "sources.h"
#include "testsupport.h"
#include "textforms.h"

#include "schema.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

using namespace BasDiviDozori;

namespace {

// Turns a decimal literal such as "20.00" into Money by dereferencing what Money::parse returns
// for it.
Money m(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

// Drives the settlement browser as a desk user would. The constructor makes the session, creates
// the form, runs Form_Load, then shows the form and makes it active, in that order.
struct Browser {
    explicit Browser(TestDatabase &db)
    {
        db.makeSession();
        form = std::make_unique<FrmMaster>();
        form->Form_Load();
        form->show();
        QApplication::setActiveWindow(form.get());
    }
    // Scans the grid from row 1, so row 0 is never matched. It selects the first row whose number
    // column equals `number`. It returns false when no row matches and leaves the selection as it
    // was.
    bool select(const QString &number)
    {
        FlexGrid *g = form->grid();
        for (int r = 1; r < g->rows(); ++r)
            if (g->textMatrix(r, FrmMaster::ColNumber) == number) {
                g->selectWholeRow(r);
                return true;
            }
        return false;
    }
    // Looks the button up by object name among the form's children, so a wrong name gives null
    // rather than a failure here.
    QPushButton *button(const char *name) const
    {
        return form->findChild<QPushButton *>(QLatin1String(name));
    }
    // Clicks Edit; `work` runs in the entry window, which is closed afterwards
    // unless `work` closed it. The modal windows that opened, by name.
    QStringList edit(const std::function<void(frmCust *)> &work)
    {
        // The watcher sees every modal window, but only one that casts to frmCust is passed to
        // `work`. The other windows are only recorded by name.
        ModalWatcher windows([work](QWidget *w) {
            if (auto *entry = qobject_cast<frmCust *>(w))
                work(entry);
        });
        // The watcher is created before the click because the entry window opens modally from
        // within the click.
        button("CmdEdit")->click();
        return windows.seen();
    }
    std::unique_ptr<FrmMaster> form;
};

// What the entry window shows, read while it is open.
struct Shown {
    QString number, customer, department, shop, option, document, total, settleDate;
    // There is one string per invoice line: kind, number, ISO date, open amount, settled amount,
    // shop id.
    QStringList rows;
    // `ok` and `list` are the enabled state of the OK button and the invoice list. The two
    // `Locked` flags are true only when every control they cover is disabled.
    bool ok = false, list = false, customerLocked = false, optionsLocked = false;
    QString receiptAmount;
};

Shown read(frmCust *f)
{
    Shown s;
    s.number = f->txtSettleNo->text();
    s.customer = f->cboCustomer->currentText();
    s.department = f->cboDept->currentText();
    s.shop = f->cboShop->currentText();
    // For the checked source option, this records the option's name and the text of its paired
    // combo. If more than one were checked, the last in sourceKinds() order would win.
    for (const SourceKindInfo &k : sourceKinds()) {
        auto *o = f->findChild<QRadioButton *>(QLatin1String(k.option));
        if (o->isChecked()) {
            s.option = QLatin1String(k.option);
            s.document = f->findChild<QComboBox *>(QLatin1String(k.combo))->currentText();
        }
        // This first collects whether any option is enabled, then inverts it. A single enabled
        // option therefore leaves optionsLocked false.
        s.optionsLocked = s.optionsLocked || o->isEnabled();
    }
    s.optionsLocked = !s.optionsLocked;
    s.total = f->txtSettleSum->text();
    s.settleDate = f->dtpSettleDate->date().toString(Qt::ISODate);
    // The five strings fill %1 to %5 in one arg call, and the chained arg puts shopId into %6.
    for (const InvoiceLine &l : f->invoiceList()->listModel()->rows())
        s.rows << QStringLiteral("%1 %2 %3 %4 %5 %6")
                      .arg(l.invoiceType, l.invoiceNo, l.invoiceDate.toString(Qt::ISODate),
                          TextForms::amount(l.invoiceAmount), TextForms::amount(l.settleAmount))
                      .arg(l.shopId);
    s.ok = f->cmdOk->isEnabled();
    s.list = f->invoiceList()->isEnabled();
    // Customer, department and shop combos and both auto/manual options must all be disabled for
    // this to be true.
    s.customerLocked = !f->cboCustomer->isEnabled() && !f->cboDept->isEnabled() &&
        !f->cboShop->isEnabled() && !f->optAuto->isEnabled() && !f->optManual->isEnabled();
    s.receiptAmount = f->txtReceiptAmount->text();
    return s;
}

// Takes a table or view away from the desk: on PostgreSQL the desk's role may
// not read it, on SQLite it is no longer there under that name.
void denyRead(TestDatabase &db, const QString &table)
{
    Connection &c = db.connection();
    if (!db.isPostgres()) {
        // On SQLite the table is renamed to `<table>_away`, so any query that names it fails.
        c.execute(QStringLiteral("alter table %1 rename to %1_away").arg(table));
        return;
    }
    // The process id is added to the role name so that test processes running at the same time
    // each get their own role.
    const QString role = QStringLiteral("k2desk_%1").arg(QCoreApplication::applicationPid());
    // Dropping first lets a role left over from an earlier run not block the create.
    c.execute(QStringLiteral("drop role if exists %1").arg(role));
    c.execute(QStringLiteral("create role %1").arg(role));
    // Everything is granted and then select is revoked on the one table, so reading it is the only
    // right the role lacks.
    c.execute(QStringLiteral("grant all on all tables in schema public to %1").arg(role));
    c.execute(QStringLiteral("grant all on all sequences in schema public to %1").arg(role));
    c.execute(QStringLiteral("revoke select on %1 from %2").arg(table, role));
    // This switches the role of this connection, so its later queries run with the reduced rights.
    c.execute(QStringLiteral("set role %1").arg(role));
}

// The shops' view without one invoice, as a site's own version of it may be.
void hideFromShopsView(Connection &c, const QString &condition)
{
    QString definition;
    for (const QString &st : Schema::statements(c.dialect()))
        if (st.startsWith(QLatin1String("create view vwtotalinvoicereceiptamount as ")))
            definition = st.mid(int(qstrlen("create view vwtotalinvoicereceiptamount as ")));
    // QVERIFY returns from this function on failure, so the view is not dropped when no definition
    // was found.
    QVERIFY(!definition.isEmpty());
    c.execute(QStringLiteral("drop view vwtotalinvoicereceiptamount"));
    // With condition "type = 'PCI' and invoiceid = 903", only the rows of invoice 903 of that type
    // drop out of the view.
    c.execute(QStringLiteral("create view vwtotalinvoicereceiptamount as select * from (%1) v "
                             "where not (%2)")
                  .arg(definition, condition));
}

} // namespace

class TestEdit : public QObject {
    Q_OBJECT
private slots:
    // Runs before every test and sets an empty message-box handler, so answers queued by one test
    // do not carry into the next.
    void init() { MessageBoxes::setHandler({}); }
    void opensEachSourceKind_data();
    void opensEachSourceKind();
    void roundTrip_data() { engines(); }
    void roundTrip();
    void refusedAfterAnotherDesk_data();
    void refusedAfterAnotherDesk();
    void editAndCancelFromTwoProcesses_data()
    {
        TestDatabase::addEngineColumn();
        // These data rows come from addRaceEngineRows rather than from the engines() helper used
        // by the other cases.
        TestDatabase::addRaceEngineRows();
    }
    void editAndCancelFromTwoProcesses();
    void listThatCouldNotBeRead_data();
    void listThatCouldNotBeRead();
    void reopenedRowsStayTicked_data() { engines(); }
    void reopenedRowsStayTicked();
    void headerWithoutSource_data() { engines(); }
    void headerWithoutSource();

private:
    // Shared data for the cases that need only an engine: an engine column and one row per engine.
    static void engines()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
};

// Seven settlements per engine, one for each source kind plus a frozen, a cancelled and a
// head-office case. Each row gives what the entry window is expected to show and whether OK and
// the list are enabled.
void TestEdit::opensEachSourceKind_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("shop");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("document");
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("receiptAmount");
    QTest::addColumn<QStringList>("rows"); // kind, number, date, open, settled, shop
    QTest::addColumn<QString>("total");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("list");
    // Dates before the freeze date are moved to 10/11/2026 (below). Each invoice shows
    // what is open on it apart from this settlement, the source what it holds
    // apart from it (as the suite's text reads it).
    for (const QString &e : TestDatabase::engines()) {
        // Builds a data row named "<engine>: <case>" and returns its stream, so the values can be
        // chained after it.
        auto row = [&](const char *name) {
            return &QTest::newRow(qPrintable(e + QStringLiteral(": ") + QLatin1String(name)));
        };
        *row("advance receipt") << e << "ST/1"
                                << "Adriatic Foods"
                                << ""
                                << "optReceipts"
                                << "RV101"
                                << "2026-11-10"
                                << "2117" << QStringList {"SSALES SS903 2026-04-03 857.71 200.00 1"}
                                << "200.00" << true << true;
        *row("credit note") << e << "ST/2"
                            << "Cedar Pharmacy"
                            << ""
                            << "optCreditnote"
                            << "CN205"
                            << "2026-11-10"
                            << "503.50"
                            << QStringList {"HSERVICE HS603 2026-02-24 349.99 349.99 0",
                                   "HDEBIT DN206 2026-03-06 75.25 75.25 0"}
                            << "425.24" << true << true;
        *row("shop credit note") << e << "RT/1"
                                 << "Blue Line Hotels"
                                 << "Harbour Shop"
                                 << "optshopcreditnote"
                                 << "SCN302"
                                 << "2026-11-10"
                                 << "301"
                                 << QStringList {"SSERVICE SA910 2026-03-30 1219.08 100.00 2"}
                                 << "100.00" << true << true;
        *row("special return") << e << "RT/2"
                               << "Delta Marine"
                               << "Harbour Shop"
                               << "optsplno"
                               << "SPR404"
                               << "2026-11-10"
                               << "420.75" << QStringList {"UTB UB932 2026-05-01 502.84 120.00 2"}
                               << "120.00" << true << true;
        *row("goods return, frozen")
            << e << "ST/3"
            << "Evergreen Farms"
            << "Central Shop"
            << "optGoodsReturn"
            << "GRN505"
            << "2026-11-02"
            << "190.4" << QStringList {"RBI RB939 2026-04-27 588.32 190.40 1"} << "190.40" << false
            << true;
        *row("cancelled") << e << "ST/4"
                          << "Granite Builders"
                          << ""
                          << "optReceipts"
                          << "RV107"
                          << "2026-11-20"
                          << "2620.75" << QStringList {"SSALES SS951 2026-04-09 861.62 500.00 1"}
                          << "500.00" << false << false;
        *row("head-office fine") << e << "ST/9"
                                 << "Fjord Logistics"
                                 << ""
                                 << "optReceipts"
                                 << "RV106"
                                 << "2026-12-03"
                                 << "2603.5"
                                 << QStringList {"FINE FN811 2026-03-24 150.50 150.50 0"}
                                 << "150.50" << true << true;
    }
}

void TestEdit::opensEachSourceKind()
{
    QFETCH(QString, engine);
    QFETCH(QString, number);
    QFETCH(QString, customer);
    QFETCH(QString, shop);
    QFETCH(QString, option);
    QFETCH(QString, document);
    QFETCH(QString, date);
    QFETCH(QString, receiptAmount);
    QFETCH(QStringList, rows);
    QFETCH(QString, total);
    QFETCH(bool, ok);
    QFETCH(bool, list);
    TestDatabase db(engine);
    // Only ST/3 lies on or before the freeze date.
    db.connection().execute(
        QStringLiteral("update miscsettings set accountsfreezedate = ?"), {QDate(2026, 11, 2)});
    // Headers dated before the freeze date are moved after it, which leaves ST/3 as the only
    // frozen settlement.
    db.connection().execute(QStringLiteral("update customersettlementheader set csdate = ? "
                                           "where csdate < ?"),
        {QDate(2026, 11, 10), QDate(2026, 11, 2)});
    Browser b(db);
    QVERIFY(b.select(number));
    // Edit is enabled on a cancelled row too.
    QVERIFY(b.button("CmdEdit")->isEnabled());
    MessageRecorder messages;
    // A snapshot taken before opening, compared at the end, shows that opening for edit and
    // closing without OK writes nothing.
    const QStringList before = snapshot(db.connection());
    Shown s;
    // Only the entry window may open: any error or prompt window would appear here as an extra
    // name.
    QCOMPARE(b.edit([&](frmCust *f) { s = read(f); }), QStringList {"frmCust"});
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(s.number, number);
    // The customer combo shows the customer name, then "--->", then a USD or EUR currency code, so
    // only the name part comes from the data row.
    QVERIFY2(QRegularExpression(QRegularExpression::escape(customer) + "--->(USD|EUR)$")
                 .match(s.customer)
                 .hasMatch(),
        qPrintable(s.customer));
    QCOMPARE(s.shop, shop);
    QCOMPARE(s.option, option);
    QCOMPARE(s.document, document);
    QCOMPARE(s.settleDate, date);
    QCOMPARE(s.receiptAmount, receiptAmount);
    QCOMPARE(s.rows, rows);
    QCOMPARE(s.total, total);
    QCOMPARE(s.ok, ok);
    QCOMPARE(s.list, list);
    QVERIFY(s.customerLocked);
    QVERIFY(s.optionsLocked);
    QVERIFY(!s.department.isEmpty());
    // Opening through Edit leaves the shared mode flag at "E".
    QCOMPARE(GStrMasterNewEditFlag, QStringLiteral("E"));
    QCOMPARE(snapshot(db.connection()), before);
}

// Saves a new settlement and edits its SS935 line three times through the window, then cancels it
// from the browser. After every step it checks the totals, the source's open amount and SS935's
// settled amount.
void TestEdit::roundTrip()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    const Money receipt = m("2586.25"); // RV105
    // The draft's lines are 10.00, 20.00, 0.00 and 30.00, which is 60.00 taken from receipt RV105.
    SettlementDraft created = Drafts::evergreen(); // 10.00, 20.00, 0.00, 30.00
    SettlementWriter(c).save(created, Drafts::audit());
    const QString number = created.settlementNo;
    auto settledSales = [&] {
        return settledOn(c, "LosInvoiceHeader", "ihsettledamount", "ihinvoiceid", 935);
    };
    // Removing this draft's 20.00 share gives what SS935 had settled from other settlements.
    const Money salesBefore = settledSales() - m("20.00");
    auto sourceOpen = [&] {
        return Sources::openAmount(c, SourceKind::AdvanceReceipt, 1, 105, 5, 0).value_or(Money());
    };
    QCOMPARE(Consistency::check(c).lines(), QStringList());
    // An open amount of receipt − 60.00 means the saved draft already holds its full 60.00 from
    // the advance receipt.
    QCOMPARE(sourceOpen(), receipt - m("60.00"));

    Browser b(db);
    QVERIFY(b.select(number));
    // SS935's line: up, down, to zero.
    for (const char *amount : {"45.50", "5.25", "0.00"}) {
        MessageRecorder messages;
        // Three Yes answers are queued for any confirmation the save asks.
        for (int i = 0; i < 3; ++i)
            messages.answer(QMessageBox::Yes);
        QString shownTotal;
        const QStringList opened = b.edit([&](frmCust *f) {
            InvoiceListModel *model = f->invoiceList()->listModel();
            for (int r = 0; r < model->rows().size(); ++r)
                if (model->rows()[r].invoiceNo == u"SS935")
                    model->setSettleAmount(r, m(amount));
            f->cmdOk->click();
            shownTotal = f->txtSettleSum->text();
        });
        QCOMPARE(opened, QStringList {"frmCust"});
        QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(u'|')));
        // The other lines stay at 10.00 + 0.00 + 30.00 = 40.00. For 45.50 the total is 85.50 and
        // the receipt keeps 2586.25 − 85.50 = 2500.75 open.
        const Money total = m("40.00") + m(amount);
        QCOMPARE(shownTotal, TextForms::amount(total));
        QCOMPARE(Consistency::check(c).lines(), QStringList());
        QCOMPARE(sourceOpen(), receipt - total);
        QCOMPARE(settledSales(), salesBefore + m(amount));
    }
    // Then cancelled from the browser.
    MessageRecorder messages;
    messages.answer(QMessageBox::Yes);
    // Fills the cancel window's reason box and clicks its OK, so the cancellation runs without a
    // person at the keyboard.
    ModalWatcher reason([](QWidget *w) {
        QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("txtcanreason")),
            QStringLiteral("Round trip"));
        w->findChild<QPushButton *>(QStringLiteral("cmdok"))->click();
    });
    b.button("CmdDelete")->click();
    QCOMPARE(reason.seen(), QStringList {"frmcancel"});
    QCOMPARE(Consistency::check(c).lines(), QStringList());
    // Once cancelled, the receipt is wholly open again and SS935 is back to what it had without
    // this settlement.
    QCOMPARE(sourceOpen(), receipt);
    QCOMPARE(settledSales(), salesBefore);
    QCOMPARE(b.form->grid()->textMatrix(b.form->grid()->row(), FrmMaster::ColCancelled),
        QStringLiteral("Yes"));
}

// Per engine, one row where the other desk cancels the settlement and one where it saves an edit,
// each with the exact refusal text expected.
void TestEdit::refusedAfterAnotherDesk_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("cancelIt"); // else the other desk saves an edit
    QTest::addColumn<QString>("message");
    for (const QString &e : TestDatabase::engines()) {
        QTest::newRow(qPrintable(e + QStringLiteral(": cancelled meanwhile")))
            << e << true
            << "Settlement ST/11 was cancelled at another desk after you opened it: nothing "
               "was saved.";
        QTest::newRow(qPrintable(e + QStringLiteral(": saved meanwhile")))
            << e << false
            << "Settlement ST/11 was saved at another desk after you opened it: nothing was "
               "saved. Close it and open it again to see its amounts.";
    }
}

void TestEdit::refusedAfterAnotherDesk()
{
    QFETCH(QString, engine);
    QFETCH(bool, cancelIt);
    QFETCH(QString, message);
    TestDatabase db(engine);
    Connection &c = db.connection();
    SettlementDraft created = Drafts::evergreen();
    SettlementWriter(c).save(created, Drafts::audit());
    Browser b(db);
    QVERIFY(b.select(created.settlementNo));
    // A second connection on the same database acts as the other desk.
    auto other = db.openAnother();
    MessageRecorder messages;
    for (int i = 0; i < 3; ++i)
        messages.answer(QMessageBox::Yes);
    QStringList afterOther;
    bool stillOpen = false;
    const QStringList opened = b.edit([&](frmCust *f) {
        // The other desk acts while this window is open.
        if (cancelIt) {
            Cancellation::cancel(
                *other, 1, created.settlementId, QStringLiteral("other desk"), Drafts::audit());
        } else {
            // The other desk reloads the settlement, moves its first line to 11.00 and saves it in
            // edit mode, the same way the window would.
            SettlementDraft d = Reload::openForEdit(*other, 1, created.settlementId);
            d.rows[0].settleAmount = m("11.00");
            d.sessionDepartment = 1;
            d.mode = QStringLiteral("E");
            SettlementWriter(*other).save(d, Drafts::audit());
        }
        // Taken after the other desk's change but before this window's OK, so the comparison below
        // shows that this OK wrote nothing at all.
        afterOther = snapshot(c);
        // Row 1 changes to 15.00 so that the OK has something to save.
        f->invoiceList()->listModel()->setSettleAmount(1, m("15.00"));
        f->cmdOk->click();
        // After the refusal the entry window stays open, which lets the user read the message and
        // close it.
        stillOpen = f->isVisible();
    });
    QCOMPARE(opened, QStringList {"frmCust"});
    QVERIFY(messages.texts().contains(message));
    QVERIFY(stillOpen);
    QCOMPARE(snapshot(c), afterOther);
    QCOMPARE(Consistency::check(c).lines(), QStringList());
    // The refused save leaves no transaction open on the desk's connection.
    QVERIFY(!c.inTransaction());
}

void TestEdit::editAndCancelFromTwoProcesses()
{
    QFETCH(QString, engine);
    // Again on a fresh database until the edit and the cancellation overlapped.
    for (int attempt = 0; attempt < 8; ++attempt) {
        TestDatabase db(engine);
        Connection &c = db.connection();
        const QStringList settledBefore = dump(c,
            QStringLiteral("select ihinvoiceid, ihsettledamount from losinvoiceheader order by 1"));
        SettlementDraft created = Drafts::evergreen();
        SettlementWriter(c).save(created, Drafts::audit());
        const QString id = QString::number(created.settlementId);
        // Two separate processes run against the same database: one edits SSALES 935 on company 1
        // to 77.00, the other cancels the same settlement.
        const QList<DeskRun> desks = runDesksTimed(QStringLiteral(RACE_SAVER),
            {{"edit", db.address(), id, "SSALES", "935", "1", "77.00", "@start"},
                {"cancel", db.address(), id, "@start"}});
        if (!desksOverlapped(desks))
            continue;
        const QString edited = desks[0].lines.join(u'\n');
        const QString cancelled = desks[1].lines.join(u'\n');
        QCOMPARE(cancelled, QStringLiteral("cancelled"));
        // Saved first and then cancelled, or refused as cancelled meanwhile.
        QVERIFY2(
            edited == u"saved" || edited.startsWith(u"refused Settlement "), qPrintable(edited));
        // Whichever order won, the cancellation leaves every invoice's settled amount as it was
        // before the settlement was saved.
        QCOMPARE(dump(c,
                     QStringLiteral(
                         "select ihinvoiceid, ihsettledamount from losinvoiceheader order by 1")),
            settledBefore);
        // The history tells the same story: every change it records, and they
        // add up to nothing once cancelled.
        QStringList story;
        // History rows are ordered by history entry and then by line, so the story reads as the
        // changes happened.
        RecordSet h = c.openRecordSet(
            QStringLiteral("select e.action, d.invoicetype, d.invoiceid, d.settledbefore, "
                           "d.settledafter from customersettlementhistory e "
                           "join customersettlementhistorydetail d on d.historyid = e.historyid "
                           "where e.companyid = ? and e.csid = ? order by e.historyid, d.lineno"),
            {DemoData::CompanyId, created.settlementId});
        for (; !h.eof(); h.moveNext())
            story << QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(h.field(0).toString(), h.field(1).toString(), h.field(2).toString(),
                             TextForms::toMoney(h.field(3)).toPlainString(),
                             TextForms::toMoney(h.field(4)).toPlainString());
        const QStringList created3 {QStringLiteral("N SSERVICE 934 0.0000 10.0000"),
            QStringLiteral("N SSALES 935 0.0000 20.0000"),
            QStringLiteral("N UTB 940 0.0000 30.0000")};
        // The cancellation's line for 935 starts from 77.00 only if the edit was saved first, and
        // from 20.00 if it was refused.
        const QString lastShare =
            edited == u"saved" ? QStringLiteral("77.0000") : QStringLiteral("20.0000");
        QStringList expected = created3;
        // An E entry appears only when the edit was saved. Either way, the N lines of creation are
        // matched by D lines that bring each share to zero.
        if (edited == u"saved")
            expected << QStringLiteral("E SSALES 935 20.0000 77.0000");
        expected << QStringLiteral("D SSERVICE 934 10.0000 0.0000")
                 << QStringLiteral("D SSALES 935 %1 0.0000").arg(lastShare)
                 << QStringLiteral("D UTB 940 30.0000 0.0000");
        QCOMPARE(story, expected);
        QCOMPARE(Consistency::check(c).lines(), QStringList());
        return;
    }
    QFAIL("the edit and the cancellation never overlapped");
}

// Three faults around ST/10: one invoice hidden from the shops' view, the view dropped, and a
// table the desk may not read. Each row gives the rows listed, the notice shown and, for reload
// failures, the routine named in the error.
void TestEdit::listThatCouldNotBeRead_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("routine"); // the reload routine that reports, if any
    for (const QString &e : TestDatabase::engines()) {
        auto row = [&](const char *name) {
            return &QTest::newRow(qPrintable(e + QStringLiteral(": ") + QLatin1String(name)));
        };
        // ST/10 settles SS903 of the Central Shop (150.25) and PV701 (150.00).
        *row("the shops' view hides an invoice")
            << e << "hide" << QStringList {"payment PV701 2026-03-14 150.00 150.00 0"}
            << "Not listed, and kept in the settlement as saved: SS903 at Central Shop (150.25)."
            << "";
        // In both unreadable cases the same notice is expected, and the settlement is then
        // view-only.
        const QString unreadable = QStringLiteral(
            "Not every invoice of this settlement could be read, so it can be viewed but not "
            "saved. Close it and open it again.");
        *row("the shops' view is missing") << e << "drop view"
                                           << QStringList {"payment PV701 2026-03-14 150.00 "
                                                           "150.00 0"}
                                           << unreadable << "PopulateShopSettlements";
        *row("a table the desk may not read")
            << e << "deny" << QStringList {"SSALES SS903 2026-04-03 807.96 150.25 1"} << unreadable
            << "PopulateSettlements";
    }
}

void TestEdit::listThatCouldNotBeRead()
{
    QFETCH(QString, engine);
    QFETCH(QString, fault);
    QFETCH(QStringList, listed);
    QFETCH(QString, notice);
    QFETCH(QString, routine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    auto settled903 = [&] {
        return settledOn(c, "losinvoiceheader", "ihsettledamount", "ihinvoiceid", 903);
    };
    // SS903's 350.25 is ST/1's 200.00 plus ST/10's 150.25, and it must still be 350.25 after any
    // save below.
    QCOMPARE(settled903(), m("350.25")); // ST/1's 200.00 and ST/10's 150.25
    if (fault == u"hide")
        hideFromShopsView(c, QStringLiteral("type = 'PCI' and invoiceid = 903"));
    else if (fault == u"drop view")
        c.execute(QStringLiteral("drop view vwtotalinvoicereceiptamount"));
    else
        denyRead(db, QStringLiteral("ahqpaymentvoucherheader"));

    Browser b(db);
    QVERIFY(b.select(QStringLiteral("ST/10")));
    MessageRecorder messages;
    for (int i = 0; i < 3; ++i)
        messages.answer(QMessageBox::Yes);
    Shown s;
    QString shownNotice;
    bool noticeVisible = false, stillOpen = false;
    b.edit([&](frmCust *f) {
        s = read(f);
        shownNotice = f->findChild<QLabel *>(QStringLiteral("lblNotice"))->text();
        noticeVisible = f->findChild<QLabel *>(QStringLiteral("lblNotice"))->isVisible();
        // When OK is disabled the window is only read and then closed, without any edit.
        if (!s.ok)
            return;
        // The one row shown goes down to 100.00 and is saved.
        f->invoiceList()->listModel()->setSettleAmount(0, m("100.00"));
        f->cmdOk->click();
        stillOpen = f->isVisible();
    });
    QCOMPARE(s.rows, listed);
    QCOMPARE(shownNotice, notice);
    QVERIFY(noticeVisible);
    // For reload failures, exactly one message must name the routine and FrmMaster, and OK must be
    // disabled.
    if (!routine.isEmpty()) {
        // Reported as the reload's own routine, and nothing can be saved.
        QCOMPARE(messages.texts().size(), 1);
        QVERIFY2(messages.texts()[0].contains(QStringLiteral(" in %1 (FrmMaster)").arg(routine)),
            qPrintable(messages.texts()[0]));
        QVERIFY(!s.ok);
        return;
    }
    // For a hidden invoice, the save goes through and the window closes.
    QVERIFY(s.ok);
    QVERIFY2(!stillOpen, qPrintable(messages.texts().join(u'|')));
    // The hidden invoice keeps its row and its settled amount.
    QCOMPARE(dump(c,
                 QStringLiteral("select csdetailid, losinvoiceid, paymentid, "
                                "cast(settlementamount * 100 as integer) from "
                                "customersettlementdetail where csid = 8 order by csdetailid")),
        (QStringList {"1|903||15025", "2||701|10000"}));
    QCOMPARE(settled903(), m("350.25"));
    QCOMPARE(Consistency::check(c).lines(), QStringList());
}

// Rows of a saved settlement open ticked. Clearing one tick zeroes that row's settled amount and
// leaves the others as saved.
void TestEdit::reopenedRowsStayTicked()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Browser b(db);
    QVERIFY(b.select(QStringLiteral("ST/10")));
    QStringList ticks, after;
    QString total;
    b.edit([&](frmCust *f) {
        InvoiceListModel *model = f->invoiceList()->listModel();
        for (bool t : model->ticks())
            ticks << (t ? QStringLiteral("ticked") : QStringLiteral("clear"));
        // Clearing the payment's tick leaves the sales invoice as saved.
        model->setTicked(0, false);
        after = read(f).rows;
        total = f->txtSettleSum->text();
    });
    // Both rows of ST/10 start ticked.
    QCOMPARE(ticks, (QStringList {"ticked", "ticked"}));
    // PV701 drops to 0.00, so the total 150.25 comes from SS903 alone.
    QCOMPARE(after,
        (QStringList {
            "payment PV701 2026-03-14 150.00 0.00 0", "SSALES SS903 2026-04-03 807.96 150.25 1"}));
    QCOMPARE(total, QStringLiteral("150.25"));
}

// A header whose source reference is null still opens without messages. No source document is
// shown, and its invoice line and total still load.
void TestEdit::headerWithoutSource()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    // Nulling receiptid removes ST/1's link to its advance receipt while its detail rows stay.
    db.connection().execute(
        QStringLiteral("update customersettlementheader set receiptid = null where csno = 'ST/1'"));
    Browser b(db);
    QVERIFY(b.select(QStringLiteral("ST/1")));
    MessageRecorder messages;
    Shown s;
    QString documents;
    QDate refDate;
    b.edit([&](frmCust *f) {
        s = read(f);
        for (const SourceKindInfo &k : sourceKinds())
            documents += f->findChild<QComboBox *>(QLatin1String(k.combo))->currentText();
        refDate = f->dtpRefTransDate->date();
    });
    QCOMPARE(messages.texts(), QStringList());
    // The text of every source combo concatenated is empty, so no combo shows a document.
    QCOMPARE(documents, QString());
    QCOMPARE(s.rows, QStringList {"SSALES SS903 2026-04-03 857.71 200.00 1"});
    QCOMPARE(s.total, QStringLiteral("200.00"));
    // The reference date is left as the window had it.
    QCOMPARE(refDate, QDate(2000, 1, 1));
}

// Generates the main function that creates the QApplication the widget tests need and runs every
// TestEdit slot with its data rows.
QTEST_MAIN(TestEdit)
#include "tst_edit.moc"
