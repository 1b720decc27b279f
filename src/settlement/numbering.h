#pragma once

#include "dialect.h"

#include <QString>
#include <optional>

class Connection;

// Settlement numbers: the prefix rule of the current year and the rule that
// continues another year's last number.
namespace Numbering {

// Highest number the prefix rule gives out; its counter is 16 bits wide.
constexpr qint64 PrefixLimit = 32767;

// "CS0009" -> "CS10"; nothing when the number has no digits at its end or
// its tail is too large to continue.
std::optional<QString> continueNumber(const QString &last);

struct Request {
    qint16 companyId = 0;
    qint16 financialYear = 0;
    qint32 departmentChosen = 0; // the entry form's department
    qint16 sessionDepartment = 0;
};

struct Numbered {
    qint32 settlementId = 0; // the company's next
    QString number;
};
// The next settlement id and number: whether the year is the current one,
// the prefix its rule takes and the longest number of that prefix, with the
// company's highest id, in one statement. Throws a SaveRefusal with a clear
// message when a rule cannot give a number.
// `first` goes ahead of the read in the same round trip (the numbering
// lock), `failed` as Connection::openRecordSetAfter gives it.
Numbered next(Connection &connection, const Request &request, const QList<BoundQuery> &first = {},
    qsizetype *failed = nullptr);
// The number alone.
QString GenerateSettlementNo(Connection &connection, const Request &request);

} // namespace Numbering
