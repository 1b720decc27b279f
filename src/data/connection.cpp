/*
 * Runs SQL on either SQLite, through a QSqlDatabase registered under a per-instance name, or
 * PostgreSQL, through a PgSession. Reads come back as a RecordSet, a forward-only cursor over
 * either a QSqlQuery or a shared PgRows block. Statements go through prepared for one-off SQLite
 * runs, cachedRun for SQLite statements kept prepared under a key, or runAll for PostgreSQL
 * batches. Driver failures become DbError, and a lost session becomes ConnectionLost after an
 * immediate reopen with the stored address; requireOpen retries that reopen before later
 * statements. Transaction is a scope guard around beginTrans, commitTrans and rollbackTrans.
 */
#include "connection.h"

#include "pgsession.h"
#include "textforms.h"

#include <QAtomicInt>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <utility>

namespace {
// Each Connection takes a fresh number for its database name, so two live connections never share
// a registered QSqlDatabase.
QAtomicInt nextConnection;
// Losses are numbered across the process, so a new connection's first loss is
// never taken for one already told.
QAtomicInt nextLoss;
// A save of every kind in batches of every size stays within it.
constexpr qsizetype MaxCachedStatements = 256;
} // namespace

RecordSet::RecordSet(QSqlQuery query)
    : m_query(std::move(query))
{
    m_record = m_query.record();
    // The first row is fetched at construction, so a set opens on its first row; an empty result
    // finishes at once and frees the statement.
    m_eof = !m_query.next();
    if (m_eof)
        m_query.finish();
}

RecordSet::RecordSet(std::shared_ptr<PgRows> rows)
    : m_rows(std::move(rows))
{
    // PgRows holds every row already; the cursor starts at m_row's initial value.
    m_eof = m_rows->rowCount() == 0;
}

RecordSet::RecordSet(RecordSet &&other) noexcept
    : m_query(other.m_query)
    , m_record(other.m_record)
    , m_rows(std::move(other.m_rows))
    , m_row(other.m_row)
    , m_eof(other.m_eof)
    , m_owns(std::exchange(other.m_owns, false))
{
}

RecordSet::~RecordSet()
{
    // Only a query-backed set that is still unread finishes its query; PgRows is released through
    // the shared pointer.
    if (m_owns && !m_eof && !m_rows)
        m_query.finish();
}

void RecordSet::moveNext()
{
    if (m_eof)
        return;
    if (m_rows) {
        // Passing the last index sets end of file; later calls return at once.
        m_eof = ++m_row >= m_rows->rowCount();
        return;
    }
    m_eof = !m_query.next();
    if (m_eof)
        m_query.finish();
}

int RecordSet::fieldCount() const
{
    return m_rows ? m_rows->columnCount() : m_record.count();
}

QString RecordSet::fieldName(int i) const
{
    return m_rows ? m_rows->name(i) : m_record.fieldName(i);
}

QVariant RecordSet::field(int i) const
{
    return m_rows ? m_rows->value(m_row, i) : m_query.value(i);
}

QString RecordSet::fieldText(int i) const
{
    return m_rows ? m_rows->text(m_row, i) : TextForms::fieldText(m_query.value(i));
}

QString RecordSet::dateText(int i) const
{
    // PostgreSQL's dates come as dates; SQLite's as ISO text.
    return m_rows ? m_rows->text(m_row, i) : TextForms::date(TextForms::toDate(m_query.value(i)));
}

int RecordSet::indexOf(const QString &name) const
{
    // The first column whose name matches, ignoring case, wins.
    int i = -1;
    if (m_rows) {
        for (int c = 0; c < m_rows->columnCount() && i < 0; ++c)
            if (m_rows->name(c).compare(name, Qt::CaseInsensitive) == 0)
                i = c;
    } else {
        i = m_record.indexOf(name);
    }
    // An unknown name throws instead of returning -1, so field(name) never reads column -1.
    if (i < 0)
        throw DbError(DbErrorNumber::Unspecified, QStringLiteral("RecordSet"),
            QStringLiteral("Item cannot be found in the collection: %1").arg(name));
    return i;
}

QVariant RecordSet::field(const QString &name) const
{
    return field(indexOf(name));
}

void RecordSet::close()
{
    if (m_rows)
        m_rows.reset();
    else
        m_query.finish();
    // End of file is set, so moveNext does nothing and the destructor does not finish the query
    // again.
    m_eof = true;
}

Connection::Connection(QObject *parent)
    : QObject(parent)
    , m_name(QStringLiteral("k2vs5017-%1").arg(nextConnection.fetchAndAddRelaxed(1)))
{
}

Connection::~Connection()
{
    // Closing removes the named database registration along with the connection.
    close();
}

