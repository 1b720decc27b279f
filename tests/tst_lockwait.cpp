// Two desks in one process: desk A is held inside its transaction by its
// statement hook while desk B starts the same kind of work, and B must be
// seen waiting before A commits: on PostgreSQL a save at the company's
// numbering, a cancellation of the same settlement at its row; on SQLite at
// the begin of its transaction.
#include "cancellation.h"
#include "drafts.h"
#include "testsupport.h"
#include "textforms.h"

#include <QTest>
#include <thread>

namespace {

// Desk B: the demo's Adriatic Foods settles 1.00 of receipt RV101 on SS903.
SettlementDraft adriatic()
{
    return Drafts::Draft(1, SourceKind::AdvanceReceipt, 101)
        .add(Drafts::line("Central Shop", "SS903", "400.00", "1.00", 903, "SSALES", 1));
}

QList<Money> settledOnEvergreen(Connection &c)
{
    return {settledOn(c, "losaccountsinvoiceheader", "aisettledamount", "aiinvoiceid", 934),
        settledOn(c, "losinvoiceheader", "ihsettledamount", "ihinvoiceid", 935),
        settledOn(c, "lostenantservicebillheader", "tbhsettledamount", "tbhbillid", 940)};
}

} // namespace

class TestLockWait : public QObject {
    Q_OBJECT
private slots:
    void secondDeskWaitsForTheFirst_data();
    void secondDeskWaitsForTheFirst();
};

void TestLockWait::secondDeskWaitsForTheFirst_data()
{
    QTest::addColumn<QString>("engine");
    QTest::addColumn<bool>("cancelling"); // else both desks save
    QTest::addColumn<QString>("holdAt"); // desk A's statement at which it is held
    for (const QString &e : TestDatabase::engines()) {
        // On PostgreSQL the header goes in with the history moved to its id.
        QTest::newRow(qPrintable(e + QStringLiteral(": save")))
            << e << false
            << (e == u"postgresql" ? "with w0 as (insert into CustomerSettlementHeader"
                                   : "insert into CustomerSettlementHeader");
        QTest::newRow(qPrintable(e + QStringLiteral(": save, at its audit row")))
            << e << false << "insert into auserauditing";
        QTest::newRow(qPrintable(e + QStringLiteral(": cancellation")))
            << e << true << "update CustomerSettlementHeader set cancelled";
        QTest::newRow(qPrintable(e + QStringLiteral(": cancellation, amounts given back")))
            << e << true << "insert into auserauditing";
    }
}

void TestLockWait::secondDeskWaitsForTheFirst()
{
    QFETCH(QString, engine);
    QFETCH(bool, cancelling);
    QFETCH(QString, holdAt);
    TestDatabase db(engine);
    Connection &a = db.connection();
    qint32 cancelled = 0;
    QList<Money> beforeSave;
    if (cancelling) {
        beforeSave = settledOnEvergreen(a);
        SettlementDraft d = Drafts::evergreen();
        SettlementWriter(a).save(d, Drafts::audit());
        cancelled = d.settlementId;
    }
    std::unique_ptr<Connection> observer = db.openAnother();

    LockWaitProbe probe;
    std::thread deskB;
    QString bOutcome;
    SettlementDraft bDraft = adriatic();
    bool held = false;
    bool waited = false;
    a.setStatementHook([&](const QString &sql) {
        if (held || !sql.startsWith(holdAt, Qt::CaseInsensitive))
            return;
        held = true;
        deskB = std::thread([&] {
            Connection b;
            if (!b.open(db.address())) {
                bOutcome = QStringLiteral("not opened");
                return;
            }
            probe.attach(b);
            try {
                if (cancelling) {
                    const auto outcome = Cancellation::cancel(
                        b, 1, cancelled, QStringLiteral("desk B"), Drafts::audit());
                    bOutcome = outcome == Cancellation::Outcome::Cancelled
                        ? QStringLiteral("cancelled")
                        : QStringLiteral("already cancelled");
                } else {
                    SettlementWriter(b).save(bDraft, Drafts::audit());
                    bOutcome = QStringLiteral("saved");
                }
            } catch (const std::exception &e) {
                bOutcome = QStringLiteral("failed: ") + QString::fromUtf8(e.what());
            }
        });
        // A commits only once this returns.
        waited = probe.waitUntilWaiting(observer.get());
    });
    SettlementDraft aDraft = Drafts::evergreen();
    QString aOutcome;
    try {
        if (cancelling) {
            if (Cancellation::cancel(a, 1, cancelled, QStringLiteral("desk A"), Drafts::audit()) ==
                Cancellation::Outcome::Cancelled)
                aOutcome = QStringLiteral("cancelled");
        } else {
            SettlementWriter(a).save(aDraft, Drafts::audit());
            aOutcome = QStringLiteral("saved");
        }
    } catch (const std::exception &e) {
        aOutcome = QStringLiteral("failed: ") + QString::fromUtf8(e.what());
    }
    a.setStatementHook({});
    if (deskB.joinable())
        deskB.join();
    QVERIFY(held);
    QCOMPARE(aOutcome, cancelling ? QStringLiteral("cancelled") : QStringLiteral("saved"));
    QVERIFY2(waited, "desk B went on while desk A held its transaction open");
    if (db.isPostgres() && cancelling) {
        // At the settlement's own row, before it read or wrote anything.
        QCOMPARE(probe.lockType(), QStringLiteral("transactionid"));
        QVERIFY2(probe.statement().startsWith(u"select 1 from CustomerSettlementHeader"),
            qPrintable(probe.statement()));
    } else if (db.isPostgres()) {
        // At the company's numbering: a save of other documents goes on to there.
        QCOMPARE(probe.lockType(), QStringLiteral("advisory"));
        QVERIFY2(probe.statement().startsWith(u"select pg_advisory_xact_lock($1, $2)"),
            qPrintable(probe.statement()));
    } else {
        QCOMPARE(probe.statement(), QStringLiteral("BEGIN IMMEDIATE"));
    }
    if (cancelling) {
        QCOMPARE(bOutcome, QStringLiteral("already cancelled"));
        QCOMPARE(dump(a,
                     QStringLiteral("select cancelledremarks from customersettlementheader "
                                    "where csid = ? and companyid = 1"),
                     {cancelled}),
            QStringList {"desk A"});
        QCOMPARE(settledOnEvergreen(a), beforeSave);
    } else {
        // B numbered after A's save, as it came to read only once A had committed.
        QCOMPARE(bOutcome, QStringLiteral("saved"));
        QCOMPARE(aDraft.settlementNo, QStringLiteral("ST/11"));
        QCOMPARE(aDraft.settlementId, 10);
        QCOMPARE(bDraft.settlementNo, QStringLiteral("ST/12"));
        QCOMPARE(bDraft.settlementId, 11);
    }
    QVERIFY(!a.inTransaction());
}

QTEST_GUILESS_MAIN(TestLockWait)
#include "tst_lockwait.moc"
