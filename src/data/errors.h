#pragma once

#include <QString>
#include <stdexcept>

// Run-time error numbers as the error reporter and the suite's error log know them.
namespace ErrorNumber {
constexpr qint32 InvalidProcedureCall = 5;
constexpr qint32 Overflow = 6;
constexpr qint32 TypeMismatch = 13;
constexpr qint32 InvalidArrayIndex = 381;
} // namespace ErrorNumber

// The provider's error numbers, as the connection raises them.
namespace DbErrorNumber {
constexpr qint32 Unspecified = qint32(0x80004005);
constexpr qint32 Statement = qint32(0x80040E14);
constexpr qint32 IntegrityViolation = qint32(0x80040E2F);

// The same numbers as the error log keeps them: the last five digits.
namespace Logged {
constexpr qint32 Unspecified = 67259;
constexpr qint32 Statement = 17900;
constexpr qint32 IntegrityViolation = 17873;
} // namespace Logged
static_assert(-qint64(Unspecified) % 100000 == Logged::Unspecified);
static_assert(-qint64(Statement) % 100000 == Logged::Statement);
static_assert(-qint64(IntegrityViolation) % 100000 == Logged::IntegrityViolation);
} // namespace DbErrorNumber

// A run-time error as the error reporter takes it: number, source, description.
class RuntimeError : public std::runtime_error {
public:
    RuntimeError(qint32 number, QString source, QString description)
        : std::runtime_error(description.toStdString())
        , m_number(number)
        , m_source(std::move(source))
        , m_description(std::move(description))
    {
    }
    // One of the numbered errors above with the system's own description.
    static RuntimeError standard(qint32 number, QString source = QStringLiteral("DiviDozori"));

    qint32 number() const { return m_number; }
    const QString &source() const { return m_source; }
    const QString &description() const { return m_description; }

private:
    qint32 m_number;
    QString m_source;
    QString m_description;
};

// A failed statement. It keeps the statement's text for the log; the values
// are bound apart from it, so none of them ends up there.
class DbError : public RuntimeError {
public:
    using RuntimeError::RuntimeError;
    DbError(qint32 number, QString source, QString description, QString statement)
        : RuntimeError(number, std::move(source), std::move(description))
        , m_statement(std::move(statement))
    {
    }
    // Empty when the error came from no statement (closed connection, nested transaction).
    const QString &statement() const { return m_statement; }

private:
    QString m_statement;
};

// The server went away (restarted, network gone). The connection has been
// opened again where it could be; whatever the action was writing is lost.
class ConnectionLost : public DbError {
public:
    using DbError::DbError;
};
