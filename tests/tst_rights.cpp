/*
 * Checks the rights helpers: how a user's rights letters become enabled commands, how the current
 * row's state takes away Delete and History, and how a user's rights string is read from the
 * database. Each data row gives the expected result as a string of command letters. The test
 * rebuilds that string from the returned flags in a fixed order, so one compare covers every
 * command. commandStates also records which dates the freeze callback was asked about, which shows
 * when that check is skipped.
 */
#include "rights.h"
#include "testsupport.h"

class TestRights : public QObject {
    Q_OBJECT
private slots:
    void letters_data();
    void letters();
    void commandStates_data();
    void commandStates();
    // Supplies the engine column that readsTheUsersRow fetches, with one row per engine from
    // TestDatabase.
    void readsTheUsersRow_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void readsTheUsersRow();
};

void TestRights::letters_data()
{
    QTest::addColumn<QString>("rights");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<bool>("frozen");
    QTest::addColumn<QString>("enabled"); // of N, E, D (delete as the row allows), P
    // Expected letters always come in the fixed N, E, D, P order that letters() builds, whatever
    // order the input uses.
    QTest::newRow("every letter") << "NEDP" << false << false << "NEDP";
    QTest::newRow("any case and blanks") << " ne " << false << false << "NE";
    // ADMIN contains the letters D and N, yet nothing is expected, so rights are not granted by a
    // plain scan of single characters.
    QTest::newRow("ADMIN grants no letter") << "ADMIN" << false << false << "";
    QTest::newRow("admin in any case") << "admin" << false << false << "";
    // Delete is the only command that depends on the row, so a cancelled or frozen row drops D and
    // keeps the others.
    QTest::newRow("a cancelled row cannot be deleted") << "NEDP" << true << false << "NEP";
    QTest::newRow("a frozen row cannot be deleted") << "NEDP" << false << true << "NEP";
    QTest::newRow("preview only") << "P" << false << false << "P";
    QTest::newRow("no rights") << "" << false << false << "";
}

void TestRights::letters()
{
    QFETCH(QString, rights);
    QFETCH(bool, cancelled);
    QFETCH(bool, frozen);
    QFETCH(QString, enabled);
    // Create, edit and preview come from commands() alone; delete needs the row's state, so
    // mayDelete is asked separately.
    const Rights::Commands c = Rights::commands(rights);
    QString got;
    if (c.create)
        got += u'N';
    if (c.edit)
        got += u'E';
    if (Rights::mayDelete(rights, cancelled, frozen))
        got += u'D';
    if (c.preview)
        got += u'P';
    QCOMPARE(got, enabled);
    // An empty right name must never match, whatever the rights string holds.
    QVERIFY(!Rights::has(rights, QString()));
}

void TestRights::commandStates_data()
{
    QTest::addColumn<QString>("rights");
    QTest::addColumn<QString>("row"); // "blank", "live", "cancelled", or "frozen" (a live row)
    QTest::addColumn<QString>("enabled"); // of N, E, D, P, H (History)
    QTest::addColumn<bool>("freezeAsked");
    QTest::newRow("live row, every right") << "NEDP"
                                           << "live"
                                           << "NEDPH" << true;
    QTest::newRow("frozen row: no Delete") << "NEDP"
                                           << "frozen"
                                           << "NEPH" << true;
    QTest::newRow("cancelled row: no Delete, History still") << "NEDP"
                                                             << "cancelled"
                                                             << "NEPH" << false;
    QTest::newRow("empty list: New and Preview only") << "NEDP"
                                                      << "blank"
                                                      << "NP" << false;
    QTest::newRow("no right to delete: the freeze date not read") << "NEP"
                                                                  << "live"
                                                                  << "NEPH" << false;
    QTest::newRow("no right to preview: no History") << "NED"
                                                     << "cancelled"
                                                     << "NE" << false;
    QTest::newRow("letters in any case") << " de "
                                         << "live"
                                         << "ED" << true;
    QTest::newRow("ADMIN grants none") << "ADMIN"
                                       << "live"
                                       << "" << false;
    QTest::newRow("no rights") << ""
                               << "blank"
                               << "" << false;
}

void TestRights::commandStates()
{
    QFETCH(QString, rights);
    QFETCH(QString, row);
    QFETCH(QString, enabled);
    QFETCH(bool, freezeAsked);
    // The callback below treats this date and every earlier one as frozen.
    const QDate freeze(2026, 6, 30);
    Rights::CurrentRow current;
    // "blank" stands for an empty list with no current row; every other kind counts as a listed
    // row.
    current.listed = row != u"blank";
    current.cancelled = row == u"cancelled";
    // The freeze date itself is frozen; the day after is not.
    current.date = row == u"frozen" ? freeze : freeze.addDays(1);
    QList<QDate> asked;
    // The callback logs each date it is asked about. The data shows it is consulted only for a
    // listed, uncancelled row when the user may delete.
    const Rights::CommandStates s = Rights::commandStates(rights, current, [&](const QDate &d) {
        asked << d;
        return d <= freeze;
    });
    QString got;
    // Rebuilds the letter string in the fixed N, E, D, P, H order from the five flags.
    for (auto [on, letter] : {std::pair {s.create, u'N'}, {s.edit, u'E'}, {s.remove, u'D'},
             {s.preview, u'P'}, {s.history, u'H'}})
        if (on)
            got += letter;
    QCOMPARE(got, enabled);
    // The freeze check must run exactly once with the row's own date, or not at all.
    QCOMPARE(asked, freezeAsked ? QList<QDate> {current.date} : QList<QDate>());
}

void TestRights::readsTheUsersRow()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    // Users 1 and 4 hold NEDP and ADMIN in the test database. User 99 has no row, so read returns
    // an empty optional and value_or turns it into the marker "none".
    QCOMPARE(
        Rights::read(db.connection(), 1).value_or(QStringLiteral("none")), QStringLiteral("NEDP"));
    QCOMPARE(
        Rights::read(db.connection(), 4).value_or(QStringLiteral("none")), QStringLiteral("ADMIN"));
    QCOMPARE(
        Rights::read(db.connection(), 99).value_or(QStringLiteral("none")), QStringLiteral("none"));
}

QTEST_MAIN(TestRights)
#include "tst_rights.moc"
