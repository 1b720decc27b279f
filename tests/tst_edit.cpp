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

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

using namespace BasDiviDozori;

namespace {

Money m(const char *text)
{
    return *Money::parse(QString::fromLatin1(text));
}

struct Browser {
    explicit Browser(TestDatabase &db)
    {
        db.makeSession();
        form = std::make_unique<FrmMaster>();
        form->Form_Load();
        form->show();
        QApplication::setActiveWindow(form.get());
    }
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
    QPushButton *button(const char *name) const
    {
        return form->findChild<QPushButton *>(QLatin1String(name));
    }
    // Clicks Edit; `work` runs in the entry window, which is closed afterwards
    // unless `work` closed it.
    void edit(const std::function<void(frmCust *)> &work)
    {
        whenModalShows([work](QWidget *w) {
            auto *entry = qobject_cast<frmCust *>(w);
            if (entry)
                work(entry);
            // Closed without the question a changed window asks.
            if (w->isVisible())
                static_cast<QDialog *>(w)->done(QDialog::Rejected);
        });
        button("CmdEdit")->click();
    }
    std::unique_ptr<FrmMaster> form;
};

// What the entry window shows, read while it is open.
struct Shown {
    QString number, customer, department, shop, option, document, total, settleDate;
    QStringList rows;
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
    for (const SourceKindInfo &k : sourceKinds()) {
        auto *o = f->findChild<QRadioButton *>(QLatin1String(k.option));
        if (o->isChecked()) {
            s.option = QLatin1String(k.option);
            s.document = f->findChild<QComboBox *>(QLatin1String(k.combo))->currentText();
        }
        s.optionsLocked = s.optionsLocked || o->isEnabled();
    }
    s.optionsLocked = !s.optionsLocked;
    s.total = f->txtSettleSum->text();
    s.settleDate = f->dtpSettleDate->date().toString(Qt::ISODate);
    for (const InvoiceLine &l : f->invoiceList()->listModel()->rows())
        s.rows << QStringLiteral("%1 %2 %3 %4")
                      .arg(l.invoiceType, l.invoiceNo, TextForms::amount(l.settleAmount))
                      .arg(l.shopId);
    s.ok = f->cmdOk->isEnabled();
    s.list = f->invoiceList()->isEnabled();
    s.customerLocked = !f->cboCustomer->isEnabled() && !f->cboDept->isEnabled() &&
        !f->cboShop->isEnabled() && !f->optAuto->isEnabled() && !f->optManual->isEnabled();
    s.receiptAmount = f->txtReceiptAmount->text();
    return s;
}

} // namespace

class TestEdit : public QObject {
    Q_OBJECT
private slots:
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
        TestDatabase::addRaceEngineRows();
    }
    void editAndCancelFromTwoProcesses();

private:
    static void engines()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
};

void TestEdit::opensEachSourceKind_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("customer");
    QTest::addColumn<QString>("shop");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("document");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("total");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<bool>("list");
    for (const QString &e : TestDatabase::engines()) {
        auto row = [&](const char *name) {
            return &QTest::newRow(qPrintable(e + QStringLiteral(": ") + QLatin1String(name)));
        };
        *row("advance receipt") << e << "ST/1"
                                << "Adriatic Foods"
                                << ""
                                << "optReceipts"
                                << "RV101" << 1 << "200.00" << true << true;
        *row("credit note") << e << "ST/2"
                            << "Cedar Pharmacy"
                            << ""
                            << "optCreditnote"
                            << "CN205" << 2 << "425.24" << true << true;
        *row("shop credit note") << e << "RT/1"
                                 << "Blue Line Hotels"
                                 << "Harbour Shop"
                                 << "optshopcreditnote"
                                 << "SCN302" << 1 << "100.00" << true << true;
        *row("special return") << e << "RT/2"
                               << "Delta Marine"
                               << "Harbour Shop"
                               << "optsplno"
                               << "SPR404" << 1 << "120.00" << true << true;
        *row("goods return, frozen") << e << "ST/3"
                                     << "Evergreen Farms"
                                     << "Central Shop"
                                     << "optGoodsReturn"
                                     << "GRN505" << 1 << "190.40" << false << true;
        *row("cancelled") << e << "ST/4"
                          << "Granite Builders"
                          << ""
                          << "optReceipts"
                          << "RV107" << 1 << "500.00" << false << false;
        *row("head-office fine") << e << "ST/9"
                                 << "Fjord Logistics"
                                 << ""
                                 << "optReceipts"
                                 << "RV106" << 1 << "150.50" << true << true;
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
    QFETCH(int, rows);
    QFETCH(QString, total);
    QFETCH(bool, ok);
    QFETCH(bool, list);
    TestDatabase db(engine);
    // Only ST/3 lies on or before the freeze date.
    db.connection().execute(
        QStringLiteral("update miscsettings set accountsfreezedate = ?"), {QDate(2026, 11, 2)});
    db.connection().execute(QStringLiteral("update customersettlementheader set csdate = ? "
                                           "where csdate < ?"),
        {QDate(2026, 11, 10), QDate(2026, 11, 2)});
    Browser b(db);
    QVERIFY(b.select(number));
    // Edit is enabled on a cancelled row too.
    QVERIFY(b.button("CmdEdit")->isEnabled());
    MessageRecorder messages;
    const QStringList before = snapshot(db.connection());
    Shown s;
    b.edit([&](frmCust *f) { s = read(f); });
    QCOMPARE(messages.texts(), QStringList());
    QCOMPARE(s.number, number);
    QVERIFY2(QRegularExpression(QRegularExpression::escape(customer) + "--->(USD|EUR)$")
                 .match(s.customer)
                 .hasMatch(),
        qPrintable(s.customer));
    QCOMPARE(s.shop, shop);
    QCOMPARE(s.option, option);
    QCOMPARE(s.document, document);
    QCOMPARE(s.rows.size(), rows);
    QCOMPARE(s.total, total);
    QCOMPARE(s.ok, ok);
    QCOMPARE(s.list, list);
    QVERIFY(s.customerLocked);
    QVERIFY(s.optionsLocked);
    QVERIFY(!s.department.isEmpty());
    QCOMPARE(GStrMasterNewEditFlag, QStringLiteral("E"));
    QCOMPARE(snapshot(db.connection()), before);
}