bool Connection::open(const QString &address, QString *error, OpenMode mode)
{
    return open(DatabaseAddress::parse(address), error, mode);
}

bool Connection::open(const DatabaseAddress &address, QString *error, OpenMode mode)
{
    // Whatever was open is closed first, so a failed open leaves the connection closed.
    close();
    auto refuse = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!address.isValid())
        return refuse(address.error());
    // A copy that may gain a password; it is stored only once the open succeeds.
    DatabaseAddress opened = address;
    if (address.engine() == Engine::SQLite) {
        // A mistyped path must not leave an empty database behind.
        const QFileInfo file(address.path());
        // Refuses a path that is not an existing regular file before the driver could create one;
        // a directory and a missing path get different messages.
        if (mode == OpenMode::Existing && !file.isFile())
            return refuse(file.exists()
                    ? QStringLiteral("%1 is no database file").arg(address.path())
                    : QStringLiteral("there is no database at %1; nothing was created")
                          .arg(address.path()));
        const Dialect dialect(Engine::SQLite);
        QSqlDatabase db = QSqlDatabase::addDatabase(dialect.driverName(), m_name);
        dialect.configure(db, address.path());
        if (!db.open()) {
            const QString why = db.lastError().text();
            // The handle is dropped before removeDatabase, which expects no QSqlDatabase still to
            // use the name.
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(m_name);
            return refuse(why);
        }
    } else {
        PgSession::Opened o = PgSession::connect(address);
        // A second try happens only when the server asked for a password and a prompt is set. A
        // prompt that returns nothing leaves the first failure to be reported.
        if (!o.session && o.needsPassword && m_prompt) {
            if (const std::optional<QString> password =
                    m_prompt(QStringLiteral("Password for %1: ").arg(address.shown()))) {
                // The password is kept in the stored address, so reopen never asks again.
                opened = address.with("password", *password);
                o = PgSession::connect(opened);
            }
        }
        if (!o.session)
            return refuse(o.error);
        m_pg = std::move(o.session);
    }
    m_address = opened;
    m_lost = false;
    // Set before the setup statements run, since scalar goes through requireOpen and isOpen, which
    // read the dialect.
    m_dialect = Dialect(address.engine());
    try {
        for (const QString &statement : m_dialect.sessionSetup())
            scalar(statement); // some answer with a row
    } catch (const DbError &e) {
        const QString why = e.description();
        // A failed setup closes again, so the connection is never half set up.
        close();
        return refuse(why);
    }
    return true;
}

