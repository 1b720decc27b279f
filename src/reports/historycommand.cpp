/*
 * Command-line handlers for two reports: one settlement's history and one invoice's trail across
 * settlements. Each report has a check, which turns the raw argument texts into options or an
 * error message, and a run, which needs the history tables, looks the target up, prints aligned
 * tables to standard output and errors to standard error, and returns 0 or 1. Settlement history
 * can instead go to a PDF through ReportCommand once the settlement's id is known. A RuntimeError
 * from the database is caught in run and reported rather than passed on.
 */
#include "historycommand.h"

#include "connection.h"
#include "history.h"
#include "historyview.h"
#include "schema.h"
#include "textforms.h"

#include <QStringList>
#include <cstdio>
#include <limits>

namespace HistoryCommand {

namespace {

// The longest settlement and invoice numbers their columns hold.
constexpr int NumberLength = 30;
// The longest invoice number badNumber accepts for --invoice-history.
constexpr int InvoiceNoLength = 50;

// The text is trimmed and parsed as a 64-bit integer; anything unparsable or outside the bounds
// gives nothing. With bounds 1..32767, " 12 " gives 12 and "0" gives nothing.
std::optional<qint64> wholeNumber(const QString &text, qint64 smallest, qint64 largest)
{
    bool ok = false;
    const qint64 n = text.trimmed().toLongLong(&ok);
    if (!ok || n < smallest || n > largest)
        return std::nullopt;
    return n;
}

// The message quotes the text as typed, untrimmed.
QString wrongNumber(const char *option, const QString &text, qint64 smallest, qint64 largest)
{
    return QStringLiteral("%1 must be a whole number from %2 to %3, not '%4'.")
        .arg(QLatin1String(option))
        .arg(smallest)
        .arg(largest)
        .arg(text);
}

// Why a typed number cannot be one of ours; nothing when it can.
std::optional<QString> badNumber(
    const char *option, const QString &text, int longest, const char *example)
{
    const QString t = text.trimmed();
    // The fault is judged on the trimmed text, the same text the options later keep.
    switch (TextForms::typedFault(t, longest)) {
    case TextForms::TypedFault::None: return std::nullopt;
    case TextForms::TypedFault::Empty:
        return QStringLiteral("%1 needs a number, such as %2.")
            .arg(QLatin1String(option), QLatin1String(example));
    case TextForms::TypedFault::ControlCharacter:
        return QStringLiteral("%1 takes a number without control characters.")
            .arg(QLatin1String(option));
    case TextForms::TypedFault::TooLong:
        return QStringLiteral("%1 takes a number of at most %2 characters; '%3' has %4.")
            .arg(QLatin1String(option))
            .arg(longest)
            .arg(t)
            .arg(t.size());
    }
    // Reached only if typedFault gives a value outside the four cases, which counts as no fault.
    return std::nullopt;
}

// Texts come from the database: a control character in one (an escape
// sequence, say) is shown, not sent to the terminal.
void out(const QString &line)
{
    std::printf("%s\n", qPrintable(TextForms::printable(line)));
}

void error(const QString &line)
{
    // Unlike out, error messages are not passed through TextForms::printable.
    std::fprintf(stderr, "%s\n", qPrintable(line));
}

// Rows laid out in columns two spaces apart; the columns in `right` are
// aligned right, the last is never padded.
QStringList table(const QList<QStringList> &rows, const QList<int> &right, int indent = 0)
{
    // Each column is as wide as its longest cell across all rows, headings included; rows may
    // differ in length, so the width list grows as needed.
    QList<qsizetype> width;
    for (const QStringList &r : rows)
        for (int i = 0; i < r.size(); ++i) {
            if (width.size() <= i)
                width << 0;
            width[i] = qMax(width[i], r[i].size());
        }
    QStringList lines;
    for (const QStringList &r : rows) {
        QString line(indent, u' ');
        for (int i = 0; i < r.size(); ++i) {
            if (i > 0)
                line += QStringLiteral("  ");
            const bool last = i == r.size() - 1;
            // Right-aligned columns are padded even when last; left-aligned ones are padded except
            // the last. With width 5, "ab" becomes "   ab" right and "ab   " left.
            if (right.contains(i))
                line += r[i].rightJustified(width[i]);
            else
                line += last ? r[i] : r[i].leftJustified(width[i]);
        }
        // Trailing spaces are dropped, such as those left by empty cells at the end of a row.
        while (line.endsWith(u' '))
            line.chop(1);
        lines << line;
    }
    return lines;
}

bool hasHistory(Connection &c)
{
    // Without the history tables, the upgrade message is printed, and each run returns 1.
    if (Schema::hasHistory(c))
        return true;
    error(HistoryView::upgradeNeeded());
    return false;
}

} // namespace

std::variant<HistoryOptions, QString> check(const HistoryArguments &a)
{
    HistoryOptions o;
    // The settlement number is checked first; ST/11 is the example the message shows when nothing
    // was given.
    if (const auto bad = badNumber("--history", a.number, NumberLength, "ST/11"))
        return *bad;
    o.number = a.number.trimmed();
    // Company and financial year must lie in 1..32767, so the casts to qint16 below cannot
    // overflow.
    constexpr qint64 LargestSmall = std::numeric_limits<qint16>::max();
    const auto company = wholeNumber(a.company, 1, LargestSmall);
    if (!company)
        return wrongNumber("--company", a.company, 1, LargestSmall);
    o.companyId = qint16(*company);
    const auto year = wholeNumber(a.financialYear, 1, LargestSmall);
    if (!year)
        return wrongNumber("--financial-year", a.financialYear, 1, LargestSmall);
    o.financialYear = qint16(*year);
    if (a.pdf) {
        // The report's own checks; its id is the settlement's, found later.
        const auto checked = ReportCommand::check({QStringLiteral("rptSettlementHistory"),
            QStringLiteral("1"), std::nullopt, a.company, a.user, *a.pdf});
        // A fault found by the report's check is returned as it stands; otherwise its options are
        // kept for run.
        if (const QString *wrong = std::get_if<QString>(&checked))
            return *wrong;
        o.pdf = std::get<ReportCommand::Options>(checked);
    }
    return o;
}

int run(Connection &c, const HistoryOptions &o)
{
    try {
        if (!hasHistory(c))
            return 1;
        // The settlement is found by company, financial year and its trimmed number.
        const std::optional<qint32> id =
            HistoryView::numbered(c, o.companyId, o.financialYear, o.number);
        if (!id) {
            error(QStringLiteral("No settlement is numbered %1 in company %2, financial year %3.")
                      .arg(o.number)
                      .arg(o.companyId)
                      .arg(o.financialYear));
            return 1;
        }
        if (o.pdf) {
            ReportCommand::Options report = *o.pdf;
            report.id = *id;
            // The PDF path prints nothing itself and returns writePdf's result.
            return ReportCommand::writePdf(c, report);
        }
        // The events are read once, used to describe the settlement and then printed below.
        const QList<History::Event> events = History::events(c, o.companyId, *id);
        const std::optional<HistoryView::Settlement> s =
            HistoryView::settlement(c, o.companyId, *id, events);
        if (!s) {
            error(QStringLiteral("Settlement %1 is no longer there.").arg(o.number));
            return 1;
        }
        QStringList about {
            TextForms::date(s->date), s->customer, s->source, HistoryView::status(*s)};
        // Empty parts are removed, so a settlement with only a date and a customer prints "(date,
        // customer)" with no empty gaps.
        about.removeAll(QString());
        out(QStringLiteral("History of settlement %1 (%2)")
                .arg(s->number, about.join(QStringLiteral(", "))));

        // heads holds a heading row plus one row per event. all holds a heading plus every event's
        // lines in order, and blocks keeps each event's lines apart.
        QList<QStringList> heads {{QStringLiteral("When"), QStringLiteral("User"),
            QStringLiteral("Action"), QStringLiteral("Reason")}};
        QList<QList<QStringList>> blocks;
        QList<QStringList> all {{QStringLiteral("Invoice No"), QStringLiteral("Location"),
            QStringLiteral("Before"), QStringLiteral("After")}};
        for (const History::Event &e : events) {
            heads << QStringList {
                HistoryView::when(e), e.userName, History::actionName(e.action), e.reason};
            QList<QStringList> lines;
            for (const History::Row &r : History::rows(c, e))
                lines << QStringList {r.invoiceNo, r.location, TextForms::amount(r.before),
                    TextForms::amount(r.after)};
            all << lines;
            blocks << lines;
        }
        // One layout for every block, so the columns line up down the page.
        const QStringList headLines = table(heads, {});
        // lineLines[0] is the heading; Before and After align right, and every line is indented
        // four spaces.
        const QStringList lineLines = table(all, {2, 3}, 4);
        out(QString());
        out(headLines[0]);
        // Block i starts in lineLines at 1 plus the sizes of earlier blocks: with blocks of 2 and
        // 3 lines, the first uses entries 1-2 and the second 3-5.
        qsizetype at = 1;
        for (int i = 0; i < events.size(); ++i) {
            out(headLines[i + 1]);
            // The line heading is repeated under each event's row.
            out(lineLines[0]);
            for (qsizetype k = 0; k < blocks[i].size(); ++k)
                out(lineLines[at + k]);
            at += blocks[i].size();
            out(QStringLiteral("    Settlement total %1 -> %2")
                    .arg(TextForms::amount(events[i].totalBefore),
                        TextForms::amount(events[i].totalAfter)));
        }
        return 0;
    } catch (const RuntimeError &e) {
        error(QStringLiteral("The history could not be read: ") + e.description());
        return 1;
    }
}

std::variant<TrailOptions, QString> check(const TrailArguments &a)
{
    TrailOptions o;
    if (const auto bad = badNumber("--invoice-history", a.invoiceNo, InvoiceNoLength, "SS903"))
        return *bad;
    o.invoiceNo = a.invoiceNo.trimmed();
    constexpr qint64 LargestId = std::numeric_limits<qint32>::max();
    // The shop is optional, and 0 is allowed; the message below calls it head office.
    if (a.shop) {
        const auto shop = wholeNumber(*a.shop, 0, LargestId);
        if (!shop)
            return wrongNumber("--shop", *a.shop, 0, LargestId);
        o.shopId = qint32(*shop);
    }
    constexpr qint64 LargestSmall = std::numeric_limits<qint16>::max();
    const auto company = wholeNumber(a.company, 1, LargestSmall);
    if (!company)
        return wrongNumber("--company", a.company, 1, LargestSmall);
    o.companyId = qint16(*company);
    return o;
}

int run(Connection &c, const TrailOptions &o)
{
    try {
        if (!hasHistory(c))
            return 1;
        const QList<InvoiceRef> invoices =
            History::invoicesNumbered(c, o.companyId, o.invoiceNo, o.shopId);
        // The suffix is empty with no shop given, " at head office" for shop 0, and " in shop n"
        // otherwise.
        if (invoices.isEmpty()) {
            error(QStringLiteral("No invoice is numbered %1 in company %2%3.")
                      .arg(o.invoiceNo)
                      .arg(o.companyId)
                      .arg(!o.shopId           ? QString()
                              : *o.shopId == 0 ? QStringLiteral(" at head office")
                                               : QStringLiteral(" in shop %1").arg(*o.shopId)));
            return 1;
        }
        // Each invoice matching the number gets its own section, with a blank line between
        // sections.
        for (int i = 0; i < invoices.size(); ++i) {
            const InvoiceRef &ref = invoices[i];
            const QList<History::TrailEntry> trail = History::trail(c, o.companyId, ref);
            if (i > 0)
                out(QString());
            // The place is the first trail row's location; with no trail, shop 0 is called Head
            // Quarters and any other shop is named by its number.
            const QString place = trail.isEmpty()
                ? (ref.shopId == 0 ? QStringLiteral("Head Quarters")
                                   : QStringLiteral("shop %1").arg(ref.shopId))
                : trail.first().row.location;
            out(QStringLiteral("Trail of invoice %1 (%2, %3)")
                    .arg(o.invoiceNo, QLatin1String(invoiceKindInfo(ref.kind).code), place));
            if (trail.isEmpty()) {
                out(QStringLiteral("No settlement has settled any of it."));
                continue;
            }
            QList<QStringList> rows {{QStringLiteral("When"), QStringLiteral("User"),
                QStringLiteral("Settlement"), QStringLiteral("Action"), QStringLiteral("Before"),
                QStringLiteral("After"), QStringLiteral("Settled"), QStringLiteral("Reason")}};
            for (const History::TrailEntry &t : trail)
                rows << QStringList {HistoryView::when(t.event), t.event.userName,
                    t.event.settlementNo, History::actionName(t.event.action),
                    TextForms::amount(t.row.before), TextForms::amount(t.row.after),
                    TextForms::amount(t.running), t.event.reason};
            out(QString());
            // Before, After and Settled align right; Settled shows the running total from each
            // trail entry.
            for (const QString &line : table(rows, {4, 5, 6}))
                out(line);
        }
        return 0;
    } catch (const RuntimeError &e) {
        error(QStringLiteral("The trail could not be read: ") + e.description());
        return 1;
    }
}

} // namespace HistoryCommand
