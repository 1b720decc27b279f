/*
 * Turns a report file and a caller's request into a Report holding what drawing needs: the parsed
 * definition, typed parameter values, the rows, and every layout text compiled into pieces.
 * Report::open runs the steps in a fixed order. Parameters are converted first, because the
 * selection formulas and {?name} placeholders look them up. The rows come next, from a query or
 * from the component's own rows, because grouping and placeholders resolve column names through
 * m_columnIndex. The seven sections are compiled last. Any problem is thrown as a RuntimeError
 * naming the file, so open either returns a complete Report or none.
 */
#include "report.h"

#include "connection.h"
#include "money.h"
#include "reportfiles.h"
#include "selectionformula.h"

#include <QRegularExpression>
#include <QSet>
#include <memory>

namespace {

// Every error of this file is thrown with the report files' error source and one of their error
// numbers.
[[noreturn]] void fail(qint32 number, const QString &description)
{
    throw RuntimeError(number, ReportFiles::ErrorSource, description);
}

// Converts a value given for a parameter to the type the file declares. Text keeps the value's own
// text, and null becomes an empty string. Integer and Number both accept a whole number, read as
// qlonglong after trimming; Number also accepts an amount Money can parse. So "12" gives 12 for
// either type, while "12.50" gives a Money for Number and throws BadParameter for Integer, quoting
// the trimmed text.
QVariant convert(const ReportParameter &p, const QVariant &value, const QString &fileName)
{
    if (p.type == ReportParameter::Type::Text)
        return value.isNull() ? QString() : value.toString();
    const QString text = value.toString().trimmed();
    bool whole = false;
    const qlonglong n = text.toLongLong(&whole);
    if (whole)
        return n;
    if (p.type == ReportParameter::Type::Number) {
        if (const std::optional<Money> m = Money::parse(text))
            return QVariant::fromValue(*m);
    }
    fail(ReportFiles::ErrorNumber::BadParameter,
        QStringLiteral("Report file '%1': parameter %2 expects %3, not '%4'")
            .arg(fileName, p.name,
                p.type == ReportParameter::Type::Integer ? QStringLiteral("a whole number")
                                                         : QStringLiteral("a number"),
                text));
}

} // namespace

// Only the first two ';'-separated parts are used: the trimmed name and the value as written; a
// flag after them is dropped. A text without ';' gives an empty value.
void ReportRequest::addParameterText(const QString &text)
{
    const QStringList parts = text.split(u';');
    named.append({parts.value(0).trimmed(), parts.value(1)});
}

