#include "rights.h"
#include "testsupport.h"

class TestRights : public QObject {
    Q_OBJECT
private slots:
    void letters_data();
    void letters();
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
    QTest::newRow("every letter") << "NEDP" << false << false << "NEDP";
    QTest::newRow("any case and blanks") << " ne " << false << false << "NE";
    QTest::newRow("ADMIN grants no letter") << "ADMIN" << false << false << "";
    QTest::newRow("admin in any case") << "admin" << false << false << "";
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
    QVERIFY(!Rights::has(rights, QString()));
}

void TestRights::readsTheUsersRow()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    QCOMPARE(
        Rights::read(db.connection(), 1).value_or(QStringLiteral("none")), QStringLiteral("NEDP"));
    QCOMPARE(
        Rights::read(db.connection(), 4).value_or(QStringLiteral("none")), QStringLiteral("ADMIN"));
    QCOMPARE(
        Rights::read(db.connection(), 99).value_or(QStringLiteral("none")), QStringLiteral("none"));
}

QTEST_MAIN(TestRights)
#include "tst_rights.moc"
