/*
 * Checks a sale receipt drawn three ways: as a 384-pixel-wide PNG picture whose layout is measured
 * by pixel rows, as a PDF page sized to the paper width, and as a page painted through the
 * platform print service. The picture checks rely on a few landmarks: the 18-pixel top padding,
 * the four full-width black rules, and blank margins. The sharing checks cover both success and
 * failure when the picture is passed to the platform share service. Tests that install a platform
 * with setPlatform reset it with setPlatform({}) at the end, so later tests start with no clock,
 * folders, printer, share service or preferences.
 */
#include "app/models/sale_record.h"
#include "app/platform/platform.h"
#include "app/platform/preferences.h"
#include "app/services/printing/print_service.h"
#include "app/services/printing/receipt_image_service.h"
#include "core/report_pdf_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFontInfo>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace kestrava;
using ReceiptPrinter = printing::PrintService;

namespace {

// Every product gets id 7; only the name and the price reach the receipt.
Product product(const QString& name, double price) {
    Product p;
    p.id = 7;
    p.name = name;
    p.retailPriceUsd = price;
    return p;
}

// Items total 2 x 1.25 + 0.95 = 3.45; with 10.00 tendered the change is 6.55, as the page text
// test expects.
ReceiptInputs cashSale() {
    ReceiptInputs in;
    in.cashTendered = 10.0;
    in.cashierId = 2;
    in.cashierName = "Tariro";
    in.currency = "USD";
    in.items = {{product("Bread", 1.25), 2}, {product("Milk 1L", 0.95), 1}};
    in.total = 3.45;
    in.paymentMethod = kPaymentCash;
    in.saleTime = QDateTime(QDate(2025, 3, 7), QTime(9, 5));
    return in;
}

// With no cash tendered, the receipt loses the cash-received and change lines; the picture-length
// test counts on that difference.
ReceiptInputs ecoCashSale() {
    ReceiptInputs in = cashSale();
    in.cashTendered.reset();
    in.paymentMethod = kPaymentEcoCash;
    in.paymentDetail = "MP260813.AB12";
    return in;
}

BusinessSettings bareSettings() {
    BusinessSettings s;
    s.businessName = "Corner Shop";
    return s;
}

// Converting to RGB32 lets pixel() be compared with qRgb values whatever format the PNG was saved
// in. A failed load only records a failure and yields a null image.
QImage decode(const QByteArray& png) {
    QImage image;
    EXPECT_TRUE(image.loadFromData(png, "PNG"));
    return image.convertToFormat(QImage::Format_RGB32);
}

// Anti-aliased edges count as ink once their gray level falls below half.
bool dark(QRgb px) { return qGray(px) < 128; }

// Scans whole rows from top to bottom starting at `from`, and gives -1 when no row holds ink.
int firstDarkRow(const QImage& img, int from = 0) {
    for (int y = from; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (dark(img.pixel(x, y))) return y;
    return -1;
}

// Rows whose every pixel from x = 18 to 366 is black and whose neighbours outside are white.
QList<int> ruleRows(const QImage& img) {
    // Only exact black counts, so anti-aliased text rows rarely match. Each pixel row of a rule
    // counts separately, so the checks for four rules below hold only for one-pixel rules.
    QList<int> rows;
    for (int y = 0; y < img.height(); ++y) {
        bool full = !dark(img.pixel(17, y)) && !dark(img.pixel(367, y));
        for (int x = 18; full && x <= 366; ++x) full = img.pixel(x, y) == qRgb(0, 0, 0);
        if (full) rows << y;
    }
    return rows;
}

}  // namespace

// Fails on a machine where the generic monospace name resolves to an empty or proportional family.
TEST(ReceiptImage, MonospaceFamilyIsReal) {
    QFont font("monospace");
    font.setStyleHint(QFont::Monospace);
    const QFontInfo info(font);
    EXPECT_FALSE(info.family().isEmpty());
    EXPECT_TRUE(info.fixedPitch()) << info.family().toStdString();
}

TEST(ReceiptImage, NarrowPictureStartingWithTheNameAt18) {
    const QImage img = decode(ReceiptImageService::buildReceiptImage(bareSettings(), cashSale()));
    EXPECT_EQ(img.width(), 384);
    // The name's glyphs start just below the 18-pixel top padding (20 px text).
    const int top = firstDarkRow(img);
    EXPECT_GE(top, 18);
    EXPECT_LE(top, 26);
    // Four rules; the first follows the name directly (no address or phone).
    const QList<int> rules = ruleRows(img);
    ASSERT_EQ(rules.size(), 4);
    // The bound of 62 is 18 padding + 30 for the name line + 2 + 12. Starting the search 24 rows
    // below the name's top must land on the rule itself, so nothing lies between them.
    EXPECT_LT(rules[0], 18 + 30 + 2 + 12);
    EXPECT_EQ(firstDarkRow(img, top + 24), rules[0]);
    // Nothing is drawn in the margins.
    for (int y = 0; y < img.height(); ++y) {
        EXPECT_FALSE(dark(img.pixel(5, y)));
        EXPECT_FALSE(dark(img.pixel(378, y)));
    }
    // Ten rows above the bottom edge are blank, so the picture ends with padding.
    for (int x = 0; x < img.width(); ++x) EXPECT_FALSE(dark(img.pixel(x, img.height() - 10)));
}

TEST(ReceiptImage, AddressAndPhonePushTheFirstRuleDown) {
    BusinessSettings s = bareSettings();
    const int bare = ruleRows(decode(ReceiptImageService::buildReceiptImage(s, cashSale())))[0];
    s.address = "12 Main Rd, Mutare";
    s.phone = "+263 77 123 4567";
    const int full = ruleRows(decode(ReceiptImageService::buildReceiptImage(s, cashSale())))[0];
    // Two 11-px lines of text, 6 and 8 px after them.
    EXPECT_GE(full - bare, 2 * 11 + 6 + 8);
    EXPECT_LE(full - bare, 2 * 16 + 6 + 8);
}

TEST(ReceiptImage, CashSaleIsLongerThanEcoCashSale) {
    const QImage cash = decode(ReceiptImageService::buildReceiptImage(bareSettings(), cashSale()));
    const QImage eco = decode(ReceiptImageService::buildReceiptImage(bareSettings(), ecoCashSale()));
    // Rules 2 and 3 enclose the section holding the payment lines. The minimum is 12 + 13 + 2 + 8
    // - 6 = 29 px. Equal height and gap differences show nothing else on the receipt changed.
    const int cashGap = ruleRows(cash)[3] - ruleRows(cash)[2];
    const int ecoGap = ruleRows(eco)[3] - ruleRows(eco)[2];
    // Two more lines (12 and 13 px text, 2 and 8 after) minus the 6 fewer px after payment.
    EXPECT_GE(cashGap - ecoGap, 12 + 13 + 2 + 8 - 6);
    EXPECT_EQ(cash.height() - eco.height(), cashGap - ecoGap);
}

TEST(ReceiptImage, LogoIsCentredAtTheTopAndPushesTheNameDown) {
    QTemporaryDir dir;
    QImage logo(200, 80, QImage::Format_RGB32);
    logo.fill(qRgb(200, 0, 0));
    const QString path = dir.filePath("logo.png");
    ASSERT_TRUE(logo.save(path));
    BusinessSettings s = bareSettings();
    s.logoPath = path;

    // A 200 px logo centred in 384 px starts at (384 - 200) / 2 = 92, so it covers columns 92 to
    // 291 and rows 18 to 97. Each probe one pixel outside these bounds must be white.
    const QImage img = decode(ReceiptImageService::buildReceiptImage(s, cashSale()));
    EXPECT_EQ(img.pixel(92, 18), qRgb(200, 0, 0));
    EXPECT_EQ(img.pixel(291, 97), qRgb(200, 0, 0));
    EXPECT_EQ(img.pixel(91, 18), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(292, 18), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(92, 17), qRgb(255, 255, 255));
    EXPECT_EQ(img.pixel(92, 98), qRgb(255, 255, 255));
    // The name starts at 18 + 80 + 10 = 108.
    const int nameTop = firstDarkRow(img, 99);
    EXPECT_GE(nameTop, 108);
    EXPECT_LE(nameTop, 116);
}

TEST(ReceiptImage, WideLogoIsCutAtBothEdges) {
    QTemporaryDir dir;
    QImage logo(500, 20, QImage::Format_RGB32);
    logo.fill(qRgb(0, 0, 200));
    const QString path = dir.filePath("wide.png");
    ASSERT_TRUE(logo.save(path));
    BusinessSettings s = bareSettings();
    s.logoPath = path;
    // The logo is cut, not scaled. Scaled to 384 px wide, its 20 rows would shrink to about 15 (20
    // x 384 / 500), leaving row 37 white.
    const QImage img = decode(ReceiptImageService::buildReceiptImage(s, cashSale()));
    EXPECT_EQ(img.width(), 384);
    EXPECT_EQ(img.pixel(0, 18), qRgb(0, 0, 200));
    EXPECT_EQ(img.pixel(383, 37), qRgb(0, 0, 200));
}

TEST(ReceiptImage, BrokenOrMissingLogoIsSkipped) {
    QTemporaryDir dir;
    const QString garbage = dir.filePath("logo.png");
    QFile f(garbage);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    const QByteArray plain = ReceiptImageService::buildReceiptImage(bareSettings(), cashSale());
    // A corrupt file, a missing file, a directory and an empty path must each give exactly the
    // same PNG bytes as having no logo.
    for (const QString& path : {garbage, dir.filePath("gone.png"), dir.path(), QString()}) {
        BusinessSettings s = bareSettings();
        s.logoPath = path;
        EXPECT_EQ(ReceiptImageService::buildReceiptImage(s, cashSale()), plain)
            << path.toStdString();
    }
}

TEST(ReceiptImage, LongNameWrapsInsideTheColumn) {
    ReceiptInputs in = cashSale();
    // 120 wide letters cannot fit one 13-px line, so the name must wrap. The blank column at x =
    // 375 shows the wrapped text stays inside the right margin.
    in.items = {{product(QString(120, 'W'), 1.0), 1}};
    const QImage img = decode(ReceiptImageService::buildReceiptImage(bareSettings(), in));
    const QList<int> rules = ruleRows(img);
    ASSERT_EQ(rules.size(), 4);
    // Several 13-px lines between the second and third rule.
    EXPECT_GT(rules[2] - rules[1], 4 * 13);
    for (int y = 0; y < img.height(); ++y) EXPECT_FALSE(dark(img.pixel(375, y)));
}

namespace {
// Records the paths of shared images in call order; the other kinds of share are accepted and not
// recorded.
class FakeShare final : public ShareService {
public:
    bool shareFile(const QString&, const QString&) override { return true; }
    bool shareImage(const QString& path) override {
        shared << path;
        return true;
    }
    bool shareText(const QString&, const QString&) override { return true; }
    bool sharePdf(const QByteArray&, const QString&) override { return true; }
    QStringList shared;
};
}  // namespace

TEST(ReceiptImage, ShareWritesANewFileEachTime) {
    QTemporaryDir dir;
    auto share = std::make_shared<FakeShare>();
    // The clock reads in milliseconds, and the file name carries that reading. A second share in
    // the same millisecond must still get its own name, and after 5000 ms the name becomes
    // ...305123.
    auto clock = std::make_shared<FakeClock>(1741338300123);
    Platform p;
    p.clock = clock;
    p.folders = std::make_shared<FixedFolders>(dir.path());
    p.share = share;
    setPlatform(p);

    const QByteArray png = ReceiptImageService::buildReceiptImage(bareSettings(), cashSale());
    const auto first = ReceiptImageService::shareReceiptImage(png);
    const auto second = ReceiptImageService::shareReceiptImage(png);  // same millisecond
    clock->advance(5000);
    const auto third = ReceiptImageService::shareReceiptImage(png);
    const QString tmp = p.folders->tempDir();
    EXPECT_EQ(first, tmp + "/receipt_1741338300123.png");
    EXPECT_NE(second, first);
    EXPECT_EQ(third, tmp + "/receipt_1741338305123.png");
    EXPECT_EQ(share->shared, (QStringList{first, second, third}));
    QFile written(first);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), png);
    // Resets the platform so later tests do not inherit this clock or share service.
    setPlatform({});
}

