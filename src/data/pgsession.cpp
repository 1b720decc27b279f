/*
 * Runs PostgreSQL statements over one libpq connection and turns their text-format results into Qt
 * values. connect opens the connection, makes DateStyle ISO and checks whether the peer is the
 * server process itself; run and runAll then go through runOnce, which picks the simple protocol,
 * one extended query or a pipeline, and prepares statements seen a second time. m_statements,
 * m_prepared and m_lastName persist across runs and track which SQL texts carry a name on the
 * server. Each result comes back as a PgRows, which owns the libpq result, converts cells on
 * demand by column type and shares repeated column texts.
 */
#include "pgsession.h"

#include "textforms.h"

#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QLocale>
#include <QTime>
#include <cerrno>
#include <cstring>
#include <libpq-fe.h>
#include <poll.h>
#include <vector>

namespace {

// Type ids of the server's catalog that the component reads.
constexpr Oid BoolOid = 16;
constexpr Oid ByteaOid = 17;
constexpr Oid Int8Oid = 20;
constexpr Oid Int2Oid = 21;
constexpr Oid Int4Oid = 23;
constexpr Oid NameOid = 19;
constexpr Oid TextOid = 25;
constexpr Oid OidOid = 26;
constexpr Oid BpcharOid = 1042;
constexpr Oid VarcharOid = 1043;
constexpr Oid Float4Oid = 700;
constexpr Oid Float8Oid = 701;
constexpr Oid DateOid = 1082;
constexpr Oid TimeOid = 1083;
constexpr Oid TimestampOid = 1114;
constexpr Oid TimestampTzOid = 1184;
constexpr Oid TimeTzOid = 1266;
constexpr Oid NumericOid = 1700;

// Cap on statement records kept in m_statements; when a run would pass it, every record without a
// server name is dropped first, while named ones stay because the server still holds them.
constexpr qsizetype MaxKnownStatements = 1024;
// Prepared statements stay on the server, plans and all, for the session: a
// desk keeps at most this many, and none of the long texts of many rows at
// once, whose planning is small beside their writing.
constexpr int MaxPreparedStatements = 128;
// Measured in QString characters of the original SQL, before "?" becomes "$n".
constexpr qsizetype MaxPreparedLength = 8000;

// Maps a column's type id to the QMetaType that value() gives for it, so a null cell still carries
// its type; NUMERIC comes back as a double, and any id not listed reads as a string.
QMetaType typeOf(Oid type)
{
    switch (type) {
    case BoolOid: return QMetaType(QMetaType::Bool);
    case Int8Oid: return QMetaType(QMetaType::LongLong);
    case Int2Oid:
    case Int4Oid:
    case OidOid: return QMetaType(QMetaType::Int);
    case NumericOid:
    case Float4Oid:
    case Float8Oid: return QMetaType(QMetaType::Double);
    case DateOid: return QMetaType(QMetaType::QDate);
    case TimeOid:
    case TimeTzOid: return QMetaType(QMetaType::QTime);
    case TimestampOid:
    case TimestampTzOid: return QMetaType(QMetaType::QDateTime);
    case ByteaOid: return QMetaType(QMetaType::QByteArray);
    default: return QMetaType(QMetaType::QString);
    }
}

// Installed by connect so server notices are dropped instead of going to libpq's default
// processor, which prints them to standard error.
void ignoreNotice(void *, const char *) { }

} // namespace

// Takes ownership of the result (freed in the destructor) and reads column names and type ids
// once, so later calls index plain lists instead of asking libpq.
PgRows::PgRows(pg_result *result)
    : m_result(result)
{
    m_rows = PQntuples(result);
    const int columns = PQnfields(result);
    for (int c = 0; c < columns; ++c) {
        m_names << QString::fromUtf8(PQfname(result, c));
        m_types << int(PQftype(result, c));
    }
    // PQcmdTuples gives an empty string for commands that report no count, and toInt turns that
    // into 0.
    m_affected = QByteArray(PQcmdTuples(result)).toInt();
}

PgRows::~PgRows()
{
    PQclear(m_result);
}

