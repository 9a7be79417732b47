/*
 * Builds a report PDF entirely in memory: the constructor points a 1200-dpi A4 QPdfWriter at a
 * buffer and ties the body QTextDocument's layout to that writer, so lengths measured while laying
 * out match the printed page. heading, line, space and table append to the body through one
 * cursor, sharing pendingSpace_ (extra top space for whatever comes next) and empty_ (an existing
 * empty block the next line should reuse). render then lays out a separate header document, works
 * out how tall each page's body slice can be, moves stranded headings to the next page, and paints
 * every page as header, rule, body slice and page footer. All appending must come before render,
 * which ends the edit block and releases the writer.
 */
#include "app/services/reports/report_document.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextDocument>
#include <QTextTable>

#include <optional>
#include <stdexcept>
#include <utility>

namespace kestrava {

namespace {

// Every device length below is derived from this resolution: one inch (72 points) is 1200 device
// pixels.
constexpr int kDpi = 1200;
constexpr double kMarginPoints = 56.69;  // 2 cm
constexpr double kDefaultPoints = 11;
constexpr double kCellPoints = 10;
const QColor kInk(0x21, 0x21, 0x21);
const QColor kGrey(0x61, 0x61, 0x61);
const QColor kLightGrey(0x9e, 0x9e, 0x9e);
const QColor kRule(0x75, 0x75, 0x75);
const QColor kTableLine(0x8a, 0x8a, 0x8a);
const QColor kTotalGround(0xee, 0xee, 0xee);

// Lengths in text formats (margins, padding, borders) are 96-dpi pixels, scaled to the device.
double fmtLen(double points) {
    // For example, the 4-point cell padding becomes 5.33 format pixels, which Qt then scales to
    // the writer's resolution.
    return points * 96.0 / 72.0;
}
// Device pixels for drawing with the painter.
double dev(double points) {
    // For example, dev(12) = 12 × 1200 / 72 = 200 device pixels.
    return points * kDpi / 72.0;
}

QFont bodyFont(double points, bool bold = false) {
    QFont f(QStringLiteral("DejaVu Sans"));
    // The style hint lets Qt choose another sans-serif font when this family is not installed.
    f.setStyleHint(QFont::SansSerif);
    f.setPointSizeF(points);
    f.setBold(bold);
    // Any letter spacing turns ligatures off, so "fi" is copied and searched as two letters.
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.05);
    return f;
}

QTextCharFormat charFormat(double points, bool bold, const QColor& colour, bool italic = false) {
    QTextCharFormat f;
    f.setFont(bodyFont(points, bold));
    f.setFontItalic(italic);
    // An invalid colour, such as LineStyle's default, falls back to the ink colour.
    f.setForeground(colour.isValid() ? colour : kInk);
    return f;
}

QTextOption wrapEverywhere() {
    QTextOption option;
    // Breaks at word boundaries where it can and inside a word otherwise, so an unbroken string
    // cannot run past the right margin.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

// Where a block's first line starts and ends, in the body's coordinates; none without lines.
std::optional<std::pair<double, double>> firstLineSpan(const QTextBlock& block) {
    const QTextLayout* layout = block.layout();
    // A block that has not been laid out, or has no lines, gives nothing, and the caller skips
    // that heading.
    if (!layout || layout->lineCount() == 0) return std::nullopt;
    const QRectF box = block.document()->documentLayout()->blockBoundingRect(block);
    const QTextLine first = layout->lineAt(0);
    // Moves the line's position from the block layout's own coordinates into whole-document
    // coordinates; because the body is paginated at the page height, dividing this value by that
    // height gives the page index.
    const double top = box.top() - layout->boundingRect().top() + first.y();
    return std::make_pair(top, top + first.height());
}

// A heading whose first line under it went over to the next page follows it there.
void keepHeadingsWithTheirLines(QTextDocument& body, const QList<int>& headings,
                                double pageHeight) {
    for (int number : headings) {
        const QTextBlock heading = body.findBlockByNumber(number);
        if (!heading.isValid() || !heading.next().isValid()) continue;
        // Each heading moved earlier shifts every later block, so the layout is brought up to date
        // before positions are read.
        body.pageCount();  // lays out what the previous move changed
        const auto head = firstLineSpan(heading);
        const auto next = firstLineSpan(heading.next());
        if (!head || !next) continue;
        const int headPage = static_cast<int>(head->first / pageHeight);
        // The 1 is taken off the bottom so a line ending exactly on a boundary counts on its own
        // page: with pages 1000 high, a head at 950 and a next line ending at 1000 give pages 0
        // and 0, whereas a line ending at 1020 gives (1019 / 1000) = page 1 and the heading is
        // moved.
        const int nextPage = static_cast<int>((next->second - 1) / pageHeight);
        if (nextPage <= headPage) continue;
        QTextBlockFormat format = heading.blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        QTextCursor(heading).setBlockFormat(format);
    }
}

}  // namespace

// bytes_ is declared before buffer_, so it exists when the buffer is built around it; the PDF
// writer then writes through the buffer into bytes_.
ReportDocument::ReportDocument(const QString& businessName, const QString& title,
                               const QString& dateLine)
    : buffer_(std::make_unique<QBuffer>(&bytes_)),
      businessName_(businessName),
      title_(title),
      dateLine_(dateLine),
      body_(std::make_unique<QTextDocument>()) {
    buffer_->open(QIODevice::WriteOnly);
    writer_ = std::make_unique<QPdfWriter>(buffer_.get());
    writer_->setResolution(kDpi);
    writer_->setTitle(title);
    writer_->setCreator(QStringLiteral("Kestrava"));
    const QMarginsF margins(kMarginPoints, kMarginPoints, kMarginPoints, kMarginPoints);
    writer_->setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, margins, QPageLayout::Point));
    // Laid out for the PDF's own resolution, not the screen's.
    body_->documentLayout()->setPaintDevice(writer_.get());
    // The page margins come from the writer's page layout, so the body gets no margin of its own.
    body_->setDocumentMargin(0);
    body_->setDefaultFont(bodyFont(kDefaultPoints));
    body_->setDefaultTextOption(wrapEverywhere());
    cursor_ = std::make_unique<QTextCursor>(body_.get());
    // All the edits made by heading, line and table run inside this edit block, which render
    // closes.
    cursor_->beginEditBlock();
}

