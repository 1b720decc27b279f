#pragma once

#include "connection.h"

#include <QString>
#include <optional>

// Asking the user for a database password that libpq found nowhere.
namespace PasswordPrompt {

// Without echo, on the terminal the program runs in (/dev/tty, so that a
// redirected input is never read for it); nothing without a terminal.
std::optional<QString> onTerminal(const QString &question);
// In a password dialog (objectName "dlgPassword"); nothing when cancelled.
std::optional<QString> inDialog(const QString &question);
// The dialog when the program has windows, the terminal when it has one,
// otherwise no prompt at all, so that libpq's message stands.
Connection::PasswordPrompt forThisProgram();

} // namespace PasswordPrompt
