/*
 * Support code for the tests. A TestDatabase is either an SQLite file in one shared temporary
 * directory or a fresh PostgreSQL database, optionally reached through a pooler, filled with the
 * schema and demo data as asked, and it can set the session globals to point at itself. Further
 * helpers record message boxes and close modal windows, dump tables as text to compare database
 * states, and start several desk processes at one moment to collect their output and transaction
 * spans. A lock-wait probe notices when a desk blocks, and context-menu paste and drop are driven
 * through real events.
 */
#include "testsupport.h"

#include "basdividozori.h"
#include "demodata.h"
#include "schema.h"
#include "textforms.h"

#include <QApplication>
#include <QAtomicInt>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDialog>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QUrl>
#include <ctime>
#include <dlfcn.h>

namespace {
// Numbers each database made by this process, so file names and database names never collide
// within it; the process id separates one process from another.
QAtomicInt counter;

QTemporaryDir &tempDir()
{
    // One directory for the whole process, removed with its contents when the static is destroyed.
    static QTemporaryDir dir;
    return dir;
}
} // namespace

QStringList TestDatabase::engines()
{
    // SQLite always; PostgreSQL only when its admin URL is set.
    QStringList e {QStringLiteral("sqlite")};
    if (!qEnvironmentVariableIsEmpty("K2_TEST_PG_URL"))
        e << QStringLiteral("postgresql");
    return e;
}

void TestDatabase::addEngineColumn()
{
    QTest::addColumn<QString>("engine");
}

void TestDatabase::addEngineRows()
{
    for (const QString &e : engines())
        QTest::newRow(qPrintable(e)) << e;
}

QStringList TestDatabase::raceEngines()
{
    QStringList e = engines();
    // The pooler runs only in the race tests, and only when its URL is set.
    if (!qEnvironmentVariableIsEmpty("K2_TEST_PGBOUNCER_URL"))
        e << QStringLiteral("pgbouncer");
    return e;
}

void TestDatabase::addRaceEngineRows()
{
    for (const QString &e : raceEngines())
        QTest::newRow(qPrintable(e)) << e;
}

TestDatabase::TestDatabase(const QString &engine, Fill fill, int scale)
    : m_connection(std::make_unique<Connection>())
    , m_postgres(engine == u"postgresql" || engine == u"pgbouncer")
{
    const int n = counter.fetchAndAddRelaxed(1);
    if (m_postgres) {
        const QString adminUrl = qEnvironmentVariable("K2_TEST_PG_URL");
        m_dropName = QStringLiteral("k2t_%1_%2").arg(QCoreApplication::applicationPid()).arg(n);
        Connection admin;
        QString error;
        if (!admin.open(adminUrl, &error))
            qFatal("Cannot reach the test server: %s", qPrintable(error));
        // Drops any leftover database of the same name before creating it.
        admin.execute(QStringLiteral("drop database if exists ") + m_dropName);
        admin.execute(QStringLiteral("create database ") + m_dropName);
        // Made on the server itself; used through the pooler when asked for.
        QUrl url(engine == u"pgbouncer" ? qEnvironmentVariable("K2_TEST_PGBOUNCER_URL") : adminUrl);
        // Keeps the server part of the URL and puts the new database's name in its path, for
        // example "/k2t_4242_0".
        url.setPath(u'/' + m_dropName);
        m_address = url.toString();
    } else {
        m_tempFile = tempDir().filePath(QStringLiteral("db%1.sqlite").arg(n));
        m_address = m_tempFile;
    }
    QString error;
    if (!m_connection->open(m_address, &error, Connection::OpenMode::Create))
        qFatal("Cannot open the test database: %s", qPrintable(error));
    // Fill::Empty leaves the database without a schema; Demo adds the demo data at `scale` on top
    // of the schema.
    if (fill != Fill::Empty)
        Schema::create(*m_connection);
    if (fill == Fill::Demo)
        DemoData::generate(*m_connection, {scale});
}

