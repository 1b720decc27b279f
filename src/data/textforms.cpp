/*
 * Converts between stored or typed values and their text: amounts as Money, dates as dd/MM/yyyy,
 * and database QVariants that may arrive either as native types or as text. Reading is lenient
 * where users type, since read takes the leading number, and strict where the value must be exact,
 * as in convert and fromDateText. toMoney throws the Overflow error rather than wrapping or
 * quietly returning zero for oversized numbers. The functions share no state and can be called in
 * any order.
 */
#include "textforms.h"

#include "errors.h"

#include <QDateTime>
#include <cstdio>

namespace TextForms {

// Takes the longest leading number after any whitespace: an optional sign, then digits and at most
// one point, stopping at the first other character. For "  -12.5kg" it passes "-12.5" to
// Money::parse, and "1.2.3" yields "1.2". Text with no digit, such as "-.", gives a default Money.
Money read(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        ++i;
    bool point = false;
    qsizetype end = i;
    bool anyDigit = false;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c >= u'0' && c <= u'9') {
            anyDigit = true;
            end = i + 1;
        } else if (c == u'.' && !point) {
            point = true;
            end = i + 1;
        } else {
            break;
        }
    }
    if (!anyDigit)
        return Money();
    // A number too long for an amount reads as nothing rather than wrapping.
    return Money::parse(text.mid(start, end - start)).value_or(Money());
}

std::optional<Money> convert(QStringView text)
{
    return Money::parse(text);
}

QString amount(Money value)
{
    // Built by hand: lists format tens of thousands of these at a time.
    const std::int64_t cents = value.roundedToCents().units() / 100;
    // The negation is done in unsigned arithmetic so that the most negative value still has a
    // magnitude; -1234 cents prints as "-12.34", with no digit grouping.
    const std::uint64_t magnitude =
        cents < 0 ? std::uint64_t(0) - std::uint64_t(cents) : std::uint64_t(cents);
    char buffer[32];
    const int n = std::snprintf(buffer, sizeof buffer, "%s%llu.%02llu", cents < 0 ? "-" : "",
        static_cast<unsigned long long>(magnitude / 100),
        static_cast<unsigned long long>(magnitude % 100));
    return QString::fromLatin1(buffer, n);
}

QString plainNumber(Money value)
{
    QString s = value.toPlainString();
    // Drops trailing zeros and then a point left bare, so "12.500" becomes "12.5" and "7.000"
    // becomes "7".
    while (s.endsWith(u'0'))
        s.chop(1);
    if (s.endsWith(u'.'))
        s.chop(1);
    return s;
}

// Keeps at least two decimals and puts a comma before each group of three whole digits. For
// "-1234567.5000" the whole part is "1234567" and the decimals are cut to "50", giving
// "-1,234,567.50".
QString toolTipAmount(Money value)
{
    const QString plain = value.toPlainString();
    const bool negative = plain.startsWith(u'-');
    const qsizetype point = plain.indexOf(u'.');
    const QString whole = plain.mid(negative ? 1 : 0, point - (negative ? 1 : 0));
    QString decimals = plain.mid(point + 1);
    while (decimals.size() > 2 && decimals.endsWith(u'0'))
        decimals.chop(1);
    QString grouped;
    for (qsizetype i = 0; i < whole.size(); ++i) {
        if (i > 0 && (whole.size() - i) % 3 == 0)
            grouped += u',';
        grouped += whole[i];
    }
    return (negative ? QStringLiteral("-") : QString()) + grouped + u'.' + decimals;
}

QString date(const QDate &d)
{
    if (!d.isValid())
        return {};
    const int year = d.year();
    // The hand-built form has room for exactly four year digits, so years outside 0 to 9999 go
    // through snprintf instead; a year of 812 still prints as 0812 through the digit arithmetic.
    if (year < 0 || year > 9999) {
        char buffer[24];
        const int n =
            std::snprintf(buffer, sizeof buffer, "%02d/%02d/%04d", d.day(), d.month(), year);
        return QString::fromLatin1(buffer, n);
    }
    // Without printf: the browser writes one for every settlement it lists.
    const int day = d.day(), month = d.month();
    const char16_t text[10] = {char16_t(u'0' + day / 10), char16_t(u'0' + day % 10), u'/',
        char16_t(u'0' + month / 10), char16_t(u'0' + month % 10), u'/',
        char16_t(u'0' + year / 1000), char16_t(u'0' + year / 100 % 10),
        char16_t(u'0' + year / 10 % 10), char16_t(u'0' + year % 10)};
    return QString(reinterpret_cast<const QChar *>(text), 10);
}

QDate fromDateText(const QString &text)
{
    // Accepts only a two-digit day and month and a four-digit year after trimming; any other form
    // gives an invalid QDate.
    return QDate::fromString(text.trimmed(), u"dd/MM/yyyy");
}

