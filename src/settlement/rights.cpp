/*
 * Decides which browser commands a user may run from the letters of the user's rights text, read
 * for this component's InterfaceId. commands maps N, E, D and P to create, edit, remove and
 * preview, and commandStates narrows these by the browser's current row.
 */
#include "rights.h"

#include "connection.h"
#include "session.h"

namespace Rights {

std::optional<QString> read(Connection &c, qint16 userId)
{
    // A user without a row reads as null, an empty right as empty text.
    const QVariant rights =
        c.scalar(QStringLiteral("select coalesce(functionrights, '') from auserrights where userid "
                                "= ? and interfaceid = ?"),
            {userId, InterfaceId});
    if (rights.isNull())
        return std::nullopt;
    return rights.toString();
}

bool has(const QString &rights, const QString &letter)
{
    const QString wanted = letter.trimmed().toUpper();
    const QString all = rights.trimmed().toUpper();
    // Both sides are trimmed and upper-cased, so "ne" grants N and E. The text ADMIN, in any case,
    // grants nothing, and an empty letter never matches.
    return !wanted.isEmpty() && all != u"ADMIN" && all.contains(wanted);
}

Commands commands(const QString &rights)
{
    return {has(rights, QStringLiteral("N")), has(rights, QStringLiteral("E")),
        has(rights, QStringLiteral("D")), has(rights, QStringLiteral("P"))};
}

bool mayDelete(const QString &rights, bool cancelled, bool frozen)
{
    return !cancelled && !frozen && has(rights, QStringLiteral("D"));
}

CommandStates commandStates(const QString &rights, const CurrentRow &row,
    const std::function<bool(const QDate &)> &isFrozen)
{
    const Commands granted = commands(rights);
    CommandStates s;
    s.create = granted.create;
    s.preview = granted.preview;
    s.edit = granted.edit && row.listed;
    s.history = granted.preview && row.listed;
    // isFrozen is called only when it is set and the date is valid. Because && short-circuits, it
    // is also not asked once an earlier condition has already held Delete back.
    s.remove = granted.remove && row.listed && !row.cancelled &&
        !(row.date.isValid() && isFrozen && isFrozen(row.date));
    return s;
}

} // namespace Rights