TestDatabase::~TestDatabase()
{
    // Closed first, so this object's own connection does not hold the database while it is dropped
    // or its files are removed.
    m_connection->close();
    if (m_postgres) {
        Connection admin;
        if (admin.open(qEnvironmentVariable("K2_TEST_PG_URL"))) {
            try {
                // The pooler may still hold server connections to it.
                admin.execute(
                    QStringLiteral("drop database if exists ") + m_dropName + " with (force)");
            } catch (const DbError &) {
            }
        }
    } else {
        // SQLite's write-ahead log and shared-memory files lie beside the database file and are
        // removed with it.
        QFile::remove(m_tempFile);
        QFile::remove(m_tempFile + QStringLiteral("-wal"));
        QFile::remove(m_tempFile + QStringLiteral("-shm"));
    }
}

std::unique_ptr<Connection> TestDatabase::openAnother() const
{
    auto c = std::make_unique<Connection>();
    // A separate connection to the same database, for tests that run two desks at once; failing to
    // open it ends the test run.
    if (!c->open(m_address))
        qFatal("Cannot open a second connection");
    return c;
}

void TestDatabase::makeSession(qint16 company, qint16 user, qint16 department)
{
    using namespace BasDiviDozori;
    // The global only points at the connection, which this object still owns.
    GAdoCon = m_connection.get();
    GIntCompanyID = company;
    GIntUserID = user;
    GIntDepartmentID = department;
    GIntFinancialID = DemoData::CurrentYear;
    GDtProcessDate = DemoData::ProcessDate;
    GStrMsgboxCaption = QStringLiteral("Varnet");
    // Cleared here; Entry sets the flag itself after making the session.
    GStrMasterNewEditFlag.clear();
}

MessageRecorder::MessageRecorder()
{
    // From now on every message box comes here: it is recorded, then answered with the queued
    // answers in order, and with Ok once the queue is empty.
    MessageBoxes::setHandler([this](const MessageRequest &r) {
        messages.append(r);
        return m_answers.isEmpty() ? QMessageBox::Ok : m_answers.takeFirst();
    });
}

MessageRecorder::~MessageRecorder()
{
    // An empty handler undoes the recording when the recorder goes.
    MessageBoxes::setHandler({});
}

QStringList MessageRecorder::texts() const
{
    QStringList t;
    for (const MessageRequest &m : messages)
        t << m.text;
    return t;
}

void whenModalShows(std::function<void(QWidget *)> action)
{
    // Polls every 10 ms; on the first modal window it stops, frees itself and runs the action
    // once.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        if (QWidget *w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            action(w);
        }
    });
    timer->start();
}

QStringList dump(Connection &connection, const QString &sql, const QVariantList &params)
{
    QStringList rows;
    RecordSet rs = connection.openRecordSet(sql, params);
    for (; !rs.eof(); rs.moveNext()) {
        QStringList cells;
        for (int i = 0; i < rs.fieldCount(); ++i) {
            const QVariant v = rs.field(i);
            // Doubles, and strings that parse as money, are written in money form, so the same
            // amount read back as a number or as text gives the same cell.
            if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::QString)
                cells << (Money::parse(v.toString()) ? TextForms::toMoney(v).toPlainString()
                                                     : v.toString());
            else
                cells << TextForms::fieldText(v);
        }
        rows << cells.join(u'|');
    }
    return rows;
}

QStringList snapshot(Connection &c)
{
    // Each dump is ordered by its first columns, so two snapshots compare equal whatever order the
    // engine returns rows in.
    static const QStringList tables {"customersettlementheader", "customersettlementdetail",
        "losinvoiceheader", "losaccountsinvoiceheader", "losspecialinvoiceheader",
        "losserviceinvheader", "losexportheader", "losapartmentbillheader",
        "lostenantservicebillheader", "auserauditing"};
    QStringList all;
    for (const QString &t : tables)
        all << t + u':' +
                dump(c, QStringLiteral("select * from ") + t + QStringLiteral(" order by 1, 2, 3"))
                    .join(u';');
    // The history changes with everything a save or a cancellation writes.
    if (Schema::hasHistory(c))
        for (const char *t : {"customersettlementhistory", "customersettlementhistorydetail"})
            all << QLatin1String(t) + u':' +
                    dump(c, QStringLiteral("select * from %1 order by 1, 2").arg(QLatin1String(t)))
                        .join(u';');
    return all;
}

