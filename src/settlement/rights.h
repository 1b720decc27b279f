#pragma once

#include <QString>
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

} // namespace Rights