// --- the printed page ---

using kestrava::testing::PdfReader;

TEST(ReceiptPrint, PageIsAsWideAsThePaper) {
    // The PDF box and receiptPageMm must agree within half a point, so the printed page and the
    // PDF have the same size.
    for (int mm : {58, 80}) {
        const QList<QSizeF> sizes =
            PdfReader::mediaBoxes(ReceiptPrinter::buildReceiptPdf(bareSettings(), cashSale(), mm));
        ASSERT_EQ(sizes.size(), 1) << mm;
        // Whole points: 58 mm is 164.4 pt, 80 mm 226.8 pt.
        EXPECT_NEAR(sizes[0].width(), mm * 72.0 / 25.4, 0.5) << mm;
        // Header, two items, totals and footer: well over 150 pt at any width.
        EXPECT_GT(sizes[0].height(), 150) << mm;
        const QSizeF pageMm = ReceiptPrinter::receiptPageMm(bareSettings(), cashSale(), mm);
        EXPECT_NEAR(pageMm.width(), mm, 0.2);
        EXPECT_NEAR(pageMm.height() * 72.0 / 25.4, sizes[0].height(), 0.5);
    }
}

TEST(ReceiptPrint, LongNameGrowsThePageNeverASecondPage) {
    ReceiptInputs many = cashSale();
    for (int i = 0; i < 40; ++i)
        many.items << CartItem{product(QStringLiteral("Item %1 with a very long descriptive name "
                                                      "that cannot fit on one line")
                                           .arg(i),
                                       1.0),
                               1};
    const QList<QSizeF> shortPage =
        PdfReader::mediaBoxes(ReceiptPrinter::buildReceiptPdf(bareSettings(), cashSale(), 58));
    const QList<QSizeF> longPage =
        PdfReader::mediaBoxes(ReceiptPrinter::buildReceiptPdf(bareSettings(), many, 58));
    ASSERT_EQ(longPage.size(), 1);
    // More than 40 items of at least two lines each.
    EXPECT_GT(longPage[0].height(), shortPage[0].height() + 40 * 2 * 9);
}