void TestEdit::roundTrip()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    const Money receipt = m("2586.25"); // RV105
    SettlementDraft created = Drafts::evergreen(); // 10.00, 20.00, 0.00, 30.00
    SettlementWriter(c).save(created, Drafts::audit());
    const QString number = created.settlementNo;
    auto settledSales = [&] {
        return settledOn(c, "LosInvoiceHeader", "ihsettledamount", "ihinvoiceid", 935);
    };
    const Money salesBefore = settledSales() - m("20.00");
    auto sourceOpen = [&] {
        return Sources::openAmount(c, SourceKind::AdvanceReceipt, 1, 105, 5, 0).value_or(Money());
    };
    QCOMPARE(Consistency::check(c).lines(), QStringList());
    QCOMPARE(sourceOpen(), receipt - m("60.00"));

    Browser b(db);
    QVERIFY(b.select(number));
    // SS935's line: up, down, to zero.
    for (const char *amount : {"45.50", "5.25", "0.00"}) {
        MessageRecorder messages;
        for (int i = 0; i < 3; ++i)
            messages.answer(QMessageBox::Yes);
        QString shownTotal;
        b.edit([&](frmCust *f) {
            InvoiceListModel *model = f->invoiceList()->listModel();
            for (int r = 0; r < model->rows().size(); ++r)
                if (model->rows()[r].invoiceNo == u"SS935")
                    model->setSettleAmount(r, m(amount));
            f->cmdOk->click();
            shownTotal = f->txtSettleSum->text();
        });
        QVERIFY2(messages.texts().isEmpty(), qPrintable(messages.texts().join(u'|')));
        const Money total = m("40.00") + m(amount);
        QCOMPARE(shownTotal, TextForms::amount(total));
        QCOMPARE(Consistency::check(c).lines(), QStringList());
        QCOMPARE(sourceOpen(), receipt - total);
        QCOMPARE(settledSales(), salesBefore + m(amount));
    }
    // Then cancelled from the browser.
    MessageRecorder messages;
    messages.answer(QMessageBox::Yes);
    whenModalShows([](QWidget *w) {
        QTest::keyClicks(w->findChild<QLineEdit *>(QStringLiteral("txtcanreason")),
            QStringLiteral("Round trip"));
        w->findChild<QPushButton *>(QStringLiteral("cmdok"))->click();
    });
    b.button("CmdDelete")->click();
    QCOMPARE(Consistency::check(c).lines(), QStringList());
    QCOMPARE(sourceOpen(), receipt);
    QCOMPARE(settledSales(), salesBefore);
    QCOMPARE(b.form->grid()->textMatrix(b.form->grid()->row(), FrmMaster::ColCancelled),
        QStringLiteral("Yes"));
}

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
    auto other = db.openAnother();
    MessageRecorder messages;
    for (int i = 0; i < 3; ++i)
        messages.answer(QMessageBox::Yes);
    QStringList afterOther;
    bool stillOpen = false;
    b.edit([&](frmCust *f) {
        // The other desk acts while this window is open.
        if (cancelIt) {
            Cancellation::cancel(
                *other, 1, created.settlementId, QStringLiteral("other desk"), Drafts::audit());
        } else {
            SettlementDraft d = Reload::openForEdit(*other, 1, created.settlementId);
            d.rows[0].settleAmount = m("11.00");
            d.sessionDepartment = 1;
            d.mode = QStringLiteral("E");
            SettlementWriter(*other).save(d, Drafts::audit());
        }
        afterOther = snapshot(c);
        f->invoiceList()->listModel()->setSettleAmount(1, m("15.00"));
        f->cmdOk->click();
        stillOpen = f->isVisible();
    });
    QVERIFY(messages.texts().contains(message));
    QVERIFY(stillOpen);
    QCOMPARE(snapshot(c), afterOther);
    QCOMPARE(Consistency::check(c).lines(), QStringList());
    QVERIFY(!c.inTransaction());
}

void TestEdit::editAndCancelFromTwoProcesses()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    Connection &c = db.connection();
    const QStringList settledBefore = dump(
        c, QStringLiteral("select ihinvoiceid, ihsettledamount from losinvoiceheader order by 1"));
    SettlementDraft created = Drafts::evergreen();
    SettlementWriter(c).save(created, Drafts::audit());
    const QString id = QString::number(created.settlementId);
    const QList<QStringList> desks = runDesks(QStringLiteral(RACE_SAVER),
        {{"edit", db.address(), id, "SSALES", "935", "1", "77.00", "@start"},
            {"cancel", db.address(), id, "@start"}});
    const QString edited = desks[0].join(u'\n');
    const QString cancelled = desks[1].join(u'\n');
    QCOMPARE(cancelled, QStringLiteral("cancelled"));
    // Saved first and then cancelled, or refused as cancelled meanwhile.
    QVERIFY2(edited == u"saved" || edited.startsWith(u"refused Settlement "), qPrintable(edited));
    QCOMPARE(
        dump(c,
            QStringLiteral("select ihinvoiceid, ihsettledamount from losinvoiceheader order by 1")),
        settledBefore);
    QCOMPARE(Consistency::check(c).lines(), QStringList());
}

QTEST_MAIN(TestEdit)
#include "tst_edit.moc"
