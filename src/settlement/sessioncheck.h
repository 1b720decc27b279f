#pragma once

#include "session.h"

#include <QString>
#include <optional>

class Connection;

// Whether the session a host hands over names what the database holds: a
// session of an unknown company or user would open an empty browser that
// still offers New.
namespace SessionCheck {

// Why the session cannot be worked in: the first of its company, user,
// department (0 is none) and financial year that the database does not
// know; nothing when it knows them all.
std::optional<QString> unknown(Connection &connection, const SessionValues &session);

} // namespace SessionCheck