TEST(ReceiptPrint, TextOfThePage) {
    BusinessSettings s;
    // An empty business name makes the heading fall back to KESTRAVA, as the expected lines show.
    s.businessName = "";
    // Skipped when the pdftotext tool is absent.
    if (QStandardPaths::findExecutable("pdftotext").isEmpty())
        GTEST_SKIP() << "pdftotext not installed";
    const QString text =
        PdfReader(ReceiptPrinter::buildReceiptPdf(s, cashSale(), 80)).text();
    QStringList lines;
    // Blank lines are dropped and whitespace is trimmed, so only the wording and order of the
    // lines are compared.
    for (const QString& line : text.split('\n'))
        if (!line.trimmed().isEmpty()) lines << line.trimmed();
    EXPECT_EQ(lines, (QStringList{"KESTRAVA", "Date: 2025-03-07 09:05", "Cashier: Tariro",
                                  "Bread", "2 x $1.25 = $2.50", "Milk 1L", "1 x $0.95 = $0.95",
                                  "TOTAL: USD 3.45", "Payment: Cash", "Cash received: USD 10.00",
                                  "Change due: USD 6.55", "Thank you for shopping with us!"}));
}

TEST(ReceiptPrint, PaperWidthPreference) {
    setPlatform({});
    // The width is 58 both with no preference store and with an empty one. Setting it writes the
    // integer under kReceiptPaperWidthMm.
    EXPECT_EQ(ReceiptPrinter::getPaperWidthMm(), 58);  // no preferences registered
    Platform p;
    p.preferences = std::make_shared<MemoryStore>();
    setPlatform(p);
    EXPECT_EQ(ReceiptPrinter::getPaperWidthMm(), 58);
    ReceiptPrinter::setPaperWidthMm(80);
    EXPECT_EQ(p.preferences->value(Preferences::kReceiptPaperWidthMm).toInt(), 80);
    EXPECT_EQ(ReceiptPrinter::getPaperWidthMm(), 80);
    ReceiptPrinter::setPaperWidthMm(58);
    EXPECT_EQ(ReceiptPrinter::getPaperWidthMm(), 58);
    setPlatform({});
}