ReportDocument::~ReportDocument() = default;

void ReportDocument::startBlock(double topPoints, double bottomPoints) {
    QTextBlockFormat block;
    // Space requested through space() is added to this block's top margin and then cleared:
    // space(6) before a plain line gives 6 points, which is 8 format pixels.
    block.setTopMargin(fmtLen(topPoints + pendingSpace_));
    block.setBottomMargin(fmtLen(bottomPoints));
    pendingSpace_ = 0;
    // The body's first block, and the block Qt leaves after a table, exist already, so they are
    // formatted instead of getting a new empty paragraph in front.
    if (empty_) {
        cursor_->setBlockFormat(block);
        empty_ = false;
    } else {
        cursor_->insertBlock(block);
    }
}

void ReportDocument::heading(const QString& text) {
    // The first heading gets no top space, so the body starts flush under the rule.
    startBlock(firstSection_ ? 0 : 20, 8);
    firstSection_ = false;
    cursor_->insertText(text, charFormat(14, true, kInk));
    // The number is read after the text goes in; it is still the heading's own block and is used
    // by keepHeadingsWithTheirLines at render time.
    headings_.append(cursor_->block().blockNumber());
}

void ReportDocument::line(const QString& text, const LineStyle& style) {
    startBlock(0, 2);
    // A zero or negative size means the 11-point body size.
    const double points = style.pointSize > 0 ? style.pointSize : kDefaultPoints;
    cursor_->insertText(text, charFormat(points, style.bold, style.colour, style.italic));
}

void ReportDocument::space(double points) {
    pendingSpace_ += points;
}

void ReportDocument::table(const QList<double>& ratios, const QList<PdfCell>& header,
                           const QList<QList<PdfCell>>& rows, const QList<PdfCell>& totalRow) {
    const int columns = static_cast<int>(ratios.size());
    // The header row is always counted, then one per data row, plus one more only when a total row
    // is given.
    const int rowCount = 1 + static_cast<int>(rows.size()) + (totalRow.isEmpty() ? 0 : 1);
    double sum = 0;
    // Ratios are turned into percentages of their sum: {3, 1, 1.5} sums to 5.5 and gives columns
    // of about 54.5, 18.2 and 27.3 percent.
    for (double r : ratios) sum += r;
    QList<QTextLength> widths;
    for (double r : ratios)
        widths.append(QTextLength(QTextLength::PercentageLength, 100.0 * r / sum));

    QTextTableFormat format;
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setColumnWidthConstraints(widths);
    // Marking the first row as a header makes Qt repeat it at the top of each page the table
    // continues onto.
    format.setHeaderRowCount(1);
    // Separate borders without spacing: collapsed borders lose a row's bottom line at a page break.
    format.setCellSpacing(0);
    format.setBorder(fmtLen(0.5));
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderBrush(kTableLine);
    format.setCellPadding(fmtLen(4));
    // Pending space becomes the table's top margin, the same way startBlock uses it for a line.
    format.setTopMargin(fmtLen(pendingSpace_));
    pendingSpace_ = 0;
    if (empty_) empty_ = false;

    QTextTable* table = cursor_->insertTable(rowCount, columns, format);
    auto fill = [&](int row, const QList<PdfCell>& cells, const QColor& ground) {
        // Cells beyond the column count are dropped; a short row leaves its last cells blank.
        for (int c = 0; c < columns && c < cells.size(); ++c) {
            QTextTableCell cell = table->cellAt(row, c);
            // Only the total row passes a valid ground colour; other rows keep the table's default
            // background.
            if (ground.isValid()) {
                QTextTableCellFormat cf = cell.format().toTableCellFormat();
                cf.setBackground(ground);
                cell.setFormat(cf);
            }
            QTextCursor at = cell.firstCursorPosition();
            if (c > 0) {
                // Quantities and amounts line up on the right, as in a ledger.
                QTextBlockFormat right;
                right.setAlignment(Qt::AlignRight);
                at.setBlockFormat(right);
            }
            at.insertText(cells.at(c).text, charFormat(kCellPoints, cells.at(c).bold, kInk));
        }
    };
    fill(0, header, QColor());
    for (int r = 0; r < rows.size(); ++r) fill(r + 1, rows.at(r), QColor());
    // The total row always takes the last row, directly after the data rows.
    if (!totalRow.isEmpty()) fill(rowCount - 1, totalRow, kTotalGround);
    // Continue after the table.
    cursor_->movePosition(QTextCursor::End);
    QTextBlockFormat after;
    // Resets the block that follows the table to a plain format before later lines are written
    // into it.
    cursor_->setBlockFormat(after);
    empty_ = true;  // the block after a table is there already; the next line fills it
}

