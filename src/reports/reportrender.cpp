/*
 * Turns a loaded Report into paged output in four steps: measure the page, build a flat list of
 * items, split that list into pages, then paint each page. The items are small text documents,
 * column headings, detail rows and page breaks, all laid out in fixed layout pixels at LayoutDpi.
 * Each page is painted with its page header and footer on a painter scaled to the device.
 * Report::render runs one ReportPainter on any paged device, and Report::writePdf runs it on a PDF
 * writer that draws into memory before handing the bytes to ReportOutput. Layout never depends on
 * the device, so page breaks fall at the same rows in every output.
 */
#include "connection.h"
#include "report.h"
#include "reportfiles.h"
#include "reportoutput.h"
#include "textforms.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <memory>
#include <vector>

namespace {

// Pages are laid out at this resolution whatever the device, so a preview
// and a PDF break their pages at the same rows; the painter scales.
constexpr qreal LayoutDpi = 300;
// Converts points to layout pixels at 72 points an inch: pt(72) is 300 and pt(10) is about 41.7.
constexpr qreal pt(qreal points)
{
    return points * LayoutDpi / 72.0;
}

// Colours shared by the bands, the column headings, the row stripes and the total boxes.
const QColor Ink(0x1b, 0x2a, 0x41);
const QColor Accent(0x2f, 0x5d, 0x8a);
const QColor Label(0x5b, 0x66, 0x75);
const QColor Stripe(0xee, 0xf3, 0xf8);
const QColor TotalFill(0xdd, 0xe6, 0xf0);
const QColor RuleColour(0x9a, 0xa8, 0xb8);

const QString FontFamily = QStringLiteral("DejaVu Sans");
constexpr qreal DetailPoints = 8.5;
// Cell padding in layout pixels, about 10.4 across and 6.7 down; rowHeight and drawCell use the
// same values, so a measured cell and a drawn cell agree.
constexpr qreal CellPadX = pt(2.5);
constexpr qreal CellPadY = pt(1.6);

// Text documents are laid out on this 1×1 image, whose dots per metre give it a logical resolution
// of LayoutDpi, so their sizes come out in layout pixels. It is built once, on the first call, and
// shared.
QPaintDevice &layoutDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(qRound(LayoutDpi / 0.0254));
        image.setDotsPerMeterY(qRound(LayoutDpi / 0.0254));
        return image;
    }();
    return device;
}

// For the texts of the small documents, laid out on the layout device.
QFont font(qreal points, bool bold = false)
{
    // A point size, which the layout device resolves at 300 dpi: 9 points become 37.5 layout
    // pixels.
    QFont f(FontFamily);
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

// The same size for what is drawn directly on the scaled painter.
QFont pixelFont(qreal points, bool bold = false)
{
    QFont f(FontFamily);
    // A pixel size in layout units, because the painter's scale already maps layout pixels to the
    // device: 8.5 points give qRound(35.42) = 35 pixels.
    f.setPixelSize(qRound(pt(points)));
    f.setBold(bold);
    return f;
}

QTextCharFormat charFormat(qreal points, bool bold, const QColor &colour)
{
    QTextCharFormat f;
    // FontPropertiesAll makes the format take every property of the font, not only those set on it
    // explicitly.
    f.setFont(font(points, bold), QTextCharFormat::FontPropertiesAll);
    f.setForeground(colour);
    return f;
}

QTextBlockFormat blockFormat(qreal before, qreal after, Qt::Alignment alignment = Qt::AlignLeft)
{
    QTextBlockFormat b;
    b.setTopMargin(before);
    b.setBottomMargin(after);
    b.setAlignment(alignment);
    return b;
}

// A borderless table as wide as the text, with its columns given as percentages of that width; the
// callers pass widths that add up to 100.
QTextTableFormat plainTable(const QList<qreal> &widths)
{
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
    return t;
}

} // namespace