Money settledOn(
    Connection &c, const char *table, const char *column, const char *idColumn, int invoiceId)
{
    // The table and column names are pasted into the SQL; only the invoice id is bound.
    return TextForms::toMoney(
        c.scalar(QStringLiteral("select %1 from %2 where %3 = ?")
                     .arg(QLatin1String(column), QLatin1String(table), QLatin1String(idColumn)),
            {invoiceId}));
}

DeskZone::DeskZone(const char *zone)
    : m_old(qgetenv("TZ"))
    , m_had(qEnvironmentVariableIsSet("TZ"))
{
    qputenv("TZ", zone);
    // tzset makes the C library's time functions read the new TZ; the destructor restores the old
    // value, or unsets TZ when there was none.
    tzset();
}

DeskZone::~DeskZone()
{
    if (m_had)
        qputenv("TZ", m_old);
    else
        qunsetenv("TZ");
    tzset();
}

QList<QStringList> runDesks(const QString &program, const QList<QStringList> &desks)
{
    // All desks get the same start time 700 ms ahead, so every process is running and waiting
    // before it; each "@start" argument is replaced by that time in milliseconds.
    const QString start = QString::number(QDateTime::currentMSecsSinceEpoch() + 700);
    QList<QProcess *> running;
    for (QStringList args : desks) {
        args.replaceInStrings(QRegularExpression(QStringLiteral("^@start$")), start);
        auto *p = new QProcess;
        p->start(program, args);
        running << p;
    }
    QList<QStringList> outputs;
    for (QProcess *p : running) {
        QStringList lines;
        // Waits up to 120 s per desk; a desk that has not finished gets a "timeout" line before
        // whatever output it left.
        if (!p->waitForFinished(120000))
            lines << QStringLiteral("timeout");
        lines << QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        outputs << lines;
        delete p;
    }
    return outputs;
}

