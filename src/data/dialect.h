#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

class QSqlDatabase;
class QSqlError;

// A statement with the values it binds.
struct BoundQuery {
    QString sql;
    QVariantList params;
};

// Every piece of SQL and driver set-up where SQLite and PostgreSQL differ, so
// the rest of the component writes one statement for both.
class Dialect {
public:
    enum class Engine { None, SQLite, PostgreSQL };

    // None reads as SQLite: the pieces of a closed connection are never run.
    explicit Dialect(Engine engine = Engine::None)
        : m_engine(engine)
    {
    }
    Engine engine() const { return m_engine; }
    bool isPostgres() const { return m_engine == Engine::PostgreSQL; }

    // Qt's driver of an SQLite file; PostgreSQL is reached through libpq itself.
    QString driverName() const;
    // The file and options of an SQLite database for Qt's driver.
    void configure(QSqlDatabase &db, const QString &path) const;
    // Run once on every new connection. None on PostgreSQL: a setting made
    // there would stay on a pooled server connection for the next client.
    QStringList sessionSetup() const;
    // SQLite takes its write lock at the begin, so two desks queue there
    // instead of failing at their first write.
    QString beginTransaction() const;

    // Key, unique, foreign-key, not-null and check failures.
    bool isIntegrityViolation(const QSqlError &error) const;
    // A value as the driver should bind it.
    QVariant parameter(const QVariant &value) const;

    // Byte order of a text expression on both engines, so numbers list the same everywhere.
    QString textOrder(const QString &expression) const;
    // True when a text expression is one or more digits and nothing else
    // (the settlement numbering's test of what follows the prefix). SQLite's
    // form names the expression twice, so it should hold no placeholder.
    QString digitsOnly(const QString &expression) const;
    // Ends a subquery in FROM so that it is computed once: the planner
    // would otherwise copy its expressions into every place that names them.
    QString computedOnce() const;
    // Queues the saves of one company behind each other until the transaction
    // ends (the settlement writer, right after its begin). Empty on SQLite,
    // whose immediate transaction already holds the only write lock.
    BoundQuery lockCompany(qint32 scope, qint32 companyId) const;
    // Writes that go together, as few statements as the database allows: on
    // PostgreSQL one, the writes before the last as its WITH clauses. Each
    // is an insert, update or delete returning nothing.
    QList<BoundQuery> together(const QList<BoundQuery> &writes) const;
    // Whether a write can use what an earlier one in the same statement
    // returned (WITH ... RETURNING): PostgreSQL.
    bool chainsWrites() const { return isPostgres(); }
    // The desk's local date and time. CURRENT_TIMESTAMP is UTC on SQLite but
    // local on PostgreSQL; stamps written with this agree on both.
    QString localTimestamp() const;

    // A date column as day, month and year with a separator, as the grid shows it.
    QString dateAsText(const QString &column, QChar separator) const;
    // A case-blind `like` with `\` escaping its wildcards; the pattern is bound.
    QString containsText(const QString &expression) const;
    // Column type of a generated integer key.
    QString identityColumn() const;
    // A count above 0 when the table exists. It reads the catalog,
    // so it never fails and never spoils an open transaction.
    BoundQuery tableExists(const QString &table) const;

private:
    Engine m_engine;
};
