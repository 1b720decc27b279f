/*
 * Reads the entry window's department and customer lists through Sources::readList, limited to
 * what the user's group may use.
 */
#include "headerlists.h"

#include "connection.h"

namespace HeaderLists {

using Sources::readList;

// Only ids that also appear in the department master count. The {0} used when none are left keeps
// the list handed to departments from being empty.
QList<qint32> userGroupDepartments(Connection &c, qint16 userGroupId)
{
    QList<qint32> ids;
    RecordSet rs = c.openRecordSet(
        QStringLiteral(
            "select DepartmentID, DepartmentName from adepartmentmaster where DepartmentID in "
            "(select deptid from AuserGroupDeptDetails where UserGroupID = ?)"),
        {userGroupId});
    for (; !rs.eof(); rs.moveNext())
        ids << rs.field(0).toInt();
    if (ids.isEmpty())
        ids << 0;
    return ids;
}

ListItems departments(Connection &c, const QList<qint32> &ids)
{
    // One placeholder per id, bound in the same order.
    QStringList marks;
    QVariantList params;
    for (qint32 id : ids) {
        marks << QStringLiteral("?");
        params << id;
    }
    return readList(c,
        QStringLiteral("select departmentid, departmentName from aDepartmentMaster "
                       "where departmentid in (") +
            marks.join(u',') + u')',
        params);
}

ListItems customers(Connection &c, const SessionValues &s, bool newSettlement)
{
    ListItems list;
    // The department query runs only for a new settlement in a session whose department is above
    // 0. Each label joins the customer name, "--->" and the currency name.
    if (newSettlement && s.departmentId > 0)
        list = readList(c,
            QStringLiteral(
                "select distinct(c.customerid), c.customername || '--->' || b.currencyname "
                "from acustomermaster c, ashopcustomerdetails sc, ashops s, adepartmentmaster d, "
                "acurrencymaster b, aUserGroupCusGroupDetails ucg where c.CompanyID = s.CompanyID "
                "and s.ShopID = sc.ShopID and sc.CustomerID = c.CustomerID "
                "and d.DepartmentID = s.DepartmentID and d.CompanyID = s.CompanyID "
                "and d.DepartmentID = ? and d.CompanyID = ? and c.currencyid = b.currencyid "
                "and c.customerid = ucg.cusgroupid and ucg.usergroupid = ?"),
            {s.departmentId, s.companyId, s.userGroupId});
    // Falls back to every customer of the group when the department query was skipped or found
    // none.
    if (list.isEmpty())
        list = readList(c,
            QStringLiteral(
                "select c.customerid, c.customername || '--->' || b.currencyname "
                "from acustomermaster c, acurrencymaster b, aUserGroupCusGroupDetails ucg "
                "where c.CompanyID = ? and c.currencyid = b.currencyid "
                "and c.customerid = ucg.cusgroupid and ucg.usergroupid = ?"),
            {s.companyId, s.userGroupId});
    return list;
}

} // namespace HeaderLists
