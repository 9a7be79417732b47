// The product dialogs' arithmetic and rules, without widgets: the pack calculator, how money is
// written into a field, what the form accepts, the stock's worth, the receipt logo's copy, the
// PIN rule, and the store operations behind them.
#include "app/db/database_helper.h"
#include "app/utils/catalogue/pack_calculator.h"
#include "app/utils/pin_rules.h"
#include "app/utils/catalogue/product_form.h"
#include "app/utils/receipt_logo.h"
#include "build_config.h"

#include "store_fixture.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cctype>
#include <cmath>

namespace kestrava {
namespace {

// Exercises the money-text helpers, PackCalculation's unit cost, markups and starting stock,
// productFromForm's checks, StockValuation and isLowStock, the receipt logo's extension and copy,
// isFourDigitPin, and two store queries. Most groups are table-driven: a case struct carries a
// name, PrintTo prints it, and INSTANTIATE_TEST_SUITE_P names each case from that field. For file
// paths and PINs the name comes instead from this function, which turns every character that is
// not a letter or digit into an underscore, so the text can serve as a gtest name. ReceiptLogo
// works inside a fresh temporary folder, and AccountStore reuses StoreTest's store.
std::string readable(std::string text) {
    for (char& c : text)
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    return text;
}

// --- formatMoneyInput ---

struct MoneyTextCase {
    // name becomes the test's name; text is the exact string expected for amount.
    const char* name;
    double amount;
    const char* text;
};

void PrintTo(const MoneyTextCase& c, std::ostream* os) { *os << c.name; }

class FormatMoneyInput : public ::testing::TestWithParam<MoneyTextCase> {};

// The cases show two decimals at least and four at most: 1/3 is cut to 0.3333, 0.125 keeps its
// third decimal, and -0.00004 becomes 0.00 with no minus sign.
TEST_P(FormatMoneyInput, WritesTwoToFourDecimals) {
    EXPECT_EQ(formatMoneyInput(GetParam().amount).toStdString(), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(
    Amounts, FormatMoneyInput,
    ::testing::Values(MoneyTextCase{"Half", 0.5, "0.50"}, MoneyTextCase{"Third", 1.0 / 3, "0.3333"},
                      MoneyTextCase{"Eighth", 0.125, "0.125"}, MoneyTextCase{"Whole", 10, "10.00"},
                      MoneyTextCase{"TooSmallToShow", 0.00004, "0.00"},
                      MoneyTextCase{"TinyNegativeIsNotMinusZero", -0.00004, "0.00"},
                      MoneyTextCase{"TwoAndAHalf", 2.5, "2.50"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- the edit dialog's prefill: saving an untouched field stores the same number ---

class ExactMoneyInput : public ::testing::TestWithParam<MoneyTextCase> {};

// Unlike formatMoneyInput there is no four-decimal cap (0.123456789 stays whole).
TEST_P(ExactMoneyInput, ReadsBackToTheStoredNumber) {
    const QString text = exactMoneyInput(GetParam().amount);
    EXPECT_EQ(text.toStdString(), GetParam().text);
    // Reading the text back must give the very same double, so saving an untouched field changes
    // nothing.
    EXPECT_EQ(text.toDouble(), GetParam().amount);
}

INSTANTIATE_TEST_SUITE_P(
    Prices, ExactMoneyInput,
    ::testing::Values(MoneyTextCase{"ThirdOfACentKept", 0.0333, "0.0333"},
                      MoneyTextCase{"HalfCentKept", 0.125, "0.125"},
                      MoneyTextCase{"Whole", 2, "2.00"}, MoneyTextCase{"OneDecimal", 1.5, "1.50"},
                      MoneyTextCase{"ManyDecimals", 0.123456789, "0.123456789"},
                      MoneyTextCase{"Zero", 0, "0.00"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ExactMoneyInput, SumsWithBinaryNoiseStillReadBack) {
    // Sums such as 0.1 + 0.2 do not land on the short decimal they suggest, so the text must carry
    // enough digits to read back that exact double.
    for (double v : {0.1 + 0.2, 3 * 1.10, 1.0 / 3, 19.99 * 3}) {
        EXPECT_EQ(exactMoneyInput(v).toDouble(), v) << exactMoneyInput(v).toStdString();
    }
}

// --- the pack calculator ---

struct PackCase {
    // The three texts are passed as typed, and surrounding spaces must be ignored. An empty
    // unitCostText means no cost could be derived, and an empty stock means no starting stock.
    const char* name;
    const char* packPrice;
    const char* units;
    const char* packs;
    std::optional<QString> unitCostText;  // formatMoneyInput of the unit cost
    // Expected packs times units, when both give one.
    std::optional<std::int64_t> stock;
};

void PrintTo(const PackCase& c, std::ostream* os) { *os << c.name; }

class PackCalculatorCases : public ::testing::TestWithParam<PackCase> {};

TEST_P(PackCalculatorCases, DerivesUnitCostAndStock) {
    const PackCase& c = GetParam();
    const auto calc = PackCalculation::fromTexts(c.packPrice, c.units, c.packs);
    const auto cost = calc.unitCost();
    ASSERT_EQ(cost.has_value(), c.unitCostText.has_value());
    if (cost) {
        // Compared as formatted text, so 0.5 must show as 0.50 and 1/3 as 0.3333.
        EXPECT_EQ(formatMoneyInput(*cost), *c.unitCostText);
    }
    EXPECT_EQ(calc.startingStock(), c.stock);
}

// A free pack still gives stock (4 x 24 = 96) but no cost. Zero units or letters give neither. An
// "inf" price gives no cost. An empty or zero pack count gives a cost but no stock.
INSTANTIATE_TEST_SUITE_P(
    Packs, PackCalculatorCases,
    ::testing::Values(PackCase{"TwelveForTwentyFour", "12", "24", "", "0.50", std::nullopt},
                      PackCase{"OneForThree", "1", "3", "", "0.3333", std::nullopt},
                      PackCase{"OneForEight", " 1 ", " 8 ", "", "0.125", std::nullopt},
                      PackCase{"TenForOne", "10", "1", "", "10.00", std::nullopt},
                      PackCase{"FourPacksOfTwentyFour", "12", "24", "4", "0.50", 96},
                      PackCase{"FreePack", "0", "24", "4", std::nullopt, 96},
                      PackCase{"EmptyPack", "12", "0", "4", std::nullopt, std::nullopt},
                      PackCase{"LettersForUnits", "12", "two dozen", "4", std::nullopt,
                               std::nullopt},
                      PackCase{"InfinitePrice", "inf", "24", "", std::nullopt, std::nullopt},
                      PackCase{"NoPacks", "12", "24", "0", "0.50", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PackCalculator, MarkupChipsRoundHalfCentsUp) {
    // 12 for 24 gives a unit cost of 0.50: 25% makes 0.625, rounded up to 0.63; 50% makes 0.75 and
    // 100% makes 1.00.
    const auto calc = PackCalculation::fromTexts("12", "24", "");
    EXPECT_DOUBLE_EQ(*calc.markedUpPrice(25), 0.63);
    EXPECT_DOUBLE_EQ(*calc.markedUpPrice(50), 0.75);
    EXPECT_DOUBLE_EQ(*calc.markedUpPrice(100), 1.00);
    // 0.50 x 1.15 is 0.57499999... in binary (57.49999999999999 cents): still a half cent, as
    // written, so rounded up.
    EXPECT_EQ(QString::number(markedUpPrice(0.50, 15), 'f', 2), "0.58");
    // 0.30 x 1.5 and 1/3 x 1.5 land on whole cents, 0.45 and 0.50, and must stay there.
    EXPECT_EQ(QString::number(markedUpPrice(0.30, 50), 'f', 2), "0.45");
    EXPECT_EQ(QString::number(markedUpPrice(1.0 / 3, 50), 'f', 2), "0.50");
    // A free pack has no unit cost, so there is nothing to mark up.
    EXPECT_FALSE(PackCalculation::fromTexts("0", "24", "").markedUpPrice(25));
}

TEST(PackCalculator, HugeStockDoesNotOverflow) {
    // 9223372036854775807 is the largest int64, so two packs of it cannot be held and the stock is
    // refused rather than wrapped.
    EXPECT_FALSE(PackCalculation::fromTexts("1", "9223372036854775807", "2").startingStock());
    // Right at the limit: 3 x 3074457345618258602 fits, one more pack does not.
    EXPECT_EQ(PackCalculation::fromTexts("1", "3074457345618258602", "3").startingStock(),
              std::int64_t{9223372036854775806});
    EXPECT_FALSE(PackCalculation::fromTexts("1", "3074457345618258603", "3").startingStock());
    // One pack of the largest int64 is still representable and is returned as is.
    EXPECT_EQ(PackCalculation::fromTexts("1", "9223372036854775807", "1").startingStock(),
              std::int64_t{9223372036854775807});
}

// --- the product form ---

ProductFormFields fields(const char* cost, const char* retail, const char* stock = "5",
                         const char* threshold = "") {
    // Name and barcode are padded with spaces so the trimming tests can see them cut; cost,
    // retail, stock and threshold come from the arguments.
    return {QStringLiteral(" Sugar 2kg "), cost,        retail, stock, threshold,
            QStringLiteral("  600123  "),  std::nullopt};
}

// accepted is whether productFromForm returns a product at all.
struct FormCase {
    const char* name;
    ProductFormFields fields;
    bool accepted;
};

void PrintTo(const FormCase& c, std::ostream* os) { *os << c.name; }

class ProductFormCases : public ::testing::TestWithParam<FormCase> {};

TEST_P(ProductFormCases, AcceptsOnlyRealMoney) {
    EXPECT_EQ(productFromForm(GetParam().fields).has_value(), GetParam().accepted);
}

// An empty cost is allowed but an empty retail price is not. Negative stock is allowed while
// negative prices are refused. inf and nan are refused in either price. Fractional stock is
// refused, and so is a name of only spaces.
INSTANTIATE_TEST_SUITE_P(
    Fields, ProductFormCases,
    ::testing::Values(FormCase{"Plain", fields("1.20", "1.50"), true},
                      FormCase{"NoCost", fields("", "1.50"), true},
                      FormCase{"ZeroPrices", fields("0", "0"), true},
                      FormCase{"NegativeStock", fields("1", "2", "-3"), true},
                      FormCase{"LettersInCost", fields("abc", "1.50"), false},
                      FormCase{"InfiniteCost", fields("inf", "1.50"), false},
                      FormCase{"NanRetail", fields("1", "nan"), false},
                      FormCase{"InfiniteRetail", fields("1", "-inf"), false},
                      FormCase{"NegativeCost", fields("-1", "1.50"), false},
                      FormCase{"NegativeRetail", fields("1", "-0.01"), false},
                      FormCase{"EmptyRetail", fields("1", ""), false},
                      FormCase{"FractionalStock", fields("1", "2", "2.5"), false},
                      FormCase{"NoName", {"   ", "1", "2", "3", "", "", std::nullopt}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ProductForm, TrimsAndTurnsBlanksIntoNone) {
    // Blank cost, padded retail and stock, and a threshold of letters.
    const auto p = productFromForm(fields("", " 1.5 ", " 7 ", "few"));
    ASSERT_TRUE(p);
    EXPECT_EQ(p->name, "Sugar 2kg");
    // A blank cost field becomes no cost rather than zero.
    EXPECT_FALSE(p->costPriceUsd);
    EXPECT_EQ(p->retailPriceUsd, 1.5);
    EXPECT_EQ(p->qtyStock, 7);
    EXPECT_FALSE(p->lowStockThreshold);  // letters: no threshold, no complaint
    EXPECT_EQ(p->barcode, QString("600123"));
    ProductFormFields blank = fields("", "1");
    blank.barcode = "   ";
    // A barcode of only spaces becomes no barcode.
    EXPECT_FALSE(productFromForm(blank)->barcode);
}

// --- stock valuation and the low-stock rule ---

Product item(std::optional<double> cost, double retail, std::int64_t qty,
             std::optional<std::int64_t> threshold = std::nullopt) {
    // Sets only the name and the four figures these tests vary; the rest keeps Product's defaults.
    Product p;
    p.name = "x";
    p.costPriceUsd = cost;
    p.retailPriceUsd = retail;
    p.qtyStock = qty;
    p.lowStockThreshold = threshold;
    return p;
}

TEST(StockValuation, SumsCostRetailAndUnits) {
    const StockValuation empty = StockValuation::fromProducts({});
    EXPECT_EQ(empty.atCost, 0.0);
    EXPECT_EQ(empty.atRetail, 0.0);
    EXPECT_EQ(empty.totalUnits, 0);

    // Cost: 0.5x10 + 0 + 1.0x(-2) = 3. Retail: 1x10 + 2x5 + 3x(-2) = 14. Units: 10 + 5 - 2 = 13.
    const StockValuation v = StockValuation::fromProducts(
        {item(0.5, 1.0, 10), item(std::nullopt, 2.0, 5), item(1.0, 3.0, -2)});
    EXPECT_DOUBLE_EQ(v.atCost, 5.0 - 2.0);  // no cost counts 0; negative stock as it is
    EXPECT_DOUBLE_EQ(v.atRetail, 10.0 + 10.0 - 6.0);
    EXPECT_EQ(v.totalUnits, 13);
}

TEST(LowStock, AtTheThresholdButNotAboveOrWithoutOne) {
    // Low when stock is at or below the threshold: 5 at 5 is low, 6 at 5 is not, -1 at 0 is low,
    // and with no threshold stock is never low.
    EXPECT_TRUE(isLowStock(item(1, 1, 5, 5)));
    EXPECT_FALSE(isLowStock(item(1, 1, 6, 5)));
    EXPECT_TRUE(isLowStock(item(1, 1, -1, 0)));
    EXPECT_FALSE(isLowStock(item(1, 1, 0)));
}

// --- the receipt logo ---

struct ExtensionCase {
    // picked is the chosen file's path; extension is the expected lower-case result.
    const char* picked;
    const char* extension;
};

void PrintTo(const ExtensionCase& c, std::ostream* os) { *os << c.picked << " -> " << c.extension; }

class LogoExtension : public ::testing::TestWithParam<ExtensionCase> {};

TEST_P(LogoExtension, ComesFromTheFileNameOnly) {
    // Only the last path part counts, lower-cased. No suffix, a dot in a folder name, a bare dot,
    // an overlong suffix or one with other signs all fall back to png; ../x ends in a part with no
    // suffix.
    EXPECT_EQ(logoExtension(GetParam().picked).toStdString(), GetParam().extension);
}

INSTANTIATE_TEST_SUITE_P(Names, LogoExtension,
                         ::testing::Values(ExtensionCase{"/home/amai/shop.logo.png", "png"},
                                           ExtensionCase{"C:/pics/LOGO.JPG", "jpg"},
                                           ExtensionCase{"/pics/logo", "png"},
                                           ExtensionCase{"/my.pics/logo", "png"},
                                           ExtensionCase{"/pics/logo.", "png"},
                                           ExtensionCase{"/pics/logo.tiffxx", "png"},
                                           ExtensionCase{"/pics/logo.p?g", "png"},
                                           ExtensionCase{"/pics/logo.webp", "webp"},
                                           ExtensionCase{"/pics/logo.png/../x", "png"}),
                         [](const auto& info) { return readable(info.param.picked); });

class ReceiptLogo : public ::testing::Test {
  protected:
    // Writes bytes into the temporary folder and returns the path; a failed open is recorded as a
    // test failure, not thrown.
    QString write(const QString& name, const QByteArray& bytes) {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Gives an empty array when the file cannot be opened, so a missing copy compares unequal to
    // any picture.
    QByteArray read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A small picture in one colour, encoded as `format`.
    static QByteArray picture(const QColor& colour, const char* format = "PNG") {
        // 12 by 8 pixels in one colour: red and blue give different bytes, so a read shows which
        // pick a copy came from.
        QImage image(12, 8, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, format);
        return bytes;
    }
    // A fresh folder per test, removed with the fixture; Documents inside it does not exist until
    // a copy makes it.
    QTemporaryDir dir;
    const QByteArray red = picture(Qt::red);
    const QByteArray blue = picture(Qt::blue);
};

TEST_F(ReceiptLogo, CopiesIntoTheFolderUnderItsFixedName) {
    const QString docs = dir.filePath("Documents");
    // The source's own name, dots and all, does not carry over: the copy always lands as
    // business_logo.png.
    const LogoCopy copy = copyReceiptLogo(write("shop.logo.png", red), docs);
    ASSERT_TRUE(copy.path) << copy.error.toStdString();
    EXPECT_EQ(*copy.path, docs + "/business_logo.png");
    EXPECT_EQ(read(*copy.path), red);
    // A second pick replaces the copy; picking the copy itself leaves it as it is.
    EXPECT_TRUE(copyReceiptLogo(write("new.png", blue), docs).path);
    EXPECT_EQ(read(*copy.path), blue);
    const LogoCopy same = copyReceiptLogo(*copy.path, docs);
    EXPECT_EQ(same.path, copy.path);
    EXPECT_EQ(read(*copy.path), blue);
    // Only one file is left in the folder, so neither pick left a second copy behind.
    EXPECT_EQ(QDir(docs).entryList(QDir::Files), QStringList{"business_logo.png"});
}

TEST_F(ReceiptLogo, AFailedCopyKeepsTheOldLogoAndSaysWhy) {
    const QString docs = dir.filePath("Documents");
    ASSERT_TRUE(copyReceiptLogo(write("logo.png", red), docs).path);
    // A missing source fails with an error that names the file.
    const LogoCopy missing = copyReceiptLogo(dir.filePath("gone.png"), docs);
    EXPECT_FALSE(missing.path);
    EXPECT_TRUE(missing.error.contains("gone.png")) << missing.error.toStdString();
    // A folder that cannot be made (a file is in the way).
    const QString blocked = write("blocked", "a file");
    // blocked is a plain file, so the destination folder cannot be created there.
    const LogoCopy failed = copyReceiptLogo(write("logo2.png", blue), blocked);
    EXPECT_FALSE(failed.path);
    EXPECT_FALSE(failed.error.isEmpty());
    // The logo from the first, successful copy is still in place after both failures.
    EXPECT_EQ(read(docs + "/business_logo.png"), red);
}

// What a file is comes from its bytes, not its name: text named .png replaces nothing, and a
// JPEG named .png is a picture.
TEST_F(ReceiptLogo, OnlyAFileThatDecodesAsAPictureReplacesTheLogo) {
    const QString docs = dir.filePath("Documents");
    ASSERT_TRUE(copyReceiptLogo(write("logo.png", red), docs).path);
    for (const QByteArray& notAPicture :
         {QByteArray("just some notes\n"), QByteArray(), red.left(red.size() / 3)}) {
        const LogoCopy refused = copyReceiptLogo(write("notes.png", notAPicture), docs);
        EXPECT_FALSE(refused.path);
        EXPECT_TRUE(refused.error.contains("not a picture")) << refused.error.toStdString();
        EXPECT_EQ(read(docs + "/business_logo.png"), red);
    }
    const QByteArray jpeg = picture(Qt::green, "JPG");
    // A JPEG named .png decodes, so it is taken, and its bytes are copied unchanged.
    EXPECT_TRUE(copyReceiptLogo(write("photo.png", jpeg), docs).path);
    EXPECT_EQ(read(docs + "/business_logo.png"), jpeg);
}

// --- PINs ---

class FourDigitPin : public ::testing::TestWithParam<std::pair<const char*, bool>> {};

TEST_P(FourDigitPin, ExactlyFourAsciiDigits) {
    // Exactly four characters, each an ASCII digit: signs, spaces, letters and the escaped UTF-8
    // case are all refused.
    EXPECT_EQ(isFourDigitPin(QString::fromUtf8(GetParam().first)), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Pins, FourDigitPin,
                         ::testing::Values(std::pair{"1234", true}, std::pair{"0000", true},
                                           std::pair{"123", false}, std::pair{"12345", false},
                                           std::pair{"12a4", false}, std::pair{"-123", false},
                                           std::pair{"+123", false}, std::pair{"12 4", false},
                                           std::pair{"\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4", false}),
                         [](const auto& info) {
                             // The index prefix keeps names unique, since readable can map
                             // different inputs to the same text.
                             return "P" + std::to_string(info.index) + "_" +
                                    readable(info.param.first);
                         });

using AccountStore = testing::StoreTest;

TEST_F(AccountStore, SharedPinIsSeenOnlyAgainstActiveOthers) {
    const auto a = store().createCashier("A", "1111");
    // With A switched off, B may be created with the same 1111.
    store().setCashierActive(*a->id, false);
    const auto b = store().createCashier("B", "1111");  // allowed: A is off
    ASSERT_TRUE(b);
    // A's PIN is held by the active B, while B's is held only by the inactive A; once B is off as
    // well, no active account shares it.
    EXPECT_TRUE(store().sharesPinWithActiveAccount(*a->id));
    EXPECT_FALSE(store().sharesPinWithActiveAccount(*b->id));
    store().setCashierActive(*b->id, false);
    EXPECT_FALSE(store().sharesPinWithActiveAccount(*a->id));
}

TEST_F(AccountStore, ProductHasSalesOnlyWithASaleRow) {
    const auto id = store().insertProduct(item(1, 2, 3));
    // A product counts as sold only once a sale row carries its id; the other fields are filled so
    // the row can be inserted.
    EXPECT_FALSE(store().productHasSales(id));
    SaleRecord r;
    r.productId = id;
    r.qty = 1;
    r.currencyUsed = "USD";
    r.totalUsdEquiv = 2;
    r.ecocashCode = "CASH";
    r.timestamp = now_;
    r.cashierId = 2;
    store().insertSale(r);
    EXPECT_TRUE(store().productHasSales(id));
}

}  // namespace
}  // namespace kestrava
