#pragma once

#include "databaseaddress.h"
#include "dialect.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QVariant>
#include <array>
#include <memory>
#include <vector>

struct pg_conn;
struct pg_result;

// The rows of one PostgreSQL statement, all read; values are made when asked for.
class PgRows {
public:
    explicit PgRows(pg_result *result);
    ~PgRows();
    PgRows(const PgRows &) = delete;
    PgRows &operator=(const PgRows &) = delete;

    int rowCount() const { return m_rows; }
    int columnCount() const { return int(m_names.size()); }
    const QString &name(int column) const { return m_names[column]; }
    QVariant value(int row, int column) const;
    // The value as TextForms::fieldText writes it (trimmed text, dates
    // dd/mm/yyyy, null empty), made straight from the server's text where the
    // type allows: a grid of 100,000 rows reads 600,000 of them.
    QString text(int row, int column) const;
    int affected() const { return m_affected; }

private:
    QString shared(
        int column, const char *value, int length, QString (*make)(const char *, int)) const;

    pg_result *m_result;
    QStringList m_names;
    // Texts already made, per column: a column of few distinct values (dates,
    // customers, Yes/No) shares one string per value instead of a copy per
    // row. A small table by a hash of the bytes; a column that misses more
    // than it hits stops looking.
    struct Made {
        QByteArray bytes;
        QString text;
    };
    struct Column {
        std::array<Made, 1024> entries;
        int hits = 0;
        int misses = 0;
    };
    mutable std::vector<Column> m_made;
    QList<int> m_types;
    int m_rows = 0;
    int m_affected = 0;
};

// A statement that failed: the server's SQLSTATE (empty when libpq itself
// failed) and its message; `lost` when the session is gone.
struct PgFailure {
    QString sqlState;
    QString message;
    bool lost = false;
};

// One libpq session. Through a pooler every statement runs with its values
// bound by the server in an unnamed statement, so nothing outlives it on the
// server connection and a transaction-pooling PgBouncer may give each
// transaction another server connection. On a connection straight to the
// server, a statement run again is prepared once and its plan kept. No
// session setting is changed either: the command time-out is kept here and
// ends a statement with a cancel request.
class PgSession {
public:
    ~PgSession();
    PgSession(const PgSession &) = delete;
    PgSession &operator=(const PgSession &) = delete;

    struct Opened {
        std::unique_ptr<PgSession> session;
        QString error; // already free of the address's passwords
        bool needsPassword = false; // the server asked and none was found
    };
    static Opened connect(const DatabaseAddress &address);

    bool isOk() const;
    // Runs one statement (several when there are no values) and returns its
    // rows, or null with `failure` filled. `timeoutSeconds` 0 waits for ever.
    // `beginFirst` opens a transaction before it in the same round trip.
    std::shared_ptr<PgRows> run(const QString &sql, const QVariantList &params, int timeoutSeconds,
        PgFailure &failure, bool beginFirst = false);
    // Statements that wait for no answer, sent in one round trip; each runs
    // as its own, and none after a failed one. Returns the last one's rows,
    // or null with `failure` filled and `failedAt` its place in the list.
    std::shared_ptr<PgRows> runAll(const QList<BoundQuery> &statements, int timeoutSeconds,
        PgFailure &failure, qsizetype &failedAt, bool beginFirst = false);
    // The rows each statement of the last run touched or returned.
    const std::vector<int> &affected() const { return m_affected; }

    // "?" placeholders as PostgreSQL's $1, $2, ...; quoted text, quoted
    // names and comments are left alone.
    static QByteArray numberedPlaceholders(const QString &sql);
    // A value as text in PostgreSQL's input form; null stays null.
    static std::optional<QByteArray> text(const QVariant &value);
    // SQLSTATE classes of a server or network that went away.
    static bool meansLost(const QString &sqlState);
    // Whether the session speaks to the server itself, not to a pooler, and
    // so keeps statements prepared.
    bool prepares() const { return m_prepares; }

private:
    explicit PgSession(pg_conn *connection);
    bool wait(int timeoutSeconds);
    std::shared_ptr<PgRows> runOnce(const QList<BoundQuery> &statements, int timeoutSeconds,
        PgFailure &failure, qsizetype &failedAt, bool beginFirst, bool &stalePrepared);

    struct Statement {
        QByteArray numbered; // with $1, $2, ...
        QByteArray name; // prepared on the server under this name
        std::vector<unsigned int> types; // the values' types it was prepared with
        int runs = 0;
    };
    pg_conn *m_connection;
    QHash<QString, Statement> m_statements;
    bool m_prepares = false;
    int m_prepared = 0;
    std::vector<int> m_affected;
    int m_lastName = 0;
};