Report Report::open(Connection &session, const ReportRequest &request, const ReportLogOn &logOn)
{
    Report r;
    r.m_path = ReportFiles::resolve(request.path);
    r.m_definition = ReportDefinition::parse(ReportFiles::read(request.path), r.m_path);
    const ReportDefinition &d = r.m_definition;
    // An empty request title falls back to the file's own title, and the print time is taken once,
    // when the report opens.
    r.m_title = request.title.isEmpty() ? d.title : request.title;
    r.m_printedAt = QDateTime::currentDateTime();

    // Positional values fill parameters 1, 2, ... in order; a value past the last declared
    // parameter throws.
    for (int i = 0; i < request.positional.size(); ++i) {
        const ReportParameter *p = d.parameter(i + 1);
        if (!p)
            fail(ReportFiles::ErrorNumber::BadParameter,
                QStringLiteral("Report file '%1' has no parameter %2").arg(r.m_path).arg(i + 1));
        r.m_parameters.insert(p->name.toLower(), convert(*p, request.positional[i], r.m_path));
    }
    // Named values come after the positional ones and are looked up without case; because insert
    // replaces, a parameter given both ways keeps its named value.
    for (const auto &[name, value] : request.named) {
        const ReportParameter *p = d.parameter(name);
        if (!p)
            fail(ReportFiles::ErrorNumber::BadParameter,
                QStringLiteral("Report file '%1' has no parameter named %2").arg(r.m_path, name));
        r.m_parameters.insert(p->name.toLower(), convert(*p, value, r.m_path));
    }
    // Parameters still without a value take the file's default, converted like a given value; one
    // with neither throws, so afterwards m_parameters holds every declared parameter.
    for (const ReportParameter &p : d.parameters) {
        if (r.m_parameters.contains(p.name.toLower()))
            continue;
        if (!p.defaultValue.isValid())
            fail(ReportFiles::ErrorNumber::BadParameter,
                QStringLiteral("Report file '%1' needs a value for parameter %2")
                    .arg(r.m_path, p.name));
        r.m_parameters.insert(p.name.toLower(), convert(p, p.defaultValue, r.m_path));
    }

    // A file that reads "rows NAME" takes the request's rows; a query file refuses handed-over
    // rows rather than ignoring them.
    if (!d.rows.isEmpty()) {
        r.takeRows(request);
    } else {
        if (request.rows)
            fail(ReportFiles::ErrorNumber::BadReport,
                QStringLiteral("Report file '%1' shows the component's rows of %2: it reads them "
                               "with \"rows %2\", not with a query")
                    .arg(r.m_path, request.rows->name));
        r.query(session, request, logOn);
    }

    // The group column must be one the rows carry; it is kept as an index into each row, with -1
    // meaning no grouping.
    if (!d.groupBy.isEmpty()) {
        r.m_groupColumn = r.m_columnIndex.value(d.groupBy, -1);
        if (r.m_groupColumn < 0)
            fail(ReportFiles::ErrorNumber::BadReport,
                QStringLiteral("Report file '%1' groups by %2, which the query does not read")
                    .arg(r.m_path, d.groupBy));
    }
    // Sections are compiled only now, when both the parameters and the column indexes are known;
    // each section's name is passed on for error texts and for the page-number check.
    r.m_pageHeader = r.compile(d.pageHeader, QStringLiteral("page header"));
    r.m_reportHeader = r.compile(d.reportHeader, QStringLiteral("report header"));
    r.m_groupHeader = r.compile(d.groupHeader, QStringLiteral("group header"));
    r.m_details = r.compile(d.details, QStringLiteral("details"));
    r.m_groupFooter = r.compile(d.groupFooter, QStringLiteral("group footer"));
    r.m_reportFooter = r.compile(d.reportFooter, QStringLiteral("report footer"));
    r.m_pageFooter = r.compile(d.pageFooter, QStringLiteral("page footer"));
    return r;
}