QVariant PgRows::value(int row, int column) const
{
    // Out-of-range coordinates give an invalid QVariant, which is distinct from the typed null
    // returned for an SQL NULL just below.
    if (row < 0 || row >= m_rows || column < 0 || column >= m_names.size())
        return {};
    const Oid type = Oid(m_types[column]);
    if (PQgetisnull(m_result, row, column))
        return QVariant(typeOf(type), nullptr);
    const char *v = PQgetvalue(m_result, row, column);
    switch (type) {
    case BoolOid: return v[0] == 't';
    case Int8Oid: return QByteArray::fromRawData(v, qstrlen(v)).toLongLong();
    case Int2Oid:
    case Int4Oid:
    case OidOid: return QByteArray::fromRawData(v, qstrlen(v)).toInt();
    case NumericOid:
    case Float4Oid:
    case Float8Oid: {
        bool ok = false;
        const double d = QByteArray::fromRawData(v, qstrlen(v)).toDouble(&ok);
        // Text that does not parse as a number becomes a typed null double, not 0.
        return ok ? QVariant(d) : QVariant(typeOf(type), nullptr);
    }
    case DateOid: {
        // "yyyy-mm-dd" as DateStyle ISO writes it, without the general parser:
        // a browser of 100,000 settlements reads as many.
        auto digits = [v](int from, int count) {
            int n = 0;
            for (int i = from; i < from + count; ++i) {
                if (v[i] < '0' || v[i] > '9')
                    return -1;
                n = n * 10 + (v[i] - '0');
            }
            return n;
        };
        // The fast path needs exactly ten characters with dashes at 4 and 7; digits returns -1 for
        // any non-digit, so a text such as a BC or infinity form falls through to Qt's parser,
        // which may give an invalid date.
        if (qstrlen(v) == 10 && v[4] == '-' && v[7] == '-') {
            const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
            if (y >= 0 && m >= 0 && d >= 0)
                return QDate(y, m, d);
        }
        return QDate::fromString(QLatin1String(v), Qt::ISODate);
    }
    case TimeOid:
    // left(12) keeps "HH:MM:SS.mmm", dropping any zone and the digits past milliseconds that the
    // server may send.
    case TimeTzOid: return QTime::fromString(QLatin1String(v).left(12), Qt::ISODateWithMs);
    case TimestampOid:
    case TimestampTzOid: {
        // The server writes a zone as +05 or +05:30; Qt reads only the second.
        QString text = QString::fromLatin1(v);
        // Example: a text ending "+05" has '+' three characters from the end and becomes "+05:00";
        // one already ending "+05:30" has ':' there and is left alone.
        if (text.size() > 3 && (text[text.size() - 3] == u'+' || text[text.size() - 3] == u'-'))
            text += QLatin1String(":00");
        // The parsed moment is shown in the machine's local zone whatever zone the server wrote.
        return QDateTime::fromString(text, Qt::ISODateWithMs).toLocalTime();
    }
    case ByteaOid: {
        size_t length = 0;
        // Bytea arrives escaped in text form; libpq allocates the unescaped copy, which is copied
        // into the QByteArray before PQfreemem releases it.
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(v), &length);
        const QByteArray b(reinterpret_cast<const char *>(bytes), qsizetype(length));
        PQfreemem(bytes);
        return b;
    }
    default: return QString::fromUtf8(v);
    }
}