QList<DeskRun> runDesksTimed(const QString &program, const QList<QStringList> &desks)
{
    const QString start = QString::number(QDateTime::currentMSecsSinceEpoch() + 700);
    QList<QProcess *> running;
    for (QStringList args : desks) {
        args.replaceInStrings(QRegularExpression(QStringLiteral("^@start$")), start);
        auto *p = new QProcess;
        p->start(program, args);
        running << p;
    }
    QList<DeskRun> runs;
    for (QProcess *p : running) {
        DeskRun run;
        if (!p->waitForFinished(120000))
            run.lines << QStringLiteral("timeout");
        run.lines << QString::fromUtf8(p->readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
        // Only error-output lines of the form "span BEGIN END" are kept, as a begin/end pair each;
        // other lines are ignored.
        for (const QString &line :
            QString::fromUtf8(p->readAllStandardError()).split(u'\n', Qt::SkipEmptyParts)) {
            const QStringList words = line.split(u' ');
            if (words.size() == 3 && words[0] == u"span")
                run.spans.append({words[1].toLongLong(), words[2].toLongLong()});
        }
        runs << run;
        delete p;
    }
    return runs;
}

bool desksOverlapped(const QList<DeskRun> &runs)
{
    // Only the first two desks are compared. Two spans overlap when each begins before the other
    // ends: [10,20] and [15,30] overlap, while [10,20] and [20,30] do not.
    if (runs.size() < 2)
        return false;
    for (const auto &[aBegin, aEnd] : runs[0].spans)
        for (const auto &[bBegin, bEnd] : runs[1].spans)
            if (aBegin < bEnd && bBegin < aEnd)
                return true;
    return false;
}

namespace {
// sqlite3_busy_handler of the SQLite library that Qt's driver loaded.
using BusyHandlerSetter = int (*)(void *, int (*)(void *, int), void *);
BusyHandlerSetter busyHandlerSetter()
{
    static const BusyHandlerSetter setter = [] {
        // RTLD_NOLOAD finds only a library that is already loaded, so the handler goes into the
        // same SQLite that the Qt driver uses; the lookup is done once and cached.
        void *library = dlopen("libsqlite3.so.0", RTLD_NOW | RTLD_NOLOAD);
        return library ? reinterpret_cast<BusyHandlerSetter>(dlsym(library, "sqlite3_busy_handler"))
                       : nullptr;
    }();
    return setter;
}
} // namespace

void LockWaitProbe::attach(Connection &desk)
{
    // Keeps the last statement sent under the mutex, because onBusy and the readers take it from
    // there.
    desk.setStatementHook([this](const QString &sql) {
        QMutexLocker lock(&m_mutex);
        m_last = sql;
    });
    if (desk.dialect().isPostgres()) {
        // On PostgreSQL the backend's pid is stored, and waitUntilWaiting finds the desk's wait
        // through an observer connection.
        m_pid.storeRelease(desk.scalar(QStringLiteral("select pg_backend_pid()")).toInt());
        return;
    }
    const QVariant handle = QSqlDatabase::database(desk.connectionName(), false).driver()->handle();
    if (qstrcmp(handle.typeName(), "sqlite3*") != 0 || !busyHandlerSetter())
        qFatal("The SQLite library of the driver cannot be reached");
    // Setting a busy handler replaces SQLite's busy time-out, so onBusy does the retrying itself.
    busyHandlerSetter()(*static_cast<void *const *>(handle.data()), &LockWaitProbe::onBusy, this);
}

int LockWaitProbe::onBusy(void *probe, int count)
{
    auto *self = static_cast<LockWaitProbe *>(probe);
    QString last;
    {
        QMutexLocker lock(&self->m_mutex);
        last = self->m_last;
    }
    // The first call marks the desk as waiting, with the last statement and no lock type.
    self->noteWaiting(QString(), last);
    // As the desk's own busy time-out would: retry for about 20 s.
    if (count >= 4000)
        return 0;
    // count rises by one on each call: 4000 calls of about 5 ms each give about 20 s before 0 lets
    // the statement fail as busy.
    QThread::msleep(5);
    return 1;
}

void LockWaitProbe::noteWaiting(const QString &lockType, const QString &statement)
{
    QMutexLocker lock(&m_mutex);
    // Only the first wait is recorded; later ones leave statement() and lockType() unchanged.
    if (m_waiting.loadAcquire())
        return;
    m_waitedAt = statement;
    m_lockType = lockType;
    m_waiting.storeRelease(1);
}

// True once a wait has been noted by either path, false when `ms` runs out. SQLite relies on
// onBusy setting the flag, while PostgreSQL also polls pg_locks for a lock of the desk's pid that
// has not been granted.
bool LockWaitProbe::waitUntilWaiting(Connection *observer, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!m_waiting.loadAcquire()) {
        if (deadline.hasExpired())
            return false;
        const int pid = m_pid.loadAcquire();
        if (observer && pid != 0) {
            RecordSet waiting = observer->openRecordSet(
                QStringLiteral("select l.locktype, a.query from pg_locks l join pg_stat_activity a "
                               "on a.pid = l.pid where l.pid = ? and not l.granted"),
                {pid});
            if (!waiting.eof()) {
                noteWaiting(waiting.field(0).toString(), waiting.field(1).toString());
                break;
            }
        }
        QThread::msleep(2);
    }
    return true;
}

QString LockWaitProbe::statement() const
{
    QMutexLocker lock(&m_mutex);
    return m_waitedAt;
}

QString LockWaitProbe::lockType() const
{
    QMutexLocker lock(&m_mutex);
    return m_lockType;
}

