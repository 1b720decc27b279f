#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// A report file: readable text that a user may change. It names the title,
// the parameters by position and name, the query on the views, the report's
// own record-selection formula and the layout: page header and footer, a
// header for the report and for each group, the detail columns, totals.
// The format is described in reports/README.
struct ReportParameter {
    enum class Type { Text, Integer, Number };
    int position = 0; // 1, 2, ...
    QString name;
    Type type = Type::Text;
    QVariant defaultValue; // invalid: the caller must give a value
};

struct ReportElement {
    enum class Kind { Heading, Subheading, Text, Pair, Line, Rule, Column, Total };
    Kind kind = Kind::Text;
    // The texts of the element, with {field}, {field:format}, {?parameter},
    // {sum(field)}, {count(field)}, {page}, {pages}, {printdate}: a pair has
    // label and value; a line left, centre and right; a column its heading
    // and value; a total its label and value.
    QStringList parts;
    int width = 0; // columns: share of the page width, in per cent
    Qt::Alignment alignment = Qt::AlignLeft;
};

struct ReportSection {
    QList<ReportElement> elements;
    bool isEmpty() const { return elements.isEmpty(); }
};

struct ReportDefinition {
    QString fileName;
    QString title;
    QString paper = QStringLiteral("A4");
    bool landscape = false;
    // Empty: the session's connection. Otherwise an SQLite file or a
    // postgresql:// address reached with the log-on settings.
    QString dataSource;
    QList<ReportParameter> parameters;
    QStringList tables; // views and tables that formulas may name
    QString select, from, where, orderBy;
    // Instead of a query: the name of the rows the component hands over, for
    // what it works out itself (a settlement's history, say).
    QString rows;
    QString groupBy;
    bool groupOnNewPage = true; // each group after the first starts a page
    ReportSection pageHeader, reportHeader, groupHeader, details, groupFooter, reportFooter,
        pageFooter;

    // Throws a RuntimeError naming the file and the line that is not understood.
    static ReportDefinition parse(const QString &text, const QString &fileName);

    const ReportParameter *parameter(const QString &name) const;
    const ReportParameter *parameter(int position) const;
};
