#include "basdividozori.h"
#include "clsdividozori.h"
#include "demodata.h"
#include "drafts.h"
#include "flexgrid.h"
#include "invoicelist.h"
#include "suitecomponents.h"
#include "testsupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

using namespace BasDiviDozori;

class TestSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void reduceErrorNumber_data();
    void reduceErrorNumber();
    void reportErrorLogsAndShows();
    void reportErrorWithoutDatabase();
    void factoryByProgId_data();
    void factoryByProgId();
    void freezeDate_data();
    void freezeDate();
    void userGroupDepartments_data();
    void userGroupDepartments();
    void commonDbLookups_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void commonDbLookups();
    void amountKeys_data();
    void amountKeys();
    void changeTrackingAndAudit();
    void enterMovesToNextControl();
    void entryPoints();
    void openConnectionRefusals_data();
    void openConnectionRefusals();
    void hostWithoutDisplay_data();
    void hostWithoutDisplay();
    void propertiesByName();
    void showSetsTheSession();
    void gridWidthsFromTwoWindowsAtOnce_data()
    {
        TestDatabase::addEngineColumn();
        TestDatabase::addEngineRows();
    }
    void gridWidthsFromTwoWindowsAtOnce();
    void hostStartsQuietly_data();
    void hostStartsQuietly();

private:
    QTemporaryDir m_config;
};

void TestSession::initTestCase()
{
    qputenv("XDG_CONFIG_HOME", m_config.path().toUtf8());
    QStandardPaths::setTestModeEnabled(false);
}

void TestSession::reduceErrorNumber_data()
{
    QTest::addColumn<qint32>("number");
    QTest::addColumn<qint32>("reduced");
    QTest::newRow("five digits unchanged") << 12345 << 12345;
    QTest::newRow("negative five digits unchanged") << -12345 << -12345;
    QTest::newRow("small") << 6 << 6;
    QTest::newRow("provider error keeps last five") << qint32(0x80040E2F) << 17873;
    QTest::newRow("six digits") << 123456 << 23456;
}

void TestSession::reduceErrorNumber()
{
    QFETCH(qint32, number);
    QFETCH(qint32, reduced);
    QCOMPARE(BasDiviDozori::reduceErrorNumber(number), reduced);
}

void TestSession::reportErrorLogsAndShows()
{
    TestDatabase db(QStringLiteral("sqlite"));
    db.makeSession(1, 2);
    MessageRecorder messages;
    qint32 number = qint32(0x80040E2F);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("error 17873")));
    ReportError(QStringLiteral("FrmMaster"), 2, QStringLiteral("Form_Load "), number,
        QStringLiteral("Connection"), QStringLiteral("broken"), QStringLiteral("N"));
    QCOMPARE(number, 17873);
    QCOMPARE(messages.messages.size(), 1);
    QCOMPARE(messages.messages[0].icon, QMessageBox::Critical);
    QCOMPARE(messages.messages[0].title, QStringLiteral("Varnet"));
    QVERIFY(messages.texts()[0].contains(u"broken"));
    QCOMPARE(
        dump(db.connection(),
            QStringLiteral(
                "select formname, username, procedurename, errornumber, context from aerrorlog")),
        QStringList {QStringLiteral("FrmMaster|clerk|Form_Load |17873|N")});

    // Inside an open transaction nothing is written: the rollback would take it away anyway.
    db.connection().beginTrans();
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("again")));
    ReportException(QStringLiteral("frmCust "), QStringLiteral("cmdOk_Click "),
        RuntimeError(5, QStringLiteral("x"), QStringLiteral("again")), QStringLiteral("N"));
    db.connection().rollbackTrans();
    QCOMPARE(db.connection().scalar(QStringLiteral("select count(*) from aerrorlog")).toInt(), 1);
}

void TestSession::reportErrorWithoutDatabase()
{
    Connection closed;
    GAdoCon = &closed;
    MessageRecorder messages;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Overflow|out of range")));
    trapErrors(QStringLiteral("FrmMaster"), QStringLiteral("GridPopulate "),
        [] { throw std::overflow_error("Amount out of range"); });
    QCOMPARE(messages.messages.size(), 1);
    QVERIFY(messages.texts()[0].startsWith(u"Error 6 "));
    GAdoCon = nullptr;
}