namespace {
// Trimmed without copying the common text that has nothing to trim.
QString trimmedText(const QVariant &value)
{
    // Read through a const string: front() of a shared one would copy it first.
    const QString s = value.toString();
    if (!s.isEmpty() && (s.front().isSpace() || s.back().isSpace()))
        return s.trimmed();
    return s;
}
} // namespace

QDateTime toDateTime(const QVariant &value)
{
    if (value.isNull())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    // SQLite keeps the text it was given: ISO with a T, or with a blank.
    QString s = value.toString().trimmed();
    // Turns "yyyy-MM-dd hh:mm:ss" into the T form the ISO parser needs. The millisecond form is
    // tried first, then plain ISO, and if both fail an invalid QDateTime is returned.
    if (s.size() > 10 && s[10] == u' ')
        s[10] = u'T';
    QDateTime t = QDateTime::fromString(s, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDateTime::fromString(s, Qt::ISODate);
    return t;
}

QDate toDate(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate: return value.toDate();
    case QMetaType::QDateTime: return value.toDateTime().date();
    default: {
        const QString s = trimmedText(value);
        // The common case, "yyyy-mm-dd" from SQLite, without the general parser.
        if (s.size() >= 10 && s[4] == u'-' && s[7] == u'-') {
            auto digits = [&](int from, int count) {
                int v = 0;
                for (int i = from; i < from + count; ++i) {
                    const char16_t c = s[i].unicode();
                    if (c < u'0' || c > u'9')
                        return -1;
                    v = v * 10 + (c - u'0');
                }
                return v;
            };
            const int y = digits(0, 4), m = digits(5, 2), day = digits(8, 2);
            // Once all three fields are digits, the QDate is returned as built, so a month of 13
            // gives an invalid date without trying the parsers below.
            if (y >= 0 && m >= 0 && day >= 0)
                return QDate(y, m, day);
        }
        // Only the first ten characters are parsed, so any time after the date is ignored; ISO is
        // tried before the slash form.
        QDate d = QDate::fromString(s.left(10), Qt::ISODate);
        if (!d.isValid())
            d = QDate::fromString(s.left(10), u"yyyy/MM/dd");
        return d;
    }
    }
}

namespace {
[[noreturn]] void overflow()
{
    throw RuntimeError::standard(ErrorNumber::Overflow);
}

// Sign, digits and at most one point: a number, however long.
bool isPlainNumber(QStringView text)
{
    text = text.trimmed();
    if (!text.isEmpty() && (text.front() == u'-' || text.front() == u'+'))
        text = text.mid(1);
    bool point = false, digit = false;
    for (QChar c : text) {
        if (c == u'.' && !point)
            point = true;
        else if (c >= u'0' && c <= u'9')
            digit = true;
        else
            return false;
    }
    return digit;
}
} // namespace

Money toMoney(const QVariant &value)
{
    if (value.isNull())
        return Money();
    switch (value.typeId()) {
    case QMetaType::Double:
    // A failure in Money::fromDouble surfaces as the same Overflow error as the integer cases;
    // overflow() never returns, so no case falls through into the next.
    case QMetaType::Float: try { return Money::fromDouble(value.toDouble());
        } catch (const std::overflow_error &) {
            overflow();
        }
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt: {
        std::int64_t units;
        // Whole numbers are scaled by Money::Scale with a checked multiply, so a value whose
        // scaled form exceeds 64 bits throws instead of wrapping.
        if (__builtin_mul_overflow(value.toLongLong(), Money::Scale, &units))
            overflow();
        return Money::fromUnits(units);
    }
    case QMetaType::ULongLong: {
        std::int64_t units;
        if (__builtin_mul_overflow(value.toULongLong(), std::uint64_t(Money::Scale), &units))
            overflow();
        return Money::fromUnits(units);
    }
    default: {
        if (value.userType() == qMetaTypeId<Money>())
            return value.value<Money>();
        const QString text = value.toString();
        if (const auto m = Money::parse(text))
            return *m;
        // A number too large for an amount must not read as nothing.
        if (isPlainNumber(text))
            overflow();
        // Text that is not a number at all, such as "abc" or a lone sign, reads as zero.
        return Money();
    }
    }
}

QString fieldText(const QVariant &value)
{
    if (value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDate: return date(value.toDate());
    case QMetaType::QDateTime: return date(value.toDateTime().date());
    default: return trimmedText(value);
    }
}

TypedFault typedFault(const QString &text, int longest)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return TypedFault::Empty;
    // The checks run in order on the trimmed text: empty first, then control or format characters,
    // then length in UTF-16 units against longest. A text that is too long and also holds an inner
    // tab therefore reports ControlCharacter.
    for (const QChar c : t)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return TypedFault::ControlCharacter;
    return t.size() > longest ? TypedFault::TooLong : TypedFault::None;
}

QString printable(QString text)
{
    // Only control characters are replaced, with U+FFFD; format characters such as a zero-width
    // joiner are left in place.
    for (QChar &c : text)
        if (c.category() == QChar::Other_Control)
            c = QChar::ReplacementCharacter;
    return text;
}

} // namespace TextForms
