#include "connection.h"

#include <QAtomicInt>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QUrl>
#include <utility>

namespace {
QAtomicInt nextConnection;
constexpr qsizetype MaxCachedStatements = 64;
} // namespace

RecordSet::RecordSet(QSqlQuery query)
    : m_query(std::move(query))
{
    m_record = m_query.record();
    m_eof = !m_query.next();
    if (m_eof)
        m_query.finish();
}

RecordSet::RecordSet(RecordSet &&other) noexcept
    : m_query(other.m_query)
    , m_record(other.m_record)
    , m_eof(other.m_eof)
    , m_owns(std::exchange(other.m_owns, false))
{
}

RecordSet::~RecordSet()
{
    if (m_owns && !m_eof)
        m_query.finish();
}

void RecordSet::moveNext()
{
    if (m_eof)
        return;
    m_eof = !m_query.next();
    if (m_eof)
        m_query.finish();
}

int RecordSet::indexOf(const QString &name) const
{
    const int i = m_record.indexOf(name);
    if (i < 0)
        throw DbError(DbErrorNumber::Unspecified, QStringLiteral("RecordSet"),
            QStringLiteral("Item cannot be found in the collection: %1").arg(name));
    return i;
}

QVariant RecordSet::field(const QString &name) const
{
    return m_query.value(indexOf(name));
}

void RecordSet::close()
{
    m_query.finish();
    m_eof = true;
}

Connection::Connection(QObject *parent)
    : QObject(parent)
    , m_name(QStringLiteral("k2vs5017-%1").arg(nextConnection.fetchAndAddRelaxed(1)))
{
}

Connection::~Connection()
{
    close();
}

bool Connection::open(const QString &address, QString *error)
{
    close();
    const Dialect dialect(Dialect::engineOf(address));
    QSqlDatabase db = QSqlDatabase::addDatabase(dialect.driverName(), m_name);
    dialect.configure(db, address);
    if (!db.open()) {
        if (error)
            *error = db.lastError().text();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        return false;
    }
    m_address = address;
    m_lost = false;
    m_dialect = dialect;
    try {
        for (const QString &statement : m_dialect.sessionSetup())
            scalar(statement); // some answer with a row
        setCommandTimeout(m_commandTimeout);
    } catch (const DbError &e) {
        if (error)
            *error = e.description();
        close();
        return false;
    }
    return true;
}

void Connection::close()
{
    m_cache.clear();
    if (m_dialect.engine() == Engine::None)
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_name);
    m_dialect = Dialect();
    m_inTransaction = false;
}

QString Connection::displayAddress(const QString &address)
{
    QUrl url(address);
    if (url.scheme().isEmpty() || url.password().isEmpty())
        return address;
    url.setPassword(QString());
    return url.toString();
}

bool Connection::isOpen() const
{
    return m_dialect.engine() != Engine::None && QSqlDatabase::database(m_name, false).isOpen();
}

void Connection::requireOpen()
{
    if (m_lost && !isOpen())
        reopen();
    if (!isOpen())
        throw DbError(DbErrorNumber::Unspecified, QStringLiteral("Connection"),
            QStringLiteral("Operation is not allowed when the object is closed."));
}

QSqlQuery Connection::prepared(const QString &sql, const QVariantList &params, bool forwardOnly)
{
    requireOpen();
    if (m_hook)
        m_hook(sql);
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    q.setForwardOnly(forwardOnly);
    if (params.isEmpty()) {
        // PostgreSQL prepares only queries and data changes, not DDL or SET.
        if (!q.exec(sql))
            fail(q.lastError(), sql);
        return q;
    }
    if (!q.prepare(sql))
        fail(q.lastError(), sql);
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, m_dialect.parameter(params[i]));
    if (!q.exec())
        fail(q.lastError(), sql);
    return q;
}

namespace {
// What libpq says when the server or the network went away.
bool looksLost(const QSqlError &error)
{
    static const char *const signs[] = {"terminating connection", "server closed the connection",
        "no connection to the server", "connection to server was lost",
        "could not send data to server", "could not receive data from server",
        "connection not open", "SSL SYSCALL error"};
    const QString text = error.text();
    for (const char *sign : signs)
        if (text.contains(QLatin1String(sign), Qt::CaseInsensitive))
            return true;
    return false;
}
} // namespace

bool Connection::reopen(QString *error)
{
    const QString address = m_address;
    const StatementHook hook = m_hook;
    const int timeout = m_commandTimeout;
    const bool opened = open(address, error);
    m_hook = hook;
    m_address = address;
    m_commandTimeout = timeout;
    m_lost = !opened;
    return opened;
}