QByteArray ReportDocument::render() {
    // Closes the edit block opened in the constructor before anything is measured.
    cursor_->endEditBlock();
    // The paint rectangle is the page inside the 2 cm margins, in 1200-dpi device pixels; header,
    // body and footer are all placed within it.
    const QRectF page = writer_->pageLayout().paintRectPixels(kDpi);
    const double width = page.width();
    const double height = page.height();

    QTextDocument header;
    header.documentLayout()->setPaintDevice(writer_.get());
    header.setDocumentMargin(0);
    header.setDefaultTextOption(wrapEverywhere());
    header.setTextWidth(width);
    {
        QTextCursor c(&header);
        QTextBlockFormat block;
        block.setBottomMargin(fmtLen(2));
        c.setBlockFormat(block);
        c.insertText(businessName_, charFormat(20, true, kInk));
        c.insertBlock(block);
        c.insertText(title_, charFormat(13, false, kInk));
        c.insertBlock(block);
        c.insertText(dateLine_, charFormat(10, false, kGrey));
    }
    // The rule sits 4 points under the header text and the body starts 12 points under the rule,
    // so a business name that wraps over several lines pushes the body down on every page.
    const double ruleY = header.size().height() + dev(4);
    const double bodyTop = ruleY + dev(12);
    const QFont footerFont = bodyFont(9);
    const double footerHeight = QFontMetricsF(footerFont, writer_.get()).height();
    const double bodyHeight = height - bodyTop - footerHeight - dev(14);
    // Pages whose body would be shorter than one inch (1200 device pixels) are refused.
    if (bodyHeight < dev(72))
        throw std::runtime_error("The business name is too long to lay out a report page.");

    // With the document margin at zero, page i of the body covers the document's y range from i ×
    // bodyHeight to (i + 1) × bodyHeight, which the drawing loop below relies on.
    body_->setPageSize(QSizeF(width, bodyHeight));
    // Headings are moved before pages are counted, because a move can add a page.
    keepHeadingsWithTheirLines(*body_, headings_, bodyHeight);
    const int pages = body_->pageCount();
    // A line that starts exactly at a page's foot belongs to the next page. Drawn with a clip
    // that merely touches it, it would be painted (unseen) on both, and its text would be in
    // the document twice for copying and searching.
    const double edge = dev(0.5);

    QPainter painter;
    if (!painter.begin(writer_.get()))
        throw std::runtime_error("Could not start the PDF document.");
    for (int i = 0; i < pages; ++i) {
        // The painter's begin already opened the first page, so a new page is added only from the
        // second one on.
        if (i > 0 && !writer_->newPage())
            throw std::runtime_error("Could not add a page to the PDF document.");
        header.drawContents(&painter);
        painter.setPen(QPen(kRule, dev(0.75)));
        painter.drawLine(QPointF(0, ruleY), QPointF(width, ruleY));

        painter.save();
        // Shifts the body so page i's slice starts at bodyTop; the clip then limits drawing to
        // that slice, trimmed by half a point at the top and bottom.
        painter.translate(0, bodyTop - i * bodyHeight);
        body_->drawContents(&painter,
                            QRectF(0, i * bodyHeight + edge, width, bodyHeight - 2 * edge));
        // Restores the painter so the footer is drawn in untranslated page coordinates.
        painter.restore();

        painter.setFont(footerFont);
        painter.setPen(kLightGrey);
        painter.drawText(QRectF(0, height - footerHeight, width, footerHeight),
                         Qt::AlignRight | Qt::AlignVCenter,
                         QStringLiteral("Page %1 of %2").arg(i + 1).arg(pages));
    }
    if (!painter.end()) throw std::runtime_error("Could not finish the PDF document.");
    writer_.reset();  // flushes the file into the buffer
    buffer_->close();
    return bytes_;
}

}  // namespace kestrava