void TestSession::factoryByProgId_data()
{
    QTest::addColumn<QString>("progId");
    QTest::addColumn<QString>("className");
    QTest::newRow("db") << "CommonModule.clsCommonDb"
                        << "ClsCommonDb";
    QTest::newRow("any case") << "commonmodule.CLSCOMMONGEN"
                              << "ClsCommonGen";
    QTest::newRow("auditing") << "UserAuditing.clsUserAuditing"
                              << "ClsUserAuditing";
    QTest::newRow("colour") << "Formcolor.clsFormcolor"
                            << "ClsFormcolor";
    QTest::newRow("grid") << "MasterGridSetting.clsMasterGridSetting"
                          << "ClsMasterGridSetting";
    QTest::newRow("errors") << "ErrorHandler.ErrorDetails"
                            << "ErrorDetails";
    QTest::newRow("unknown") << "Crystal.CRPE.Application"
                             << "";
}

void TestSession::factoryByProgId()
{
    QFETCH(QString, progId);
    QFETCH(QString, className);
    std::unique_ptr<QObject> o(createSuiteObject(progId));
    QCOMPARE(o ? QString::fromLatin1(o->metaObject()->className()) : QString(), className);
}

void TestSession::freezeDate_data()
{
    QTest::addColumn<QDate>("freeze");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<bool>("frozen");
    QTest::newRow("no freeze date") << QDate() << QDate(2020, 1, 1) << false;
    QTest::newRow("on the freeze date") << QDate(2026, 6, 30) << QDate(2026, 6, 30) << true;
    QTest::newRow("before it") << QDate(2026, 6, 30) << QDate(2026, 6, 1) << true;
    QTest::newRow("a day later") << QDate(2026, 6, 30) << QDate(2026, 7, 1) << false;
}

void TestSession::freezeDate()
{
    QFETCH(QDate, freeze);
    QFETCH(QDate, date);
    QFETCH(bool, frozen);
    TestDatabase db(QStringLiteral("sqlite"));
    db.makeSession();
    db.connection().execute(QStringLiteral("update miscsettings set accountsfreezedate = ?"),
        {freeze.isValid() ? QVariant(freeze) : QVariant()});
    QCOMPARE(GetAccountsFreezeDate(), freeze);
    QCOMPARE(IsFrozenDate(date), frozen);
}

void TestSession::userGroupDepartments_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("list");
    QTest::newRow("two departments") << 1 << " IN (1,2)";
    QTest::newRow("one department") << 2 << " IN (1)";
    QTest::newRow("no department") << 9 << " IN (0)";
}

void TestSession::userGroupDepartments()
{
    QFETCH(int, group);
    QFETCH(QString, list);
    TestDatabase db(QStringLiteral("sqlite"));
    db.makeSession();
    GIntUserGroupID = qint16(group);
    LoadUserGroupDepartments();
    QCOMPARE(GStrDepartmentList, list);
}