void Connection::fail(const QSqlError &error, const QString &sql)
{
    if (m_dialect.isPostgres() && looksLost(error)) {
        QSqlQuery probe(QSqlDatabase::database(m_name, false));
        if (!probe.exec(QStringLiteral("select 1"))) {
            QString why;
            const bool opened = reopen(&why);
            throw ConnectionLost(DbErrorNumber::Unspecified, QStringLiteral("Connection"),
                opened ? QStringLiteral(
                             "The connection to the database was lost, and nothing of this action "
                             "was saved. It is open again: please repeat what you were doing.")
                       : QStringLiteral(
                             "The connection to the database was lost, and nothing of this action "
                             "was saved. It could not be opened again yet (%1); the next action "
                             "tries again.")
                             .arg(why),
                sql);
        }
    }
    // SQLite's driver files failed steps as connection errors: test the code first.
    qint32 number = DbErrorNumber::Statement;
    if (m_dialect.isIntegrityViolation(error))
        number = DbErrorNumber::IntegrityViolation;
    else if (error.type() == QSqlError::ConnectionError && !isOpen())
        number = DbErrorNumber::Unspecified;
    throw DbError(number, QStringLiteral("Connection"), error.text(), sql);
}

QSqlQuery &Connection::cachedRun(const QString &key, const QString &sql, const QVariantList &params)
{
    requireOpen();
    if (m_hook)
        m_hook(sql);
    auto it = m_cache.find(key);
    if (it == m_cache.end()) {
        if (m_cache.size() >= MaxCachedStatements)
            m_cache.clear();
        QSqlQuery q(QSqlDatabase::database(m_name, false));
        q.setForwardOnly(true);
        if (!q.prepare(sql))
            fail(q.lastError(), sql);
        it = m_cache.insert(key, q);
    }
    QSqlQuery &q = it.value();
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, m_dialect.parameter(params[i]));
    if (!q.exec()) {
        const QSqlError e = q.lastError();
        m_cache.erase(it);
        fail(e, sql);
    }
    return q;
}

int Connection::execute(const QString &sql, const QVariantList &params)
{
    if (params.isEmpty()) {
        QSqlQuery q = prepared(sql, params, true);
        const int affected = q.numRowsAffected();
        q.finish();
        return affected;
    }
    QSqlQuery &q = cachedRun(sql, sql, params);
    const int affected = q.numRowsAffected();
    q.finish();
    return affected;
}

RecordSet Connection::openRecordSet(const QString &sql, const QVariantList &params)
{
    if (params.isEmpty())
        return RecordSet(prepared(sql, params, true));
    // Kept prepared, unless the same statement is still being read further up.
    const QString key = QStringLiteral("rows:") + sql;
    const auto held = m_cache.constFind(key);
    if (held != m_cache.constEnd() && held->isActive())
        return RecordSet(prepared(sql, params, true));
    return RecordSet(cachedRun(key, sql, params));
}

QVariant Connection::scalar(const QString &sql, const QVariantList &params)
{
    if (params.isEmpty()) {
        QSqlQuery q = prepared(sql, params, true);
        const QVariant v = q.next() ? q.value(0) : QVariant();
        q.finish();
        return v;
    }
    // Kept prepared like the writes: a lookup repeated on every row or click
    // then costs one round trip to the server, not three. A scalar is read and
    // finished before it returns, so no caller can still hold the query.
    QSqlQuery &q = cachedRun(QStringLiteral("scalar:") + sql, sql, params);
    const QVariant v = q.next() ? q.value(0) : QVariant();
    q.finish();
    return v;
}

void Connection::beginTrans()
{
    requireOpen();
    if (m_inTransaction)
        throw DbError(DbErrorNumber::Unspecified, QStringLiteral("Connection"),
            QStringLiteral("A transaction is already open."));
    execute(m_dialect.beginTransaction());
    m_inTransaction = true;
}

void Connection::commitTrans()
{
    if (!m_inTransaction)
        throw DbError(DbErrorNumber::Unspecified, QStringLiteral("Connection"),
            QStringLiteral("No transaction is open."));
    execute(QStringLiteral("COMMIT"));
    m_inTransaction = false;
}

void Connection::rollbackTrans()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    m_cache.clear(); // finished statements only, but a failed one may hold a cursor
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    q.exec(QStringLiteral("ROLLBACK"));
}

void Connection::setCommandTimeout(int seconds)
{
    m_commandTimeout = qMax(0, seconds);
    const QString statement = m_dialect.commandTimeout(m_commandTimeout);
    if (!statement.isEmpty())
        execute(statement);
}

Transaction::Transaction(Connection &connection)
    : m_connection(connection)
{
    m_connection.beginTrans();
}

Transaction::~Transaction()
{
    if (!m_done)
        m_connection.rollbackTrans();
}

void Transaction::commit()
{
    m_connection.commitTrans();
    m_done = true;
}
