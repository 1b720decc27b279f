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

QString prefixOf(Connection &c, const Request &r)
{
    QString prefix =
        c.scalar(QStringLiteral(
                     "select Prefix from aPrefix where CompanyID = ? and InterfaceID = ? and "
                     "shopid is null "
                     "and godownid is null and coalesce(departmentid, 0) = ? and financialid = ? "
                     "order by prefixid limit 1"),
             {r.companyId, InterfaceId, r.departmentChosen, r.financialYear})
            .toString();
    if (prefix.isNull())
        prefix = QLatin1String(""); // bound as empty text, not as NULL
    return prefix;
}

QString prefixRule(Connection &c, const Request &r, const QString &prefix)
{
    const int n = int(prefix.size());
    // Numbers that start with the prefix and continue with digits only.
    const QString tail = QStringLiteral("substr(CSNo, %1)").arg(n + 1);
    const QString digitsOnly = c.dialect().digitsOnly(tail);
    const QVariant highest =
        c.scalar(QStringLiteral("select max(cast(%1 as bigint)) from CustomerSettlementHeader "
                                "where CompanyID = ? and length(CSNo) > ? and length(CSNo) <= ? "
                                "and substr(CSNo, 1, ?) = ? and %2")
                     .arg(tail, digitsOnly),
            {r.companyId, n, n + 18, n, prefix});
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

Plan plan(Connection &c, const Request &r)
{
    Plan p;
    p.currentYear = c.scalar(QStringLiteral("select count(*) from afinancialyear where "
                                            "financialid = ? and CurFinancialYear = 1"),
                         {r.financialYear})
                        .toInt() != 0;
    if (p.currentYear)
        p.prefix = prefixOf(c, r);
    return p;
}

QString next(Connection &c, const Request &r, const Plan &p)
{
    return p.currentYear ? prefixRule(c, r, p.prefix) : otherYearRule(c, r);
}

QString GenerateSettlementNo(Connection &c, const Request &r)
{
    return next(c, r, plan(c, r));
}

} // namespace Numbering
