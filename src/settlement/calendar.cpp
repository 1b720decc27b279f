/*
 * Reads the accounts freeze date and the financial year of a date from the database.
 */
#include "calendar.h"

#include "connection.h"
#include "textforms.h"

QDate accountsFreezeDate(Connection &c)
{
    return TextForms::toDate(
        c.scalar(QStringLiteral("select AccountsFreezeDate from MiscSettings limit 1")));
}

bool isFrozenDate(Connection &c, const QDate &date)
{
    const QDate freeze = accountsFreezeDate(c);
    // The freeze day itself counts as frozen; an unset freeze date or an invalid date gives false.
    return freeze.isValid() && date.isValid() && freeze >= date;
}

qint16 financialYearOf(Connection &c, const QDate &date)
{
    return qint16(c.scalar(QStringLiteral("select financialid from vwfinyearperiod "
                                          "where ? between sdate and edate limit 1"),
                       {date})
                      .toInt());
}
