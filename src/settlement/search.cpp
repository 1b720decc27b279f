/*
 * Sorting, prefix finding and database searching for the settlement browser's grid. Cells compare
 * in one of two ways. Generically, numbers come before text and are ordered by value; otherwise
 * cells compare as upper-cased text, code unit by code unit. sortedRows builds one key per cell
 * and stable-sorts row indexes. findFirst binary-searches rows already sorted that way for the
 * first row whose prefix matches what was typed. searchAll builds the listing statement for a
 * search over one year's settlements.
 */
#include "search.h"

#include "settlementlist.h"

#include "textforms.h"

#include <algorithm>

namespace Search {

namespace {

// Upper case one code unit at a time: the length stays, so the first n
// characters of a cell fold to the first n characters of its folded text,
// and the search's prefixes follow the sort's order.
QString folded(QStringView text)
{
    QString s(text.size(), Qt::Uninitialized);
    QChar *out = s.data();
    for (const QChar c : text)
        *out++ = c.toUpper();
    return s;
}

// Code units are upper-cased pair by pair without building folded copies, and a string that is a
// prefix of the other sorts first, so "AB" comes before "ABC".
int compareFolded(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a[i].toUpper().unicode(), y = b[i].toUpper().unicode();
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

struct GenericKey {
    std::optional<Money> number;
    QString text; // folded, for cells that are no number
};

// A cell that converts as a number keeps only its number; its text is folded only when conversion
// fails.
GenericKey genericKey(QStringView cell)
{
    const QStringView trimmed = cell.trimmed();
    GenericKey key;
    key.number = TextForms::convert(trimmed);
    if (!key.number)
        key.text = folded(trimmed);
    return key;
}

// Ascending, every number sorts before any text, so "12" comes before "ABC"; the descending flip
// reverses that too. Two texts compare by their folded code units.
int compareGeneric(const GenericKey &a, const GenericKey &b)
{
    if (a.number && b.number)
        return *a.number < *b.number ? -1 : (*b.number < *a.number ? 1 : 0);
    if (a.number || b.number)
        return a.number ? -1 : 1;
    return QStringView(a.text).compare(QStringView(b.text));
}

bool isGeneric(SortMode mode)
{
    return mode == SortMode::GenericAscending || mode == SortMode::GenericDescending;
}
bool isDescending(SortMode mode)
{
    return mode == SortMode::GenericDescending || mode == SortMode::StringDescending;
}

} // namespace

bool isNumeric(QStringView text)
{
    return TextForms::convert(text.trimmed()).has_value();
}

int sortColumn(const QString &heading, int column)
{
    // A heading containing "date" in any case sorts by column 1 instead of the column clicked.
    return heading.contains(u"date", Qt::CaseInsensitive) ? 1 : column;
}

SortMode sortMode(bool ascending, QStringView currentCell)
{
    // The current cell alone chooses the mode: a numeric cell sorts the whole column generically,
    // and any other cell sorts it as text.
    const bool numeric = isNumeric(currentCell);
    if (ascending)
        return numeric ? SortMode::GenericAscending : SortMode::StringAscending;
    return numeric ? SortMode::GenericDescending : SortMode::StringDescending;
}

int compareCells(SortMode mode, QStringView a, QStringView b)
{
    const int c = isGeneric(mode) ? compareGeneric(genericKey(a), genericKey(b))
                                  : compareFolded(a.trimmed(), b.trimmed());
    return isDescending(mode) ? -c : c;
}

std::vector<int> sortedRows(int first, int last, const CellReader &cell, SortMode mode)
{
    // Each cell is read and folded once; the sort then compares plain keys.
    const int count = std::max(0, last - first + 1);
    std::vector<int> order(count);
    for (int i = 0; i < count; ++i)
        order[i] = i;
    const bool descending = isDescending(mode);
    if (isGeneric(mode)) {
        std::vector<GenericKey> keys(count);
        for (int i = 0; i < count; ++i)
            keys[i] = genericKey(cell(first + i));
        // With descending the test becomes c > 0 rather than negating the order, so stable_sort
        // still keeps rows with equal keys in their original order.
        std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
            const int c = compareGeneric(keys[x], keys[y]);
            return descending ? c > 0 : c < 0;
        });
    } else {
        std::vector<QString> keys(count);
        for (int i = 0; i < count; ++i)
            keys[i] = folded(QStringView(cell(first + i)).trimmed());
        std::stable_sort(order.begin(), order.end(), [&](int x, int y) {
            const int c = QStringView(keys[x]).compare(QStringView(keys[y]));
            return descending ? c > 0 : c < 0;
        });
    }
    // The sort works on offsets from `first`; adding it back gives grid rows. For example, first 1
    // with order {2, 0, 1} gives {3, 1, 2}.
    for (int &row : order)
        row += first;
    return order;
}

