#pragma once

#include "session.h"
#include "sources.h"

class Connection;

// The entry window's departments and customers, as the user's group may use them.
namespace HeaderLists {

// Departments of the user's group; {0} when the group has none.
QList<qint32> userGroupDepartments(Connection &connection, qint16 userGroupId);
ListItems departments(Connection &connection, const QList<qint32> &ids);
// The customers with their currency: a new settlement of a department's
// session offers that department's shop customers first; otherwise, or
// when it has none, every customer of the user's group.
ListItems customers(Connection &connection, const SessionValues &session, bool newSettlement);

} // namespace HeaderLists