void TestSession::commonDbLookups()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    db.makeSession();
    ClsCommonDb objDb;
    QCOMPARE(objDb.adocon(), &db.connection());
    objDb.setStrTableName(QStringLiteral("ausers where userid = ?"), {2});
    QCOMPARE(objDb.fnReturnField(QStringLiteral("username")).toString(), QStringLiteral("clerk"));
    objDb.setStrTableName(QStringLiteral("ausers"));
    QVERIFY(objDb.fnReturnField(QStringLiteral("username"), QStringLiteral("userid = ?"), {99})
                .isNull());
    objDb.setStrTableName(QStringLiteral("CustomerSettlementHeader where companyid = ?"), {1});
    QCOMPARE(objDb.fnGetNextMaxNo(QStringLiteral("CSID")), 10);
    objDb.setStrTableName(QStringLiteral("CustomerSettlementHeader where companyid = ?"), {2});
    QCOMPARE(objDb.fnGetNextMaxNo(QStringLiteral("CSID")), 1);

    QComboBox combo;
    objDb.setStrTableName(QStringLiteral("acustomermaster a, acurrencymaster b"));
    objDb.populateComboorList(&combo, QStringLiteral("a.customerid"),
        QStringLiteral("a.customername || '--->' || b.currencyname"),
        QStringLiteral("a.companyid = ? and a.currencyid = b.currencyid"), {1});
    QCOMPARE(combo.count(), 8);
    QCOMPARE(combo.currentIndex(), -1);
    ClsCommonGen objGen;
    objGen.selectcomboitembyvalue(&combo, 3);
    QCOMPARE(combo.currentText(), QStringLiteral("Cedar Pharmacy--->EUR"));

    InvoiceListView list;
    objDb.fnInsertListview(
        list, 0, Drafts::line("Head Quarters", "HS601", "249.99", "0.00", 601, "HSERVICE", 0));
    QCOMPARE(list.invoiceRowCount(), 1);
    QCOMPARE(list.listModel()->rows()[0].invoiceType, QStringLiteral("HSERVICE"));
}

void TestSession::amountKeys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("cursor");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("digit") << "12" << 2 << "3" << true;
    QTest::newRow("point") << "12" << 2 << "." << true;
    QTest::newRow("second point") << "1.2" << 3 << "." << false;
    QTest::newRow("third decimal") << "1.25" << 4 << "9" << false;
    QTest::newRow("sixteenth digit") << "123456789012345" << 15 << "1" << false;
    QTest::newRow("fifteenth digit") << "12345678901234" << 14 << "1" << true;
    QTest::newRow("letter") << "1" << 1 << "a" << false;
    QTest::newRow("minus") << "" << 0 << "-" << false;
    QTest::newRow("digit before decimals") << "1.25" << 0 << "9" << true;
    QTest::newRow("backspace") << "1.25" << 4 << "\b" << true;
}

void TestSession::amountKeys()
{
    QFETCH(QString, text);
    QFETCH(int, cursor);
    QFETCH(QString, key);
    QFETCH(bool, accepted);
    QLineEdit box(text);
    box.setCursorPosition(cursor);
    int code = key[0].unicode();
    ClsCommonGen().textvalidatenum(&box, code, 15, 2);
    QCOMPARE(code != 0, accepted);
}

void TestSession::changeTrackingAndAudit()
{
    TestDatabase db(QStringLiteral("sqlite"));
    db.makeSession();
    QWidget window;
    auto *text = new QLineEdit(&window);
    text->setObjectName(QStringLiteral("txtSettleNo"));
    auto *check = new QCheckBox(&window);
    check->setObjectName(QStringLiteral("chkOne"));
    ClsUserAuditing audit;
    Connection *c = &db.connection();
    audit.OpenObject(c, 1, 1, 0, InterfaceId, QDateTime(QDate(2026, 12, 10), QTime(9, 0)));
    QVERIFY(!audit.DataChanged(&window)); // nothing recorded yet
    audit.SaveInToTag(&window);
    QVERIFY(!audit.DataChanged(&window));
    check->setChecked(true);
    QVERIFY(audit.DataChanged(&window));
    check->setChecked(false);
    QVERIFY(!audit.DataChanged(&window));
    text->setText(QStringLiteral("ST/5"));
    QVERIFY(audit.DataChanged(&window));

    audit.SaveUserAuditingInfo(5, QStringLiteral("ST/5"), true, QStringLiteral("N"), &window);
    QCOMPARE(dump(db.connection(),
                 QStringLiteral("select companyid, userid, interfaceid, recordid, recordno, mode "
                                "from auserauditing")),
        QStringList {QStringLiteral("1|1|5011|5|ST/5|N")});
    QVERIFY(db.connection()
                .scalar(QStringLiteral("select details from auserauditing"))
                .toString()
                .contains(u"txtSettleNo=ST/5"));
}