// Builds and runs the report's query, then stores the lower-case column names, their indexes and
// every row. The session's connection is used unless the file names a data source; then a new
// Connection opened from the log-on settings is owned by own and lasts only until this method
// returns, after all rows have been copied.
void Report::query(Connection &session, const ReportRequest &request, const ReportLogOn &logOn)
{
    const ReportDefinition &d = m_definition;
    std::unique_ptr<Connection> own;
    Connection *connection = &session;
    if (!d.dataSource.isEmpty()) {
        own = std::make_unique<Connection>();
        const DatabaseAddress address = logOn.addressFor(d.dataSource);
        QString error;
        // Like --database, a data source that is no database is refused, never created.
        if (!own->open(address, &error)) {
            // The password is masked in the driver's message before it goes into the error text.
            if (!logOn.password.isEmpty())
                error.replace(logOn.password, QStringLiteral("****"));
            fail(ReportFiles::ErrorNumber::DataSource,
                QStringLiteral("Cannot open the data source '%1' of report file '%2': %3")
                    .arg(address.shown(), m_path, error));
        }
        connection = own.get();
    }

    // The columns of every table the formulas may name, as the database has them.
    QHash<QString, QSet<QString>> known;
    // "where 1 = 0" selects no rows, yet the record set still reports the table's fields, which is
    // all the lookup needs.
    for (const QString &table : d.tables) {
        RecordSet rs =
            connection->openRecordSet(QStringLiteral("select * from %1 where 1 = 0").arg(table));
        QSet<QString> columns;
        for (int i = 0; i < rs.fieldCount(); ++i)
            columns.insert(rs.fieldName(i).toLower());
        known.insert(table.toLower(), columns);
    }
    // Lets formulas name only the table and column pairs found above, answering with the
    // lower-case qualified name, so Customer.Name becomes customer.name; an unknown pair gives no
    // answer.
    const SelectionFormula::FieldLookup fields =
        [&](const QString &table, const QString &column) -> std::optional<QString> {
        const auto it = known.constFind(table.toLower());
        if (it == known.cend() || !it->contains(column.toLower()))
            return std::nullopt;
        return table.toLower() + u'.' + column.toLower();
    };
    // Formulas read parameter values by case-insensitive name from the values open has already
    // converted.
    const SelectionFormula::ParameterLookup parameters =
        [&](const QString &name) -> std::optional<QVariant> {
        const auto it = m_parameters.constFind(name.toLower());
        if (it == m_parameters.cend())
            return std::nullopt;
        return *it;
    };
    const SelectionFormula::Condition fromFile =
        SelectionFormula::translate(d.where, fields, parameters);
    const SelectionFormula::Condition asked =
        SelectionFormula::translate(request.selectionFormula, fields, parameters);

    QString sql = QStringLiteral("select ") + d.select + QStringLiteral("\nfrom ") + d.from;
    QVariantList values;
    QStringList conditions;
    // The file's own condition comes before the caller's, and each is put in parentheses so an
    // "or" inside one cannot reach the other; their values are appended in the same order,
    // matching the order of the conditions in the text. Two conditions give "where (a) and (b)".
    for (const SelectionFormula::Condition *c : {&fromFile, &asked}) {
        if (c->sql.isEmpty())
            continue;
        conditions << u'(' + c->sql + u')';
        values << c->values;
    }
    if (!conditions.isEmpty())
        sql += QStringLiteral("\nwhere ") + conditions.join(QStringLiteral(" and "));
    if (!d.orderBy.trimmed().isEmpty())
        sql += QStringLiteral("\norder by ") + d.orderBy;

    RecordSet rs = connection->openRecordSet(sql, values);
    // Column names are stored lower case with their position, so later lookups by name ignore
    // case.
    for (int i = 0; i < rs.fieldCount(); ++i) {
        m_columns << rs.fieldName(i).toLower();
        m_columnIndex.insert(m_columns.last(), i);
    }
    const int width = rs.fieldCount();
    // Each row is copied into m_rows, so the rows remain after the record set is closed.
    for (; !rs.eof(); rs.moveNext()) {
        QVariantList row;
        row.reserve(width);
        for (int i = 0; i < width; ++i)
            row << rs.field(i);
        m_rows << row;
    }
    rs.close();
}

// The request must carry rows under the name the file reads, compared without case, and no
// selection formula. Columns are indexed by their position in the request's column list.
void Report::takeRows(const ReportRequest &request)
{
    const ReportDefinition &d = m_definition;
    if (!request.rows || request.rows->name.compare(d.rows, Qt::CaseInsensitive) != 0)
        fail(ReportFiles::ErrorNumber::BadReport,
            QStringLiteral("Report file '%1' shows the rows of %2, which only the component "
                           "hands over")
                .arg(m_path, d.rows));
    // The rows are the component's own: a formula has nothing to select from.
    if (!request.selectionFormula.trimmed().isEmpty())
        fail(ReportFiles::ErrorNumber::BadFormula,
            QStringLiteral("Report file '%1' shows the rows of %2, which take no selection "
                           "formula")
                .arg(m_path, d.rows));
    for (const QString &column : request.rows->columns) {
        m_columns << column.toLower();
        m_columnIndex.insert(m_columns.last(), int(m_columns.size()) - 1);
    }
    m_rows = request.rows->values;
}

// Column names match without case; an unknown column or a row outside 0 to rowCount() - 1 gives an
// invalid QVariant.
QVariant Report::value(int row, const QString &column) const
{
    const int c = m_columnIndex.value(column.toLower(), -1);
    return c >= 0 && row >= 0 && row < m_rows.size() ? m_rows[row][c] : QVariant();
}

QVariant Report::parameterValue(const QString &name) const
{
    return m_parameters.value(name.toLower());
}

// Compiles every part of every element, keeping the element itself beside its compiled parts; name
// reaches the text compiler as where.
Report::Section Report::compile(const ReportSection &section, const QString &name) const
{
    Section compiled;
    for (const ReportElement &e : section.elements) {
        Element c {e, {}};
        for (const QString &part : e.parts)
            c.parts << compile(part, name);
        compiled << c;
    }
    return compiled;
}