namespace {
// Paints into an image at 203 dpi, so 80 mm becomes qRound(80 / 25.4 x 203) = 639 px. The
// dots-per-metre values let the painter measure the device at the same resolution. printPage
// returns the answer given to the constructor, so the test can see it passed through.
class FakePrinter final : public kestrava::PrintService {
public:
    explicit FakePrinter(bool answer) : answer_(answer) {}
    bool printPage(const QSizeF& pageMm, const QString& jobName, const PaintPage& paint) override {
        page = pageMm;
        job = jobName;
        // Paint like a 203-dpi thermal printer would be driven.
        const QSize px(qRound(pageMm.width() / 25.4 * 203), qRound(pageMm.height() / 25.4 * 203));
        image = QImage(px, QImage::Format_RGB32);
        image.setDotsPerMeterX(qRound(203 / 0.0254));
        image.setDotsPerMeterY(qRound(203 / 0.0254));
        image.fill(Qt::white);
        QPainter painter(&image);
        paint(painter, pageMm);
        return answer_;
    }
    QSizeF page;
    QString job;
    QImage image;

private:
    bool answer_;
};
}  // namespace

TEST(ReceiptPrint, PrintsThroughThePlatformAndReportsItsAnswer) {
    setPlatform({});
    // With no print service installed, printing reports false.
    EXPECT_FALSE(ReceiptPrinter::printReceipt(bareSettings(), cashSale(), 58));  // no printer

    for (bool answer : {true, false}) {
        auto printer = std::make_shared<FakePrinter>(answer);
        Platform p;
        p.print = printer;
        setPlatform(p);
        const ReceiptInputs in = cashSale();
        EXPECT_EQ(ReceiptPrinter::printReceiptWindows(bareSettings(), in.cashTendered, in.cashierId,
                                                    in.cashierName, in.currency, in.paymentDetail,
                                                    in.total, in.items, 80, in.paymentMethod,
                                                    in.saleTime),
                  answer);
        EXPECT_NEAR(printer->page.width(), 80, 0.2);
        EXPECT_EQ(printer->page, ReceiptPrinter::receiptPageMm(bareSettings(), in, 80));
        // Something was drawn inside the 4 mm margins, and the content reaches the bottom part.
        const QImage& img = printer->image;
        // 4 mm at 203 dpi is qRound(31.97) = 32 px. Ink may stray 2 px into the margin, and the
        // last ink must fall within 2 x 32 + 40 = 104 rows of the bottom edge.
        const int margin = qRound(4 / 25.4 * 203);
        int firstInk = -1, lastInk = -1;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (dark(img.pixel(x, y))) {
                    if (firstInk < 0) firstInk = y;
                    lastInk = y;
                    EXPECT_GE(x, margin - 2);
                    EXPECT_LE(x, img.width() - margin + 2);
                }
        EXPECT_GE(firstInk, margin - 2);
        EXPECT_GT(lastInk, img.height() - 2 * margin - 40);
        EXPECT_LE(lastInk, img.height() - margin + 2);
    }
    setPlatform({});
}