void TestSession::enterMovesToNextControl()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *first = new QComboBox;
    auto *second = new QLineEdit;
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    QApplication::setActiveWindow(&window);
    first->setFocus();
    QVERIFY(QTest::qWaitFor([&] { return first->hasFocus(); }));
    int key = 13;
    EnterToTab(key);
    QCOMPARE(key, 0);
    QVERIFY(second->hasFocus());
    int other = 65;
    EnterToTab(other);
    QCOMPARE(other, 65);
}

void TestSession::entryPoints()
{
    const int before = clsDiviDozori::liveInstances();
    QVERIFY(!DllGetClassObject("k2vs5017.Other"));
    QVERIFY(!DllGetClassObject(nullptr));
    std::unique_ptr<QObject> one(DllGetClassObject("K2VS5017.CLSDIVIDOZORI"));
    QVERIFY(qobject_cast<clsDiviDozori *>(one.get()));
    QCOMPARE(DllCanUnloadNow(), 1);
    one.reset();
    QCOMPARE(clsDiviDozori::liveInstances(), before);
    if (before == 0)
        QCOMPARE(DllCanUnloadNow(), 0);

    QCOMPARE(DllRegisterServer(), 0);
    const QString file = m_config.filePath(QStringLiteral("varnet/components.ini"));
    {
        QSettings registry(file, QSettings::IniFormat);
        QVERIFY(registry.value(QStringLiteral("k2vs5017.clsDiviDozori/library"))
                    .toString()
                    .contains(u"libk2vs5017"));
    }
    QCOMPARE(DllUnregisterServer(), 0);
    QSettings registry(file, QSettings::IniFormat);
    QVERIFY(registry.childGroups().isEmpty());
}

namespace {

// Columns without rows: all a grid needs to have its widths saved.
class EmptyColumns : public FlexGridModel {
public:
    explicit EmptyColumns(int columns) { setColumnCount(columns); }
    int rowCount(const QModelIndex & = {}) const override { return 0; }
    QString cellText(int, int) const override { return {}; }
    QColor rowFore(int) const override { return {}; }
    void setRowFore(int, const QColor &) override { }

protected:
    void permuteRows(const std::vector<int> &) override { }
};
QStringList warningsOf(const std::function<void()> &body)
{
    static QStringList *seen = nullptr;
    QStringList lines;
    seen = &lines;
    const QtMessageHandler old =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext &, const QString &m) {
            if (seen)
                seen->append(m);
        });
    body();
    qInstallMessageHandler(old);
    seen = nullptr;
    return lines;
}
} // namespace

void TestSession::openConnectionRefusals_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("file"); // created before, when not empty
    QTest::addColumn<QString>("message");
    QTest::newRow("mistyped path") << "%1/typo.sqlite"
                                   << ""
                                   << "there is no database at %1/typo.sqlite; nothing was created";
    QTest::newRow("empty file") << "%1/empty.sqlite"
                                << "%1/empty.sqlite"
                                << "does not hold the suite's tables";
    QTest::newRow("no such folder") << "/nonexistent-folder/x.sqlite"
                                    << ""
                                    << "there is no database at";
    QTest::newRow("password never shown")
        << "postgresql://clerk:s3cret-pw@127.0.0.1:1/varnet"
        << ""
        << "cannot open the database postgresql://clerk@127.0.0.1:1/varnet";
}

void TestSession::openConnectionRefusals()
{
    QFETCH(QString, address);
    QFETCH(QString, file);
    QFETCH(QString, message);
    QTemporaryDir dir;
    address = address.arg(dir.path());
    if (!file.isEmpty()) {
        QFile f(file.arg(dir.path()));
        QVERIFY(f.open(QIODevice::WriteOnly));
    }
    QObject *opened = nullptr;
    const QStringList said =
        warningsOf([&] { opened = OpenConnection(address.toUtf8().constData()); });
    QVERIFY(!opened);
    QCOMPARE(said.size(), 1);
    QVERIFY2(said[0].contains(message.arg(dir.path())), qPrintable(said[0]));
    QVERIFY2(!said[0].contains(u"s3cret"), qPrintable(said[0]));
    // Nothing was created where the user mistyped.
    if (file.isEmpty() && !address.startsWith(u"postgresql"))
        QVERIFY(!QFileInfo::exists(address));
}

