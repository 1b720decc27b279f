/*
 * Parses the line-based report file format into a ReportDefinition. Each unindented line starts
 * with a keyword: a setting such as title, paper, parameter or group by; a query clause (select,
 * from, where, order by) that indented lines continue; rows; or a section name whose indented
 * lines are layout elements. parse tracks the open clause and section with two pointers, closes
 * both at each unindented line, and finally checks that the file has a query or takes the
 * component's rows. Errors are thrown with the file name and line number.
 */
#include "reportdefinition.h"

#include "connection.h"
#include "reportfiles.h"

#include <QRegularExpression>

namespace {

[[noreturn]] void fail(const QString &fileName, int line, const QString &what)
{
    throw RuntimeError(ReportFiles::ErrorNumber::BadReport, ReportFiles::ErrorSource,
        QStringLiteral("Report file '%1', line %2: %3").arg(fileName).arg(line).arg(what));
}

// Splits on "|" outside braces, so "{x:amount}" stays whole.
QStringList splitParts(const QString &text)
{
    QStringList parts;
    QString current;
    int depth = 0;
    for (const QChar c : text) {
        if (c == u'{')
            ++depth;
        else if (c == u'}' && depth > 0)
            --depth;
        if (c == u'|' && depth == 0) {
            parts << current.trimmed();
            current.clear();
        } else {
            current += c;
        }
    }
    parts << current.trimmed();
    return parts;
}

// The first word (or the two words of "order by", "page header", ...) and the rest.
std::pair<QString, QString> keyAndRest(const QString &line)
{
    // Two-word keys take any spacing and case: simplified() and toLower() bring "Order   By" to
    // "order by", and \b keeps "page headers" from matching.
    static const QRegularExpression twoWords(
        QStringLiteral("^(order\\s+by|group\\s+by|page\\s+header|page\\s+footer|report\\s+header|"
                       "report\\s+footer|group\\s+header|group\\s+footer)\\b\\s*(.*)$"),
        QRegularExpression::CaseInsensitiveOption);
    if (const auto m = twoWords.match(line); m.hasMatch())
        return {m.captured(1).toLower().simplified(), m.captured(2).trimmed()};
    // Other keys end at the first whitespace; a one-word line has an empty rest.
    const qsizetype space = line.indexOf(QRegularExpression(QStringLiteral("\\s")));
    if (space < 0)
        return {line.toLower(), QString()};
    return {line.left(space).toLower(), line.mid(space).trimmed()};
}

} // namespace