namespace {

// A share service that refuses, for the failure table below.
class RefusingShare final : public ShareService {
  public:
    bool shareFile(const QString&, const QString&) override { return false; }
    bool shareImage(const QString&) override { return false; }
    bool shareText(const QString&, const QString&) override { return false; }
    bool sharePdf(const QByteArray&, const QString&) override { return false; }
};

// Each case turns on one of the flags. `says` is a phrase that must appear in the exception
// message.
struct ShareFailure {
    const char* name;
    bool emptyPicture;
    bool noShareService;
    bool tempIsAFile;
    bool shareRefuses;
    const char* says;
};

// Makes gtest print only the case name, not the raw struct.
void PrintTo(const ShareFailure& f, std::ostream* os) { *os << f.name; }

class ReceiptShareFailure : public ::testing::TestWithParam<ShareFailure> {};

}  // namespace

TEST_P(ReceiptShareFailure, SaysWhatFailedInsteadOfSharingNothing) {
    const ShareFailure& c = GetParam();
    QTemporaryDir dir;
    auto share = std::make_shared<FakeShare>();
    Platform p;
    p.clock = std::make_shared<FakeClock>(1741338300123);
    p.folders = std::make_shared<FixedFolders>(dir.path());
    // In the no-service case the share slot is left empty; in the refusing case the recording
    // share is never installed.
    if (c.shareRefuses)
        p.share = std::make_shared<RefusingShare>();
    else if (!c.noShareService)
        p.share = share;
    setPlatform(p);
    // Creates the parent folder, removes any existing temp folder, then creates an empty file
    // under the temp folder's path, so the folder cannot be made.
    if (c.tempIsAFile) {
        // Where the temporary folder should be, a file: the folder cannot be made.
        const QString tmp = p.folders->tempDir();
        QDir().mkpath(QFileInfo(tmp).path());
        QDir(tmp).removeRecursively();
        QFile blocker(tmp);
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    const QByteArray png = c.emptyPicture
                               ? QByteArray()
                               : ReceiptImageService::buildReceiptImage(bareSettings(), cashSale());
    // Reaching the line after the share call means no exception was thrown, and that counts as a
    // failure.
    try {
        ReceiptImageService::shareReceiptImage(png);
        ADD_FAILURE() << "shared without a word";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
    // In every case the recording share must receive no path.
    EXPECT_TRUE(share->shared.isEmpty());
    setPlatform({});
}

INSTANTIATE_TEST_SUITE_P(
    Receipt, ReceiptShareFailure,
    ::testing::Values(
        ShareFailure{"EmptyPicture", true, false, false, false, "picture is empty"},
        ShareFailure{"NoShareService", false, true, false, false, "not available"},
        ShareFailure{"TempFolderCannotBeMade", false, false, true, false, "could not"},
        ShareFailure{"ShareServiceRefuses", false, false, false, true, "did not take"}),
    [](const ::testing::TestParamInfo<ShareFailure>& info) {
        // The cases are named after their name field, so a failure reads as, for example,
        // ReceiptShareFailure.SaysWhatFailedInsteadOfSharingNothing/EmptyPicture.
        return std::string(info.param.name);
    });
