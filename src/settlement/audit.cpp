/*
 * Builds the insert of one audit row from an AuditRecord and the saved record's id, number and
 * mode, and runs it on a connection.
 */
#include "audit.h"

#include "connection.h"

BoundQuery auditWrite(
    const AuditRecord &r, qint32 recordId, const QString &recordNo, const QString &mode)
{
    // The saved time is taken when the statement is built, and details keeps only its first 4000
    // characters.
    return {
        QStringLiteral("insert into auserauditing (companyid, userid, departmentid, interfaceid, "
                       "recordid, recordno, mode, loggedtime, savedtime, details) "
                       "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {r.companyId, r.userId, r.departmentId, r.interfaceId, recordId, recordNo, mode,
            r.loggedTime, QDateTime::currentDateTime(), r.details.left(4000)}};
}

void writeAudit(Connection &c, const AuditRecord &r, qint32 recordId, const QString &recordNo,
    const QString &mode)
{
    const BoundQuery q = auditWrite(r, recordId, recordNo, mode);
    c.execute(q.sql, q.params);
}
