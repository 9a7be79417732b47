/*
 * Draws a receipt as a white PNG 384 pixels wide in a monospace font, and hands such pictures to
 * the platform's share service. Canvas lays each text block out against a 1-by-1 probe image and
 * keeps a running y, recording each block or rule at its top offset. buildReceiptImage fills it in
 * printed order, then makes an image exactly as tall as that y plus the bottom padding and paints
 * the recorded lines into it. shareReceiptImage saves the encoded bytes under a new name in the
 * temporary folder before sharing them.
 */
#include "app/services/printing/receipt_image_service.h"

#include "app/platform/platform.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>
#include <QTextLayout>

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

namespace kestrava {

namespace {

// One entry of the picture: a laid-out text block, or a rule when layout is null.
struct Line {
    std::unique_ptr<QTextLayout> layout;
    double y = 0;
};

// Collects lines for a picture of fixed width. y starts at the top padding and grows with each
// entry, so after the last entry it is the bottom edge of the content.
class Canvas {
public:
    explicit Canvas(QPaintDevice* device) : device_(device) {}

    // Sizes are in pixels, not points, so the result does not depend on the probe's DPI. Every
    // line is broken at kColumnWidth, 384 less 2 × 18, which is 348 pixels.
    std::unique_ptr<QTextLayout> layout(const QString& text, Qt::Alignment align = Qt::AlignLeft,
                                        int fontSize = 13, int weight = QFont::Normal) const {
        QFont font(QStringLiteral("monospace"));
        font.setStyleHint(QFont::Monospace);
        font.setFixedPitch(true);
        font.setPixelSize(fontSize);
        font.setWeight(static_cast<QFont::Weight>(weight));
        auto block = std::make_unique<QTextLayout>(text, font, device_);
        QTextOption option(align);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // The direction is forced to left to right, so the alignment is read the same way whatever
        // the text holds.
        option.setTextDirection(Qt::LeftToRight);
        block->setTextOption(option);
        block->beginLayout();
        double height = 0;
        for (QTextLine line = block->createLine(); line.isValid(); line = block->createLine()) {
            line.setLineWidth(ReceiptImageService::kColumnWidth);
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        block->endLayout();
        return block;
    }

    void addText(const QString& text, Qt::Alignment align = Qt::AlignLeft, int fontSize = 13,
                 double spaceAfter = 6, int weight = QFont::Normal) {
        Line line{layout(text, align, fontSize, weight), y};
        y += line.layout->boundingRect().height() + spaceAfter;
        lines.push_back(std::move(line));
    }

    // A rule reserves a 12-pixel band, and painting draws it 5 pixels below the top of that band.
    void addRule() {
        lines.push_back(Line{nullptr, y});
        y += ReceiptImageService::kRuleHeight;
    }

    double y = ReceiptImageService::kPadding;
    std::vector<Line> lines;

private:
    QPaintDevice* device_;
};

// The logo's first frame, or a null image when there is none or it cannot be read.
QImage readLogo(const std::optional<QString>& path) {
    // A missing, empty or non-file path gives a null image, which the caller treats as having no
    // logo.
    if (!path || path->isEmpty() || !QFileInfo(*path).isFile()) return {};
    QImageReader reader(*path);
    QImage logo = reader.read();
    // Drawn at its own pixel size, whatever resolution the file claims.
    if (!logo.isNull()) logo.setDevicePixelRatio(1.0);
    return logo;
}

}  // namespace

// Text positions are worked out first, so the image can be made exactly as tall as its content;
// nothing is drawn until that height is known.
QByteArray ReceiptImageService::buildReceiptImage(const BusinessSettings& settings,
                                                  const ReceiptInputs& in) {
    // Text is laid out against a 96-dpi image, the resolution of the final picture.
    QImage probe(1, 1, QImage::Format_RGB32);
    Canvas canvas(&probe);

    const QImage logo = readLogo(settings.logoPath);
    // Room for the logo, plus a 10-pixel gap, is reserved before any text; the logo itself is
    // drawn at the top padding.
    if (!logo.isNull()) canvas.y += logo.height() + kLogoGap;

    constexpr int kSemiBold = QFont::DemiBold;
    constexpr int kBold = QFont::Bold;
    // A cash sale, where cashTendered is set, adds the received and change lines and tightens the
    // gap after the payment label.
    const bool cash = in.cashTendered.has_value();

    canvas.addText(ReceiptService::headerName(settings.businessName), Qt::AlignHCenter, 20, 2,
                   kBold);
    if (!settings.address.isEmpty()) canvas.addText(settings.address, Qt::AlignHCenter, 11);
    if (!settings.phone.isEmpty()) canvas.addText(settings.phone, Qt::AlignHCenter, 11, 8);
    if (in.reprintedAt) {
        canvas.addText(QString::fromLatin1(ReceiptService::kReprint), Qt::AlignHCenter, 13, 2,
                       kBold);
        canvas.addText(ReceiptService::reprintLine(*in.reprintedAt), Qt::AlignHCenter, 11, 8);
    }
    if (in.returnOf) {
        canvas.addText(QString::fromLatin1(ReceiptService::kReturn), Qt::AlignHCenter, 13, 2,
                       kBold);
        canvas.addText(ReceiptService::returnOfLine(*in.returnOf), Qt::AlignHCenter, 11, 8);
    }
    if (!in.reference.isEmpty())
        canvas.addText(ReceiptService::referenceLine(in.reference), Qt::AlignLeft, 11);
    canvas.addRule();
    canvas.addText(ReceiptService::dateLine(in.saleTime), Qt::AlignLeft, 11);
    canvas.addText(ReceiptService::cashierLine(in.cashierId, in.cashierName), Qt::AlignLeft, 11,
                   8);
    canvas.addRule();
    for (qsizetype i = 0; i < in.items.size(); ++i) {
        canvas.addText(in.items.at(i).product.name, Qt::AlignLeft, 13, 6, kSemiBold);
        canvas.addText(ReceiptService::itemAmountLine(in.items.at(i)), Qt::AlignLeft, 12);
        if (in.itemVoided(i))
            canvas.addText(QString::fromLatin1(ReceiptService::kVoidedMark), Qt::AlignLeft, 12, 6,
                           kBold);
    }
    canvas.addRule();
    canvas.addText(ReceiptService::totalLine(in), Qt::AlignLeft, 17, 4, kBold);
    if (in.showsRate()) {
        canvas.addText(ReceiptService::rateLine(in.currency, *in.rate), Qt::AlignLeft, 12, 2);
        if (in.totalUsd)
            canvas.addText(ReceiptService::usdTotalLine(*in.totalUsd), Qt::AlignLeft, 12, 4);
    }
    // The gap is 2 pixels when cash lines follow, and 8 before the rule when none do.
    canvas.addText(ReceiptService::paymentLabel(in.paymentMethod, in.paymentDetail),
                   Qt::AlignLeft, 12, cash ? 2 : 8);
    if (cash) {
        canvas.addText(ReceiptService::cashReceivedLine(in.currency, *in.cashTendered),
                       Qt::AlignLeft, 12, 2);
        canvas.addText(ReceiptService::changeLine(in.currency, *in.cashTendered, in.total),
                       Qt::AlignLeft, 13, 8, kBold);
    }
    canvas.addRule();
    // No space follows the closing line, because the bottom padding comes straight after it.
    canvas.addText(QString::fromLatin1(ReceiptService::kClosingLine), Qt::AlignHCenter, 12, 0);

    // Rounded up to whole pixels: a content bottom of 500.4 gives an image 519 pixels tall.
    const int height = static_cast<int>(std::ceil(canvas.y + kPadding));
    QImage image(kWidth, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        // The logo is centred horizontally on its own pixel width.
        if (!logo.isNull()) painter.drawImage(QPoint((kWidth - logo.width()) / 2, kPadding), logo);
        painter.setPen(Qt::black);
        painter.setRenderHint(QPainter::TextAntialiasing, true);
        for (const Line& line : canvas.lines) {
            if (line.layout) {
                line.layout->draw(&painter, QPointF(kPadding, line.y));
            } else {
                // The rule's y is truncated to a whole pixel before the offset is added, so it is
                // drawn on a single pixel row.
                const int ruleY = static_cast<int>(line.y) + kRuleOffset;
                painter.drawLine(kPadding, ruleY, kWidth - kPadding, ruleY);
            }
        }
    }

    QByteArray png;
    QBuffer buffer(&png);
    // Failing to open the buffer, failing to encode, or an empty result each throws rather than
    // returning empty bytes.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || png.isEmpty())
        throw std::runtime_error("the receipt picture could not be made");
    return png;
}

QByteArray ReceiptImageService::buildReceiptImage(
    const BusinessSettings& settings, std::optional<double> cashTendered, std::int64_t cashierId,
    const QString& cashierName, const QString& currency, const QString& paymentDetail,
    double total, const QList<CartItem>& items, const QString& paymentMethod,
    const QDateTime& saleTime) {
    // Packs the arguments as the print service does, with the six trailing ReceiptInputs fields
    // value-initialised.
    return buildReceiptImage(settings,
                             ReceiptInputs{cashTendered, cashierId, cashierName, currency,
                                           paymentDetail, items, total, paymentMethod, saleTime, {}, {}, {}, {},
                                           {}, {}});
}

QString ReceiptImageService::shareReceiptImage(const QByteArray& png) {
    // The checks run before anything touches the disk: empty bytes first, then the folder and
    // share services, then the folder itself.
    if (png.isEmpty()) throw std::runtime_error("the receipt picture is empty");
    const auto& folders = platform().folders;
    const auto& share = platform().share;
    if (!folders || !share) throw std::runtime_error("sharing is not available on this device");
    const QString dir = folders->tempDir();
    if (!QDir().mkpath(dir))
        throw std::runtime_error(
            QStringLiteral("could not create the folder %1").arg(dir).toStdString());
    std::int64_t ms = clockNowMs();
    // Two shares within one millisecond must not overwrite the first file.
    QString path;
    // Starts from the current milliseconds and counts up by one until a name is free: if
    // receipt_1000.png exists, the file becomes receipt_1001.png.
    do {
        path = dir + QStringLiteral("/receipt_") + QString::number(ms) + QStringLiteral(".png");
        ++ms;
    } while (QFileInfo::exists(path));

    // QSaveFile writes to a temporary file and replaces the target only on commit, so the share
    // service never sees a half-written picture.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size() || !file.commit())
        throw std::runtime_error(
            QStringLiteral("could not save %1: %2").arg(path, file.errorString()).toStdString());
    // When sharing is refused the saved file stays in place and the call throws.
    if (!share->shareImage(path))
        throw std::runtime_error("the share service did not take the picture");
    return path;
}

}  // namespace kestrava
