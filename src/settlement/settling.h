#pragma once

#include "money.h"

// The currency's precision, one rule for the lists, the allocation, the
// checks and the writer: documents settle to the cent. Other modules may
// store more places; what is open on a document counts rounded half away
// from zero to cents, so 100.005 can be settled with 100.01 and a rest of
// 0.0049 is settled in full.
namespace Settling {

inline Money open(Money raw)
{
    return raw.roundedToCents();
}

// Still offered: at least a cent is open once rounded.
inline bool isOpen(Money raw)
{
    return open(raw) > Money();
}

// Taking `amount` from a document with `available` open is allowed: all of
// it exactly, or up to what it shows.
inline bool fits(Money amount, Money available)
{
    return amount <= available || amount <= open(available);
}

// An amount typed to the cent for a document: the amount shown as open on
// it means all of it, exactly.
inline Money taken(Money typed, Money available)
{
    return typed == open(available) ? available : typed;
}

// The same test in a statement, for an open amount stored with four places:
// it rounds to a cent or more. The half-way margin keeps SQLite's doubles safe.
inline const QString OpenAbove = QStringLiteral("0.00495");
inline QString isOpenSql(const QString &expression)
{
    return QStringLiteral("(") + expression + QStringLiteral(") > ") + OpenAbove;
}
// A statement whose open tests are written "> {open}".
inline QString withOpenTests(const char *sql)
{
    return QString::fromLatin1(sql).replace(QStringLiteral("{open}"), OpenAbove);
}

} // namespace Settling
