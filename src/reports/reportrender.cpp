#include "connection.h"
#include "report.h"
#include "reportfiles.h"
#include "textforms.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

namespace {

// Pages are laid out at this resolution whatever the device, so a preview
// and a PDF break their pages at the same rows; the painter scales.
constexpr qreal LayoutDpi = 300;
constexpr qreal pt(qreal points) {
    return points * LayoutDpi / 72.0;
}

const QColor Ink(0x1b, 0x2a, 0x41);
const QColor Accent(0x2f, 0x5d, 0x8a);
const QColor Label(0x5b, 0x66, 0x75);
const QColor Stripe(0xee, 0xf3, 0xf8);
const QColor TotalFill(0xdd, 0xe6, 0xf0);
const QColor RuleColour(0x9a, 0xa8, 0xb8);

const QString FontFamily = QStringLiteral("DejaVu Sans");

QPaintDevice &layoutDevice() {
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(qRound(LayoutDpi / 0.0254));
        image.setDotsPerMeterY(qRound(LayoutDpi / 0.0254));
        return image;
    }();
    return device;
}

QFont font(qreal points, bool bold = false) {
    QFont f(FontFamily);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// The same size for the bands drawn directly on a scaled painter.
QFont bandFont(qreal points, bool bold = false) {
    QFont f(FontFamily);
    f.setPixelSize(qRound(pt(points)));
    f.setBold(bold);
    return f;
}

QTextCharFormat charFormat(qreal points, bool bold, const QColor &colour) {
    QTextCharFormat f;
    f.setFont(font(points, bold), QTextCharFormat::FontPropertiesAll);
    f.setForeground(colour);
    return f;
}

} // namespace

class ReportPainter {
  public:
    explicit ReportPainter(const Report &report) : r(report) {}

