#pragma once

#include "connection.h"
#include "messagebox.h"

#include <QAtomicInt>
#include <QList>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>
#include <utility>

// Fails the test with the driver's message when a statement throws.
#define QVERIFY_SQL(statement)                                                                     \
    do {                                                                                           \
        try {                                                                                      \
            statement;                                                                             \
        } catch (const DbError &e) {                                                               \
            QFAIL(qPrintable(QStringLiteral("SQL failed: ") + e.description()));                   \
        }                                                                                          \
    } while (false)

// A database of its own for one test: a temporary SQLite file, or a new
// database on the PostgreSQL server that ./test started. Dropped afterwards.
class TestDatabase {
public:
    enum class Fill { Empty, Schema, Demo };

    static QStringList engines(); // "sqlite" always, "postgresql" when a server is set
    static void addEngineColumn(); // QTest::addColumn<QString>("engine")
    static void addEngineRows(); // one row per engine
    // The engines and, when ./test started one, "pgbouncer": the same server
    // behind PgBouncer in transaction pooling mode, for desks that race.
    static QStringList raceEngines();
    static void addRaceEngineRows();

    explicit TestDatabase(const QString &engine, Fill fill = Fill::Demo, int scale = 0);
    ~TestDatabase();

    Connection &connection() { return *m_connection; }
    QString address() const { return m_address; }
    bool isPostgres() const { return m_postgres; }
    // A second connection to the same database, as another desk would have.
    std::unique_ptr<Connection> openAnother() const;

    // Makes it the session's connection with the demo's manager as user.
    void makeSession(qint16 company = 1, qint16 user = 1, qint16 department = 0);

private:
    std::unique_ptr<Connection> m_connection;
    QString m_address;
    QString m_dropName;
    QString m_tempFile;
    bool m_postgres = false;
};

// Records every message box and answers from a queue (OK when it runs dry).
class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    void answer(QMessageBox::StandardButton button) { m_answers.append(button); }
    QList<MessageRequest> messages;
    QStringList texts() const;

private:
    QList<QMessageBox::StandardButton> m_answers;
};

// Runs `action` on the next modal window that appears, e.g. to close it.
void whenModalShows(std::function<void(QWidget *)> action);

// Rows of a statement as text, for comparing database states.
QStringList dump(Connection &connection, const QString &sql, const QVariantList &params = {});

// Every row of the tables a save or a cancellation writes, for before/after comparisons.
QStringList snapshot(Connection &connection);

// An invoice's settled amount, read from its own table.
Money settledOn(Connection &connection, const char *table, const char *column, const char *idColumn,
    int invoiceId);

// Runs the desk in another time zone until it goes out of scope, so that a
// UTC clock cannot pass for the local one.
class DeskZone {
public:
    explicit DeskZone(const char *zone);
    ~DeskZone();

private:
    QByteArray m_old;
    bool m_had;
};

// Desks as processes of their own, all starting at one moment: an argument
// "@start" becomes that moment. Each desk's output, as lines.
QList<QStringList> runDesks(const QString &program, const QList<QStringList> &desks);

// Makes every transaction that writes an audit record fail at its COMMIT, as a
// deferred check of the database would.
void refuseAtCommit(Connection &connection);

// A desk's run: its output lines, and when each of its transactions began and
// ended, in nanoseconds of the machine's monotonic clock.
struct DeskRun {
    QStringList lines;
    QList<std::pair<qint64, qint64>> spans;
};

// As runDesks, with each desk's transaction spans (the "span BEGIN END" lines
// race_saver writes to its error output).
QList<DeskRun> runDesksTimed(const QString &program, const QList<QStringList> &desks);

// True when a transaction of the first desk and one of the second were open at
// one moment: the second began before the first ended, and the other way round.
bool desksOverlapped(const QList<DeskRun> &runs);

// Sees a desk wait for a lock that another desk holds: SQLite's busy handler
// called, or an ungranted lock of the desk's PostgreSQL session.
class LockWaitProbe {
public:
    // On the desk's own thread, right after it opened `desk`; takes over its statement hook.
    void attach(Connection &desk);
    // From any other thread: true once the desk waits, false after `ms`. PostgreSQL's
    // locks are read through `observer`, a connection of the calling thread.
    bool waitUntilWaiting(Connection *observer, int ms = 20000);
    // The desk's statement that waited, and on PostgreSQL the kind of lock it
    // waited for. PostgreSQL's statement is the server's own text (with $1,
    // $2, ...): a desk may have sent several in one round trip.
    QString statement() const;
    QString lockType() const;

private:
    static int onBusy(void *probe, int count);
    void noteWaiting(const QString &lockType, const QString &statement);

    mutable QMutex m_mutex;
    QString m_last; // SQLite: the desk's statement now running
    QString m_waitedAt;
    QString m_lockType;
    QAtomicInt m_waiting;
    QAtomicInt m_pid;
};

// Watches, while it lives, for modal windows that the code under test opens:
// records each, runs `action` on it (which should only act and record, never
// QCOMPARE), and closes it if it is still open, so a window that should not
// have opened fails the test instead of blocking it in exec().
class ModalWatcher {
public:
    explicit ModalWatcher(std::function<void(QWidget *)> action = {});
    ~ModalWatcher();
    ModalWatcher(const ModalWatcher &) = delete;
    ModalWatcher &operator=(const ModalWatcher &) = delete;
    // Object names of the modal windows seen, in the order they appeared.
    QStringList seen() const { return m_seen; }
    bool appeared() const { return !m_seen.isEmpty(); }
    void stop();

private:
    void poll();

    std::function<void(QWidget *)> m_action;
    QList<QPointer<QWidget>> m_before; // modal already when the watch began
    QList<QPointer<QWidget>> m_handled;
    QStringList m_seen;
    QTimer m_timer;
};
// Text put into a box as a user does without typing it: the box's own
// context menu's Paste (from the clipboard; false when the menu offered none),
// and a drag dropped on the box.
bool pasteFromContextMenu(QWidget *box, const QString &text);
void dropText(QWidget *box, const QString &text);
