#include "audit.h"

#include "connection.h"

void writeAudit(Connection &c, const AuditRecord &r, qint32 recordId, const QString &recordNo,
    const QString &mode)
{
    c.execute(
        QStringLiteral("insert into auserauditing (companyid, userid, departmentid, interfaceid, "
                       "recordid, recordno, mode, loggedtime, savedtime, details) "
                       "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {r.companyId, r.userId, r.departmentId, r.interfaceId, recordId, recordNo, mode,
            r.loggedTime, QDateTime::currentDateTime(), r.details.left(4000)});
}