// Searches rows 1 to rows - 1, leaving row 0 out, and the middle row decides whether the column is
// read as numbers. Each probe compares only the trimmed cell's first typed.size() characters. On a
// match it keeps looking lower, so the earliest matching row is returned: "AB" over "AA", "ABX",
// "ABY", "B" finds "ABX".
std::optional<int> findFirst(int rows, const CellReader &cell, const QString &typed)
{
    const int first = 1, last = rows - 1;
    if (last < first)
        return std::nullopt;
    const bool numeric = isNumeric(cell(rows / 2));
    const QString target = typed.trimmed();
    const Money targetNumber = TextForms::read(target);
    std::optional<int> found;
    int lo = first, hi = last;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const QString text = cell(mid);
        const QStringView key = QStringView(text).trimmed().left(typed.size());
        int c;
        if (numeric) {
            // In numeric mode the cell's prefix is read as a number and compared by value with the
            // typed number.
            const Money value = TextForms::read(key);
            c = value < targetNumber ? -1 : (targetNumber < value ? 1 : 0);
        } else {
            c = compareFolded(key, target);
        }
        if (c > 0) {
            hi = mid - 1;
        } else if (c < 0) {
            lo = mid + 1;
        } else {
            found = mid;
            hi = mid - 1;
        }
    }
    return found;
}

// Wraps the text in % signs and puts a backslash before each backslash, % and _, so "a_b" becomes
// "%a\_b%".
QString containsPattern(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + 2);
    escaped += u'%';
    for (const QChar c : text) {
        if (c == u'\\' || c == u'%' || c == u'_')
            escaped += u'\\';
        escaped += c;
    }
    escaped += u'%';
    return escaped;
}

std::optional<SettlementList::Listing> searchAll(
    const Connection &connection, const Request &request)
{
    // Parameters are appended in the same order as their placeholders are written: company and
    // year, then the department unless it is 0, then either the from date or the search values.
    SettlementList::Listing q;
    // The customer comes first: SQLite joins in the written order after a
    // cross join, so a customer's name is tested before the source documents
    // are looked up; PostgreSQL plans the order itself.
    q.selection = SettlementList::columns() +
        QStringLiteral("from CustomerSettlementHeader cs cross join aCustomerMaster c ") +
        SettlementList::sourceJoins() +
        QStringLiteral("where cs.CompanyID = ? and cs.CustomerID = c.CustomerID "
                       "and c.companyid = cs.companyid and cs.FinancialID = ? ");
    q.params << request.companyId << request.financialId;
    if (request.departmentId != 0) {
        q.selection += QStringLiteral("and cs.DepartmentID = ? ");
        q.params << request.departmentId;
    }
    const QString &t = request.text;
    // With no text the list is limited to settlements dated on or after fromDate; with text there
    // is no lower date bound. The heading must match as written after trimming, and a heading that
    // matches none of the cases adds no filter.
    if (t.isEmpty()) {
        q.selection += QStringLiteral("and cs.CSDate >= ? ");
        q.params << request.fromDate;
    } else {
        const QString pattern = containsPattern(t);
        const QString heading = request.heading.trimmed();
        auto contains = [&](const QString &expression) {
            q.selection +=
                QStringLiteral("and ") + connection.dialect().containsText(expression) + u' ';
            q.params << pattern;
        };
        if (heading == u"Settlment No") {
            contains(QStringLiteral("cs.CSNo"));
        } else if (heading == u"Customer Name") {
            contains(QStringLiteral("c.CustomerName"));
        } else if (heading == u"Date") {
            // The date is rendered as text with the separator the user typed: "-" if the text has
            // one, otherwise "/".
            contains(connection.dialect().dateAsText(
                QStringLiteral("cs.CSDate"), t.contains(u'-') ? u'-' : u'/'));
        } else if (heading == u"Ref No") {
            // One pattern is bound per Ref No column, four in all, because each contains test has
            // its own placeholder.
            QStringList any;
            for (const char *column :
                {"r.ReceiptNo", "dcn.dcnno", "g.grnhgoodsreturnnoteno", "spi.IhInvoiceNo"}) {
                any << connection.dialect().containsText(QLatin1String(column));
                q.params << pattern;
            }
            q.selection +=
                QStringLiteral("and (") + any.join(QStringLiteral(" or ")) + QStringLiteral(") ");
        } else if (heading == u"Cancelled") {
            // Y is tested first, so text containing both letters searches cancelled settlements.
            // Text with neither letter gives no statement at all.
            const QString flag = t.trimmed().toUpper();
            if (flag.contains(u'Y'))
                q.params << 1;
            else if (flag.contains(u'N'))
                q.params << 0;
            else
                return std::nullopt;
            q.selection += QStringLiteral("and cs.cancelled = ? ");
        }
    }
    // The highest numbers: longer numbers after shorter ones, then by text.
    q.order = QStringLiteral("order by length(cs.CSNo) desc, ") +
        connection.textOrder(QStringLiteral("cs.CSNo")) +
        QStringLiteral(" desc limit %1").arg(MaxSearchRows);
    return q;
}

std::optional<BoundQuery> searchAllQuery(const Connection &connection, const Request &request)
{
    // A Cancelled search that names neither Y nor N gives no statement here either.
    const std::optional<SettlementList::Listing> listing = searchAll(connection, request);
    if (!listing)
        return std::nullopt;
    return listing->statement();
}

} // namespace Search
