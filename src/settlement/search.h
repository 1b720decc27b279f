#pragma once

#include "connection.h"
#include "settlementlist.h"

#include <QDate>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

// Sorting and searching the settlement list: the order of the grid's cells,
// the search for the first row that starts with a typed text, and the
// statement that fetches settlements filtered on one column.
namespace Search {

// The grid's sort modes, numbered as the flex grid numbers them.
enum class SortMode {
    GenericAscending = 1,
    GenericDescending = 2,
    StringAscending = 7,
    StringDescending = 8,
};

// Reads the text of one cell of the column being sorted or searched.
using CellReader = std::function<QString(int row)>;

// Search All fetches at most this many settlements.
constexpr int MaxSearchRows = 1000;

// A text the grid treats as a number: the whole trimmed text reads as one.
bool isNumeric(QStringView text);

// The column a heading sorts: date headings sort by the settlement number.
int sortColumn(const QString &heading, int column);
// The mode for a direction, from the kind of the current row's cell.
SortMode sortMode(bool ascending, QStringView currentCell);

// Negative, zero or positive as a sorts before, with or after b in mode's
// ascending order. Strings compare without regard to case, as the search
// compares them; generic mode puts numbers by value before texts.
int compareCells(SortMode mode, QStringView a, QStringView b);

// The rows first..last (inclusive) in sorted order; equal cells keep their order.
std::vector<int> sortedRows(int first, int last, const CellReader &cell, SortMode mode);

// The first data row of a grid of `rows` rows (the heading row counted),
// sorted by StringAscending on the column, whose trimmed cell starts with the
// trimmed text; nothing when none does. The cell's prefix is as long as the
// text as typed. When the cell of the middle row is a number, the leading
// numbers of prefix and text are compared; otherwise the texts, without
// regard to case. About log2(rows) cells are read.
std::optional<int> findFirst(int rows, const CellReader &cell, const QString &typed);

// What Search All looks for.
struct Request {
    qint16 companyId = 0;
    qint16 departmentId = 0; // 0: every department
    qint16 financialId = 0;
    QDate fromDate; // the browser's window, used when the text is empty
    QString heading; // the chosen column's heading
    QString text; // as typed
};

// The list for Search All: the company's settlements of the year that match
// the text in the heading's column, the highest numbers first, at most
// MaxSearchRows. Nothing when the text cannot name a cancelled state.
std::optional<SettlementList::Listing> searchAll(
    const Connection &connection, const Request &request);
// Its statement.
std::optional<BoundQuery> searchAllQuery(const Connection &connection, const Request &request);

// A text for `like` that matches itself only: wildcards and the escape
// character escaped, wrapped in % for a match anywhere.
QString containsPattern(const QString &text);

} // namespace Search
