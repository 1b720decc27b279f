/*
 * Checks a settlement before it is saved: first its date, then its choices and amounts.
 * validateSettlement picks the date path by mode. An edited settlement must stay in the financial
 * year of its saved header, while a new one goes through validateNewDate, which may put a question
 * to the user through `ask`. Both paths end in dateLimits, the package-date and freeze-date
 * checks, and only a date that passes reaches validateChoices. Each refusal carries its message
 * and the field that should take the focus.
 */
#include "validation.h"

#include "calendar.h"
#include "connection.h"
#include "session.h"
#include "textforms.h"

namespace {
using Focus = ValidationResult::Focus;

// A failed result; the message is read as Latin-1 text.
ValidationResult refuse(const char *message, Focus focus)
{
    return {false, QString::fromLatin1(message), focus};
}
} // namespace

namespace {

// Nothing may be dated after the package date or in the frozen period.
ValidationResult dateLimits(Connection &c, const QDate &date)
{
    // When this read gives no valid date, the package-date check is skipped and only the freeze
    // date applies.
    const QDate package = TextForms::toDate(c.scalar(
        QStringLiteral("select packagedate from apackagesettings order by packageid limit 1")));
    if (package.isValid() && date > package)
        return refuse("Date should not be greater than package date ", Focus::Date);
    if (isFrozenDate(c, date))
        return refuse("The date must be later than Accounts Freeze Date", Focus::Date);
    return {};
}

} // namespace

ValidationResult validateNewDate(Connection &c, const QDate &date, qint16 userId,
    const std::function<bool(const QString &)> &ask)
{
    // The id of a non-current financial year whose period covers the date; null when the date lies
    // in the current year or in no year at all.
    const QVariant otherYear = c.scalar(
        QStringLiteral("select af.financialid from vwfinyearperiod vw, afinancialyear af "
                       "where ? between vw.sdate and vw.edate and vw.financialid = af.financialid "
                       "and af.curfinancialyear <> 1"),
        {date});
    // Null means the date is either in the current year or outside every year; the second read
    // tells these apart by looking for any year with an id above 0.
    if (otherYear.isNull()) {
        const QVariant any = c.scalar(
            QStringLiteral(
                "select financialid from vwfinyearperiod vw where ? between sdate and edate "
                "and financialid > 0"),
            {date});
        if (any.isNull())
            return refuse("Date entered should be in any of the financial year", Focus::Date);
    } else {
        const QVariant rights = c.scalar(
            QStringLiteral(
                "select functionrights from auserrights where userid = ? and interfaceid = ?"),
            {userId, OtherYearInterfaceId});
        // No row at all is no refusal; an empty right is.
        if (!rights.isNull() && rights.toString().isEmpty())
            return refuse("Date entered should be in current financial year", Focus::Date);
        // Counts openings of years after the date's year; any such opening means that year is
        // closed. For example, a date in year 3 with an opening row for year 4 gives 1, and the
        // date is refused.
        const int later =
            c.scalar(QStringLiteral(
                         "select count(*) from aaccountfinyearopening where financialid > ?"),
                 {otherYear.toInt()})
                .toInt();
        if (later > 0)
            return refuse("Date entered should not be in closed financial year", Focus::Date);
        // A declined question fails with an empty message, so the caller has nothing to show and
        // only moves the focus to the date.
        if (!ask(OtherYearQuestion))
            return {false, QString(), Focus::Date};
    }
    return dateLimits(c, date);
}

ValidationResult validateChoices(const ValidationInput &in)
{
    // An edit keeps its department, customer and document, so these checks apply to new
    // settlements only.
    if (!in.edit) {
        if (!in.departmentChosen)
            return refuse("Select the department", Focus::Department);
        if (!in.customerChosen)
            return refuse("Select Customer Name", Focus::Customer);
        // Kinds with no missing-document message need no chosen document.
        const char *missing = sourceKindInfo(in.kind).missingDocument;
        if (!in.documentChosen && missing)
            return refuse(missing, Focus::Document);
    }
    // Runs before the zero check, so a list that nets to zero through a negative line is reported
    // as negative.
    if (in.negativeLine)
        return refuse("A settle amount cannot be below zero", Focus::List);
    if (in.total.isZero())
        return refuse("Enter settlement amount", Focus::List);
    // For example, 100.00 open and 120.00 to settle is refused; an edit makes this same check in
    // validateSettlement.
    if (!in.edit && in.sourceAmount < in.total)
        return refuse("Can not Settle more than receipt amount", Focus::List);
    return {};
}

ValidationResult validateSettlement(
    Connection &c, const ValidationInput &in, const std::function<bool(const QString &)> &ask)
{
    if (in.edit) {
        if (in.sourceAmount < in.total)
            return refuse("Can not Settle more than receipt amount", Focus::List);
        // A saved settlement stays in its financial year.
        const QVariant year = c.scalar(
            QStringLiteral(
                "select vw.financialid from vwfinyearperiod vw, customersettlementheader cs "
                "where cs.financialid = vw.financialid and cs.companyid = ? and cs.csid = ? "
                "and ? between vw.sdate and vw.edate"),
            {in.companyId, in.settlementId, in.date});
        // The date must fall inside the period of the year stored on the settlement's header; a
        // date in another year gives no row.
        if (year.isNull())
            return refuse("Date entered should be in the same financial year", Focus::Date);
        const ValidationResult limits = dateLimits(c, in.date);
        if (!limits.ok)
            return limits;
    } else {
        const ValidationResult date = validateNewDate(c, in.date, in.userId, ask);
        if (!date.ok)
            return date;
    }
    // Reached only after the date checks pass.
    return validateChoices(in);
}
