#pragma once

#include "dialect.h"

#include <QDateTime>
#include <QString>

class Connection;

// Who saved what, when: one row of the suite's audit table.
struct AuditRecord {
    qint16 companyId = 0;
    qint16 userId = 0;
    qint32 departmentId = 0;
    qint16 interfaceId = 0;
    QDateTime loggedTime; // when the user pressed New or Edit
    QString details; // the window's values, as the auditing component reads them
};

BoundQuery auditWrite(
    const AuditRecord &record, qint32 recordId, const QString &recordNo, const QString &mode);
void writeAudit(Connection &connection, const AuditRecord &record, qint32 recordId,
    const QString &recordNo, const QString &mode);
