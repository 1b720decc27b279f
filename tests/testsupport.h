#pragma once

#include "connection.h"
#include "messagebox.h"

#include <QList>
#include <QString>
#include <QTest>
#include <functional>
#include <memory>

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