// Splits a layout text into pieces: the text between placeholders becomes Literal pieces and each
// {...} one resolved piece. A placeholder holds a field, ?parameter, page, pages, printdate,
// printtime, sum(column) or count(column), optionally followed by :format. Names are resolved to
// column indexes or checked against the parameters here, so an unknown name throws when the report
// opens. For example "Total: {sum(amount)}" gives Literal "Total: " and a Sum piece over the
// amount column with the Amount format.
Report::Template Report::compile(const QString &text, const QString &where) const
{
    // Matches braces with no brace inside, so each placeholder is an innermost pair.
    static const QRegularExpression placeholder(QStringLiteral("\\{([^{}]*)\\}"));
    static const QRegularExpression aggregate(
        QStringLiteral("^(sum|count)\\s*\\(\\s*([A-Za-z_][A-Za-z0-9_]*)\\s*\\)$"),
        QRegularExpression::CaseInsensitiveOption);
    auto bad = [&](const QString &what) {
        fail(ReportFiles::ErrorNumber::BadReport,
            QStringLiteral("Report file '%1', %2: %3").arg(m_path, where, what));
    };
    Template t;
    qsizetype last = 0;
    auto it = placeholder.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        if (m.capturedStart() > last)
            t << Piece {Piece::Literal, Piece::Plain, text.mid(last, m.capturedStart() - last), -1};
        last = m.capturedEnd();
        QString inner = m.captured(1).trimmed();
        Piece p;
        // The last colon splits off the format: "{ total : Amount }" gives the field total with
        // the Amount format; "text" leaves Plain, and any other format throws.
        const qsizetype colon = inner.lastIndexOf(u':');
        if (colon >= 0) {
            const QString format = inner.mid(colon + 1).trimmed().toLower();
            inner = inner.left(colon).trimmed();
            if (format == u"amount")
                p.format = Piece::Amount;
            else if (format == u"date")
                p.format = Piece::Date;
            else if (format == u"number")
                p.format = Piece::Number;
            else if (format != u"text")
                bad(QStringLiteral(
                    "{%1} has the format \"%2\"; formats are amount, date, number and text")
                        .arg(m.captured(1), format));
        }
        const QString lower = inner.toLower();
        // The parameter's name is stored lower case in text and must be a key of m_parameters,
        // which open has already filled.
        if (inner.startsWith(u'?')) {
            p.kind = Piece::Parameter;
            p.text = inner.mid(1).trimmed().toLower();
            if (!m_parameters.contains(p.text))
                bad(QStringLiteral("{%1} names no parameter of the report").arg(m.captured(1)));
        } else if (lower == u"page" || lower == u"pages") {
            // Page and pages are accepted only in the page header and page footer sections.
            if (where != u"page header" && where != u"page footer")
                bad(QStringLiteral("{%1} belongs in the page header or footer").arg(inner));
            p.kind = lower == u"page" ? Piece::Page : Piece::Pages;
        } else if (lower == u"printdate" || lower == u"printtime") {
            p.kind = lower == u"printdate" ? Piece::PrintDate : Piece::PrintTime;
        } else if (const auto a = aggregate.match(inner); a.hasMatch()) {
            p.kind = a.captured(1).toLower() == u"sum" ? Piece::Sum : Piece::Count;
            p.column = m_columnIndex.value(a.captured(2).toLower(), -1);
            if (p.column < 0)
                bad(QStringLiteral("{%1} adds up a field the query does not read")
                        .arg(m.captured(1)));
            // A sum without a format is shown as an amount; count keeps Plain.
            if (p.kind == Piece::Sum && p.format == Piece::Plain)
                p.format = Piece::Amount;
        } else {
            // Anything else is a field name, matched without case against the columns read.
            p.kind = Piece::Field;
            p.column = m_columnIndex.value(lower, -1);
            if (p.column < 0)
                bad(QStringLiteral("{%1} is not a field the query reads").arg(m.captured(1)));
        }
        t << p;
    }
    // Text after the last placeholder, or a text with none, ends the template as one literal
    // piece; an empty text gives an empty template.
    if (last < text.size())
        t << Piece {Piece::Literal, Piece::Plain, text.mid(last), -1};
    return t;
}