void TestSession::propertiesByName()
{
    std::unique_ptr<QObject> component(DllGetClassObject("k2vs5017.clsDiviDozori"));
    // An unset connection is a fresh, closed one, never nothing.
    auto *fresh = qobject_cast<Connection *>(component->property("adocon").value<QObject *>());
    QVERIFY(fresh);
    QVERIFY(!fresh->isOpen());
    QVERIFY(component->setProperty("intCompanyID", 7));
    QVERIFY(component->setProperty("dtProcessDate", QDate(2026, 1, 2)));
    QVERIFY(component->setProperty("strMsgboxCaption", QStringLiteral("Title")));
    QCOMPARE(component->property("intCompanyID").toInt(), 7);
    QCOMPARE(component->property("dtProcessDate").toDate(), QDate(2026, 1, 2));
    const QStringList names {"adocon", "strMsgboxCaption", "intCompanyID", "intUserID",
        "intdepartmentid", "intFinancialID", "dtProcessDate"};
    const QMetaObject *meta = component->metaObject();
    for (int i = 0; i < names.size(); ++i)
        QCOMPARE(QString::fromLatin1(meta->property(meta->propertyOffset() + i).name()), names[i]);
    QVERIFY(meta->indexOfMethod("Show()") >= 0);
}

void TestSession::showSetsTheSession()
{
    TestDatabase db(QStringLiteral("sqlite"));
    for (qint16 user : {qint16(1), qint16(2)}) {
        std::unique_ptr<QObject> component(DllGetClassObject("k2vs5017.clsDiviDozori"));
        component->setProperty("adocon", QVariant::fromValue<QObject *>(&db.connection()));
        component->setProperty("intCompanyID", 1);
        component->setProperty("intUserID", user);
        component->setProperty("intdepartmentid", user == 2 ? 1 : 0);
        component->setProperty("intFinancialID", 3);
        component->setProperty("dtProcessDate", DemoData::ProcessDate);
        component->setProperty("strMsgboxCaption", QStringLiteral("Desk %1").arg(user));
        int rows = 0;
        ModalWatcher browser([&](QWidget *w) {
            rows = w->findChild<QTableView *>(QStringLiteral("flexMaster"))->model()->rowCount();
            w->findChild<QPushButton *>(QStringLiteral("CmdClose"))->click();
        });
        QVERIFY(QMetaObject::invokeMethod(component.get(), "Show"));
        QCOMPARE(browser.seen(), QStringList {"FrmMaster"});
        QCOMPARE(GIntUserID, user);
        QCOMPARE(GStrMsgboxCaption, QStringLiteral("Desk %1").arg(user));
        QCOMPARE(GAdoCon.data(), &db.connection());
        QCOMPARE(GIntDepartmentID, qint16(user == 2 ? 1 : 0));
        // The clerk's department sees fewer settlements.
        QCOMPARE(rows, user == 1 ? 8 : 5);
    }
}

void TestSession::gridWidthsFromTwoWindowsAtOnce()
{
    QFETCH(QString, engine);
    TestDatabase db(engine);
    std::unique_ptr<Connection> other = db.openAnother();
    FlexGrid grid(new EmptyColumns(4));
    grid.setObjectName(QStringLiteral("flexMaster"));
    for (int c = 1; c < 4; ++c)
        grid.setColWidth(c, 1500 * c);
    // The user's second browser closes while the first is writing its widths:
    // the first is held, its rows written, until the second waits for it.
    QString secondFailed;
    QThread *second = nullptr;
    LockWaitProbe probe;
    bool waited = false;
    db.connection().setStatementHook([&](const QString &sql) {
        if (second || !sql.startsWith(QLatin1String("delete from amastergridsettings")))
            return;
        second = QThread::create([&] {
            Connection c;
            c.open(db.address());
            probe.attach(c);
            try {
                ClsMasterGridSetting().saveGridSettings(1, 1, &grid, c);
            } catch (const DbError &e) {
                secondFailed = e.description();
            }
        });
        second->start();
        waited = probe.waitUntilWaiting(other.get());
    });
    ClsMasterGridSetting().saveGridSettings(1, 1, &grid, db.connection());
    db.connection().setStatementHook({});
    QVERIFY(second);
    second->wait();
    delete second;
    QVERIFY2(waited, "the second window never waited for the first");
    QCOMPARE(secondFailed, QString());
    QCOMPARE(dump(db.connection(),
                 QStringLiteral("select columnno, columnwidth from amastergridsettings "
                                "where userid = 1 and companyid = 1 and gridname = 'flexMaster' "
                                "order by columnno")),
        (QStringList {"1|1500", "2|3000", "3|4500"}));
}

