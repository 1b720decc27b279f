#pragma once

#include <QDate>
#include <QList>

// Who works where and when: the values every engine routine takes instead of
// reading the host's session.
struct SessionValues {
    qint16 companyId = 0;
    qint16 userId = 0;
    qint16 departmentId = 0; // 0: no department restriction
    qint16 financialId = 0;
    qint16 userGroupId = 0;
    QDate processDate;
};

// The component's interface id in the suite's rights, prefix and audit tables.
inline constexpr qint16 InterfaceId = 5011;
// Right to post into another financial year.
inline constexpr qint16 OtherYearInterfaceId = 56;
