#include "numbering.h"

#include "connection.h"
#include "refusal.h"
#include "session.h"

namespace Numbering {

std::optional<QString> continueNumber(const QString &last)
{
    qsizetype split = last.size();
    while (split > 0 && last[split - 1].isDigit() && last[split - 1].unicode() <= '9')
        --split;
    const QString tail = last.mid(split);
    bool ok = false;
    const qint32 value = tail.toInt(&ok);
    if (tail.isEmpty() || !ok || value == std::numeric_limits<qint32>::max())
        return std::nullopt;
    return last.left(split) + QString::number(value + 1);
}

namespace {
[[noreturn]] void refuse(const QString &message)
{
    throw SaveRefusal(message);
}

QString prefixRule(Connection &c, const Request &r, QString prefix)
{
    if (prefix.isNull())
        prefix = QLatin1String(""); // bound as empty text, not as NULL
    const int n = int(prefix.size());
    // Numbers that start with the prefix and continue with digits only.
    const QString tail = QStringLiteral("substr(CSNo, %1)").arg(n + 1);
    const QString digitsOnly = c.dialect().digitsOnly(tail);
    const QString numbered = QStringLiteral("from CustomerSettlementHeader where CompanyID = ? "
                                            "and length(CSNo) > ? and length(CSNo) <= ? "
                                            "and substr(CSNo, 1, ?) = ? and ") +
        digitsOnly;
    const QVariantList params {r.companyId, n, n + 18, n, prefix};
    // The longest tail, the highest of that length, is the highest number
    // unless it starts with a zero: found from the company's number index
    // without reading every settlement.
    const QString longest =
        c.scalar(QStringLiteral("select %1 %2 order by length(CSNo) desc, %3 "
                                "desc limit 1")
                     .arg(tail, numbered, c.dialect().textOrder(QStringLiteral("CSNo"))),
             params)
            .toString();
    const QVariant highest = longest.startsWith(u'0')
        ? c.scalar(QStringLiteral("select max(cast(%1 as bigint)) ").arg(tail) + numbered, params)
        : QVariant(longest.toLongLong());
    const qint64 next = highest.toLongLong() + 1;
    if (next > PrefixLimit)
        refuse(QStringLiteral("Settlement numbers with the prefix \"%1\" have reached %2; "
                              "no further number can be given. Ask for a new prefix.")
                   .arg(prefix)
                   .arg(PrefixLimit));
    return prefix + QString::number(next);
}

QString otherYearRule(Connection &c, const Request &r)
{
    QString sql = QStringLiteral(
        "select max(CSID) from CustomerSettlementHeader where companyid = ? and financialid = ?");
    QVariantList params {r.companyId, r.financialYear};
    if (r.sessionDepartment != 0) {
        sql += QStringLiteral(" and departmentid = ?");
        params << r.sessionDepartment;
    }
    QString last;
    const QVariant lastId = c.scalar(sql, params);
    if (!lastId.isNull())
        last =
            c.scalar(
                 QStringLiteral(
                     "select CSNO from CustomerSettlementHeader where companyid = ? and CSID = ?"),
                 {r.companyId, lastId})
                .toString();
    if (last.isEmpty())
        last = c.scalar(QStringLiteral(
                            "select Prefix from aPrefix where CompanyID = ? and InterfaceID = ? "
                            "and financialid = ? and departmentid = ? order by prefixid limit 1"),
                    {r.companyId, InterfaceId, r.financialYear, r.sessionDepartment})
                   .toString() +
            QStringLiteral("00");
    const auto next = continueNumber(last);
    if (!next)
        refuse(QStringLiteral(
            "The year's last settlement number \"%1\" does not end in a number that can "
            "be continued; no new number can be given.")
                   .arg(last));
    return *next;
}
} // namespace

QString GenerateSettlementNo(Connection &c, const Request &r)
{
    // Whether the year is the current one, and the prefix the current year's
    // rule would take, in one reading.
    RecordSet rs = c.openRecordSet(
        QStringLiteral("select (select count(*) from afinancialyear where financialid = ? "
                       "and CurFinancialYear = 1), "
                       "(select Prefix from aPrefix where CompanyID = ? and InterfaceID = ? "
                       "and shopid is null and godownid is null and coalesce(departmentid, 0) = ? "
                       "and financialid = ? order by prefixid limit 1)"),
        {r.financialYear, r.companyId, InterfaceId, r.departmentChosen, r.financialYear});
    const bool current = rs.field(0).toInt() != 0;
    const QString prefix = rs.field(1).isNull() ? QString() : rs.field(1).toString();
    rs.close();
    return current ? prefixRule(c, r, prefix) : otherYearRule(c, r);
}

} // namespace Numbering
