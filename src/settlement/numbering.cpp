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

// The current year's prefix for the chosen department; binds the company,
// the interface, the department and the year.
const QString PrefixQuery = QStringLiteral(
    "select coalesce((select Prefix from aPrefix where CompanyID = ? and InterfaceID = ? and "
    "shopid is null and godownid is null and coalesce(departmentid, 0) = ? and financialid = ? "
    "order by prefixid limit 1), '')");

// The highest number of the company that is the prefix and digits, read
// from its number index one length at a time, from the longest down: a seek
// for each length instead of a walk through the longer numbers of other
// prefixes. Within a length the prefix's numbers lie between the prefix with
// "0" and the prefix with ":", the character after "9". The prefix is an
// expression read in the same statement; binds the company twice.
QString highestOfPrefix(const Dialect &d, const QString &prefix)
{
    const QString number = d.textOrder(QStringLiteral("h.CSNo"));
    return QStringLiteral(
        "with recursive walk(n, found) as ("
        "select case when m.n < length(%1) + 18 then m.n else length(%1) + 18 end, "
        "cast(null as varchar(30)) from (select max(length(CSNo)) as n from "
        "CustomerSettlementHeader where CompanyID = ?) m "
        "union all "
        "select n - 1, cast((select h.CSNo from CustomerSettlementHeader h where h.CompanyID = ? "
        "and length(h.CSNo) = walk.n and %2 >= %1 || '0' and %2 < %1 || ':' and %3 "
        "order by %2 desc limit 1) as varchar(30)) "
        "from walk where found is null and n > length(%1)) "
        "select substr(found, length(%1) + 1) from walk where found is not null")
        .arg(prefix, number,
            d.digitsOnly(QStringLiteral("substr(h.CSNo, length(%1) + 1)").arg(prefix)));
}

QString prefixRule(Connection &c, const QString &prefix, const QString &longest, qint16 companyId)
{
    // The longest tail, the highest of that length, is the highest number
    // unless it starts with a zero: then every number of the prefix counts.
    QVariant highest = longest.toLongLong();
    if (longest.startsWith(u'0')) {
        const int n = int(prefix.size());
        const QString tail = QStringLiteral("substr(CSNo, %1)").arg(n + 1);
        highest = c.scalar(QStringLiteral("select max(cast(%1 as bigint)) from "
                                          "CustomerSettlementHeader where CompanyID = ? and "
                                          "length(CSNo) > ? and length(CSNo) <= ? and "
                                          "substr(CSNo, 1, ?) = ? and %2")
                               .arg(tail, c.dialect().digitsOnly(tail)),
            {companyId, n, n + 18, n, prefix});
    }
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

Numbered next(Connection &c, const Request &r, const QList<BoundQuery> &first, qsizetype *failed)
{
    // The prefix is read once, not in each place that names it.
    RecordSet rs = c.openRecordSetAfter(first,
        QStringLiteral(
            "select p.id, p.current, p.prefix, (%1) "
            "from (select (select coalesce(max(CSID), 0) + 1 from CustomerSettlementHeader "
            "where companyid = ?) as id, (select count(*) from afinancialyear where "
            "financialid = ? and CurFinancialYear = 1) as current, (%2) as prefix%3) p")
            .arg(highestOfPrefix(c.dialect(), QStringLiteral("p.prefix")), PrefixQuery,
                c.dialect().computedOnce()),
        {r.companyId, r.companyId, r.companyId, r.financialYear, r.companyId, InterfaceId,
            r.departmentChosen, r.financialYear},
        failed);
    Numbered n;
    n.settlementId = rs.field(0).toInt();
    const bool current = rs.field(1).toInt() != 0;
    const QString prefix = rs.field(2).toString();
    const QString longest = rs.field(3).toString();
    rs.close();
    n.number = current ? prefixRule(c, prefix, longest, r.companyId) : otherYearRule(c, r);
    return n;
}

QString GenerateSettlementNo(Connection &c, const Request &r)
{
    return next(c, r).number;
}

} // namespace Numbering
