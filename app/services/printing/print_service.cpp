/*
 * Lays out receipts and other slips as one narrow column of text blocks and divider rules, then
 * renders that column to a PDF or to the platform's print service. receiptBlocks and slipBlocks
 * turn their input into Block entries. ReceiptColumn lays those out for one paint device, giving
 * each entry its top offset and the column its total height, and receiptPageSize turns that height
 * into a page. Every path lays out once to learn the page length and then paints: the PDF builders
 * reuse the same column, while the print paths measure against a scratch PDF writer and lay out
 * again on the printer's device inside the print callback.
 */
#include "app/services/printing/print_service.h"

#include "app/platform/platform.h"
#include "app/platform/preferences.h"

#include <QBuffer>
#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>

#include <cmath>
#include <memory>
#include <vector>

namespace kestrava::printing {

int PrintService::getPaperWidthMm() {
    // With no preferences store registered, the default width is returned without touching
    // Preferences.
    if (!platform().preferences) return kDefaultPaperWidthMm;
    return Preferences::current().receiptPaperWidthMm();
}

void PrintService::setPaperWidthMm(int mm) { Preferences::current().setReceiptPaperWidthMm(mm); }

QString PrintService::formatDate(const QDateTime& dateTime) {
    // The timestamp is converted to local time first, so a UTC value prints in the till's own
    // clock; seconds are dropped.
    return dateTime.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

namespace {

// These are in points; ReceiptColumn scales them to device units, so the gaps keep their printed
// size at any resolution.
constexpr double kRuleSpacePt = 3.0;  // above and below a divider
constexpr double kRuleWidthPt = 0.6;
constexpr double kLineGapPt = 1.5;  // after every text block

// One entry of the printed column: a text block or a divider rule.
struct Block {
    QString text;
    double pointSize = 9;
    bool bold = false;
    bool centred = false;
    // When set, the entry becomes a divider and its text, size, bold and centred values are not
    // used.
    bool rule = false;
};

// Builds the receipt top to bottom, in printed order: centred header, optional reprint and return
// banners, rule, date, cashier and optional reference, rule, the items, rule, totals and payment,
// rule, closing line.
std::vector<Block> receiptBlocks(const BusinessSettings& settings, const ReceiptInputs& in) {
    std::vector<Block> blocks;
    // Appends a text block; size is in points and the text is whatever the ReceiptService helper
    // returned.
    auto text = [&](const QString& t, double size, bool bold = false, bool centred = false) {
        blocks.push_back(Block{t, size, bold, centred, false});
    };
    // A rule carries no text and no size; ReceiptColumn reserves a fixed band for it instead.
    auto rule = [&] { blocks.push_back(Block{{}, 0, false, false, true}); };

    text(ReceiptService::headerName(settings.businessName), 14, true, true);
    if (!settings.address.isEmpty()) text(settings.address, 9, false, true);
    if (!settings.phone.isEmpty()) text(settings.phone, 9, false, true);
    // The reprint banner and its line appear only when a reprint time is set, and the return pair
    // only when returnOf is set; both pairs can appear together.
    if (in.reprintedAt) {
        text(QString::fromLatin1(ReceiptService::kReprint), 10, true, true);
        text(ReceiptService::reprintLine(*in.reprintedAt), 9, false, true);
    }
    if (in.returnOf) {
        text(QString::fromLatin1(ReceiptService::kReturn), 10, true, true);
        text(ReceiptService::returnOfLine(*in.returnOf), 9, false, true);
    }
    rule();
    text(ReceiptService::dateLine(in.saleTime), 9);
    text(ReceiptService::cashierLine(in.cashierId, in.cashierName), 9);
    if (!in.reference.isEmpty()) text(ReceiptService::referenceLine(in.reference), 9);
    rule();
    // Each item gives a bold name line and an amount line, plus a bold voided mark when itemVoided
    // reports it for that index.
    for (qsizetype i = 0; i < in.items.size(); ++i) {
        text(in.items.at(i).product.name, 10, true);
        text(ReceiptService::itemAmountLine(in.items.at(i)), 9);
        if (in.itemVoided(i)) text(QString::fromLatin1(ReceiptService::kVoidedMark), 9, true);
    }
    rule();
    text(ReceiptService::totalLine(in), 13, true);
    // The USD total is considered only inside this branch, so a totalUsd without showsRate()
    // prints nothing.
    if (in.showsRate()) {
        text(ReceiptService::rateLine(in.currency, *in.rate), 9);
        if (in.totalUsd) text(ReceiptService::usdTotalLine(*in.totalUsd), 9);
    }
    text(ReceiptService::paymentLabel(in.paymentMethod, in.paymentDetail), 9);
    // Cash received and change appear only for a cash sale, that is when cashTendered holds a
    // value.
    if (in.cashTendered) {
        text(ReceiptService::cashReceivedLine(in.currency, *in.cashTendered), 9);
        text(ReceiptService::changeLine(in.currency, *in.cashTendered, in.total), 10, true);
    }
    rule();
    text(QString::fromLatin1(ReceiptService::kClosingLine), 9, false, true);
    return blocks;
}

// The column laid out for one paint device; positions are in that device's units, measured
// from the top-left corner of the page.
class ReceiptColumn {
public:
    // Lays every block out once, here in the constructor. unitsPerPt_ comes from the device's
    // vertical logical DPI: at 96 dpi it is 1.333, so the 4 mm margin (11.34 pt) becomes about
    // 15.1 units. The text width is the page width less both margins: 57.86 mm is 164 pt, which
    // leaves about 141.3 pt for text.
    ReceiptColumn(const std::vector<Block>& blocks, QPaintDevice* device, double pageWidthMm) {
        unitsPerPt_ = device->logicalDpiY() / 72.0;
        const double marginUnits = pt(PrintService::kMarginMm * PrintService::kPointsPerMm);
        left_ = marginUnits;
        width_ = pt(pageWidthMm * PrintService::kPointsPerMm) - 2 * marginUnits;
        double y = marginUnits;
        for (const Block& block : blocks) {
            Laid laid;
            // A rule takes 6.6 pt in all: 3 pt above, the 0.6 pt stroke and 3 pt below. laid.y
            // marks the top of the stroke.
            if (block.rule) {
                laid.y = y + pt(kRuleSpacePt);
                y += pt(2 * kRuleSpacePt + kRuleWidthPt);
            } else {
                // A default QFont with only its size and weight set, so the column uses the
                // application's default family.
                QFont font;
                font.setPointSizeF(block.pointSize);
                font.setBold(block.bold);
                // The layout is built against the target device, so its line breaks and heights
                // come from that device's font metrics.
                laid.layout = std::make_unique<QTextLayout>(block.text, font, device);
                QTextOption option(block.centred ? Qt::AlignHCenter : Qt::AlignLeft);
                // When no word boundary fits, a long word is broken anywhere, so no line runs past
                // the column width.
                option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
                laid.layout->setTextOption(option);
                laid.layout->beginLayout();
                double height = 0;
                // Lines are stacked at offsets relative to the block; the block's own top, laid.y,
                // is applied only when drawing.
                for (QTextLine line = laid.layout->createLine(); line.isValid();
                     line = laid.layout->createLine()) {
                    line.setLineWidth(width_);
                    line.setPosition(QPointF(0, height));
                    height += line.height();
                }
                laid.layout->endLayout();
                laid.y = y;
                // Every text block is followed by a 1.5 pt gap, including the last one before the
                // bottom margin.
                y += height + pt(kLineGapPt);
            }
            laid_.push_back(std::move(laid));
        }
        // The total height includes both margins and is in device units.
        height_ = y + marginUnits;
    }

    // Converts device units back to millimetres through points. At 96 dpi, a height of 756 units
    // is 567 pt, about 200 mm.
    double heightMm() const { return height_ / unitsPerPt_ / PrintService::kPointsPerMm; }

    // save and restore keep the caller's pen. Each entry is drawn at its stored offset, moved
    // right by the left margin.
    void paint(QPainter& painter) const {
        painter.save();
        painter.setPen(QPen(Qt::black, pt(kRuleWidthPt)));
        for (const Laid& laid : laid_) {
            if (laid.layout) {
                laid.layout->draw(&painter, QPointF(left_, laid.y));
            } else {
                // The line runs through the middle of the stroke, so a 0.6 pt pen fills exactly
                // the band that starts at laid.y.
                const double y = laid.y + pt(kRuleWidthPt) / 2;
                painter.drawLine(QPointF(left_, y), QPointF(left_ + width_, y));
            }
        }
        painter.restore();
    }

private:
    struct Laid {
        std::unique_ptr<QTextLayout> layout;  // none for a rule
        double y = 0;
    };
    double pt(double points) const { return points * unitsPerPt_; }

    double unitsPerPt_ = 1;
    double left_ = 0;
    double width_ = 0;
    double height_ = 0;
    std::vector<Laid> laid_;
};

// QPageSize keeps whole points: the page is the paper width rounded to a point (58 mm gives
// 164 pt), and at least as long as the content so nothing is cut at the bottom.
QPageSize receiptPageSize(double widthMm, double contentHeightMm) {
    // The height is rounded up so the page is never shorter than the content. The 1e-6 stops a
    // height that is a whole number of points plus floating error, such as 200.0000001, from
    // gaining an extra point.
    const double heightPt = std::ceil(contentHeightMm * PrintService::kPointsPerMm - 1e-6);
    return QPageSize(QSizeF(widthMm * PrintService::kPointsPerMm, heightPt), QPageSize::Point,
                     QStringLiteral("Receipt"), QPageSize::ExactMatch);
}

// The width the page really gets, so that the column is laid out for it.
double roundedWidthMm(int paperWidthMm) {
    // Only the width is read, and the 100 mm height does not affect it. For 58 mm this gives about
    // 57.86 mm, the real width of the 164 pt page.
    return receiptPageSize(paperWidthMm, 100).size(QPageSize::Millimeter).width();
}

}  // namespace

void PrintService::paintReceipt(QPainter& painter, const BusinessSettings& settings,
                                const ReceiptInputs& in, double pageWidthMm) {
    // Lays the column out afresh on the painter's own device each time it is called.
    ReceiptColumn(receiptBlocks(settings, in), painter.device(), pageWidthMm).paint(painter);
}

QSizeF PrintService::receiptPageMm(const BusinessSettings& settings, const ReceiptInputs& in,
                                   int paperWidthMm) {
    // Measured against a PDF device, at the resolution the document is written with.
    QBuffer scratch;
    scratch.open(QIODevice::WriteOnly);
    // The writer fills a memory buffer that is thrown away; it serves only as a device to measure
    // against.
    QPdfWriter measure(&scratch);
    // The same rounded width is used for the layout and for the page, so the column fits the page
    // QPageSize really produces.
    const double widthMm = roundedWidthMm(paperWidthMm);
    const ReceiptColumn column(receiptBlocks(settings, in), &measure, widthMm);
    return receiptPageSize(widthMm, column.heightMm()).size(QPageSize::Millimeter);
}

QByteArray PrintService::buildReceiptPdf(const BusinessSettings& settings, const ReceiptInputs& in,
                                         int paperWidthMm) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        // The writer and the painter live in this inner scope, so both are destroyed, and the PDF
        // is finished, before the buffer is read.
        QPdfWriter writer(&buffer);
        writer.setTitle(QStringLiteral("Receipt"));
        writer.setCreator(QStringLiteral("Kestrava"));
        // Lay out first: the page is as long as the content.
        const double widthMm = roundedWidthMm(paperWidthMm);
        const ReceiptColumn column(receiptBlocks(settings, in), &writer, widthMm);
        // The page layout is set before the painter opens the writer, because it fixes the first
        // page's size. The margins are zero because the column carries its own.
        writer.setPageLayout(QPageLayout(receiptPageSize(widthMm, column.heightMm()),
                                         QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter(&writer);
        column.paint(painter);
    }
    return buffer.data();
}

bool PrintService::printReceipt(const BusinessSettings& settings, const ReceiptInputs& in,
                                int paperWidthMm) {
    const auto printer = platform().print;
    // With no registered print service, the call fails before anything is laid out.
    if (!printer) return false;
    // The size is worked out on a PDF device before the dialog opens; the callback then lays out
    // again for the printer, using the page width it is handed.
    const QSizeF pageMm = receiptPageMm(settings, in, paperWidthMm);
    return printer->printPage(pageMm, QStringLiteral("Receipt"),
                              [&](QPainter& painter, const QSizeF& page) {
                                  paintReceipt(painter, settings, in, page.width());
                              });
}

bool PrintService::printReceiptWindows(const BusinessSettings& settings,
                                       std::optional<double> cashTendered, std::int64_t cashierId,
                                       const QString& cashierName, const QString& currency,
                                       const QString& paymentDetail, double total,
                                       const QList<CartItem>& items, int paperWidthMm,
                                       const QString& paymentMethod, const QDateTime& saleTime) {
    // Packs the separate arguments into ReceiptInputs and leaves the six trailing fields
    // value-initialised.
    return printReceipt(settings,
                        ReceiptInputs{cashTendered, cashierId, cashierName, currency,
                                      paymentDetail, items, total, paymentMethod, saleTime,
                                      {}, {}, {}, {}, {}, {}},
                        paperWidthMm);
}

// --- other slips ---

namespace {
std::vector<Block> slipBlocks(const QList<PrintService::SlipLine>& lines) {
    std::vector<Block> blocks;
    // Copies each SlipLine into a Block field by field; ReceiptColumn does not use a rule line's
    // text.
    for (const auto& l : lines) blocks.push_back(Block{l.text, l.pointSize, l.bold, l.centred, l.rule});
    return blocks;
}
}  // namespace

// Follows the same steps as buildReceiptPdf but sets no title: lay out, size the page to the
// content, then paint.
QByteArray PrintService::buildSlipPdf(const QList<SlipLine>& lines, int paperWidthMm) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Kestrava"));
        const double widthMm = roundedWidthMm(paperWidthMm);
        const ReceiptColumn column(slipBlocks(lines), &writer, widthMm);
        writer.setPageLayout(QPageLayout(receiptPageSize(widthMm, column.heightMm()),
                                         QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
        QPainter painter(&writer);
        column.paint(painter);
    }
    return buffer.data();
}

bool PrintService::printSlip(const QList<SlipLine>& lines, int paperWidthMm, const QString& jobName) {
    const auto printer = platform().print;
    if (!printer) return false;
    QBuffer scratch;
    scratch.open(QIODevice::WriteOnly);
    // Measured on a scratch PDF writer, just as receiptPageMm does for receipts.
    QPdfWriter measure(&scratch);
    const double widthMm = roundedWidthMm(paperWidthMm);
    const ReceiptColumn column(slipBlocks(lines), &measure, widthMm);
    const QSizeF pageMm = receiptPageSize(widthMm, column.heightMm()).size(QPageSize::Millimeter);
    return printer->printPage(pageMm, jobName, [&](QPainter& painter, const QSizeF& page) {
        // The lines are converted again inside the callback so the column is laid out for the
        // printer's device. lines is captured by reference and must outlive printPage.
        ReceiptColumn(slipBlocks(lines), painter.device(), page.width()).paint(painter);
    });
}

}  // namespace kestrava::printing