    int render(QPagedPaintDevice &device) const {
        const QRect paint = device.pageLayout().paintRectPixels(device.logicalDpiX());
        const qreal scaleX = device.logicalDpiX() / LayoutDpi;
        const qreal scaleY = device.logicalDpiY() / LayoutDpi;
        const qreal width = paint.width() / scaleX;
        const qreal height = paint.height() / scaleY;
        const qreal header = bandHeight(r.m_pageHeader);
        const qreal footer = bandHeight(r.m_pageFooter);
        const qreal top = header > 0 ? header + pt(8) : 0;
        const qreal body = height - top - (footer > 0 ? footer + pt(8) : 0);

        QTextDocument doc;
        doc.setDocumentMargin(0);
        doc.setDefaultFont(font(9));
        doc.setUndoRedoEnabled(false);
        // Filled before it has a layout: a layout would redo the table at every cell.
        buildBody(doc);
        doc.documentLayout()->setPaintDevice(&layoutDevice());
        doc.setPageSize(QSizeF(width, body));
        const int pages = qMax(1, doc.pageCount());

        QPainter painter;
        if (!painter.begin(&device))
            throw RuntimeError(ReportFiles::ErrorNumber::Output, ReportFiles::ErrorSource,
                               QStringLiteral("The pages of '%1' cannot be drawn").arg(r.m_path));
        painter.setRenderHint(QPainter::Antialiasing);
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                device.newPage();
            painter.save();
            painter.scale(scaleX, scaleY);
            drawBand(painter, r.m_pageHeader, QRectF(0, 0, width, header), page, pages);
            drawBand(painter, r.m_pageFooter, QRectF(0, height - footer, width, footer), page,
                     pages);
            painter.translate(0, top - page * body);
            QAbstractTextDocumentLayout::PaintContext context;
            context.clip = QRectF(0, page * body, width, body);
            context.palette.setColor(QPalette::Text, Ink);
            painter.setClipRect(context.clip);
            doc.documentLayout()->draw(&painter, context);
            painter.restore();
        }
        painter.end();
        return pages;
    }

  private:
    using Piece = Report::Piece;
    using Section = Report::Section;
    using Template = Report::Template;
    using Kind = ReportElement::Kind;

    QString format(const QVariant &v, Piece::Format f) const {
        if (v.isNull())
            return {};
        switch (f) {
        case Piece::Amount:
            return TextForms::amount(TextForms::toMoney(v));
        case Piece::Date:
            return TextForms::date(TextForms::toDate(v));
        case Piece::Number:
            return TextForms::plainNumber(TextForms::toMoney(v));
        case Piece::Plain:
            break;
        }
        if (v.typeId() == QMetaType::Double)
            return TextForms::plainNumber(TextForms::toMoney(v));
        return TextForms::fieldText(v);
    }

    // A text of the layout for the rows [first, last): fields from the first
    // row, totals over all of them.
    QString text(const Template &t, int first, int last, int page = 0, int pages = 0) const {
        QString out;
        for (const Piece &p : t) {
            switch (p.kind) {
            case Piece::Literal:
                out += p.text;
                break;
            case Piece::Field:
                if (first < last)
                    out += format(r.m_rows[first][p.column], p.format);
                break;
            case Piece::Parameter:
                out += format(r.m_parameters.value(p.text), p.format);
                break;
            case Piece::Sum: {
                Money sum;
                for (int i = first; i < last; ++i)
                    if (!r.m_rows[i][p.column].isNull())
                        sum += TextForms::toMoney(r.m_rows[i][p.column]);
                out += format(QVariant::fromValue(sum.toPlainString()), p.format);
                break;
            }
            case Piece::Count: {
                int n = 0;
                for (int i = first; i < last; ++i)
                    n += r.m_rows[i][p.column].isNull() ? 0 : 1;
                out += QString::number(n);
                break;
            }
            case Piece::Page:
                out += QString::number(page + 1);
                break;
            case Piece::Pages:
                out += QString::number(pages);
                break;
            case Piece::PrintDate:
                out += TextForms::date(r.m_printedAt.date());
                break;
            case Piece::PrintTime:
                out += r.m_printedAt.time().toString(QStringLiteral("HH:mm"));
                break;
            }
        }
        return out;
    }

    void buildBody(QTextDocument &doc) const {
        QTextCursor c(&doc);
        bool first = true;
        const int rows = int(r.m_rows.size());
        insertSection(c, r.m_reportHeader, 0, rows, first);
        if (rows == 0) {
            paragraph(c, first, QStringLiteral("No record matches this report."),
                      charFormat(9, false, Label));
        }
        bool firstGroup = true;
        for (int start = 0; start < rows;) {
            int end = start + 1;
            if (r.m_groupColumn >= 0) {
                const QVariant key = r.m_rows[start][r.m_groupColumn];
                while (end < rows && r.m_rows[end][r.m_groupColumn] == key)
                    ++end;
            } else {
                end = rows;
            }
            // Each group after the first starts a page of its own.
            m_pageBreak = !firstGroup;
            insertSection(c, r.m_groupHeader, start, end, first);
            insertDetails(c, start, end, first);
            insertSection(c, r.m_groupFooter, start, end, first);
            firstGroup = false;
            start = end;
        }
        insertSection(c, r.m_reportFooter, 0, rows, first);
    }

    QTextBlockFormat blockFormat(qreal before, qreal after,
                                 Qt::Alignment alignment = Qt::AlignLeft) const {
        QTextBlockFormat b;
        b.setTopMargin(before);
        b.setBottomMargin(after);
        b.setAlignment(alignment);
        if (m_pageBreak) {
            b.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            m_pageBreak = false;
        }
        return b;
    }

    void startBlock(QTextCursor &c, bool &first, const QTextBlockFormat &b,
                    const QTextCharFormat &f) const {
        if (first) {
            c.setBlockFormat(b);
            c.setBlockCharFormat(f);
            first = false;
        } else {
            c.insertBlock(b, f);
        }
    }

    void paragraph(QTextCursor &c, bool &first, const QString &t, const QTextCharFormat &f,
                   qreal before = 0, qreal after = pt(3)) const {
        startBlock(c, first, blockFormat(before, after), f);
        c.insertText(t, f);
    }

    // A table keeps its own page-break policy: a block before it carries the break.
    void breakIfDue(QTextCursor &c, bool &first) const {
        if (m_pageBreak)
            startBlock(c, first, blockFormat(0, 0), charFormat(2, false, Ink));
    }

    QTextTableFormat plainTable(const QList<qreal> &widths) const {
        QTextTableFormat t;
        t.setBorder(0);
        t.setBorderStyle(QTextFrameFormat::BorderStyle_None);
        t.setCellSpacing(0);
        t.setCellPadding(pt(1.5));
        t.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        QList<QTextLength> lengths;
        for (qreal w : widths)
            lengths << QTextLength(QTextLength::PercentageLength, w);
        t.setColumnWidthConstraints(lengths);
        t.setBottomMargin(pt(4));
        return t;
    }

    void insertSection(QTextCursor &c, const Section &s, int from, int to, bool &first) const {
        for (int i = 0; i < s.size(); ++i) {
            const Report::Element &e = s[i];
            switch (e.element.kind) {
            case Kind::Heading:
                paragraph(c, first, text(e.parts[0], from, to), charFormat(16, true, Ink), 0,
                          pt(5));
                break;
            case Kind::Subheading:
                paragraph(c, first, text(e.parts[0], from, to), charFormat(11, true, Accent), pt(4),
                          pt(3));
                break;
            case Kind::Text:
                paragraph(c, first, text(e.parts[0], from, to), charFormat(9, false, Ink));
                break;
            case Kind::Rule: {
                QTextBlockFormat b = blockFormat(0, pt(4));
                b.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                              QTextLength(QTextLength::PercentageLength, 100));
                startBlock(c, first, b, charFormat(2, false, RuleColour));
                break;
            }
            case Kind::Line: {
                breakIfDue(c, first);
                QTextTable *t = c.insertTable(1, 3, plainTable({34, 32, 34}));
                const Qt::Alignment align[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
                for (int k = 0; k < 3; ++k) {
                    QTextCursor cell = t->cellAt(0, k).firstCursorPosition();
                    cell.setBlockFormat(blockFormat(0, 0, align[k]));
                    cell.insertText(text(e.parts[k], from, to), charFormat(9, false, Ink));
                }
                c.movePosition(QTextCursor::End);
                first = true;
                break;
            }
            case Kind::Pair: {
                // Neighbouring pairs share one table, two pairs to a row.
                int n = 1;
                while (i + n < s.size() && s[i + n].element.kind == Kind::Pair)
                    ++n;
                breakIfDue(c, first);
                QTextTableFormat tf = plainTable({17, 33, 17, 33});
                tf.setBottomMargin(pt(8));
                QTextTable *t = c.insertTable((n + 1) / 2, 4, tf);
                for (int k = 0; k < n; ++k) {
                    const Report::Element &p = s[i + k];
                    const int row = k / 2, col = (k % 2) * 2;
                    QTextCursor label = t->cellAt(row, col).firstCursorPosition();
                    label.insertText(text(p.parts[0], from, to), charFormat(8.5, false, Label));
                    QTextCursor value = t->cellAt(row, col + 1).firstCursorPosition();
                    value.insertText(text(p.parts[1], from, to), charFormat(9.5, true, Ink));
                }
                c.movePosition(QTextCursor::End);
                first = true;
                i += n - 1;
                break;
            }
            case Kind::Total: {
                int n = 1;
                while (i + n < s.size() && s[i + n].element.kind == Kind::Total)
                    ++n;
                breakIfDue(c, first);
                QTextTableFormat tf = plainTable({60, 40});
                tf.setWidth(QTextLength(QTextLength::PercentageLength, 50));
                tf.setAlignment(Qt::AlignRight);
                tf.setBackground(TotalFill);
                tf.setCellPadding(pt(3));
                tf.setTopMargin(pt(2));
                tf.setBottomMargin(pt(8));
                QTextTable *t = c.insertTable(n, 2, tf);
                for (int k = 0; k < n; ++k) {
                    const Report::Element &p = s[i + k];
                    for (int col = 0; col < 2; ++col) {
                        QTextCursor cell = t->cellAt(k, col).firstCursorPosition();
                        cell.setBlockFormat(blockFormat(0, 0, Qt::AlignRight));
                        cell.insertText(text(p.parts[col], from, to), charFormat(10, true, Ink));
                    }
                }
                c.movePosition(QTextCursor::End);
                first = true;
                i += n - 1;
                break;
            }
            case Kind::Column:
                break;
            }
        }
    }

    void insertDetails(QTextCursor &c, int from, int to, bool &first) const {
        const Section &columns = r.m_details;
        if (columns.isEmpty())
            return;
        // A group without lines (an outer join found none) shows no empty row.
        QList<int> rows;
        for (int i = from; i < to; ++i) {
            bool any = false;
            for (const Report::Element &e : columns)
                for (const Piece &p : e.parts[1])
                    any = any || (p.kind == Piece::Field && !r.m_rows[i][p.column].isNull());
            if (any)
                rows << i;
        }
        if (rows.isEmpty())
            return;
        breakIfDue(c, first);
        QList<qreal> widths;
        for (const Report::Element &e : columns)
            widths << e.element.width;
        QTextTableFormat tf = plainTable(widths);
        tf.setHeaderRowCount(1);
        tf.setCellPadding(pt(2));
        tf.setBottomMargin(pt(6));
        const int cols = int(columns.size());
        QTextTable *t = c.insertTable(int(rows.size()) + 1, cols, tf);

        QTextTableCellFormat head;
        head.setBackground(Accent);
        const QTextCharFormat headText = charFormat(8.5, true, Qt::white);
        const QTextCharFormat cellText = charFormat(8.5, false, Ink);
        QTextTableCellFormat stripe;
        stripe.setBackground(Stripe);
        QList<QTextBlockFormat> aligned;
        for (const Report::Element &e : columns) {
            QTextBlockFormat b;
            b.setAlignment(e.element.alignment);
            aligned << b;
        }
        QTextCursor cell = t->cellAt(0, 0).firstCursorPosition();
        for (int col = 0; col < cols; ++col) {
            t->cellAt(0, col).setFormat(head);
            cell.setBlockFormat(aligned[col]);
            cell.insertText(text(columns[col].parts[0], from, to), headText);
            cell.movePosition(QTextCursor::NextCell);
        }
        for (int k = 0; k < rows.size(); ++k) {
            const int row = rows[k];
            for (int col = 0; col < cols; ++col) {
                if (k % 2 == 1)
                    t->cellAt(k + 1, col).setFormat(stripe);
                cell.setBlockFormat(aligned[col]);
                cell.insertText(text(columns[col].parts[1], row, row + 1), cellText);
                cell.movePosition(QTextCursor::NextCell);
            }
        }
        c.movePosition(QTextCursor::End);
        first = true; // the empty block after a table takes what comes next
    }

    qreal itemHeight(const Report::Element &e) const {
        switch (e.element.kind) {
        case Kind::Heading:
            return QFontMetricsF(bandFont(13, true)).height() + pt(2);
        case Kind::Subheading:
            return QFontMetricsF(bandFont(10.5, true)).height() + pt(2);
        case Kind::Rule:
            return pt(4);
        default:
            return QFontMetricsF(bandFont(8)).height() + pt(1);
        }
    }

    qreal bandHeight(const Section &s) const {
        qreal h = 0;
        for (const Report::Element &e : s)
            h += itemHeight(e);
        return h;
    }

    void drawBand(QPainter &p, const Section &s, const QRectF &area, int page, int pages) const {
        const int rows = int(r.m_rows.size());
        qreal y = area.top();
        for (const Report::Element &e : s) {
            const qreal h = itemHeight(e);
            const QRectF line(area.left(), y, area.width(), h);
            switch (e.element.kind) {
            case Kind::Rule:
                p.setPen(QPen(RuleColour, pt(0.6)));
                p.drawLine(QPointF(line.left(), line.center().y()),
                           QPointF(line.right(), line.center().y()));
                break;
            case Kind::Heading:
            case Kind::Subheading:
                p.setFont(bandFont(e.element.kind == Kind::Heading ? 13 : 10.5, true));
                p.setPen(e.element.kind == Kind::Heading ? Ink : Accent);
                p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter,
                           text(e.parts[0], 0, rows, page, pages));
                break;
            case Kind::Line: {
                p.setFont(bandFont(8));
                p.setPen(Label);
                const Qt::Alignment align[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
                for (int k = 0; k < 3; ++k)
                    p.drawText(line, align[k] | Qt::AlignVCenter,
                               text(e.parts[k], 0, rows, page, pages));
                break;
            }
            default: {
                p.setFont(bandFont(8));
                p.setPen(Label);
                const Qt::Alignment align =
                    e.element.kind == Kind::Pair || e.element.kind == Kind::Total ? Qt::AlignRight
                                                                                  : Qt::AlignLeft;
                QStringList parts;
                for (const Template &t : e.parts)
                    parts << text(t, 0, rows, page, pages);
                p.drawText(line, align | Qt::AlignVCenter, parts.join(QStringLiteral("  ")));
                break;
            }
            }
            y += h;
        }
    }

    const Report &r;
    mutable bool m_pageBreak = false;
};

QPageLayout Report::pageLayout() const {
    QPageSize::PageSizeId size = QPageSize::A4;
    if (m_definition.paper == u"A5")
        size = QPageSize::A5;
    else if (m_definition.paper == u"Letter")
        size = QPageSize::Letter;
    else if (m_definition.paper == u"Legal")
        size = QPageSize::Legal;
    return QPageLayout(QPageSize(size),
                       m_definition.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
                       QMarginsF(14, 12, 14, 12), QPageLayout::Millimeter);
}

int Report::render(QPagedPaintDevice &device) const {
    return ReportPainter(*this).render(device);
}

void Report::writePdf(const QString &fileName) const {
    QPdfWriter writer(fileName);
    writer.setResolution(int(LayoutDpi));
    writer.setPageLayout(pageLayout());
    writer.setTitle(m_title);
    writer.setCreator(QStringLiteral("k2vs5017"));
    try {
        render(writer);
    } catch (const RuntimeError &) {
        throw RuntimeError(ReportFiles::ErrorNumber::Output, ReportFiles::ErrorSource,
                           QStringLiteral("The PDF file '%1' cannot be written").arg(fileName));
    }
}
