#pragma once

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

// The next settlement number; throws a SaveRefusal with a clear message when
// a rule cannot give one.
QString GenerateSettlementNo(Connection &connection, const Request &request);

// The same in two steps, so that desks queue only for the second: what the
// rule needs that no other save changes (whether the year is current, its
// prefix), then the number from the numbers saved so far.
struct Plan {
    bool currentYear = true;
    QString prefix; // the current year's
};
Plan plan(Connection &connection, const Request &request);
QString next(Connection &connection, const Request &request, const Plan &plan);

} // namespace Numbering
