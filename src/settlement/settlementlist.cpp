/*
 * Builds the statements behind the settlement browser and reads their rows. columns and
 * sourceJoins give each settlement the number of whichever source document it names. listing adds
 * the company, date, department and year filters and an order that sorts numbers by length first.
 * fetch turns a record set into typed rows and shares repeated customer names between them. A few
 * single-value reads supply the settings and the user's group.
 */
#include "settlementlist.h"

#include "textforms.h"

#include <array>

namespace SettlementList {

QString columns()
{
    // The six columns come in the order of the Column enum, which fetch reads them by; the case
    // tries the receipt, the note, the goods return note and the special invoice in turn, and
    // gives null when none is set.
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
    // Outer joins keep a settlement listed when its source row is absent; the goods return and
    // special invoice joins also match on the settlement's shop.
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

BoundQuery Listing::settlement(qint32 id) const
{
    // selection ends with a condition, so one more and narrows it to this settlement, with no
    // order or limit after it.
    return {selection + QStringLiteral(" and cs.CSID = ?"), params + QVariantList {id}};
}

Listing listing(const Connection &connection, const SessionValues &s, const QDate &fromDate)
{
    Listing l;
    // The date is asked as a truth value: SQLite then reads the year's
    // settlements along the number index, in the list's order, instead of
    // along the date index followed by a sort of every row. PostgreSQL
    // plans it as the plain comparison.
    l.selection = columns() + QStringLiteral("from CustomerSettlementHeader cs ") + sourceJoins() +
        QStringLiteral(", aCustomerMaster c "
                       "where cs.CompanyID = ? and (cs.CSDate >= ?) = true "
                       "and cs.CustomerID = c.CustomerID and c.companyid = cs.companyid ");
    l.params << s.companyId << fromDate;
    // A session department of 0 adds no department condition, so every department is listed.
    if (s.departmentId != 0) {
        l.selection += QStringLiteral("and cs.DepartmentID = ? ");
        l.params << s.departmentId;
    }
    l.selection += QStringLiteral("and cs.FinancialID = ?");
    l.params << s.financialId;
    // Shorter numbers first, then by text: 9 before 10.
    l.order = QStringLiteral(" order by length(cs.CSNo), ") +
        connection.textOrder(QStringLiteral("cs.CSNo"));
    return l;
}

BoundQuery query(const Connection &connection, const SessionValues &s, const QDate &fromDate)
{
    return listing(connection, s, fromDate).statement();
}

qint16 previousDays(Connection &c, qint16 companyId)
{
    // A null or empty result becomes 0 through toInt.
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

namespace {

// One copy of each text that repeats down a column (a company has far fewer
// customers than settlements): the last text of each slot of a small table
// is kept, and an equal text takes its place.
class SharedTexts {
public:
    QString take(QString text)
    {
        // A hash of the text's UTF-16 units, taken modulo the 512 slots, picks the slot; two
        // different texts that land in one slot simply replace each other, which loses sharing but
        // never changes a returned text.
        quint32 h = 2166136261u;
        for (const QChar c : std::as_const(text))
            h = (h ^ c.unicode()) * 16777619u;
        QString &slot = m_slots[h % m_slots.size()];
        // An equal text gives back the stored copy, so rows with one customer share one string.
        if (slot != text)
            slot = std::move(text);
        return slot;
    }

private:
    std::array<QString, 512> m_slots;
};

} // namespace

std::vector<Row> fetch(Connection &c, const BoundQuery &q, const std::function<void()> &progress)
{
    RecordSet rs = c.openRecordSet(q.sql, q.params);
    std::vector<Row> rows;
    SharedTexts customers;
    for (; !rs.eof(); rs.moveNext()) {
        Row &row = rows.emplace_back();
        row.id = rs.field(Id).toInt();
        row.number = rs.fieldText(Number);
        row.date = TextForms::toDate(rs.field(Date));
        row.reference = rs.fieldText(Reference);
        row.customer = customers.take(rs.fieldText(Customer));
        // The case yields Yes or No only for 1 or 0; any other value is null and is therefore read
        // as not cancelled.
        row.cancelled = rs.fieldText(Cancelled) == u"Yes";
        // progress runs after each hundredth row, so a 250-row list calls it twice, after rows 100
        // and 200.
        if (progress && rows.size() % 100 == 0)
            progress();
    }
    return rows;
}

std::optional<Row> fetchOne(Connection &c, const BoundQuery &q)
{
    // Reads every row the statement returns and keeps the first; settlementRow and
    // Listing::settlement each select a single CSID.
    std::vector<Row> rows = fetch(c, q);
    if (rows.empty())
        return std::nullopt;
    return std::move(rows.front());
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

BoundQuery settlementRow(qint16 companyId, qint32 settlementId)
{
    // Same columns and joins as listing, but filtered only by company and CSID, with no date,
    // department or year condition.
    return {columns() + QStringLiteral("from CustomerSettlementHeader cs ") + sourceJoins() +
            QStringLiteral(", aCustomerMaster c "
                           "where cs.CompanyID = ? and cs.CSID = ? "
                           "and cs.CustomerID = c.CustomerID and c.companyid = cs.companyid"),
        {companyId, settlementId}};
}

} // namespace SettlementList
