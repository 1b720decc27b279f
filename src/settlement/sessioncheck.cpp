/*
 * Checks in order that the session's company, user, department and financial year exist, each by
 * counting matching rows. The first one missing yields a message naming it, and no later check
 * runs.
 */
#include "sessioncheck.h"

#include "connection.h"

namespace SessionCheck {

std::optional<QString> unknown(Connection &c, const SessionValues &s)
{
    auto none = [&](const char *sql, const QVariantList &params) {
        return c.scalar(QLatin1String(sql), params).toInt() == 0;
    };
    if (none("select count(*) from acompanymaster where companyid = ?", {s.companyId}))
        return QStringLiteral("There is no company %1 in this database.").arg(s.companyId);
    if (none("select count(*) from ausers where userid = ?", {s.userId}))
        return QStringLiteral("There is no user %1 in this database.").arg(s.userId);
    // Department 0 means no restriction and is not looked up; any other department must belong to
    // the session's company.
    if (s.departmentId != 0 &&
        none("select count(*) from adepartmentmaster where departmentid = ? and companyid = ?",
            {s.departmentId, s.companyId}))
        return QStringLiteral("Company %1 has no department %2.")
            .arg(s.companyId)
            .arg(s.departmentId);
    if (none("select count(*) from afinancialyear where financialid = ?", {s.financialId}))
        return QStringLiteral("There is no financial year %1 in this database.").arg(s.financialId);
    return std::nullopt;
}

} // namespace SessionCheck