namespace {

// Copies the bytes once and trims only when the first or last character is whitespace, so the
// common case avoids a second string.
QString plainText(const char *v, int length)
{
    const QString s = QString::fromUtf8(v, length);
    if (length > 0 && (s.front().isSpace() || s.back().isSpace()))
        return s.trimmed();
    return s;
}

// Only called with a ten-character "yyyy-mm-dd" text (text() checks the length and dashes) and
// rearranges it into "dd/mm/yyyy" without parsing; the length argument is unused.
QString isoDateText(const char *v, int)
{
    const char16_t text[10] = {char16_t(v[8]), char16_t(v[9]), u'/', char16_t(v[5]), char16_t(v[6]),
        u'/', char16_t(v[0]), char16_t(v[1]), char16_t(v[2]), char16_t(v[3])};
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

} // namespace

QString PgRows::shared(
    int column, const char *value, int length, QString (*make)(const char *, int)) const
{
    // The per-column tables are made on the first text() call, so a result read only through
    // value() never allocates them.
    if (m_made.empty())
        m_made.resize(size_t(m_names.size()));
    Column &c = m_made[size_t(column)];
    // Gives up on a column that has missed over 2048 times and at more than four times its hits;
    // for example 3000 misses against 500 hits bypasses the table, while 3000 misses against 1000
    // hits keeps using it.
    if (c.misses > 2048 && c.misses > 4 * c.hits)
        return make(value, length);
    // Hashes the raw bytes by xor then multiply per byte; the slot is the hash modulo the 1024
    // entries, so two values with the same slot replace each other.
    quint32 h = 2166136261u;
    for (int i = 0; i < length; ++i)
        h = (h ^ quint8(value[i])) * 16777619u;
    Made &slot = c.entries[h % c.entries.size()];
    // The bytes are compared as well as their length because different values can share a slot; a
    // slot whose text is still null has never been filled and never counts as a hit.
    if (slot.bytes.size() == length && !slot.text.isNull() &&
        std::memcmp(slot.bytes.constData(), value, size_t(length)) == 0) {
        ++c.hits;
        return slot.text;
    }
    ++c.misses;
    // A miss overwrites the slot, so the returned QString shares data with every later hit on the
    // same bytes.
    slot.bytes = QByteArray(value, length);
    slot.text = make(value, length);
    return slot.text;
}

QString PgRows::text(int row, int column) const
{
    // NULL and out-of-range cells both give an empty string.
    if (row < 0 || row >= m_rows || column < 0 || column >= m_names.size() ||
        PQgetisnull(m_result, row, column))
        return {};
    const char *v = PQgetvalue(m_result, row, column);
    const int length = PQgetlength(m_result, row, column);
    switch (Oid(m_types[column])) {
    case TextOid:
    case VarcharOid:
    case BpcharOid:
    // Character types go through the shared table, since such columns often repeat a few values.
    case NameOid: return shared(column, v, length, plainText);
    case Int2Oid:
    case Int4Oid:
    // Integers are rarely repeated enough to pay for the table, so they are made directly.
    case Int8Oid: return plainText(v, length);
    case DateOid:
        // Only the exact "yyyy-mm-dd" form may go through isoDateText; any other date text is
        // parsed by value() and formatted the general way.
        if (length == 10 && v[4] == '-' && v[7] == '-')
            return shared(column, v, length, isoDateText);
        return TextForms::fieldText(value(row, column));
    default: return TextForms::fieldText(value(row, column));
    }
}

PgSession::PgSession(pg_conn *connection)
    : m_connection(connection)
{
}

PgSession::~PgSession()
{
    PQfinish(m_connection);
}

PgSession::Opened PgSession::connect(const DatabaseAddress &address)
{
    QList<QByteArray> keys;
    QList<QByteArray> values;
    // The address's own encoding and application-name settings are skipped so the pair appended
    // below is the only one libpq sees.
    for (const auto &[k, v] : address.parameters()) {
        if (k == "client_encoding" || k == "fallback_application_name")
            continue;
        keys << k;
        values << v;
    }
    // Desks show up in pg_stat_activity under the component's name unless
    // the address or PGAPPNAME names another; texts travel as UTF-8.
    keys << "fallback_application_name"
         << "client_encoding";
    values << "k2vs5017"
           << "UTF8";
    std::vector<const char *> k;
    std::vector<const char *> v;
    for (qsizetype i = 0; i < keys.size(); ++i) {
        k.push_back(keys[i].constData());
        v.push_back(values[i].constData());
    }
    // libpq reads both arrays until a null pointer; expand_dbname 0 below means a dbname value is
    // taken literally, not as a connection string.
    k.push_back(nullptr);
    v.push_back(nullptr);

    Opened opened;
    // keys and values stay alive until the call returns, so the const char pointers into their
    // QByteArrays remain valid.
    PGconn *c = PQconnectdbParams(k.data(), v.data(), 0);
    if (!c) {
        opened.error = QStringLiteral("libpq could not start a connection (out of memory)");
        return opened;
    }
    if (PQstatus(c) != CONNECTION_OK) {
        // PQfinish runs below on failure, so the message and the password flag are read first.
        opened.error = address.scrub(QString::fromUtf8(PQerrorMessage(c)).trimmed());
        opened.needsPassword = PQconnectionNeedsPassword(c);
        PQfinish(c);
        return opened;
    }
    PQsetNoticeProcessor(c, ignoreNotice, nullptr);
    // From here the PgSession owns the connection; any early return drops the unique_ptr and its
    // destructor calls PQfinish.
    std::unique_ptr<PgSession> session(new PgSession(c));
    // Dates are read in ISO form. DateStyle is one of the settings a pooler
    // carries from one server connection to the next, so setting it is safe.
    const char *dateStyle = PQparameterStatus(c, "DateStyle");
    // A missing DateStyle report is treated like a non-ISO one, so value() and text() always see
    // "yyyy-mm-dd" dates.
    if (!dateStyle || !QByteArray(dateStyle).startsWith("ISO")) {
        PgFailure failure;
        if (!session->run(QStringLiteral("SET DateStyle = ISO"), {}, 0, failure)) {
            opened.error = address.scrub(failure.message);
            return opened;
        }
    }
    // A pooler answers with a cancel key of its own, not the server
    // process's id; only a session that is the server's own keeps prepared
    // statements, which a transaction pooler would hand to other clients.
    PgFailure failure;
    const auto pid = session->run(QStringLiteral("select pg_backend_pid()"), {}, 0, failure);
    if (!pid) {
        opened.error = address.scrub(failure.message);
        return opened;
    }
    // Only when exactly one row comes back and its pid equals the pid libpq holds from the
    // connection is preparing turned on; otherwise every statement runs unnamed.
    session->m_prepares = pid->rowCount() == 1 && pid->value(0, 0).toInt() == PQbackendPID(c);
    opened.session = std::move(session);
    return opened;
}

bool PgSession::isOk() const
{
    return PQstatus(m_connection) == CONNECTION_OK;
}

bool PgSession::meansLost(const QString &sqlState)
{
    // Accepts every code of class 08 and three codes of class 57P; any other state, empty
    // included, is not treated as a lost session.
    return sqlState.startsWith(QLatin1String("08")) || sqlState == u"57P01" ||
        sqlState == u"57P02" || sqlState == u"57P03";
}

bool PgSession::wait(int timeoutSeconds)
{
    // Zero or a negative timeout waits without end; for example 30 gives a deadline 30,000 ms
    // away.
    const QDeadlineTimer deadline = timeoutSeconds > 0
        ? QDeadlineTimer(qint64(timeoutSeconds) * 1000)
        : QDeadlineTimer(QDeadlineTimer::Forever);
    while (PQisBusy(m_connection)) {
        pollfd p {PQsocket(m_connection), POLLIN, 0};
        const qint64 left = deadline.remainingTime();
        // remainingTime is -1 for a deadline that never expires, which poll takes as wait for
        // ever; a finite value is capped at 2^30 ms so it fits poll's int.
        const int ready = poll(&p, 1, left < 0 ? -1 : int(std::min<qint64>(left, 1 << 30)));
        // Returns false only when the deadline passes with the socket still silent; the caller
        // then sends a cancel request.
        if (ready == 0)
            return false;
        // A signal interrupting poll just retries with the time left; any other poll error falls
        // through to PQconsumeInput.
        if (ready < 0 && errno == EINTR)
            continue;
        if (!PQconsumeInput(m_connection))
            return true; // the session broke; the result says so
    }
    return true;
}

std::shared_ptr<PgRows> PgSession::run(const QString &sql, const QVariantList &params,
    int timeoutSeconds, PgFailure &failure, bool beginFirst)
{
    qsizetype failedAt = -1;
    // failedAt is filled by runAll but not passed back, since one statement can only fail at place
    // 0.
    return runAll({{sql, params}}, timeoutSeconds, failure, failedAt, beginFirst);
}

std::shared_ptr<PgRows> PgSession::runAll(const QList<BoundQuery> &statements, int timeoutSeconds,
    PgFailure &failure, qsizetype &failedAt, bool beginFirst)
{
    bool stale = false;
    auto rows = runOnce(statements, timeoutSeconds, failure, failedAt, beginFirst, stale);
    // A retry is considered only when the run failed because a named statement was stale.
    if (rows || !stale)
        return rows;
    // A prepared statement that the server no longer has, or whose rows
    // changed shape with the schema, runs again unnamed when nothing else
    // was done in its transaction.
    const PGTransactionStatusType state = PQtransactionStatus(m_connection);
    // Outside any transaction the failed statement changed nothing, so it runs again; forget has
    // cleared its name, and as its run count is already at least two it is prepared afresh under a
    // new name when there is room.
    if (state == PQTRANS_IDLE)
        return runOnce(statements, timeoutSeconds, failure, failedAt, beginFirst, stale);
    // With beginFirst the aborted transaction is the one this call began, so it is rolled back and
    // the whole call, BEGIN included, runs again.
    if (beginFirst && state == PQTRANS_INERROR) {
        PgFailure ignored;
        qsizetype at = -1;
        if (runOnce({{QStringLiteral("ROLLBACK"), {}}}, timeoutSeconds, ignored, at, false, stale))
            return runOnce(statements, timeoutSeconds, failure, failedAt, true, stale);
    }
    return rows;
}

std::shared_ptr<PgRows> PgSession::runOnce(const QList<BoundQuery> &statements, int timeoutSeconds,
    PgFailure &failure, qsizetype &failedAt, bool beginFirst, bool &stalePrepared)
{
    // Both out-parameters are reset first, so a success leaves failedAt -1 and the flag false.
    stalePrepared = false;
    failedAt = -1;
    m_affected.assign(size_t(statements.size()), 0);
    int sent = 0;
    // One statement without values goes by the simple protocol (several in
    // its text, BEGIN in front); others by the extended one, in a pipeline
    // when BEGIN, a first preparation or another statement goes with them.
    struct Planned {
        Statement *statement;
        bool preparing = false;
        bool named = false;
    };
    std::vector<Planned> planned;
    // Requests in the order sent: the statement each belongs to, and whether
    // it prepares it.
    std::vector<std::pair<qsizetype, bool>> requests;
    bool pipeline = false;
    // Only a single statement with no values takes this branch; its text may hold several
    // statements, and BEGIN is glued on as text.
    if (statements.size() == 1 && statements.front().params.isEmpty()) {
        const QByteArray sql = statements.front().sql.toUtf8();
        sent = PQsendQuery(m_connection, (beginFirst ? "BEGIN; " + sql : sql).constData());
        // The simple protocol has no separate BEGIN request, so the one entry points at statement
        // 0.
        requests.push_back({0, false});
    } else {
        // Full, the session lets all of them go at a moment outside any
        // transaction, and prepares again those that come again.
        if (m_prepares && m_prepared >= MaxPreparedStatements && !beginFirst &&
            PQtransactionStatus(m_connection) == PQTRANS_IDLE) {
            PgFailure ignored;
            qsizetype at = -1;
            bool stale = false;
            // Runs recursively with one statement and no values, so it takes the simple branch and
            // cannot come back here; the names are cleared only if the server confirmed.
            if (runOnce({{QStringLiteral("DEALLOCATE ALL"), {}}}, timeoutSeconds, ignored, at,
                    false, stale)) {
                for (Statement &st : m_statements)
                    st.name.clear();
                m_prepared = 0;
            }
        }
        if (m_statements.size() + statements.size() > MaxKnownStatements)
            m_statements.removeIf([](const auto &s) { return s.value().name.isEmpty(); });
        for (const BoundQuery &q : statements)
            if (!m_statements.contains(q.sql))
                m_statements.insert(q.sql, Statement {numberedPlaceholders(q.sql), {}, {}, 0});
        std::vector<std::vector<Oid>> types(size_t(statements.size()));
        for (qsizetype i = 0; i < statements.size(); ++i) {
            const BoundQuery &q = statements[i];
            // A default-constructed Planned has preparing and named false; the pointer into the
            // QHash stays valid because nothing inserts into the hash after the loop above.
            Planned p {&m_statements[q.sql]};
            // A moment is sent with its zone, so the server's zone turns it
            // into the wall clock a timestamp column keeps.
            for (const QVariant &v : q.params)
                types[size_t(i)].push_back(v.typeId() == QMetaType::QDateTime ? TimestampTzOid : 0);
            // A statement is prepared when it comes a second time, and runs
            // by its name with the types of values it was prepared with.
            ++p.statement->runs;
            // runs counts every call including this one, so the second run of the same SQL text is
            // the one that prepares it.
            if (m_prepares && p.statement->name.isEmpty() && p.statement->runs >= 2 &&
                m_prepared < MaxPreparedStatements && q.sql.size() <= MaxPreparedLength) {
                p.preparing = true;
                p.statement->name = "k2_" + QByteArray::number(++m_lastName);
                p.statement->types = types[size_t(i)];
                ++m_prepared;
            }
            // A named statement is run by name only when this call's value types equal those it
            // was prepared with; otherwise it runs unnamed from its numbered text.
            p.named = !p.statement->name.isEmpty() && p.statement->types == types[size_t(i)];
            pipeline = pipeline || p.preparing;
            planned.push_back(p);
        }
        // For example a single statement with values, seen for the first time and without
        // beginFirst, is sent as one PQsendQueryParams outside pipeline mode.
        pipeline = pipeline || beginFirst || statements.size() > 1;
        sent = !pipeline || PQenterPipelineMode(m_connection);
        if (beginFirst) {
            sent = sent &&
                PQsendQueryParams(m_connection, "BEGIN", 0, nullptr, nullptr, nullptr, nullptr, 0);
            // The BEGIN request belongs to no statement, hence -1; it is the first request, so its
            // result comes back first.
            requests.push_back({-1, false});
        }
        for (qsizetype i = 0; i < statements.size() && sent; ++i) {
            const Planned &p = planned[size_t(i)];
            const QVariantList &params = statements[i].params;
            std::vector<std::optional<QByteArray>> texts;
            std::vector<const char *> values;
            // reserve keeps texts from reallocating while values holds pointers into its entries,
            // and both outlive the send call.
            texts.reserve(size_t(params.size()));
            for (const QVariant &v : params) {
                texts.push_back(text(v));
                // A std::nullopt becomes a null pointer, which libpq sends as SQL NULL.
                values.push_back(texts.back() ? texts.back()->constData() : nullptr);
            }
            const std::vector<Oid> &t = types[size_t(i)];
            if (p.preparing) {
                sent = PQsendPrepare(m_connection, p.statement->name.constData(),
                    p.statement->numbered.constData(), int(t.size()), t.data());
                // A preparing statement adds two requests, the prepare and then the execution,
                // each with its own result stream.
                requests.push_back({i, true});
            }
            if (p.named)
                sent = sent &&
                    PQsendQueryPrepared(m_connection, p.statement->name.constData(),
                        int(params.size()), values.data(), nullptr, nullptr, 0);
            else
                sent = sent &&
                    PQsendQueryParams(m_connection, p.statement->numbered.constData(),
                        int(params.size()), t.data(), values.data(), nullptr, nullptr, 0);
            requests.push_back({i, false});
        }
        if (pipeline)
            sent = sent && PQpipelineSync(m_connection) && PQflush(m_connection) == 0;
    }
    auto forget = [&](qsizetype i) {
        // Index -1 (the BEGIN) and out-of-range indexes resolve to no statement, so nothing is
        // cleared for them.
        Statement *s =
            i >= 0 && size_t(i) < planned.size() ? planned[size_t(i)].statement : nullptr;
        if (s && !s->name.isEmpty()) {
            s->name.clear();
            --m_prepared;
        }
    };
    // A name taken in planning but whose prepare never got a COMMAND_OK is cleared, so later runs
    // neither count it in m_prepared nor execute by a name the server may lack.
    auto forgetUnprepared = [&](const std::vector<bool> &prepared) {
        for (size_t i = 0; i < planned.size(); ++i)
            if (planned[i].preparing && !prepared[i])
                forget(qsizetype(i));
    };
    if (!sent) {
        // Nothing reached the server, so the failure has no SQLSTATE and lost depends only on the
        // connection status.
        failure = {QString(), QString::fromUtf8(PQerrorMessage(m_connection)).trimmed(), !isOk()};
        failedAt = 0;
        if (pipeline)
            PQexitPipelineMode(m_connection);
        forgetUnprepared(std::vector<bool>(planned.size(), false));
        return {};
    }
    bool cancelled = false;
    // On timeout the cancel is sent over libpq's separate cancel connection, and the session then
    // waits without a deadline for the server to end the statement; once cancelled, later waits
    // are unbounded too.
    auto waitOrCancel = [&] {
        if (wait(cancelled ? 0 : timeoutSeconds))
            return;
        if (PGcancel *cancel = PQgetCancel(m_connection)) {
            char message[256];
            PQcancel(cancel, message, sizeof message);
            PQfreeCancel(cancel);
        }
        cancelled = true;
        wait(0);
    };
    PGresult *kept = nullptr;
    PGresult *error = nullptr;
    // Keeps the first error result and discards later ones; among other results only the latest is
    // kept, which makes the last statement's rows the ones returned.
    auto take = [&](PGresult *r) {
        const ExecStatusType status = PQresultStatus(r);
        if (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE ||
            status == PGRES_NONFATAL_ERROR) {
            if (!error)
                error = r;
            else
                PQclear(r);
            return;
        }
        if (kept)
            PQclear(kept);
        kept = r;
    };
    std::vector<bool> prepared(planned.size(), false);
    qsizetype failedRequest = -1;
    if (!pipeline) {
        waitOrCancel();
        while (PGresult *r = PQgetResult(m_connection)) {
            // Without a pipeline there is one request, so any fatal error is attributed to request
            // 0.
            if (failedRequest < 0 && PQresultStatus(r) == PGRES_FATAL_ERROR)
                failedRequest = 0;
            take(r);
        }
    } else {
        // Each request's results end in a null; the sync point ends them
        // all. A request after a failed one comes back aborted.
        size_t request = 0;
        bool ended = false;
        for (bool idle = false; PQstatus(m_connection) == CONNECTION_OK;) {
            waitOrCancel();
            PGresult *r = PQgetResult(m_connection);
            // A null ends the current request's results and moves to the next; two nulls in a row
            // mean nothing more is coming, which ends the loop.
            if (!r) {
                if (idle)
                    break;
                idle = true;
                ++request;
                continue;
            }
            idle = false;
            const ExecStatusType status = PQresultStatus(r);
            if (status == PGRES_PIPELINE_SYNC) {
                PQclear(r);
                ended = true;
                break;
            }
            // Example with beginFirst and one statement being prepared: requests are BEGIN,
            // prepare, execute, so results advance request from 0 to 2 and the execution's row
            // count lands in m_affected[0].
            if (request < requests.size()) {
                const auto [statement, preparing] = requests[request];
                if (preparing && status == PGRES_COMMAND_OK)
                    prepared[size_t(statement)] = true;
                if (!preparing && statement >= 0 &&
                    (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK))
                    m_affected[size_t(statement)] = QByteArray(PQcmdTuples(r)).toInt();
                if (failedRequest < 0 &&
                    (status == PGRES_FATAL_ERROR || status == PGRES_BAD_RESPONSE))
                    failedRequest = qsizetype(request);
            }
            // Results of requests skipped after a failure are dropped, so they neither become kept
            // nor hide the error.
            if (status == PGRES_PIPELINE_ABORTED)
                PQclear(r);
            else
                take(r);
        }
        PQexitPipelineMode(m_connection);
        // Leaving the loop without the sync and without an error result means the connection
        // broke; dropping kept makes the call fail with the connection's message.
        if (!ended && !error) {
            PQclear(kept);
            kept = nullptr;
        }
    }
    forgetUnprepared(prepared);
    // No result at all is also a failure, with the connection's message or the fixed text below.
    if (error || !kept) {
        const QString state =
            error ? QString::fromLatin1(PQresultErrorField(error, PG_DIAG_SQLSTATE)) : QString();
        QString message = error ? QString::fromUtf8(PQresultErrorMessage(error)).trimmed()
                                : QString::fromUtf8(PQerrorMessage(m_connection)).trimmed();
        if (message.isEmpty())
            message = QStringLiteral("The server gave no answer.");
        // Only a cancel this call itself sent is reported as a timeout; a cancel from elsewhere
        // keeps the server's message.
        if (cancelled && state == u"57014")
            message = QStringLiteral("Query timeout expired");
        failure = {state, message, meansLost(state) || !isOk()};
        // The statement that failed; the first that did not come back when
        // the session broke.
        const auto [statement, preparing] =
            failedRequest >= 0 && size_t(failedRequest) < requests.size()
            ? requests[size_t(failedRequest)]
            : std::pair<qsizetype, bool> {0, false};
        // A failed BEGIN maps from -1 to place 0, as does a failure with no request recorded.
        failedAt = std::max<qsizetype>(statement, 0);
        // 26000: the name is unknown to the server; 0A000: its rows would
        // change shape ("cached plan must not change result type").
        if (statement >= 0 && !preparing && size_t(statement) < planned.size() &&
            planned[size_t(statement)].named && (state == u"26000" || state == u"0A000")) {
            forget(statement);
            stalePrepared = true;
        }
        PQclear(error);
        PQclear(kept);
        return {};
    }
    // The PgRows takes ownership of kept and clears it when destroyed.
    return std::make_shared<PgRows>(kept);
}

QByteArray PgSession::numberedPlaceholders(const QString &sql)
{
    QString out;
    out.reserve(sql.size() + 16);
    int n = 0;
    const qsizetype size = sql.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = sql[i];
        const QChar next = i + 1 < size ? sql[i + 1] : QChar();
        if (c == u'\'' || c == u'"') {
            // E'...' strings escape with a backslash; the others double the quote.
            const bool backslashes =
                c == u'\'' && i > 0 && (sql[i - 1] == u'E' || sql[i - 1] == u'e');
            qsizetype j = i + 1;
            while (j < size) {
                if (backslashes && sql[j] == u'\\') {
                    j += 2;
                    continue;
                }
                if (sql[j] == c) {
                    // A doubled quote inside the text stands for one quote and does not end it.
                    if (j + 1 < size && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unterminated quote copies the rest of the statement, and j then stops the outer
            // loop.
            out += QStringView(sql).mid(i, std::min(j + 1, size) - i);
            i = j;
        } else if (c == u'-' && next == u'-') {
            const qsizetype end = sql.indexOf(u'\n', i);
            const qsizetype stop = end < 0 ? size : end;
            out += QStringView(sql).mid(i, stop - i);
            // The newline itself is left for the next iteration, which copies it as a plain
            // character.
            i = stop - 1;
        } else if (c == u'/' && next == u'*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? size : end + 2;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (c == u'$' &&
            (i == 0 || !(sql[i - 1].isLetterOrNumber() || sql[i - 1] == u'_'))) {
            // A dollar-quoted text: $tag$ ... $tag$.
            qsizetype t = i + 1;
            // Tags take letters and underscores only, so an existing "$1" is not a tag: its '$'
            // and digit are copied as plain characters.
            while (t < size && (sql[t].isLetter() || sql[t] == u'_'))
                ++t;
            // "$$" gives an empty tag, as t then already stands on the second '$'.
            if (t < size && sql[t] == u'$') {
                const QString tag = sql.mid(i, t - i + 1);
                const qsizetype end = sql.indexOf(tag, t + 1);
                const qsizetype stop = end < 0 ? size : end + tag.size();
                out += QStringView(sql).mid(i, stop - i);
                i = stop - 1;
            } else {
                out += c;
            }
        } else if (c == u'?') {
            out += u'$' + QString::number(++n);
        } else {
            out += c;
        }
    }
    return out.toUtf8();
}

std::optional<QByteArray> PgSession::text(const QVariant &value)
{
    // A null QVariant of any type becomes SQL NULL, as does a null QString, an invalid date, time
    // or date-time below.
    if (value.isNull())
        return std::nullopt;
    switch (value.typeId()) {
    case QMetaType::QString: {
        const QString s = value.toString();
        if (s.isNull())
            return std::nullopt;
        return s.toUtf8();
    }
    // PostgreSQL accepts "1" and "0" as boolean input.
    case QMetaType::Bool: return QByteArray(value.toBool() ? "1" : "0");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong: return QByteArray::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong: return QByteArray::number(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        // Shortest form that reads back as the same double.
        return QByteArray::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        if (!d.isValid())
            return std::nullopt;
        return d.toString(Qt::ISODate).toLatin1();
    }
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        if (!t.isValid())
            return std::nullopt;
        return t.toString(Qt::ISODateWithMs).toLatin1();
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return std::nullopt;
        // Always sent in UTC with a trailing Z and milliseconds, which the server reads as an
        // absolute moment for the timestamptz type set in runOnce.
        return dt.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toLatin1() + 'Z';
    }
    case QMetaType::QByteArray: return value.toByteArray();
    // Any other type goes as its QVariant string form; types without one send an empty string, not
    // NULL.
    default: return value.toString().toUtf8();
    }
}