// Draws a report as bands, as report engines do: the page header and footer
// on every page, then the sections' small documents and the detail rows one
// under the other, with the column headings again at the top of each page
// that goes on with the rows. Detail rows are drawn directly: a text
// document's table of a thousand rows takes far longer to lay out.
class ReportPainter {
public:
    explicit ReportPainter(const Report &report)
        : r(report)
    {
    }

    int render(QPagedPaintDevice &device)
    {
        // The printable area in device pixels; dividing by the scale turns it into layout pixels.
        // For a PDF writer at 300 dpi both scales are 1. At 96 dpi the scale is 0.32, so a width
        // of 600 device pixels becomes 1875 layout pixels.
        const QRect paint = device.pageLayout().paintRectPixels(device.logicalDpiX());
        const qreal scaleX = device.logicalDpiX() / LayoutDpi;
        const qreal scaleY = device.logicalDpiY() / LayoutDpi;
        m_width = paint.width() / scaleX;
        const qreal height = paint.height() / scaleY;
        const qreal header = bandHeight(r.m_pageHeader);
        const qreal footer = bandHeight(r.m_pageFooter);
        // The body starts below the header plus a gap of pt(10) and ends above the footer plus
        // pt(8); an empty band takes no gap at all.
        const qreal top = header > 0 ? header + pt(10) : 0;
        m_bodyHeight = height - top - (footer > 0 ? footer + pt(8) : 0);

        // The order matters: columns and fonts must exist before buildItems measures rows, and
        // every item height must be known before paginate splits the items into pages.
        prepareColumns();
        buildItems();
        paginate();
        const int pages = int(m_pages.size());

        QPainter painter;
        if (!painter.begin(&device))
            throw RuntimeError(ReportFiles::ErrorNumber::Output, ReportFiles::ErrorSource,
                QStringLiteral("The pages of '%1' cannot be drawn").arg(r.m_path));
        painter.setRenderHint(QPainter::Antialiasing);
        // Each page is drawn between save and restore, so the scale and the body's translation do
        // not pile up from page to page; newPage is called only between pages.
        for (int page = 0; page < pages; ++page) {
            if (page > 0)
                device.newPage();
            painter.save();
            painter.scale(scaleX, scaleY);
            drawBand(painter, r.m_pageHeader, QRectF(0, 0, m_width, header), page, pages);
            drawBand(
                painter, r.m_pageFooter, QRectF(0, height - footer, m_width, footer), page, pages);
            // The y of each placed item counts from the top of the body.
            painter.translate(0, top);
            for (const Placed &p : m_pages[page])
                drawItem(painter, m_items[p.item], p.y);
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

    // One entry of the flat layout list. A Document holds a laid-out text document, or none for a
    // blank spacer of the given height. Headings and Row refer to rows by index. keepWithNext
    // makes paginate move the item to a new page together with the item after it.
    struct Item {
        enum Type { Document, Headings, Row, PageBreak } type = Document;
        std::shared_ptr<QTextDocument> doc;
        int row = -1;
        qreal height = 0;
        bool keepWithNext = false;
        bool stripe = false; // every second row shown, not every second row read
    };
    // An index into m_items and the item's y within the page body.
    struct Placed {
        int item;
        qreal y;
    };

    QString format(const QVariant &v, Piece::Format f) const
    {
        // A null value prints as nothing. Amount, Date and Number force their form; Plain prints a
        // double as a plain number and any other value as field text.
        if (v.isNull())
            return {};
        switch (f) {
        case Piece::Amount: return TextForms::amount(TextForms::toMoney(v));
        case Piece::Date: return TextForms::date(TextForms::toDate(v));
        case Piece::Number: return TextForms::plainNumber(TextForms::toMoney(v));
        case Piece::Plain: break;
        }
        if (v.typeId() == QMetaType::Double)
            return TextForms::plainNumber(TextForms::toMoney(v));
        return TextForms::fieldText(v);
    }

    // A text of the layout for the rows [first, last): fields from the first
    // row, totals over all of them.
    QString text(const Template &t, int first, int last, int page = 0, int pages = 0) const
    {
        // Fields read only the first row, so an empty range such as (0, 0) for headings leaves
        // them empty. Sum adds the non-null values and Count counts them, so an empty range gives
        // 0. Page and Pages carry real values only from drawBand; elsewhere they print 1 and 0.
        QString out;
        for (const Piece &p : t) {
            switch (p.kind) {
            case Piece::Literal: out += p.text; break;
            case Piece::Field:
                if (first < last)
                    out += format(r.m_rows[first][p.column], p.format);
                break;
            case Piece::Parameter: out += format(r.m_parameters.value(p.text), p.format); break;
            case Piece::Sum: {
                Money sum;
                for (int i = first; i < last; ++i)
                    if (!r.m_rows[i][p.column].isNull())
                        sum += TextForms::toMoney(r.m_rows[i][p.column]);
                out += format(QVariant(sum.toPlainString()), p.format);
                break;
            }
            case Piece::Count: {
                int n = 0;
                for (int i = first; i < last; ++i)
                    n += r.m_rows[i][p.column].isNull() ? 0 : 1;
                out += QString::number(n);
                break;
            }
            case Piece::Page: out += QString::number(page + 1); break;
            case Piece::Pages: out += QString::number(pages); break;
            case Piece::PrintDate: out += TextForms::date(r.m_printedAt.date()); break;
            case Piece::PrintTime:
                out += r.m_printedAt.time().toString(QStringLiteral("HH:mm"));
                break;
            }
        }
        return out;
    }

    void prepareColumns()
    {
        // Detail widths are read as percentages of the body, divided by their total only when the
        // total passes 100. Widths 30 and 20 take 30% and 20% and leave half the body empty, while
        // 60 and 90 are divided by 150 and take 40% and 60%.
        qreal total = 0;
        for (const Report::Element &e : r.m_details)
            total += e.element.width;
        qreal x = 0;
        for (const Report::Element &e : r.m_details) {
            const qreal w = m_width * e.element.width / qMax<qreal>(total, 100);
            m_columns << QRectF(x, 0, w, 0);
            x += w;
        }
        m_detailFont = pixelFont(DetailPoints);
        m_headingFont = pixelFont(DetailPoints, true);
        // The height of one line of detail text, from which rowHeight starts.
        m_lineHeight = QFontMetricsF(m_detailFont).height();
    }

    void buildItems()
    {
        // Items are appended in band order: the report header over all rows, a notice when there
        // are no rows, then each group's header, rows and footer, and last the report footer over
        // all rows.
        const int rows = int(r.m_rows.size());
        addSection(r.m_reportHeader, 0, rows);
        if (rows == 0)
            addDocument([&](QTextCursor &c) {
                c.setBlockFormat(blockFormat(0, pt(3)));
                c.insertText(
                    QStringLiteral("No record matches this report."), charFormat(9, false, Label));
            });
        for (int start = 0; start < rows;) {
            // With a group column, a group is a run of consecutive rows with equal keys, so the
            // rows must arrive sorted by that column. Keys A, A, B, A give the groups [0,2), [2,3)
            // and [3,4). Without a group column all rows form one group.
            int end = rows;
            if (r.m_groupColumn >= 0) {
                end = start + 1;
                const QVariant key = r.m_rows[start][r.m_groupColumn];
                while (end < rows && r.m_rows[end][r.m_groupColumn] == key)
                    ++end;
            }
            // Each group after the first starts a page of its own, unless
            // the file keeps groups going on the same page.
            if (start > 0 && r.m_definition.groupOnNewPage)
                m_items.push_back({Item::PageBreak, {}, -1, 0, false, false});
            addSection(r.m_groupHeader, start, end);
            addDetails(start, end);
            addSection(r.m_groupFooter, start, end);
            start = end;
        }
        addSection(r.m_reportFooter, 0, rows);
    }

    template <typename Fill> void addDocument(Fill fill, bool keepWithNext = false)
    {
        // The height is read only after the layout device and setTextWidth are in place, so it is
        // the document's height at the body width, in layout pixels.
        auto doc = std::make_shared<QTextDocument>();
        doc->setDocumentMargin(0);
        doc->setDefaultFont(font(9));
        doc->setUndoRedoEnabled(false);
        QTextCursor c(doc.get());
        fill(c);
        doc->documentLayout()->setPaintDevice(&layoutDevice());
        doc->setTextWidth(m_width);
        m_items.push_back({Item::Document, doc, -1, doc->size().height(), keepWithNext, false});
    }

    void addSection(const Section &s, int from, int to)
    {
        // Each element becomes a document over the rows [from, to). Runs of Pair and of Total
        // elements are merged into one document, and the index then skips the elements already
        // used.
        for (int i = 0; i < s.size(); ++i) {
            const Report::Element &e = s[i];
            switch (e.element.kind) {
            case Kind::Heading:
                // A heading or subheading keeps with what follows it, so it is never left alone at
                // the foot of a page.
                addDocument(
                    [&](QTextCursor &c) {
                        c.setBlockFormat(blockFormat(0, pt(6)));
                        c.insertText(text(e.parts[0], from, to), charFormat(16, true, Ink));
                    },
                    true);
                break;
            case Kind::Subheading:
                addDocument(
                    [&](QTextCursor &c) {
                        c.setBlockFormat(blockFormat(pt(4), pt(4)));
                        c.insertText(text(e.parts[0], from, to), charFormat(11, true, Accent));
                    },
                    true);
                break;
            case Kind::Text:
                addDocument([&](QTextCursor &c) {
                    c.setBlockFormat(blockFormat(0, pt(3)));
                    c.insertText(text(e.parts[0], from, to), charFormat(9, false, Ink));
                });
                break;
            case Kind::Rule:
                // An empty block whose trailing horizontal ruler draws the rule; the 2-point
                // character format keeps the block's line low.
                addDocument([&](QTextCursor &c) {
                    QTextBlockFormat b = blockFormat(0, pt(4));
                    b.setProperty(QTextFormat::BlockTrailingHorizontalRulerWidth,
                        QTextLength(QTextLength::PercentageLength, 100));
                    c.setBlockFormat(b);
                    c.setBlockCharFormat(charFormat(2, false, RuleColour));
                });
                break;
            case Kind::Line:
                addDocument([&](QTextCursor &c) {
                    // One row of three cells for the left, centre and right texts of the element's
                    // three templates.
                    QTextTable *t = c.insertTable(1, 3, plainTable({34, 32, 34}));
                    const Qt::Alignment align[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
                    for (int k = 0; k < 3; ++k) {
                        QTextCursor cell = t->cellAt(0, k).firstCursorPosition();
                        cell.setBlockFormat(blockFormat(0, 0, align[k]));
                        cell.insertText(text(e.parts[k], from, to), charFormat(9, false, Ink));
                    }
                });
                break;
            case Kind::Pair: {
                // Neighbouring pairs share one table, two pairs to a row.
                int n = 1;
                while (i + n < s.size() && s[i + n].element.kind == Kind::Pair)
                    ++n;
                addDocument([&](QTextCursor &c) {
                    QTextTableFormat tf = plainTable({17, 33, 17, 33});
                    tf.setBottomMargin(pt(8));
                    // The table has (n + 1) / 2 rows of two pairs each. Three pairs give two rows:
                    // the third pair fills the left half of the second row, and its right half
                    // stays empty.
                    QTextTable *t = c.insertTable((n + 1) / 2, 4, tf);
                    for (int k = 0; k < n; ++k) {
                        const Report::Element &p = s[i + k];
                        const int row = k / 2, col = (k % 2) * 2;
                        t->cellAt(row, col).firstCursorPosition().insertText(
                            text(p.parts[0], from, to), charFormat(8.5, false, Label));
                        t->cellAt(row, col + 1)
                            .firstCursorPosition()
                            .insertText(text(p.parts[1], from, to), charFormat(9.5, true, Ink));
                    }
                });
                // Skips the pairs already placed in this table.
                i += n - 1;
                break;
            }
            case Kind::Total: {
                int n = 1;
                while (i + n < s.size() && s[i + n].element.kind == Kind::Total)
                    ++n;
                // Each consecutive Total becomes one row of a shaded, half-width box set against
                // the right margin, with both cells aligned right.
                addDocument([&](QTextCursor &c) {
                    QTextTableFormat tf = plainTable({60, 40});
                    tf.setWidth(QTextLength(QTextLength::PercentageLength, 50));
                    tf.setAlignment(Qt::AlignRight);
                    tf.setBackground(TotalFill);
                    tf.setCellPadding(pt(2.5));
                    tf.setTopMargin(pt(4));
                    tf.setBottomMargin(pt(8));
                    QTextTable *t = c.insertTable(n, 2, tf);
                    for (int k = 0; k < n; ++k) {
                        for (int col = 0; col < 2; ++col) {
                            QTextCursor cell = t->cellAt(k, col).firstCursorPosition();
                            cell.setBlockFormat(blockFormat(0, 0, Qt::AlignRight));
                            cell.insertText(
                                text(s[i + k].parts[col], from, to), charFormat(10, true, Ink));
                        }
                    }
                });
                i += n - 1;
                break;
            }
            // Column elements add nothing to a section; detail columns come from m_details.
            case Kind::Column: break;
            }
        }
    }

    // Each detail element's second template is its row text, evaluated for this row alone; its
    // first template is its heading.
    QStringList rowTexts(int row) const
    {
        QStringList texts;
        for (const Report::Element &e : r.m_details)
            texts << text(e.parts[1], row, row + 1);
        return texts;
    }

    // One line unless a text is wider than its column; then it wraps.
    qreal rowHeight(const QStringList &texts, const QFont &font) const
    {
        // Uses the same wrap flags as drawCell, so the measured height fits what is drawn; a text
        // that fits its column keeps the row at one line.
        const QFontMetricsF metrics(font);
        qreal lines = m_lineHeight;
        for (int c = 0; c < texts.size(); ++c) {
            const qreal room = m_columns[c].width() - 2 * CellPadX;
            if (metrics.horizontalAdvance(texts[c]) > room)
                lines = qMax(lines,
                    metrics
                        .boundingRect(QRectF(0, 0, room, 1e6),
                            Qt::TextWordWrap | Qt::TextWrapAnywhere, texts[c])
                        .height());
        }
        // Adds the padding above and below the text, 2 × pt(1.6), about 13.3 layout pixels.
        return lines + 2 * CellPadY;
    }

    void addDetails(int from, int to)
    {
        // With no detail elements there are no headings, no rows and no spacer.
        if (r.m_details.isEmpty())
            return;
        bool headed = false;
        int shown = 0;
        for (int i = from; i < to; ++i) {
            // A group without lines (an outer join found none) shows no empty row.
            bool any = false;
            for (const Report::Element &e : r.m_details)
                for (const Piece &p : e.parts[1])
                    any = any || (p.kind == Piece::Field && !r.m_rows[i][p.column].isNull());
            if (!any)
                continue;
            if (!headed) {
                // Headings go in only before the first row shown, so a group whose rows are all
                // empty gets none. They keep with the first row.
                m_items.push_back({Item::Headings, {}, from, headingHeight(), true, false});
                headed = true;
            }
            // Each row's texts are worked out once and cached by row index, for rowHeight now and
            // for drawItem later.
            m_rowTexts.insert(i, rowTexts(i));
            // The stripe counts shown rows from zero in each group, so the second, fourth and
            // every further even-numbered shown row is shaded.
            m_items.push_back({Item::Row, {}, i, rowHeight(m_rowTexts[i], m_detailFont), false,
                shown++ % 2 == 1});
        }
        if (!headed)
            return;
        // The totals under the rows do not go to a page without any.
        if (!r.m_groupFooter.isEmpty())
            m_items.back().keepWithNext = true;
        // A pt(6) spacer with no document. It keeps with the next item, and because it is not a
        // Row, paginate stops repeating the headings there.
        m_items.push_back(
            {Item::Document, nullptr, -1, pt(6), true, false}); // space under the rows
    }

    qreal headingHeight() const
    {
        QStringList headings;
        // The heading texts are the first templates over an empty row range, so Field pieces in
        // them print nothing.
        for (const Report::Element &e : r.m_details)
            headings << text(e.parts[0], 0, 0);
        return rowHeight(headings, m_headingFont);
    }

    void paginate()
    {
        // Fills pages greedily, in order. An item that does not fit, counted together with its
        // keepWithNext chain, starts a new page. An item placed on an empty page always stays
        // there, even when it is taller than the body.
        m_pages.assign(1, {});
        qreal y = 0;
        int headings = -1; // the headings item of the rows being placed
        auto newPage = [&] {
            m_pages.push_back({});
            y = 0;
        };
        for (int i = 0; i < int(m_items.size()); ++i) {
            const Item &item = m_items[i];
            // A page break starts a new page only when the current page already holds something,
            // so a break never leaves a blank page.
            if (item.type == Item::PageBreak) {
                if (y > 0)
                    newPage();
                continue;
            }
            // headings tracks the current run of detail rows; any item other than a Row ends it.
            if (item.type == Item::Headings)
                headings = i;
            else if (item.type != Item::Row)
                headings = -1;
            // A heading is not left alone at the foot of a page.
            qreal needed = item.height;
            // Adds each following item while the one before it keeps with the next. For example, a
            // heading of 60, the column headings of 40 and a first row of 50 need 150 together,
            // and all three move to the next page if 150 does not fit.
            for (int j = i; m_items[j].keepWithNext && j + 1 < int(m_items.size()) &&
                 m_items[j + 1].type != Item::PageBreak;
                 ++j)
                needed += m_items[j + 1].height;
            if (y > 0 && y + needed > m_bodyHeight) {
                newPage();
                // A row that moves to a new page first brings a copy of its column headings to the
                // top of that page.
                if (item.type == Item::Row && headings >= 0) {
                    m_pages.back().push_back({headings, y});
                    y += m_items[headings].height;
                }
            }
            m_pages.back().push_back({i, y});
            y += item.height;
        }
    }

    void drawItem(QPainter &p, const Item &item, qreal y) const
    {
        switch (item.type) {
        case Item::Document:
            // A Document without a text document is a spacer and draws nothing.
            if (item.doc) {
                p.save();
                p.translate(0, y);
                QAbstractTextDocumentLayout::PaintContext context;
                context.palette.setColor(QPalette::Text, Ink);
                // The document was laid out on the layout device, so it draws in layout pixels
                // under the painter's scale; the palette's text colour applies where a format sets
                // none.
                item.doc->documentLayout()->draw(&p, context);
                p.restore();
            }
            break;
        case Item::Headings: {
            // Column headings are drawn as white text on a solid band as wide as the body.
            p.fillRect(QRectF(0, y, m_width, item.height), Accent);
            p.setFont(m_headingFont);
            p.setPen(Qt::white);
            for (int c = 0; c < m_columns.size(); ++c)
                drawCell(p, c, y, item.height, text(r.m_details[c].parts[0], 0, 0));
            break;
        }
        case Item::Row: {
            if (item.stripe)
                p.fillRect(QRectF(0, y, m_width, item.height), Stripe);
            p.setFont(m_detailFont);
            p.setPen(Ink);
            const QStringList &texts = m_rowTexts[item.row];
            for (int c = 0; c < m_columns.size(); ++c)
                drawCell(p, c, y, item.height, texts[c]);
            break;
        }
        case Item::PageBreak: break;
        }
    }

    void drawCell(QPainter &p, int c, qreal y, qreal height, const QString &t) const
    {
        // The cell is the column inset by the padding on every side, which is the same room
        // rowHeight measured with.
        const QRectF cell(m_columns[c].left() + CellPadX, y + CellPadY,
            m_columns[c].width() - 2 * CellPadX, height - 2 * CellPadY);
        // Horizontal alignment comes from the detail element; text starts at the top and wraps
        // even inside words.
        p.drawText(cell,
            int(r.m_details[c].element.alignment) | Qt::AlignTop | Qt::TextWordWrap |
                Qt::TextWrapAnywhere,
            t);
    }

    qreal itemHeight(const Report::Element &e) const
    {
        // Band lines get fixed heights from font metrics instead of a document layout, so the
        // header and footer heights are known before any page is drawn.
        switch (e.element.kind) {
        case Kind::Heading: return QFontMetricsF(pixelFont(13, true)).height() + pt(2);
        case Kind::Subheading: return QFontMetricsF(pixelFont(10.5, true)).height() + pt(2);
        case Kind::Rule: return pt(4);
        default: return QFontMetricsF(pixelFont(8)).height() + pt(1);
        }
    }

    qreal bandHeight(const Section &s) const
    {
        qreal h = 0;
        // A band's height is the sum of its lines' fixed heights.
        for (const Report::Element &e : s)
            h += itemHeight(e);
        return h;
    }

    void drawBand(QPainter &p, const Section &s, const QRectF &area, int page, int pages) const
    {
        // Band texts see all rows and the real page number and count, so a Field shows the first
        // row and a Sum totals the whole report.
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
                p.setFont(pixelFont(e.element.kind == Kind::Heading ? 13 : 10.5, true));
                p.setPen(e.element.kind == Kind::Heading ? Ink : Accent);
                p.drawText(
                    line, Qt::AlignLeft | Qt::AlignVCenter, text(e.parts[0], 0, rows, page, pages));
                break;
            case Kind::Line: {
                p.setFont(pixelFont(8));
                p.setPen(Label);
                const Qt::Alignment align[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
                for (int k = 0; k < 3; ++k)
                    p.drawText(
                        line, align[k] | Qt::AlignVCenter, text(e.parts[k], 0, rows, page, pages));
                break;
            }
            // Text, Pair, Total and Column elements print their templates joined by two spaces on
            // one line, with Pair and Total aligned right and the others aligned left.
            default: {
                p.setFont(pixelFont(8));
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

    // A reference only, so the report must outlive the painter; Report::render meets this by using
    // a temporary painter.
    const Report &r;
    qreal m_width = 0;
    qreal m_bodyHeight = 0;
    QList<QRectF> m_columns;
    QFont m_detailFont, m_headingFont;
    qreal m_lineHeight = 0;
    std::vector<Item> m_items;
    std::vector<std::vector<Placed>> m_pages;
    // The row texts keyed by row index, filled by addDetails and read by drawItem.
    QHash<int, QStringList> m_rowTexts;
};

QPageLayout Report::pageLayout() const
{
    // Any paper name other than A5, Letter or Legal gives A4. The margins are 14 mm left and right
    // and 12 mm top and bottom.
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

int Report::render(QPagedPaintDevice &device) const
{
    return ReportPainter(*this).render(device);
}

int Report::writePdf(const QString &fileName) const
{
    // Drawn in memory, so that a file that cannot be written is never left
    // half written.
    QByteArray bytes;
    int pages = 0;
    {
        // The writer and the buffer end with this block, so the PDF is complete in bytes before
        // ReportOutput::write receives it.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // The writer's resolution equals LayoutDpi, so render runs at a scale of 1 for a PDF.
        writer.setResolution(int(LayoutDpi));
        writer.setPageLayout(pageLayout());
        writer.setTitle(m_title);
        writer.setCreator(QStringLiteral("k2vs5017"));
        pages = render(writer);
    }
    ReportOutput::write(fileName, bytes);
    return pages;
}
