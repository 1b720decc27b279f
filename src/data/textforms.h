#pragma once

#include "money.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

// The two readings of a text as a number and the text forms of amounts and
// dates; every window and routine goes through these.
namespace TextForms {

// Leading number of the text (sign, digits, one point); 0 when there is none.
Money read(QStringView text);
// The whole text as a number; nothing when it is not one.
std::optional<Money> convert(QStringView text);

// "0.00": two decimals, half away from zero, no thousands separator.
QString amount(Money value);
// The number as plain decimal text without trailing zeros, as a numeric
// field reads when shown as it comes: "2517.25", "100".
QString plainNumber(Money value);
// "###,###,##0.00######": the amount tool tips.
QString toolTipAmount(Money value);

// How a date is shown in grids and lists.
QString date(const QDate &d);
// A date shown in that form, read back.
QDate fromDateText(const QString &text);

// Dates read back from either engine (date or ISO text).
QDate toDate(const QVariant &value);
// Times read back from either engine, as the desk's local time; invalid for null.
QDateTime toDateTime(const QVariant &value);
// Amounts read back from either engine (numeric text, double or integer);
// one beyond the range of an amount throws RuntimeError 6, "Overflow".
Money toMoney(const QVariant &value);
// Trimmed text of a field, empty for null; dates in the grid form.
QString fieldText(const QVariant &value);

// What keeps a typed option's text from being taken, trimmed: nothing, a
// control character, or more than `longest` characters.
enum class TypedFault { None, Empty, ControlCharacter, TooLong };
TypedFault typedFault(const QString &text, int longest);
// A text for a terminal: control characters (an escape sequence from the
// database, say) shown as the replacement character, not sent.
QString printable(QString text);

} // namespace TextForms
