#pragma once

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

class Connection;

// Which browser commands a user may run: the letters N, E, D and P of the
// user's rights row, with cancelled and frozen settlements held back.
namespace Rights {

// The user's rights letters for this component; nothing when the user has no row.
std::optional<QString> read(Connection &connection, qint16 userId);

// True when the letter is among the rights; "ADMIN" grants no letter.
bool has(const QString &rights, const QString &letter);

struct Commands {
    bool create = false;
    bool edit = false;
    bool remove = false;
    bool preview = false;
};

Commands commands(const QString &rights);
// Delete is held back on a cancelled settlement and on one dated on or before the freeze date.
bool mayDelete(const QString &rights, bool cancelled, bool frozen);

// The browser's current row as its commands see it.
struct CurrentRow {
    bool listed = false; // a settlement, not the empty list's blank row
    bool cancelled = false;
    QDate date;
};

struct CommandStates {
    bool create = false;
    bool edit = false;
    bool remove = false;
    bool preview = false;
    bool history = false;
};

// Every browser command for the rights and the current row. Edit, Delete and
// History need a listed settlement; Delete a live one that is not frozen
// (`isFrozen` is asked only when that decides); History is there to a user
// who may preview, for cancelled settlements too.
CommandStates commandStates(const QString &rights, const CurrentRow &row,
    const std::function<bool(const QDate &)> &isFrozen);

} // namespace Rights
