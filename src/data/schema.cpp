#include "schema.h"

#include "connection.h"
#include "schema_parts.h"

namespace Schema {

QStringList statements(const Dialect &dialect)
{
    return suiteTables(dialect) + settlementTables(dialect) + views(dialect);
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
    transaction.commit();
}

bool exists(Connection &connection)
{
    // A probe that fails would abort a caller's transaction on PostgreSQL.
    const BoundQuery probe =
        connection.dialect().tableExists(QStringLiteral("customersettlementheader"));
    return connection.scalar(probe.sql, probe.params).toInt() > 0;
}

} // namespace Schema
