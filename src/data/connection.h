#pragma once

#include "databaseaddress.h"
#include "dialect.h"
#include "errors.h"
#include "money.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <functional>
#include <memory>
#include <optional>

class PgRows;
class PgSession;
struct PgFailure;

// Rows of one statement, read forward from the first; fields by position or
// by name (names compare without regard to case).
class RecordSet {
public:
    explicit RecordSet(QSqlQuery query);
    explicit RecordSet(std::shared_ptr<PgRows> rows);
    RecordSet(RecordSet &&other) noexcept;
    RecordSet &operator=(RecordSet &&other) = delete;
    RecordSet(const RecordSet &) = delete;
    RecordSet &operator=(const RecordSet &) = delete;
    // Read to the end or dropped, the statement is finished, so the connection
    // can run it again at once.
    ~RecordSet();
    bool eof() const { return m_eof; }
    void moveNext();
    int fieldCount() const;
    QString fieldName(int i) const;
    QVariant field(int i) const;
    QVariant field(const QString &name) const;
    // TextForms::fieldText of a field, and TextForms::date of a date field,
    // read without the detour through a value where the engine allows.
    QString fieldText(int i) const;
    QString dateText(int i) const;
    // Position of a field by name, for loops that read many rows; throws when absent.
    int indexOf(const QString &name) const;
    void close();

private:
    QSqlQuery m_query;
    QSqlRecord m_record;
    std::shared_ptr<PgRows> m_rows; // PostgreSQL's, read whole
    int m_row = 0;
    bool m_eof = true;
    bool m_owns = true;
};

// Stands in for the host's database connection: statements with bound values,
// record sets, transactions and the command time-out, on SQLite or PostgreSQL.
class Connection : public QObject {
    Q_OBJECT
public:
    using Engine = Dialect::Engine;

    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    // Opening an SQLite file that is not there fails unless told to create it.
    enum class OpenMode { Existing, Create };
    // Asks the user for the password that the server wants and that none of
    // libpq's own sources (PGPASSWORD, the password file, the service file)
    // had; nothing when the user gives none.
    using PasswordPrompt = std::function<std::optional<QString>(const QString &question)>;
    void setPasswordPrompt(PasswordPrompt prompt) { m_prompt = std::move(prompt); }

    // `error` never holds a password, whichever form of address carried it.
    bool open(const DatabaseAddress &address, QString *error = nullptr,
        OpenMode mode = OpenMode::Existing);
    bool open(const QString &address, QString *error = nullptr, OpenMode mode = OpenMode::Existing);
    void close();
    bool isOpen() const;
    // The address with any password left out, for messages and logs.
    static QString displayAddress(const QString &address);
    Engine engine() const { return m_dialect.engine(); }
    // The SQL pieces of this connection's engine.
    const Dialect &dialect() const { return m_dialect; }
    const DatabaseAddress &address() const { return m_address; }
    // The last time a live server was found gone, numbered across the
    // process; the same number while it stays away, so one loss is told once.
    int losses() const { return m_losses; }

    int execute(const QString &sql, const QVariantList &params = {});
    // Writes that wait for no answer. On PostgreSQL they travel to the server
    // together, one round trip, each still its own statement; on SQLite they
    // run one after the other. A failure throws as the failing write's own
    // would, with `failed` set to its place in the list, and none after it runs.
    // Returns the rows each one touched.
    QList<int> executeAll(const QList<BoundQuery> &writes, qsizetype *failed = nullptr);
    RecordSet openRecordSet(const QString &sql, const QVariantList &params = {});
    // `first` and then the query, in one round trip on PostgreSQL. The query
    // is a statement of its own that starts when the last of them ends, so
    // it sees what was committed while they waited for a lock. `failed` as
    // for executeAll, the query's place being `first`'s size.
    RecordSet openRecordSetAfter(const QList<BoundQuery> &first, const QString &sql,
        const QVariantList &params, qsizetype *failed = nullptr);
    // First column of the first row; null when there is none.
    QVariant scalar(const QString &sql, const QVariantList &params = {});

    void beginTrans();
    void commitTrans();
    void rollbackTrans();
    bool inTransaction() const { return m_inTransaction; }

    int commandTimeout() const { return m_commandTimeout; }
    void setCommandTimeout(int seconds);

    // Kept beside dialect().textOrder for the callers that use it.
    QString textOrder(const QString &expression) const { return m_dialect.textOrder(expression); }

    // Tables found on this database: other desks never take one away, so a
    // table found once is not looked for again until this connection drops
    // or alters one itself.
    bool knowsTable(const QString &table) const { return m_tables.contains(table.toLower()); }
    void noteTable(const QString &table) { m_tables.insert(table.toLower()); }
    // Likewise the schema's version: an upgrade only ever raises it.
    int schemaVersionSeen() const { return m_schemaVersion; }
    void noteSchemaVersion(int version) { m_schemaVersion = qMax(m_schemaVersion, version); }

    // Tests inject faults here: it sees every statement before it runs.
    using StatementHook = std::function<void(const QString &sql)>;
    void setStatementHook(StatementHook hook) { m_hook = std::move(hook); }

    QString connectionName() const { return m_name; }

private:
    QSqlQuery prepared(const QString &sql, const QVariantList &params, bool forwardOnly);
    [[noreturn]] void fail(const QSqlError &error, const QString &sql);
    [[noreturn]] void fail(const PgFailure &failure, const QString &sql);
    QSqlQuery &cachedRun(const QString &key, const QString &sql, const QVariantList &params);
    std::shared_ptr<PgRows> run(const QString &sql, const QVariantList &params);
    std::shared_ptr<PgRows> runAll(const QList<BoundQuery> &statements, qsizetype &failed);
    bool reopen(QString *error = nullptr);
    void requireOpen();

    QString m_name;
    DatabaseAddress m_address;
    bool m_lost = false; // the server went away; the next statement opens again
    int m_losses = 0;
    Dialect m_dialect;
    bool m_inTransaction = false;
    bool m_beginPending = false; // PostgreSQL: BEGIN goes with the next statement
    int m_commandTimeout = 30;
    StatementHook m_hook;
    PasswordPrompt m_prompt;
    QHash<QString, QSqlQuery> m_cache; // SQLite's prepared statements
    QSet<QString> m_tables;
    int m_schemaVersion = 0;
    std::unique_ptr<PgSession> m_pg;
};

// Rolls back whatever was not committed, so no path leaves a transaction open.
class Transaction {
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;
    void commit();

private:
    Connection &m_connection;
    bool m_done = false;
};
