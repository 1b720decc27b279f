#pragma once

#include "reportdefinition.h"
#include "reportlogon.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPageLayout>
#include <QString>
#include <QVariant>
#include <optional>
#include <utility>

class Connection;
class QPagedPaintDevice;

// Rows the component works out itself and hands to a report file that reads
// "rows NAME" instead of a query.
struct ReportRows {
    QString name; // as the file names them, lower case
    QStringList columns; // lower case
    QList<QVariantList> values;
};

// What a caller hands to a report: its file, the preview window's title, the
// parameters by position or by name, and a record-selection formula or the
// rows themselves.
struct ReportRequest {
    QString path;
    QString title;
    QVariantList positional; // parameter 1, 2, ...
    QList<std::pair<QString, QVariant>> named;
    QString selectionFormula;
    std::optional<ReportRows> rows;

    // A parameter text as the report control takes it: "name;value;flag".
    void addParameterText(const QString &text);
};

// A report file read with its records, ready to be drawn on pages any number
// of times (the preview redraws when the user changes the page set-up).
class Report {
public:
    // Reads through the session's connection unless the file names another
    // data source, which is reached with the log-on settings. Throws a
    // RuntimeError: the file not found or in use, a file, formula or
    // parameter that is not understood, or the database's own error.
    static Report open(Connection &connection, const ReportRequest &request,
        const ReportLogOn &logOn = ReportLogOn::fromSettings());

    const ReportDefinition &definition() const { return m_definition; }
    QString title() const { return m_title; }
    QString path() const { return m_path; }
    int rowCount() const { return int(m_rows.size()); }
    QStringList columns() const { return m_columns; }
    QVariant value(int row, const QString &column) const;
    QVariant parameterValue(const QString &name) const;

    QPageLayout pageLayout() const;
    // Draws every page on a device whose page layout is already set; returns
    // the number of pages.
    int render(QPagedPaintDevice &device) const;
    // Writes the report as a PDF file with the report's own page layout, whole
    // or not at all; returns the number of pages. Throws a RuntimeError
    // (ReportFiles::ErrorNumber::Output) that says why the file could not be
    // written.
    int writePdf(const QString &fileName) const;

    // One piece of a text of the layout: literal text or what it stands for.
    struct Piece {
        enum Kind { Literal, Field, Parameter, Sum, Count, Page, Pages, PrintDate, PrintTime };
        enum Format { Plain, Amount, Date, Number };
        Kind kind = Literal;
        Format format = Plain;
        QString text; // literal text, or the parameter's name
        int column = -1;
    };
    using Template = QList<Piece>;
    struct Element {
        ReportElement element;
        QList<Template> parts;
    };
    using Section = QList<Element>;

private:
    void query(Connection &session, const ReportRequest &request, const ReportLogOn &logOn);
    void takeRows(const ReportRequest &request);
    Template compile(const QString &text, const QString &where) const;
    Section compile(const ReportSection &section, const QString &name) const;

    ReportDefinition m_definition;
    QString m_title;
    QString m_path;
    QStringList m_columns; // lower case
    QHash<QString, int> m_columnIndex;
    QList<QVariantList> m_rows;
    QHash<QString, QVariant> m_parameters; // lower-case names
    QDateTime m_printedAt;
    int m_groupColumn = -1;
    Section m_pageHeader, m_reportHeader, m_groupHeader, m_details, m_groupFooter, m_reportFooter,
        m_pageFooter;

    friend class ReportPainter;
};
