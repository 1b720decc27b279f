#include "settlementlist.h"

#include "textforms.h"

#include <QRegularExpression>

namespace SettlementList {

QString columns()
{
    return QStringLiteral("select cs.CSID, cs.CSNo, cs.CSDate, "
                          "case when cs.receiptid is not null then r.ReceiptNo "
                          "when cs.dcnid is not null then dcn.dcnno "
                          "when g.grnhgoodsreturnnoteid is not null then g.grnhgoodsreturnnoteno "
                          "when cs.losdcnid is not null then spi.IhInvoiceNo end as ReceiptNo, "
                          "c.CustomerName, "
                          "case cs.cancelled when 1 then 'Yes' when 0 then 'No' end as Cancelled ");
}

QString sourceJoins()
{
    return QStringLiteral(
        "left outer join Receiptvoucherheader r on cs.companyid = r.companyid and cs.receiptid = "
        "r.receiptid "
        "left outer join debitcreditnote dcn on cs.companyid = dcn.dcncompanyid and cs.dcnid = "
        "dcn.dcnid "
        "left outer join losgoodsreturnnoteheader g on cs.companyid = g.GrnCompanyID "
        "and cs.shopid = g.grnhshopid and cs.losGoodsreturnnoteID = g.GrnhGoodsreturnnoteID "
        "left outer join losSpecialInvoiceHeader spi on cs.shopid = spi.ihshopid "
        "and cs.losdcnid = spi.ihinvoiceid ");
}

BoundQuery query(const Connection &connection, const SessionValues &s, const QDate &fromDate)
{
    BoundQuery q;
    q.sql = columns() + QStringLiteral("from CustomerSettlementHeader cs ") + sourceJoins() +
        QStringLiteral(", aCustomerMaster c "
                       "where cs.CompanyID = ? and cs.CSDate >= ? "
                       "and cs.CustomerID = c.CustomerID and c.companyid = cs.companyid ");
    q.params << s.companyId << fromDate;
    if (s.departmentId != 0) {
        q.sql += QStringLiteral("and cs.DepartmentID = ? ");
        q.params << s.departmentId;
    }
    q.sql += QStringLiteral("and cs.FinancialID = ? ");
    q.params << s.financialId;
    // Shorter numbers first, then by text: 9 before 10.
    q.sql += QStringLiteral("order by length(cs.CSNo), ") +
        connection.textOrder(QStringLiteral("cs.CSNo"));
    return q;
}

qint16 previousDays(Connection &c, qint16 companyId)
{
    return qint16(
        c.scalar(
             QStringLiteral("select noofpreviousdays from aSettings where companyid = ? limit 1"),
             {companyId})
            .toInt());
}

qint16 userGroup(Connection &c, qint16 userId)
{
    return qint16(
        c.scalar(
             QStringLiteral("select usergroupid from ausers where userid = ? limit 1"), {userId})
            .toInt());
}

int fetchEach(Connection &c, const BoundQuery &q, const std::function<void(QStringList &&)> &row,
    const std::function<void()> &progress)
{
    RecordSet rs = c.openRecordSet(q.sql, q.params);
    const int fields = rs.fieldCount();
    int count = 0;
    for (; !rs.eof(); rs.moveNext()) {
        QStringList cells;
        cells.reserve(fields);
        for (int i = 0; i < fields; ++i)
            cells.append(i == Date ? rs.dateText(i) : rs.fieldText(i));
        row(std::move(cells));
        if (progress && ++count % 100 == 0)
            progress();
    }
    return fields;
}

Rows fetch(Connection &c, const BoundQuery &q, const std::function<void()> &progress)
{
    Rows result;
    result.fields = fetchEach(
        c, q, [&](QStringList &&cells) { result.rows.append(std::move(cells)); }, progress);
    return result;
}

QStringList headings(Connection &c, const QString &tableName)
{
    RecordSet rs = c.openRecordSet(
        QStringLiteral("select tc.columnheader, tc.columnname from atables t, atablecolumns tc "
                       "where t.tableid = tc.tableid and t.tablename = ? order by tc.columnid"),
        {tableName});
    QStringList list;
    if (!rs.eof())
        rs.moveNext(); // the dictionary's entry for the hidden id column
    for (; !rs.eof(); rs.moveNext())
        list << rs.field(0).toString().trimmed();
    return list;
}

BoundQuery narrowed(
    const BoundQuery &listQuery, const QString &condition, const QVariantList &params)
{
    static const QRegularExpression orderBy(
        QStringLiteral("order\\s+by"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression whereWord(
        QStringLiteral("\\bwhere\\b"), QRegularExpression::CaseInsensitiveOption);
    QString sql = listQuery.sql;
    const auto match = orderBy.match(sql);
    if (match.hasMatch())
        sql = sql.left(match.capturedStart());
    sql += sql.contains(whereWord) ? QStringLiteral(" and ") : QStringLiteral(" where ");
    sql += condition;
    return {sql, listQuery.params + params};
}

BoundQuery settlementRow(qint16 companyId, qint32 settlementId)
{
    return {columns() + QStringLiteral("from CustomerSettlementHeader cs ") + sourceJoins() +
            QStringLiteral(", aCustomerMaster c "
                           "where cs.CompanyID = ? and cs.CSID = ? "
                           "and cs.CustomerID = c.CustomerID and c.companyid = cs.companyid"),
        {companyId, settlementId}};
}

} // namespace SettlementList
