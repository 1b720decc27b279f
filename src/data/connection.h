#pragma once

#include "dialect.h"
#include "errors.h"
#include "money.h"

#include <QHash>
#include <QObject>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <functional>

// Rows of one statement, read forward from the first; fields by position or
// by name (names compare without regard to case).
class RecordSet {
public:
    explicit RecordSet(QSqlQuery query);
    RecordSet(RecordSet &&other) noexcept;
    RecordSet &operator=(RecordSet &&other) = delete;
    RecordSet(const RecordSet &) = delete;
    RecordSet &operator=(const RecordSet &) = delete;
    // Read to the end or dropped, the statement is finished, so the connection
    // can run it again at once.
    ~RecordSet();
    bool eof() const { return m_eof; }
    void moveNext();
    int fieldCount() const { return m_record.count(); }
    QString fieldName(int i) const { return m_record.fieldName(i); }
    QVariant field(int i) const { return m_query.value(i); }
    QVariant field(const QString &name) const;
    // Position of a field by name, for loops that read many rows; throws when absent.
    int indexOf(const QString &name) const;
    void close();

private:
    QSqlQuery m_query;
    QSqlRecord m_record;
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

    // An SQLite file path or a postgresql:// URL.
    bool open(const QString &address, QString *error = nullptr);
    void close();
    bool isOpen() const;
    // The address with any password left out, for messages and logs.
    static QString displayAddress(const QString &address);
    Engine engine() const { return m_dialect.engine(); }
    // The SQL pieces of this connection's engine.
    const Dialect &dialect() const { return m_dialect; }
    QString address() const { return m_address; }

    int execute(const QString &sql, const QVariantList &params = {});
    RecordSet openRecordSet(const QString &sql, const QVariantList &params = {});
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

    // Tests inject faults here: it sees every statement before it runs.
    using StatementHook = std::function<void(const QString &sql)>;
    void setStatementHook(StatementHook hook) { m_hook = std::move(hook); }

    QString connectionName() const { return m_name; }

private:
    QSqlQuery prepared(const QString &sql, const QVariantList &params, bool forwardOnly);
    [[noreturn]] void fail(const QSqlError &error, const QString &sql);
    QSqlQuery &cachedRun(const QString &key, const QString &sql, const QVariantList &params);
    bool reopen(QString *error = nullptr);
    void requireOpen();

    QString m_name;
    QString m_address;
    bool m_lost = false; // the server went away; the next statement opens again
    Dialect m_dialect;
    bool m_inTransaction = false;
    int m_commandTimeout = 30;
    StatementHook m_hook;
    QHash<QString, QSqlQuery> m_cache;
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