void Connection::close()
{
    // Cached queries are released before their database goes away.
    m_cache.clear();
    m_pg.reset();
    if (m_dialect.engine() == Engine::None)
        return;
    if (!m_dialect.isPostgres()) {
        {
            QSqlDatabase db = QSqlDatabase::database(m_name, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(m_name);
    }
    m_dialect = Dialect();
    m_inTransaction = false;
    m_beginPending = false;
}

QString Connection::displayAddress(const QString &address)
{
    return DatabaseAddress::parse(address).shown();
}

bool Connection::isOpen() const
{
    if (m_dialect.isPostgres())
        return m_pg && m_pg->isOk();
    return m_dialect.engine() != Engine::None && QSqlDatabase::database(m_name, false).isOpen();
}

void Connection::requireOpen()
{
    // Only after a loss: a failed reopen throws ConnectionLost before anything runs, while a
    // successful one lets the statement go ahead.
    if (m_lost && !isOpen()) {
        QString why;
        if (!reopen(&why))
            throw ConnectionLost(DbErrorNumber::Unspecified, QStringLiteral("Connection"),
                QStringLiteral("The database cannot be reached yet (%1). Nothing of this action "
                               "was saved; the next action tries again.")
                    .arg(why));
    }
    if (!isOpen())
        throw DbError(DbErrorNumber::Unspecified, QStringLiteral("Connection"),
            QStringLiteral("Operation is not allowed when the object is closed."));
}

QSqlQuery Connection::prepared(const QString &sql, const QVariantList &params, bool forwardOnly)
{
    requireOpen();
    // The hook sees each statement's SQL before it runs.
    if (m_hook)
        m_hook(sql);
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    q.setForwardOnly(forwardOnly);
    if (params.isEmpty()) {
        // PostgreSQL prepares only queries and data changes, not DDL or SET.
        if (!q.exec(sql))
            fail(q.lastError(), sql);
        // Returned active, so the caller can read its rows.
        return q;
    }
    if (!q.prepare(sql))
        fail(q.lastError(), sql);
    // Bound by position in list order, each value converted by the dialect.
    for (int i = 0; i < params.size(); ++i)
        q.bindValue(i, m_dialect.parameter(params[i]));
    if (!q.exec())
        fail(q.lastError(), sql);
    return q;
}

bool Connection::reopen(QString *error)
{
    // The address already holds any password the user gave, so no one is asked again.
    const DatabaseAddress address = m_address;
    const Engine engine = m_dialect.engine();
    // Kept across open, so a failed attempt leaves the same address, engine and timeout for the
    // next try.
    const int timeout = m_commandTimeout;
    const bool opened = open(address, error);
    m_address = address;
    m_commandTimeout = timeout;
    if (!opened)
        m_dialect = Dialect(engine); // still that engine's pieces while the server is away
    // A failed reopen marks the connection lost, so requireOpen tries again before the next
    // statement.
    m_lost = !opened;
    return opened;
}

void Connection::fail(const PgFailure &failure, const QString &sql)
{
    if (failure.lost) {
        // Whatever this session held (its transaction above all) is gone with it.
        m_inTransaction = false;
        m_beginPending = false;
        m_pg.reset();
        // fetchAndAdd returns the old value, so the first loss in the process is numbered 1.
        m_losses = nextLoss.fetchAndAddRelaxed(1) + 1;
        QString why;
        const bool opened = reopen(&why);
        // Thrown whether or not the reopen worked, so the caller always learns that the statement
        // did not run.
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
    // SQLSTATE class 23 is the standard class of integrity constraint violations.
    const qint32 number = failure.sqlState.startsWith(QLatin1String("23"))
        ? DbErrorNumber::IntegrityViolation
        : DbErrorNumber::Statement;
    throw DbError(number, QStringLiteral("Connection"), m_address.scrub(failure.message), sql);
}

std::shared_ptr<PgRows> Connection::run(const QString &sql, const QVariantList &params)
{
    qsizetype failed = -1;
    // One statement as a batch of one; the failed index is not needed.
    return runAll({{sql, params}}, failed);
}

void Connection::fail(const QSqlError &error, const QString &sql)
{
    // SQLite's driver files failed steps as connection errors: test the code first.
    qint32 number = DbErrorNumber::Statement;
    // Integrity is tested first; a connection error counts as Unspecified only when the connection
    // really is closed.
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
    // Looked up by key, not by SQL, so the same SQL can be cached separately under the "rows:" and
    // "scalar:" prefixes and as a bare write.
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
        // The error is copied first, since erasing destroys the query; the failed statement leaves
        // the cache, so the next call prepares it afresh.
        m_cache.erase(it);
        fail(e, sql);
    }
    return q;
}

int Connection::execute(const QString &sql, const QVariantList &params)
{
    // A table this connection takes away is no longer known to be there.
    const QStringView statement = QStringView(sql).trimmed();
    // Matched on the trimmed text, ignoring case, so " ALTER TABLE" also clears the known tables
    // and the schema version.
    if (statement.startsWith(u"drop", Qt::CaseInsensitive) ||
        statement.startsWith(u"alter", Qt::CaseInsensitive)) {
        m_tables.clear();
        m_schemaVersion = 0;
    }
    if (m_dialect.isPostgres())
        return run(sql, params)->affected();
    if (params.isEmpty()) {
        QSqlQuery q = prepared(sql, params, true);
        const int affected = q.numRowsAffected();
        // Finishing after reading the count frees the statement, so its cached copy can run again.
        q.finish();
        return affected;
    }
    // A parameterized write is cached under its own SQL as the key.
    QSqlQuery &q = cachedRun(sql, sql, params);
    const int affected = q.numRowsAffected();
    q.finish();
    return affected;
}

QList<int> Connection::executeAll(const QList<BoundQuery> &writes, qsizetype *failed)
{
    qsizetype at = -1;
    // Without a pointer, the index is written to a local.
    if (!failed)
        failed = &at;
    QList<int> affected;
    if (!m_dialect.isPostgres() || writes.size() < 2) {
        for (qsizetype i = 0; i < writes.size(); ++i) {
            *failed = i;
            affected << execute(writes[i].sql, writes[i].params);
        }
        *failed = -1;
        return affected;
    }
    // One round trip for the whole batch; runAll sets *failed itself.
    runAll(writes, *failed);
    *failed = -1;
    for (int n : m_pg->affected())
        affected << n;
    return affected;
}

RecordSet Connection::openRecordSetAfter(const QList<BoundQuery> &first, const QString &sql,
    const QVariantList &params, qsizetype *failed)
{
    qsizetype at = -1;
    if (!failed)
        failed = &at;
    if (!m_dialect.isPostgres() || first.isEmpty()) {
        executeAll(first, failed);
        *failed = first.size();
        RecordSet rs = openRecordSet(sql, params);
        *failed = -1;
        return rs;
    }
    // Writes and query go to the server as one batch.
    RecordSet rs(runAll(first + QList<BoundQuery> {{sql, params}}, *failed));
    *failed = -1;
    return rs;
}

std::shared_ptr<PgRows> Connection::runAll(const QList<BoundQuery> &statements, qsizetype &failed)
{
    requireOpen();
    QList<BoundQuery> bound;
    bound.reserve(statements.size());
    for (qsizetype i = 0; i < statements.size(); ++i) {
        // Set before the hook and the binding, so any throw names this statement.
        failed = i;
        if (m_hook)
            m_hook(statements[i].sql);
        BoundQuery q {statements[i].sql, {}};
        q.params.reserve(statements[i].params.size());
        for (const QVariant &p : statements[i].params)
            q.params << m_dialect.parameter(p);
        bound << q;
    }
    PgFailure failure;
    // A pending BEGIN is consumed by this batch and sent ahead of it.
    const bool begin = std::exchange(m_beginPending, false);
    std::shared_ptr<PgRows> rows = m_pg->runAll(bound, m_commandTimeout, failure, failed, begin);
    // fail always throws; failed names the statement that went wrong.
    if (!rows)
        fail(failure, statements[failed].sql);
    return rows;
}

RecordSet Connection::openRecordSet(const QString &sql, const QVariantList &params)
{
    if (m_dialect.isPostgres())
        return RecordSet(run(sql, params));
    if (params.isEmpty())
        return RecordSet(prepared(sql, params, true));
    // Kept prepared, unless the same statement is still being read further up.
    const QString key = QStringLiteral("rows:") + sql;
    const auto held = m_cache.constFind(key);
    // A cached query still active is being read by an earlier caller; running it again would reset
    // that cursor, so a one-off query is used instead.
    if (held != m_cache.constEnd() && held->isActive())
        return RecordSet(prepared(sql, params, true));
    return RecordSet(cachedRun(key, sql, params));
}

QVariant Connection::scalar(const QString &sql, const QVariantList &params)
{
    if (m_dialect.isPostgres()) {
        const std::shared_ptr<PgRows> rows = run(sql, params);
        // An empty result or no columns gives a null QVariant.
        return rows->rowCount() > 0 && rows->columnCount() > 0 ? rows->value(0, 0) : QVariant();
    }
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
    // Transactions do not nest.
    if (m_inTransaction)
        throw DbError(DbErrorNumber::Unspecified, QStringLiteral("Connection"),
            QStringLiteral("A transaction is already open."));
    if (m_dialect.isPostgres()) {
        // Sent with the first statement: one round trip less per transaction.
        if (m_hook)
            m_hook(m_dialect.beginTransaction());
        m_beginPending = true;
    } else {
        execute(m_dialect.beginTransaction());
    }
    m_inTransaction = true;
}

void Connection::commitTrans()
{
    if (!m_inTransaction)
        throw DbError(DbErrorNumber::Unspecified, QStringLiteral("Connection"),
            QStringLiteral("No transaction is open."));
    // On PostgreSQL with BEGIN still pending, runAll sends it ahead of the COMMIT. The flag clears
    // only after success, so a failed commit can still be rolled back.
    execute(QStringLiteral("COMMIT"));
    m_inTransaction = false;
}

void Connection::rollbackTrans()
{
    if (!m_inTransaction)
        return;
    // Cleared first, so the flags are reset even if the rollback itself goes wrong.
    m_inTransaction = false;
    if (m_dialect.isPostgres()) {
        if (std::exchange(m_beginPending, false))
            return; // the server never saw it begin
        // Only on a working session; the outcome is ignored, and the timeout passed is 0.
        if (m_pg && m_pg->isOk()) {
            PgFailure ignored;
            m_pg->run(QStringLiteral("ROLLBACK"), {}, 0, ignored);
        }
        return;
    }
    m_cache.clear(); // finished statements only, but a failed one may hold a cursor
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    // The result is not checked, so this path raises nothing, as a destructor calling it needs.
    q.exec(QStringLiteral("ROLLBACK"));
}

void Connection::setCommandTimeout(int seconds)
{
    // Kept here, not set on the server: a statement that outlasts it is
    // cancelled, which leaves no setting behind on a pooled server connection.
    m_commandTimeout = qMax(0, seconds);
}

Transaction::Transaction(Connection &connection)
    : m_connection(connection)
{
    // Begins at construction; if a transaction is already open, beginTrans throws and no guard
    // exists.
    m_connection.beginTrans();
}

Transaction::~Transaction()
{
    // Anything not committed is rolled back when the guard leaves scope.
    if (!m_done)
        m_connection.rollbackTrans();
}

void Transaction::commit()
{
    m_connection.commitTrans();
    // Marked done only after commitTrans returns, so a failed commit is rolled back by the
    // destructor.
    m_done = true;
}