ModalWatcher::ModalWatcher(std::function<void(QWidget *)> action)
    : m_action(std::move(action))
{
    // Modal windows already open before the watcher starts are never handled.
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isModal() && w->isVisible())
            m_before << w;
    m_timer.setInterval(10);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
    m_timer.start();
}

ModalWatcher::~ModalWatcher()
{
    stop();
}

void ModalWatcher::stop()
{
    m_timer.stop();
}

void ModalWatcher::poll()
{
    // A window closed and shown again counts again.
    m_handled.removeIf([](const QPointer<QWidget> &h) { return !h || !h->isVisible(); });
    QWidget *w = QApplication::activeModalWidget();
    if (!w || m_before.contains(w) || m_handled.contains(w))
        return;
    // Marked as handled before the action runs, so a poll that fires while the action is still
    // running skips this window.
    m_handled << w;
    m_seen << w->objectName();
    // The action may close or delete the window; the guarded pointer turns null if it is deleted.
    QPointer<QWidget> open(w);
    if (m_action)
        m_action(w);
    if (!open || !open->isVisible())
        return;
    // Closed without the question a changed window asks.
    if (auto *dialog = qobject_cast<QDialog *>(open.data()))
        dialog->done(QDialog::Rejected);
    else
        open->close();
}

// Makes every transaction that writes an audit record fail at its COMMIT, as a
// deferred check of the database would: a row that breaks a deferred foreign key.
void refuseAtCommit(Connection &c)
{
    // commitparent stays empty, so every commitguard row breaks the key; because the key is
    // deferred, the insert itself succeeds and only the COMMIT fails.
    c.execute(QStringLiteral("create table commitparent (id integer primary key)"));
    c.execute(QStringLiteral("create table commitguard (parent integer references "
                             "commitparent (id) deferrable initially deferred)"));
    // PostgreSQL needs a trigger function, while SQLite takes the insert in the trigger body.
    if (c.dialect().isPostgres()) {
        c.execute(QStringLiteral(
            "create function commitguard_audit() returns trigger language plpgsql as "
            "$$ begin insert into commitguard values (999); return new; end $$"));
        c.execute(QStringLiteral("create trigger commitguard_audit after insert on auserauditing "
                                 "for each row execute function commitguard_audit()"));
    } else {
        c.execute(QStringLiteral("create trigger commitguard_audit after insert on auserauditing "
                                 "begin insert into commitguard values (999); end"));
    }
}

bool pasteFromContextMenu(QWidget *box, const QString &text)
{
    // The clipboard is filled first, so the menu's Paste action is enabled.
    QApplication::clipboard()->setText(text);
    bool pasted = false;
    // Watches for the menu for a while, then gives up: never left running
    // into another test, never fails inside a modal window's callback.
    QTimer timer;
    timer.setInterval(10);
    QDeadlineTimer deadline(10000);
    // Each enabled action whose text starts with "&Paste" is triggered, then the menu is closed.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu) {
            if (deadline.hasExpired())
                timer.stop();
            return;
        }
        timer.stop();
        for (QAction *action : menu->actions())
            if (action->text().startsWith(u"&Paste") && action->isEnabled()) {
                pasted = true;
                action->trigger();
            }
        menu->close();
    });
    timer.start();
    const QPoint at = box->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, box->mapToGlobal(at));
    // sendEvent is synchronous; if the menu runs a loop of its own, the timer fires inside it.
    QCoreApplication::sendEvent(box, &event);
    // The menu may pop up without a loop of its own.
    while (!pasted && timer.isActive())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    timer.stop();
    return pasted;
}

void dropText(QWidget *box, const QString &text)
{
    QMimeData data;
    data.setText(text);
    const QPointF at = box->rect().center();
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &enter);
    // On failure QVERIFY2 leaves dropText before the move and drop events are sent.
    QVERIFY2(enter.isAccepted(), "the box refused the drag");
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &move);
    // Sent after the enter and move events, in the order a real drag delivers them.
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(box, &drop);
}