ReportDefinition ReportDefinition::parse(const QString &text, const QString &fileName)
{
    ReportDefinition d;
    d.fileName = fileName;
    QString *continued = nullptr; // select, from, where, order by: indented lines go on
    ReportSection *section = nullptr;
    const QStringList lines = text.split(u'\n');
    for (int n = 1; n <= lines.size(); ++n) {
        QString raw = lines[n - 1];
        // A trailing carriage return is dropped, so files with Windows line ends parse the same.
        if (raw.endsWith(u'\r'))
            raw.chop(1);
        const QString line = raw.trimmed();
        // Blank and comment lines are skipped without closing an open clause or section.
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        // line is not empty here, so raw has a first character.
        const bool indented = raw[0].isSpace();
        // Inside a select, from, where or order by clause, an indented line is appended to that
        // clause on a new line.
        if (indented && continued) {
            *continued += u'\n' + line;
            continue;
        }
        const auto [key, rest] = keyAndRest(line);
        // Any other indented line is a layout element of the section opened last, its first word
        // giving the element kind.
        if (indented) {
            if (!section)
                fail(fileName, n,
                    QStringLiteral("an indented line belongs under a section such as \"details\""));
            ReportElement e;
            const QStringList parts = splitParts(rest);
            if (key == u"heading")
                e.kind = ReportElement::Kind::Heading;
            else if (key == u"subheading")
                e.kind = ReportElement::Kind::Subheading;
            else if (key == u"text")
                e.kind = ReportElement::Kind::Text;
            else if (key == u"rule")
                e.kind = ReportElement::Kind::Rule;
            else if (key == u"pair")
                e.kind = ReportElement::Kind::Pair;
            else if (key == u"line")
                e.kind = ReportElement::Kind::Line;
            else if (key == u"total")
                e.kind = ReportElement::Kind::Total;
            else if (key == u"column")
                e.kind = ReportElement::Kind::Column;
            else
                fail(fileName, n, QStringLiteral("\"%1\" is not a layout element").arg(key));
            switch (e.kind) {
            case ReportElement::Kind::Heading:
            case ReportElement::Kind::Subheading:
            // Heading, subheading and text keep the whole rest as one part, so a "|" in them is
            // not split.
            case ReportElement::Kind::Text: e.parts = QStringList {rest}; break;
            case ReportElement::Kind::Rule: break;
            case ReportElement::Kind::Pair:
            case ReportElement::Kind::Total:
                if (parts.size() != 2)
                    fail(fileName, n,
                        QStringLiteral("%1 needs a label and a value: label | value").arg(key));
                e.parts = parts;
                // Pairs and totals are right aligned.
                e.alignment = Qt::AlignRight;
                break;
            case ReportElement::Kind::Line:
                if (parts.size() > 3)
                    fail(fileName, n,
                        QStringLiteral("a line has at most three parts: left | centre | right"));
                e.parts = parts;
                // A line always ends with three parts, padded with empty strings for a missing
                // centre or right.
                while (e.parts.size() < 3)
                    e.parts << QString();
                break;
            case ReportElement::Kind::Column: {
                if (section != &d.details)
                    fail(fileName, n, QStringLiteral("columns belong under \"details\""));
                if (parts.size() < 3 || parts.size() > 4)
                    fail(fileName, n,
                        QStringLiteral("a column reads: heading | value | width in per cent [| "
                                       "left, right or centre]"));
                bool ok = false;
                e.width = parts[2].toInt(&ok);
                if (!ok || e.width <= 0 || e.width > 100)
                    fail(fileName, n,
                        QStringLiteral("the width of a column is a per cent from 1 to 100"));
                const QString align = parts.value(3).toLower();
                if (align.isEmpty() || align == u"left")
                    e.alignment = Qt::AlignLeft;
                else if (align == u"right")
                    e.alignment = Qt::AlignRight;
                else if (align == u"centre" || align == u"center")
                    e.alignment = Qt::AlignHCenter;
                else
                    fail(fileName, n, QStringLiteral("a column is aligned left, right or centre"));
                // Only heading and value stay as parts; width and alignment are held in their own
                // fields.
                e.parts = parts.mid(0, 2);
                break;
            }
            }
            // Details may hold columns only, just as columns may appear only in details.
            if (e.kind != ReportElement::Kind::Column && section == &d.details)
                fail(fileName, n, QStringLiteral("\"details\" holds columns only"));
            section->elements << e;
            continue;
        }
        // Any unindented line closes the open clause and section.
        continued = nullptr;
        section = nullptr;
        if (key == u"title") {
            d.title = rest;
        } else if (key == u"paper") {
            // Paper words may come in any order, split by spaces or commas; a later word overrides
            // an earlier one, and a size is stored as A4, A5, Letter or Legal.
            const QStringList words = rest.toLower().split(
                QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
            for (const QString &w : words) {
                if (w == u"landscape")
                    d.landscape = true;
                else if (w == u"portrait")
                    d.landscape = false;
                else if (w == u"a4" || w == u"a5" || w == u"letter" || w == u"legal")
                    d.paper = w.toUpper() == u"LETTER" ? QStringLiteral("Letter")
                        : w == u"legal"                ? QStringLiteral("Legal")
                                                       : w.toUpper();
                else
                    fail(fileName, n,
                        QStringLiteral("paper is A4, A5, Letter or Legal, portrait or landscape"));
            }
        } else if (key == u"datasource") {
            d.dataSource = rest;
        } else if (key == u"parameter") {
            static const QRegularExpression form(
                QStringLiteral(
                    "^(\\d+)\\s+([A-Za-z_][A-Za-z0-9_]*)\\s+(text|integer|number)\\b\\s*(.*)$"),
                QRegularExpression::CaseInsensitiveOption);
            const auto m = form.match(rest);
            if (!m.hasMatch())
                fail(fileName, n,
                    QStringLiteral(
                        "a parameter reads: position name text|integer|number [default]"));
            ReportParameter p;
            p.position = m.captured(1).toInt();
            p.name = m.captured(2);
            const QString type = m.captured(3).toLower();
            p.type = type == u"integer" ? ReportParameter::Type::Integer
                : type == u"number"     ? ReportParameter::Type::Number
                                        : ReportParameter::Type::Text;
            // A default is kept as its text and converted to the parameter's type only when the
            // report opens.
            if (!m.captured(4).isEmpty())
                p.defaultValue = m.captured(4);
            // Positions must run 1, 2, 3, ... in file order, so parameter(position) can index the
            // list directly; names must differ ignoring case.
            if (p.position != d.parameters.size() + 1)
                fail(fileName, n, QStringLiteral("parameters are numbered 1, 2, 3, ... in order"));
            if (d.parameter(p.name))
                fail(fileName, n, QStringLiteral("parameter %1 is named twice").arg(p.name));
            d.parameters << p;
        } else if (key == u"tables") {
            d.tables =
                rest.split(QRegularExpression(QStringLiteral("[\\s,]+")), Qt::SkipEmptyParts);
        } else if (key == u"select" || key == u"from" || key == u"where" || key == u"order by") {
            // The pointer keeps the clause open for the indented lines that follow; repeating a
            // clause replaces its earlier text.
            continued = key == u"select" ? &d.select
                : key == u"from"         ? &d.from
                : key == u"where"        ? &d.where
                                         : &d.orderBy;
            *continued = rest;
        } else if (key == u"rows") {
            // Stored simplified and lower case; takeRows compares it with the request's rows name
            // without case.
            d.rows = rest.simplified().toLower();
            if (d.rows.isEmpty())
                fail(fileName, n, QStringLiteral("rows names the rows the component hands over"));
        } else if (key == u"group by") {
            static const QRegularExpression form(
                QStringLiteral("^([A-Za-z_][A-Za-z0-9_]*)(?:\\s+(new|same)\\s+page)?$"),
                QRegularExpression::CaseInsensitiveOption);
            const auto m = form.match(rest.simplified());
            if (!m.hasMatch())
                fail(fileName, n, QStringLiteral("group by reads: column [new page | same page]"));
            d.groupBy = m.captured(1).toLower();
            // Without a page word, or with "new page", each group starts on a new page; only "same
            // page" turns that off.
            d.groupOnNewPage = m.captured(2).toLower() != u"same";
        } else if (key == u"page header" || key == u"page footer" || key == u"report header" ||
            key == u"report footer" || key == u"group header" || key == u"group footer" ||
            key == u"details") {
            if (!rest.isEmpty())
                fail(fileName, n, QStringLiteral("a section name stands alone on its line"));
            section = key == u"page header" ? &d.pageHeader
                : key == u"page footer"     ? &d.pageFooter
                : key == u"report header"   ? &d.reportHeader
                : key == u"report footer"   ? &d.reportFooter
                : key == u"group header"    ? &d.groupHeader
                : key == u"group footer"    ? &d.groupFooter
                                            : &d.details;
        } else {
            fail(fileName, n, QStringLiteral("\"%1\" is not understood").arg(line));
        }
    }
    // A file either takes the component's rows and has no query settings, or has both select and
    // from; errors found here cite the last line.
    if (!d.rows.isEmpty()) {
        if (!d.select.isEmpty() || !d.from.isEmpty() || !d.where.isEmpty() ||
            !d.orderBy.isEmpty() || !d.tables.isEmpty() || !d.dataSource.isEmpty())
            fail(fileName, lines.size(),
                QStringLiteral("a report that takes the component's rows has no \"select\", "
                               "\"from\", \"where\", \"order by\", \"tables\" or "
                               "\"datasource\""));
    } else if (d.select.trimmed().isEmpty() || d.from.trimmed().isEmpty()) {
        fail(fileName, lines.size(),
            QStringLiteral("a report needs \"select\" and \"from\", or the \"rows\" the "
                           "component hands over"));
    }
    // Each table name must be a bare identifier, because Report::query places it unquoted into its
    // column probe.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    for (const QString &t : d.tables)
        if (!identifier.match(t).hasMatch())
            fail(fileName, lines.size(),
                QStringLiteral("\"%1\" is not a table or view name").arg(t));
    return d;
}

// Matches without case and returns a pointer into parameters, valid while the list is unchanged.
const ReportParameter *ReportDefinition::parameter(const QString &name) const
{
    for (const ReportParameter &p : parameters)
        if (p.name.compare(name, Qt::CaseInsensitive) == 0)
            return &p;
    return nullptr;
}

const ReportParameter *ReportDefinition::parameter(int position) const
{
    // Positions count from 1; anything outside 1 to the number of parameters gives null.
    return position >= 1 && position <= parameters.size() ? &parameters[position - 1] : nullptr;
}
