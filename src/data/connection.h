#pragma once

#include "money.h"

#include <QHash>
#include <QObject>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QVariant>
#include <functional>
#include <stdexcept>

// A run-time error as the error reporter takes it: number, source, description.
class RuntimeError : public std::runtime_error {
public:
    RuntimeError(qint32 number, QString source, QString description)
        : std::runtime_error(description.toStdString()), m_number(number),
          m_source(std::move(source)), m_description(std::move(description))
    {
    }
    qint32 number() const { return m_number; }
    const QString &source() const { return m_source; }
    const QString &description() const { return m_description; }

private:
    qint32 m_number;
    QString m_source;
    QString m_description;
};

// The provider's error numbers, as the suite's error log knows them.
namespace DbErrorNumber {
constexpr qint32 Unspecified = qint32(0x80004005);
constexpr qint32 Statement = qint32(0x80040E14);
constexpr qint32 IntegrityViolation = qint32(0x80040E2F);
} // namespace DbErrorNumber

class DbError : public RuntimeError {
public:
    using RuntimeError::RuntimeError;
};

// A statement with the values it binds.
struct BoundQuery {
    QString sql;
    QVariantList params;
};

// Rows of one statement, read forward from the first; fields by position or
// by name (names compare without regard to case).
class RecordSet {
public:
    explicit RecordSet(QSqlQuery query);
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
};

// Stands in for the host's database connection: statements with bound values,
// record sets, transactions and the command time-out, on SQLite or PostgreSQL.
class Connection : public QObject {
    Q_OBJECT
public:
    enum class Engine { None, SQLite, PostgreSQL };

    explicit Connection(QObject *parent = nullptr);
    ~Connection() override;

    // An SQLite file path or a postgresql:// URL.
    bool open(const QString &address, QString *error = nullptr);
    void close();
    bool isOpen() const;
    Engine engine() const { return m_engine; }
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

    // Engine pieces where the two dialects differ.
    QString textOrder(const QString &expression) const;

    // Tests inject faults here: it sees every statement before it runs.
    using StatementHook = std::function<void(const QString &sql)>;
    void setStatementHook(StatementHook hook) { m_hook = std::move(hook); }

    QString connectionName() const { return m_name; }

private:
    QSqlQuery prepared(const QString &sql, const QVariantList &params, bool forwardOnly);
    QVariant bindable(const QVariant &value) const;
    [[noreturn]] void fail(const QSqlError &error, const QString &sql) const;
    void requireOpen() const;

    QString m_name;
    QString m_address;
    Engine m_engine = Engine::None;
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
