/*
 * Fixed-point money stored as a 64-bit count of units with four decimal places, where cents are
 * worth 100 units. Every constructor and every arithmetic operator checks for overflow: most throw
 * std::overflow_error, while parse returns nothing instead.
 */
#include "money.h"

#include <cmath>
#include <limits>

namespace {
[[noreturn]] void overflow()
{
    throw std::overflow_error("Amount out of range");
}
} // namespace

Money Money::fromCents(std::int64_t cents)
{
    std::int64_t units;
    // One cent is 100 units, so 250000 cents become 25000000 units.
    if (__builtin_mul_overflow(cents, std::int64_t(100), &units))
        overflow();
    return Money(units);
}

Money Money::fromDouble(double value)
{
    // Rejects NaN, infinities and amounts whose scaled whole part could leave the 64-bit range.
    if (!std::isfinite(value) || std::fabs(value) >= 9.2e14)
        overflow();
    // Whole part and fraction apart: scaling the whole value would round away
    // the last places of a large amount.
    const double whole = std::trunc(value);
    // 1.23456 gives a whole part of 1 and a fraction of 0.23456 scaled to four places and rounded
    // to 2346.
    const double fraction = std::round((value - whole) * Scale);
    return Money(static_cast<std::int64_t>(whole) * Scale + static_cast<std::int64_t>(fraction));
}

std::optional<Money> Money::parse(QStringView text)
{
    text = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    std::int64_t units = 0;
    int digits = 0;
    int decimals = -1; // -1 until the point is seen
    bool roundUp = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'.' && decimals < 0) {
            decimals = 0;
            continue;
        }
        // Only the ASCII digits 0 to 9 pass, so other Unicode digits, a second point and any other
        // sign fail.
        if (!c.isDigit() || c.unicode() > '9')
            return std::nullopt;
        ++digits;
        const int d = c.unicode() - '0';
        // From the fifth decimal place on, digits stop adding to units. "12.345678" stores 123456,
        // then sees 7 at the fifth place and rounds up to 123457, which is 12.3457.
        if (decimals >= 4) {
            // Beyond the fourth place only the first digit matters: half away from zero.
            if (decimals == 4)
                roundUp = d >= 5;
            ++decimals;
            continue;
        }
        if (__builtin_mul_overflow(units, std::int64_t(10), &units) ||
            __builtin_add_overflow(units, std::int64_t(d), &units))
            return std::nullopt;
        if (decimals >= 0)
            ++decimals;
    }
    // An empty text, a lone sign or a lone point holds no digit.
    if (digits == 0)
        return std::nullopt;
    // Pads to four places: "-1.5" has one decimal, so 15 becomes 15000 and then -15000.
    for (int k = decimals < 0 ? 0 : decimals; k < 4; ++k)
        if (__builtin_mul_overflow(units, std::int64_t(10), &units))
            return std::nullopt;
    if (roundUp && __builtin_add_overflow(units, std::int64_t(1), &units))
        return std::nullopt;
    return Money(negative ? -units : units);
}

Money Money::roundedToCents() const
{
    // The remainder takes the sign of m_units, so rounding is half away from zero: 12345 becomes
    // 12300, and -12355 becomes -12400.
    const std::int64_t rest = m_units % 100;
    std::int64_t base = m_units - rest;
    if (rest >= 50)
        base += 100;
    else if (rest <= -50)
        base -= 100;
    return Money(base);
}

QString Money::toPlainString() const
{
    // The magnitude is taken in unsigned arithmetic, so even the smallest 64-bit value has one.
    const std::uint64_t magnitude =
        m_units < 0 ? std::uint64_t(0) - std::uint64_t(m_units) : std::uint64_t(m_units);
    QString s = QString::number(magnitude / Scale) + u'.' +
        QString::number(magnitude % Scale).rightJustified(4, u'0');
    return m_units < 0 ? u'-' + s : s;
}

Money Money::operator-() const
{
    if (m_units == std::numeric_limits<std::int64_t>::min())
        overflow();
    return Money(-m_units);
}

Money Money::operator+(Money other) const
{
    std::int64_t r;
    if (__builtin_add_overflow(m_units, other.m_units, &r))
        overflow();
    return Money(r);
}

Money Money::operator-(Money other) const
{
    std::int64_t r;
    if (__builtin_sub_overflow(m_units, other.m_units, &r))
        overflow();
    return Money(r);
}
