/*
 * Turns the session typed on the command line into checked values, and holds the helpers every
 * command uses to validate text and to print. check reads company, user, department and financial
 * year as whole numbers no larger than the largest 16-bit value, and the process date as
 * yyyy-MM-dd. It returns the message of the first option that fails, in that order. badText sorts
 * a typed name or number by TextForms::typedFault into a message or nothing. out and error pass
 * each line through TextForms::printable before writing it.
 */
#include "hostsession.h"

#include "textforms.h"

#include <cstdio>
#include <limits>

namespace HostSession {

std::optional<qint64> wholeNumber(const QString &text, qint64 smallest, qint64 largest)
{
    bool ok = false;
    // Surrounding spaces are dropped before parsing, so ' 7 ' reads as 7. Text toLongLong rejects
    // and numbers outside the bounds both give nothing: '0' with smallest 1 is refused.
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok || n < smallest || n > largest)
        return std::nullopt;
    return n;
}

QString wrongNumber(const char *option, const QString &text, qint64 smallest, qint64 largest)
{
    return QStringLiteral("%1 must be a whole number from %2 to %3, not '%4'.")
        .arg(QLatin1String(option))
        .arg(smallest)
        .arg(largest)
        .arg(TextForms::printable(text));
}

QDate isoDate(const QString &text)
{
    // Only the trimmed text is matched against the pattern; callers test the result with isValid,
    // since a text that does not match gives an invalid QDate.
    return QDate::fromString(text.trimmed(), QStringLiteral("yyyy-MM-dd"));
}

std::variant<SessionValues, QString> check(const HostCommands::Session &s)
{
    // This is 32767, the largest qint16, so the casts to qint16 at the end keep every value that
    // passed.
    constexpr qint64 Small = std::numeric_limits<qint16>::max();
    SessionValues v;
    const auto company = wholeNumber(s.company, 1, Small);
    if (!company)
        return wrongNumber("--company", s.company, 1, Small);
    const auto user = wholeNumber(s.user, 1, Small);
    if (!user)
        return wrongNumber("--user", s.user, 1, Small);
    // Only the department may be 0, which the settle commands read as a session bound to no
    // department.
    const auto department = wholeNumber(s.department, 0, Small);
    if (!department)
        return wrongNumber("--department", s.department, 0, Small);
    const auto year = wholeNumber(s.financialYear, 1, Small);
    if (!year)
        return wrongNumber("--financial-year", s.financialYear, 1, Small);
    v.processDate = isoDate(s.processDate);
    if (!v.processDate.isValid())
        return QStringLiteral("--process-date must be a date written yyyy-mm-dd, not '%1'.")
            .arg(TextForms::printable(s.processDate));
    v.companyId = qint16(*company);
    v.userId = qint16(*user);
    v.departmentId = qint16(*department);
    v.financialId = qint16(*year);
    return v;
}

std::optional<QString> badText(const char *option, const QString &text, int longest)
{
    // The value is judged trimmed, the same form the callers store after it passes.
    const QString t = text.trimmed();
    switch (TextForms::typedFault(t, longest)) {
    case TextForms::TypedFault::None: return std::nullopt;
    case TextForms::TypedFault::Empty:
        return QStringLiteral("%1 needs a value.").arg(QLatin1String(option));
    case TextForms::TypedFault::ControlCharacter:
        return QStringLiteral("%1 takes a value without control characters.")
            .arg(QLatin1String(option));
    case TextForms::TypedFault::TooLong:
        return QStringLiteral("%1 takes at most %2 characters; '%3' has %4.")
            .arg(QLatin1String(option))
            .arg(longest)
            .arg(t)
            .arg(t.size());
    }
    // Reached only for a fault value the switch does not name, which is treated as no fault.
    return std::nullopt;
}

void out(const QString &line)
{
    std::printf("%s\n", qPrintable(TextForms::printable(line)));
    // Flushed at once so each result line reaches a pipe or file in order with the progress text
    // --auto-settle writes to stderr.
    std::fflush(stdout);
}

void error(const QString &line)
{
    std::fprintf(stderr, "%s\n", qPrintable(TextForms::printable(line)));
}

} // namespace HostSession
