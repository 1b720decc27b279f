#pragma once

#include "hostcommands.h"
#include "session.h"

#include <QString>
#include <optional>
#include <variant>

class Connection;

// What the command line's commands share: the session as typed, checked,
// and what they print.
namespace HostSession {

// Whole numbers in their ranges and a date yyyy-mm-dd, or why not.
std::variant<SessionValues, QString> check(const HostCommands::Session &session);
// A whole number from `smallest` to `largest`, or nothing.
std::optional<qint64> wholeNumber(const QString &text, qint64 smallest, qint64 largest);
QString wrongNumber(const char *option, const QString &text, qint64 smallest, qint64 largest);
// A date written yyyy-mm-dd, or an invalid one.
QDate isoDate(const QString &text);
// Why a typed name or number cannot be one of ours (empty, a control
// character, longer than its column); nothing when it can.
std::optional<QString> badText(const char *option, const QString &text, int longest);

// out and error show a text's control characters (an escape sequence from
// the database, say) instead of sending them to the terminal.
void out(const QString &line);
void error(const QString &line);

} // namespace HostSession
