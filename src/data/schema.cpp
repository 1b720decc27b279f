/*
 * Creates, versions and upgrades the settlement schema over a Connection. A fresh database runs
 * every statement from statements() and is stamped CurrentVersion. An older one goes through
 * upgrade(), which replays the steps past its stored version and restamps it. Both paths run
 * inside one Transaction and write the version before committing, so the stamp goes out with the
 * statements that reach it. Table probes go through tableExists, which records found tables on the
 * connection.
 */
#include "schema.h"

#include "connection.h"
#include "schema_parts.h"

namespace Schema {

namespace {

const QString VersionTable = QStringLiteral("k2vs5017schema");

bool tableExists(Connection &connection, const QString &table)
{
    if (connection.knowsTable(table))
        return true;
    // A probe that fails would abort a caller's transaction on PostgreSQL.
    const BoundQuery probe = connection.dialect().tableExists(table);
    const bool there = connection.scalar(probe.sql, probe.params).toInt() > 0;
    // Only positive answers are recorded on the connection, so a table created after a miss is
    // still found by the next probe.
    if (there)
        connection.noteTable(table);
    return there;
}

void setVersion(Connection &connection, int version)
{
    if (!tableExists(connection, VersionTable))
        connection.execute(
            QStringLiteral("create table %1 (version integer not null)").arg(VersionTable));
    // Emptying the table first leaves it a single row; version() reads max() all the same.
    connection.execute(QStringLiteral("delete from %1").arg(VersionTable));
    connection.execute(
        QStringLiteral("insert into %1 (version) values (?)").arg(VersionTable), {version});
}

// Desks of one company then queue only while a new settlement takes its
// number. SQLite cannot change a constraint in place, and its desks queue for
// the whole save anyway: nothing to do there.
QStringList deferredDetailKey(const Dialect &dialect)
{
    // The detail table's key to the header carries no name in its create statement, so the block
    // looks up whatever name the engine gave it and alters that; when none is found it changes
    // nothing. Fresh databases already declare the key deferrable in settlementTables, so this
    // only matters on upgrade.
    if (!dialect.isPostgres())
        return {};
    return {QStringLiteral(R"(do $$
        declare
            key text;
        begin
            select conname into key from pg_catalog.pg_constraint
            where conrelid = 'customersettlementdetail'::regclass and contype = 'f'
              and confrelid = 'customersettlementheader'::regclass;
            if key is not null then
                execute format('alter table customersettlementdetail alter constraint %I '
                               'deferrable initially deferred', key);
            end if;
        end $$)")};
}

// One step from a version to the next: what it says it did, and its statements.
struct Step {
    int to;
    QString what;
    QStringList (*statements)(const Dialect &);
};

const QList<Step> &steps()
{
    // Steps run in list order and several may share a target. A database at version 3 runs only
    // the two version-4 steps, while one at version 1 runs all five. The index steps pass true so
    // their statements carry if not exists.
    static const QList<Step> all {
        {2, QStringLiteral("search indexes on settlement numbers"),
            [](const Dialect &d) { return searchIndexes(d, true); }},
        {2, QStringLiteral("settlement history tables"), historyTables},
        {3, QStringLiteral("settlement rows checked against their header at the commit"),
            deferredDetailKey},
        {4, QStringLiteral("views that find a source's settlements through its own index"),
            sourceViewsAgain},
        {4, QStringLiteral("an index for the highest settlement number of a prefix"),
            [](const Dialect &d) { return numberingIndexes(d, true); }},
    };
    return all;
}

} // namespace

QStringList statements(const Dialect &dialect)
{
    // Suite tables come before the settlement tables because the header's foreign key references
    // acustomermaster. Views come last because they read the tables.
    return suiteTables(dialect) + settlementTables(dialect) + searchIndexes(dialect, false) +
        numberingIndexes(dialect, false) + historyTables(dialect) + views(dialect);
}

QStringList statements(bool postgres)
{
    return statements(Dialect(postgres ? Dialect::Engine::PostgreSQL : Dialect::Engine::SQLite));
}

void create(Connection &connection)
{
    Transaction transaction(connection);
    for (const QString &statement : statements(connection.dialect()))
        connection.execute(statement);
    setVersion(connection, CurrentVersion);
    transaction.commit();
}

bool exists(Connection &connection)
{
    return tableExists(connection, QStringLiteral("customersettlementheader"));
}

int version(Connection &connection)
{
    if (!tableExists(connection, VersionTable))
        return 1;
    return connection.scalar(QStringLiteral("select max(version) from %1").arg(VersionTable))
        .toInt();
}

bool hasHistory(Connection &connection)
{
    return tableExists(connection, QStringLiteral("customersettlementhistory"));
}

bool numbersLast(Connection &connection)
{
    if (!connection.dialect().isPostgres())
        return false;
    // The stored version is queried only while the noted one is below 3. For example, with 0 noted
    // and 4 stored, the query notes 4 and returns true, and later calls answer from the
    // connection.
    if (connection.schemaVersionSeen() < 3)
        connection.noteSchemaVersion(version(connection));
    return connection.schemaVersionSeen() >= 3;
}

QStringList upgrade(Connection &connection)
{
    Transaction transaction(connection);
    const int from = version(connection);
    QStringList done;
    for (const Step &step : steps()) {
        if (step.to <= from)
            continue;
        // A step finds what an interrupted or hand-made upgrade left behind.
        if (step.statements == historyTables && hasHistory(connection))
            continue;
        for (const QString &statement : step.statements(connection.dialect()))
            connection.execute(statement);
        done << QStringLiteral("version %1: %2").arg(step.to).arg(step.what);
    }
    // A current database runs no step and gets no restamp, so the returned list stays empty.
    if (from < CurrentVersion) {
        setVersion(connection, CurrentVersion);
        done << QStringLiteral("the database is now at version %1").arg(CurrentVersion);
    }
    transaction.commit();
    return done;
}

} // namespace Schema