void TestSession::hostWithoutDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    QTest::newRow("help") << QStringList {"--help"} << 0 << "Usage: dividozori-host";
    QTest::newRow("a bad option") << QStringList {"--bogus"} << 2 << "Unknown option 'bogus'";
    QTest::newRow("the window") << QStringList {"--database", "x.sqlite"} << 1
                                << "There is no display";
    QTest::newRow("a mistyped database")
        << QStringList {"--database", "nothere.sqlite", "--report", "rptCustomerSettlement", "--id",
               "1", "--pdf", "x.pdf"}
        << 1 << "there is no database at";
}

void TestSession::hostWithoutDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    // A support engineer's ssh session: no display, no platform chosen.
    QProcess host;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    host.setProcessEnvironment(env);
    host.setWorkingDirectory(m_config.path());
    host.start(QStringLiteral(HOST), arguments);
    QVERIFY(host.waitForFinished(60000));
    QCOMPARE(host.exitStatus(), QProcess::NormalExit);
    QCOMPARE(host.exitCode(), exitCode);
    const QString output =
        QString::fromLocal8Bit(host.readAllStandardOutput() + host.readAllStandardError());
    QVERIFY2(output.contains(says), qPrintable(output));
}

void TestSession::hostStartsQuietly_data()
{
    QTest::addColumn<QString>("runtime"); // XDG_RUNTIME_DIR: none, or a folder of this mode
    QTest::addColumn<QString>("says");
    QTest::newRow("no runtime folder, as root over ssh") << ""
                                                         << "";
    QTest::newRow("a runtime folder of its own") << "0700"
                                                 << "";
    // Qt's own warnings about a runtime folder it is given still show.
    QTest::newRow("a runtime folder others may read")
        << "0755"
        << "QStandardPaths: wrong permissions on runtime directory";
}

void TestSession::hostStartsQuietly()
{
    QFETCH(QString, runtime);
    QFETCH(QString, says);
    TestDatabase db(QStringLiteral("sqlite"));
    QTemporaryDir work, temp, given;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("DISPLAY"));
    env.remove(QStringLiteral("WAYLAND_DISPLAY"));
    env.remove(QStringLiteral("QT_QPA_PLATFORM"));
    env.insert(QStringLiteral("TMPDIR"), temp.path());
    env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    if (!runtime.isEmpty()) {
        QFile::setPermissions(given.path(),
            runtime == u"0700" ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                               : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                    QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), given.path());
    }
    QProcess host;
    host.setProcessEnvironment(env);
    host.setWorkingDirectory(work.path());
    host.start(QStringLiteral(HOST),
        {"--database", db.address(), "--report", "rptCustomerSettlement", "--id", "8", "--pdf",
            "ST10.pdf"});
    QVERIFY(host.waitForFinished(120000));
    QCOMPARE(host.exitCode(), 0);
    const QString err = QString::fromLocal8Bit(host.readAllStandardError());
    if (says.isEmpty())
        QCOMPARE(err, QString());
    else
        QVERIFY2(err.contains(says), qPrintable(err));
    QVERIFY(QString::fromLocal8Bit(host.readAllStandardOutput()).startsWith(u"Wrote "));
    // A private folder made for the run is gone with it.
    if (runtime.isEmpty())
        QCOMPARE(
            QDir(temp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList {});
}

QTEST_MAIN(TestSession)
#include "tst_session.moc"
