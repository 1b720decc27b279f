#pragma once

#include <QMetaType>
#include <QString>
#include <compare>
#include <cstdint>
#include <optional>
#include <stdexcept>

// Exact amount with four decimal places. Rounding happens only where a text
// form asks for it; overflow throws instead of wrapping.
class Money {
public:
    static constexpr std::int64_t Scale = 10000;

    constexpr Money() = default;
    static constexpr Money fromUnits(std::int64_t units) { return Money(units); }
    static Money fromCents(std::int64_t cents);
    // Nearest ten-thousandth; SQLite hands amounts back as doubles.
    static Money fromDouble(double value);
    // Whole text as a plain decimal number, else nothing.
    static std::optional<Money> parse(QStringView text);

    constexpr std::int64_t units() const { return m_units; }
    double toDouble() const { return double(m_units) / Scale; }
    bool isZero() const { return m_units == 0; }
    bool isNegative() const { return m_units < 0; }

    // Half away from zero to two decimals, the only rounding an amount gets.
    Money roundedToCents() const;
    // Plain decimal text with all four places, as bound into statements.
    QString toPlainString() const;

    Money operator-() const;
    Money operator+(Money other) const;
    Money operator-(Money other) const;
    Money &operator+=(Money other) { return *this = *this + other; }
    Money &operator-=(Money other) { return *this = *this - other; }
    constexpr auto operator<=>(const Money &) const = default;

private:
    constexpr explicit Money(std::int64_t units)
        : m_units(units)
    {
    }
    std::int64_t m_units = 0;
};

Q_DECLARE_METATYPE(Money)
