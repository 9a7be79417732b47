// Loading a catalogue from a CSV file: columns by name, every bad row named, one transaction.
#include "app/services/sheets/product_import.h"
#include "core/store_fixture.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace kestrava {
namespace {

// Two-product catalogue most tests match against: Milk 1L (id 1, barcode 600100, price 1.20, stock
// 10, no cost set) and Bread (id 2, no barcode, price 1.00, cost 0.70, stock 5).
QList<Product> shelf() {
    Product milk;
    milk.id = 1;
    milk.name = "Milk 1L";
    milk.retailPriceUsd = 1.2;
    milk.qtyStock = 10;
    milk.barcode = "600100";
    Product bread;
    bread.id = 2;
    bread.name = "Bread";
    bread.retailPriceUsd = 1.0;
    bread.costPriceUsd = 0.7;
    bread.qtyStock = 5;
    return {milk, bread};
}

// Plans an import of csv as if read from list.csv, against shelf() unless a catalogue is given;
// passing {} makes every row a new product.
ImportPlan plan(const QByteArray& csv, const QList<Product>& catalogue = shelf()) {
    return planProductImport(csv, "list.csv", catalogue);
}

// --- rows that cannot be taken ---

struct BadRow {
    const char* name;
    std::string row;  // under the header "Name,Barcode,Price,Cost,Stock,Expiry"
    const char* column;
    const char* reason;
    // Sheet row of the bad row: the header is row 1 and the good row is row 2, so a single bad row
    // is row 3.
    int problemRow = 3;
    // Count of planned changes; 1 is the good row alone, and 2 when one extra row of the case is
    // also taken.
    int taken = 1;  // rows that still go in
};

void PrintTo(const BadRow& c, std::ostream* os) {
    *os << c.name;
}

class BadRowTest : public ::testing::TestWithParam<BadRow> {};

TEST_P(BadRowTest, IsNamedWithItsRowColumnAndReasonAndNotTaken) {
    const BadRow& c = GetParam();
    // Each case's text goes after a header and one valid row, so every case also shows that a bad
    // row is a per-row problem, not a fatal error, and does not stop the rows around it.
    const QByteArray csv = QByteArray("Name,Barcode,Price,Cost,Stock,Expiry\n") +
                           "Good one,,2.00,,1,\n" + QByteArray::fromStdString(c.row) + "\n";
    const ImportPlan p = plan(csv);
    ASSERT_TRUE(p.fatal.isEmpty()) << p.fatal.toStdString();
    ASSERT_EQ(p.problems.size(), 1);
    EXPECT_EQ(p.problems[0].row, c.problemRow);
    EXPECT_EQ(p.problems[0].column, QString::fromUtf8(c.column));
    EXPECT_TRUE(p.problems[0].reason.contains(QString::fromUtf8(c.reason)))
        << p.problems[0].reason.toStdString();
    ASSERT_EQ(p.changes.size(), c.taken);  // the good rows still go in
    EXPECT_EQ(p.changes[0].product.name, "Good one");
}

// In BarcodeTwiceInTheFile, Tea on row 3 is taken and Coffee on row 4 is refused for reusing its
// barcode, hence row 4 and two changes; the long name is Tea plus 198 letters, 201 characters; the
// last case refuses -1 for Bread, whose stored stock is 5.
INSTANTIATE_TEST_SUITE_P(
    Import, BadRowTest,
    ::testing::Values(
        BadRow{"EmptyName", " ,,1.00,,1,", "Name", "the name is empty"},
        BadRow{"PriceNotANumber", "Tea,,abc,,1,", "Price", "is not a number"},
        BadRow{"PriceEmpty", "Tea,,,,1,", "Price", "the price is empty"},
        BadRow{"NegativePrice", "Tea,,-1.00,,1,", "Price", "is negative"},
        BadRow{"InfinitePrice", "Tea,,inf,,1,", "Price", "not a finite number"},
        BadRow{"OverflowingPrice", "Tea,,1e400,,1,", "Price", "not a finite number"},
        BadRow{"PriceAboveTheCap", "Tea,,1000000000.01,,1,", "Price", "largest price allowed"},
        BadRow{"DollarSign", "Tea,,$1.50,,1,", "Price", "currency sign"},
        BadRow{"RandPrice", "Tea,,R 27.75,,1,", "Price", "currency sign"},
        BadRow{"ThousandsSeparator", "Tea,,\"1,500\",,1,", "Price", "thousands separators"},
        BadRow{"CostNotANumber", "Tea,,1.00,cheap,1,", "Cost", "is not a number"},
        BadRow{"StockNotWhole", "Tea,,1.00,,2.5,", "Stock", "not a whole number"},
        BadRow{"NotADate", "Tea,,1.00,,1,next June", "Expiry", "is not a date"},
        BadRow{"ImpossibleDate", "Tea,,1.00,,1,2025-02-30", "Expiry", "is not a date"},
        BadRow{"BarcodeTwiceInTheFile", "Tea,777,1.00,,1,\nCoffee,777,2.00,,1,", "Barcode",
               "is also on row 3", 4, 2},
        BadRow{"BarcodeShortenedByASpreadsheet", "Tea,6.001E+12,1.00,,1,", "Barcode", "shortened"},
        BadRow{"ValueBeyondTheHeaders", "Tea,,1.00,,1,,note", "Column 7", "beyond the columns"},
        BadRow{"NameOver200Characters", "Tea" + std::string(198, 'a') + ",,1.00,,1,", "Name",
               "201 characters long; at most 200"},
        BadRow{"BarcodeOver64Characters", "Tea," + std::string(65, '7') + ",1.00,,1,", "Barcode",
               "65 characters long; at most 64"},
        BadRow{"NegativeStockOfANewProduct", "Tea,,1.00,,-4,", "Stock", "below zero"},
        BadRow{"NegativeStockOtherThanTheProducts", "Bread,,1.00,,-1,", "Stock", "below zero"}),
    [](const auto& info) { return std::string(info.param.name); });

// Milk 1L on row 2 matches product 1 by name and row 3 matches it again by barcode 600100, so row
// 3 is refused; barcode 999 is held by both Bread and its twin, so row 4 cannot pick a product.
TEST(ProductImport, TwoRowsForOneProductAndAnAmbiguousBarcodeAreRefused) {
    QList<Product> catalogue = shelf();
    Product twin = catalogue[1];
    twin.id = 3;
    twin.name = "Bread roll";
    twin.barcode = "999";
    catalogue[1].barcode = "999";  // two products already share it
    const ImportPlan p = plan(
        "Name,Barcode,Price\nMilk 1L,,1.30\nMilk fresh,600100,1.40\n"
        "Whatever,999,1.00\n",
        catalogue + QList<Product>{twin});
    ASSERT_EQ(p.problems.size(), 2);
    EXPECT_EQ(p.problems[0].row, 3);
    EXPECT_TRUE(p.problems[0].reason.contains("row 2 already updates"))
        << p.problems[0].reason.toStdString();
    EXPECT_EQ(p.problems[1].row, 4);
    EXPECT_TRUE(p.problems[1].reason.contains("more than one product"));
}

// Unquoted, the line splits into Sugar, an empty barcode, price 1 and a fourth field 234.00 with
// no header, so the row is refused as Column 4; Salt's trailing comma gives an empty fourth field,
// which is accepted.
TEST(ProductImport, AThousandsCommaThatMovesAFieldBeyondTheHeadersRefusesTheRow) {
    // Sugar at 1,234.00 with the comma unquoted: read as meant it would cost $1.00.
    const ImportPlan p = plan("Name,Barcode,Price\nSugar,,1,234.00\nSalt,,0.50,\n");
    ASSERT_EQ(p.problems.size(), 1);
    EXPECT_EQ(p.problems[0].row, 2);
    EXPECT_EQ(p.problems[0].column, "Column 4");
    EXPECT_TRUE(p.problems[0].reason.contains("\"234.00\" is beyond the columns"))
        << p.problems[0].reason.toStdString();
    ASSERT_EQ(p.changes.size(), 1);  // an empty field beyond them is no value
    EXPECT_EQ(p.changes[0].product.name, "Salt");
}

// The quote opened on row 3 is never closed, so the rest of the file, fifty Bread rows, runs into
// one Name field; it is refused for its length with the unclosed quote named, and only Tea on row
// 2 is planned.
TEST(ProductImport, AQuoteNeverClosedIsNamedInsteadOfAHugeName) {
    QByteArray csv = "Name,Price\nTea,1.00\n\"Milk,2.00\n";
    for (int i = 0; i < 50; ++i) csv += "Bread " + QByteArray::number(i) + ",1.00\n";
    const ImportPlan p = plan(csv);
    ASSERT_EQ(p.changes.size(), 1);  // the row before it still goes in
    ASSERT_FALSE(p.problems.isEmpty());
    EXPECT_EQ(p.problems[0].row, 3);
    EXPECT_EQ(p.problems[0].column, "Name");
    EXPECT_TRUE(p.problems[0].reason.contains("characters long; at most 200"));
    EXPECT_TRUE(p.problems[0].reason.contains("never closed")) << p.problems[0].reason.toStdString();
    EXPECT_LT(p.problems[0].reason.size(), 300);  // the field is not copied into the reason

    // A closed quote around a long text on several lines: said too.
    const ImportPlan twoLines =
        plan("Name,Price\n\"" + QByteArray(150, 'a') + "\n" + QByteArray(60, 'b') + "\",1.00\n");
    ASSERT_EQ(twoLines.problems.size(), 1);
    EXPECT_TRUE(twoLines.problems[0].reason.contains("runs over a line break"))
        << twoLines.problems[0].reason.toStdString();
}

// The header Name,Price followed by n commas has n + 2 columns: 254 commas give 256, which is
// accepted, while 257 and a million columns end the plan with a fatal message naming the count and
// no changes.
TEST(ProductImport, AFirstRowOfMoreThan256ColumnsIsRefusedAtOnce) {
    EXPECT_TRUE(plan("Name,Price" + QByteArray(254, ',') + "\nTea,1.00\n").fatal.isEmpty());
    for (const int columns : {257, 1'000'000}) {
        const ImportPlan p = plan("Name,Price" + QByteArray(columns - 2, ',') + "\nTea,1.00\n");
        EXPECT_TRUE(p.fatal.contains(QStringLiteral("%1 columns").arg(columns)))
            << p.fatal.toStdString();
        EXPECT_TRUE(p.changes.isEmpty());
    }
}

TEST(ProductImport, RowNumbersOfACrlfFileAreTheSheetsRows) {
    // A cell on two lines is one row of the sheet; CR LF ends a row once.
    const ImportPlan p = plan(
        "Name,Price\r\n\"Tea\r\nbox of 100\",1.00\r\nCoffee,abc\r\n\r\nSugar,\r\nRice,-1\r\n");
    ASSERT_EQ(p.problems.size(), 3);
    EXPECT_EQ(p.problems[0].row, 3);
    EXPECT_EQ(p.problems[1].row, 5);  // after a blank row 4
    EXPECT_EQ(p.problems[2].row, 6);
    ASSERT_EQ(p.changes.size(), 1);
    EXPECT_EQ(p.changes[0].row, 2);
    EXPECT_EQ(p.changes[0].product.name, "Tea\r\nbox of 100");
}

// describeChange lists only the fields that differ, old value then new, prices at two decimals;
// Cost is not a column of this file, so it gives no line.
TEST(ProductImport, ABarcodeMatchWinsOverANameMatchAndTheRenameIsMarked) {
    // The row's barcode is Milk's, its name Bread's: the barcode says which product it is.
    const ImportPlan p = plan("Name,Barcode,Price,Stock\nBread,600100,9.99,5\n");
    ASSERT_EQ(p.changes.size(), 1);
    const ImportChange& c = p.changes[0];
    EXPECT_EQ(c.product.id, 1);
    EXPECT_EQ(c.product.name, "Bread");
    EXPECT_TRUE(c.renamedByBarcode);
    EXPECT_EQ(p.renamedCount(), 1);
    ASSERT_TRUE(c.before);
    EXPECT_EQ(describeChange(c), (QStringList{QString::fromUtf8("Name: Milk 1L \u2192 Bread"),
                                              QString::fromUtf8("Price: 1.20 \u2192 9.99"),
                                              QString::fromUtf8("Stock: 10 \u2192 5")}));
    // A name match alone renames nothing.
    const ImportPlan byName = plan("Name,Price\nBread,1.10\n");
    ASSERT_EQ(byName.changes.size(), 1);
    EXPECT_FALSE(byName.changes[0].renamedByBarcode);
    EXPECT_EQ(describeChange(byName.changes[0]),
              QStringList{QString::fromUtf8("Price: 1.00 \u2192 1.10")});
}

// Each cell is quoted CSV, so doubled quotes inside read as one; a leading apostrophe comes off
// only before =, +, -, @ or the full-width =, and 'Tis the season keeps it.
TEST(ProductImport, TheExportsFormulaGuardIsTakenOff) {
    struct Case {
        const char* cell;
        const char* name;
    } const cases[] = {{"'=HYPERLINK(\"\"x\"\")", "=HYPERLINK(\"x\")"},
                       {"'+1", "+1"},
                       {"'-2", "-2"},
                       {"'@home", "@home"},
                       {"'\xEF\xBC\x9D" "1", "\xEF\xBC\x9D" "1"},  // full-width =
                       {"'Tis the season", "'Tis the season"}};
    for (const Case& c : cases) {
        const ImportPlan p = plan(QByteArray("Name,Price\n\"") + c.cell + "\",1.00\n", {});
        ASSERT_EQ(p.changes.size(), 1) << c.cell;
        EXPECT_EQ(p.changes[0].product.name, QString::fromUtf8(c.name)) << c.cell;
    }
}

// The decomposed spelling of the stored composed name still matches product 7: at the same price
// it counts as unchanged, and at a new price it updates while the stored name is kept.
TEST(ProductImport, NamesMatchWhateverTheirUnicodeForm) {
    Product creme;
    creme.id = 7;
    creme.name = QString::fromUtf8("Cr\u00E8me Br\u00FBl\u00E9e");  // composed
    creme.retailPriceUsd = 4.5;
    const QByteArray decomposed = QString::fromUtf8("Cre\u0300me Bru\u0302le\u0301e").toUtf8();
    ImportPlan p = plan("Name,Price\n" + decomposed + ",4.50\n", {creme});
    EXPECT_TRUE(p.changes.isEmpty());
    EXPECT_EQ(p.unchanged, 1);
    p = plan("Name,Price\n" + decomposed + ",4.75\n", {creme});
    ASSERT_EQ(p.changes.size(), 1);
    EXPECT_EQ(p.changes[0].product.id, 7);
    EXPECT_EQ(p.changes[0].product.name, creme.name);  // kept as it was
    // A new product is named in the composed form, so the next import finds it.
    p = plan("Name,Price\n" + decomposed + ",4.75\n", {});
    ASSERT_EQ(p.changes.size(), 1);
    EXPECT_EQ(p.changes[0].product.name, creme.name);
}

// The stored expiry is 17:00 on 31 January 2026: a date alone on that same day leaves it as
// stored, a date on another day means midnight of that day, and a date with a time replaces it
// exactly.
TEST(ProductImport, ADayWithoutATimeKeepsTheTimeStoredOnThatDay) {
    Product yoghurt;
    yoghurt.id = 3;
    yoghurt.name = "Yoghurt";
    yoghurt.retailPriceUsd = 1.0;
    yoghurt.expiryDate = QDateTime(QDate(2026, 1, 31), QTime(17, 0)).toMSecsSinceEpoch();
    const auto expiryAfter = [&](const char* cell) -> std::optional<std::int64_t> {
        const ImportPlan p =
            plan(QByteArray("Name,Price,Expiry\nYoghurt,1.00,") + cell + "\n", {yoghurt});
        // No change and one unchanged row means the stored expiry stood; anything else gives no
        // value, so a refused row fails the comparison.
        if (p.changes.isEmpty()) return p.unchanged == 1 ? yoghurt.expiryDate : std::nullopt;
        return p.changes[0].product.expiryDate;
    };
    EXPECT_EQ(expiryAfter("2026-01-31"), yoghurt.expiryDate);
    EXPECT_EQ(expiryAfter("2026-02-01"),
              QDateTime(QDate(2026, 2, 1), QTime(0, 0)).toMSecsSinceEpoch());
    EXPECT_EQ(expiryAfter("2026-01-31 09:30"),
              QDateTime(QDate(2026, 1, 31), QTime(9, 30)).toMSecsSinceEpoch());
}

// Bread is stored at -4: a file repeating -4 is no change and no problem, while -5 is refused and
// Milk's row at 0 in the same file is still planned.
TEST(ProductImport, AStockBelowZeroIsTakenOnlyWhenItIsTheProductsAlready) {
    QList<Product> catalogue = shelf();
    catalogue[1].qtyStock = -4;  // Bread sold past its count
    ImportPlan p = plan("Name,Price,Stock\nBread,1.00,-4\n", catalogue);
    EXPECT_TRUE(p.problems.isEmpty());
    EXPECT_EQ(p.unchanged, 1);
    p = plan("Name,Price,Stock\nBread,1.00,-5\nMilk 1L,1.20,0\n", catalogue);
    ASSERT_EQ(p.problems.size(), 1);
    EXPECT_EQ(p.problems[0].column, "Stock");
    ASSERT_EQ(p.changes.size(), 1);
    EXPECT_EQ(p.changes[0].product.qtyStock, 0);
}

// The first file has no Name header and the second no Price header; either ends the plan with a
// fatal message before any row is looked at, so no problems or changes come back.
TEST(ProductImport, AMissingNameOrPriceColumnStopsBeforeAnything) {
    for (const char* csv : {"Product code,Price\n1,2.00\n", "Name,Cost\nTea,1.00\n"}) {
        const ImportPlan p = plan(csv);
        EXPECT_FALSE(p.fatal.isEmpty()) << csv;
        EXPECT_TRUE(p.changes.isEmpty());
        EXPECT_TRUE(p.problems.isEmpty());
    }
    EXPECT_TRUE(plan("Name,Cost\n").fatal.contains("no price column"));
    // A workbook is refused with a request for CSV.
    EXPECT_TRUE(planProductImport("PK\x03\x04rest", "list.xlsx", {}).fatal.contains("CSV"));
}

// Headers match ignoring case and surrounding spaces, and by other usual words such as PRODUCT,
// EAN, Qty and Reorder level; Supplier is not recognized and is only listed, and an expiry given
// as a date alone becomes local midnight.
TEST(ProductImport, HeadersByTheUsualWordsUnknownOnesListed) {
    const ImportPlan p = plan(
        "  PRODUCT ,EAN,Selling Price (USD),cost_price,Qty,Reorder level,Expiry date,Supplier\n"
        "Tea,123,2.50,1.10,7,2,2026-01-31,Acme\n");
    ASSERT_TRUE(p.fatal.isEmpty());
    EXPECT_EQ(p.unknownColumns, QStringList{"Supplier"});
    ASSERT_EQ(p.changes.size(), 1);
    const Product& tea = p.changes[0].product;
    EXPECT_EQ(tea.name, "Tea");
    EXPECT_EQ(tea.barcode, "123");
    EXPECT_EQ(tea.retailPriceUsd, 2.5);
    EXPECT_EQ(tea.costPriceUsd, 1.1);
    EXPECT_EQ(tea.qtyStock, 7);
    EXPECT_EQ(tea.lowStockThreshold, 2);
    EXPECT_EQ(tea.expiryDate, QDateTime(QDate(2026, 1, 31), QTime(0, 0)).toMSecsSinceEpoch());
}

// The first data row matches Milk by barcode and takes the new name while stock 10 stays, as the
// file has no Stock column; the second matches Bread by name and keeps cost 0.70 since its Cost
// cell is empty; lowercase bread matches nothing and is added.
TEST(ProductImport, MatchesByBarcodeThenByExactNameAndKeepsWhatACellLeavesEmpty) {
    const ImportPlan p = plan(
        "Name,Barcode,Price,Cost\n"
        "Milk full cream 1L,600100,1.25,\n"  // by barcode: renamed
        "Bread,,1.10,\n"                     // by name; keeps its cost
        "bread,,1.00,\n");                   // other case: a new product
    ASSERT_EQ(p.changes.size(), 3);
    EXPECT_TRUE(p.changes[0].isUpdate);
    EXPECT_EQ(p.changes[0].product.id, 1);
    EXPECT_EQ(p.changes[0].product.name, "Milk full cream 1L");
    EXPECT_EQ(p.changes[0].product.qtyStock, 10);
    EXPECT_TRUE(p.changes[1].isUpdate);
    EXPECT_EQ(p.changes[1].product.id, 2);
    EXPECT_EQ(p.changes[1].product.costPriceUsd, 0.7);
    EXPECT_FALSE(p.changes[2].isUpdate);
    EXPECT_EQ(p.addCount(), 1);
    EXPECT_EQ(p.updateCount(), 2);
}

// --- files as spreadsheet programs save them ---

struct SavedFile {
    const char* name;
    QByteArray bytes;
};

void PrintTo(const SavedFile& c, std::ostream* os) {
    *os << c.name;
}

class SavedFileTest : public ::testing::TestWithParam<SavedFile> {};

// Every variant must give the same two new products with no problems, since the catalogue is
// empty.
TEST_P(SavedFileTest, ReadsTheSameTwoProducts) {
    const ImportPlan p = plan(GetParam().bytes, {});
    ASSERT_TRUE(p.fatal.isEmpty()) << p.fatal.toStdString();
    EXPECT_TRUE(p.problems.isEmpty()) << p.problems.value(0).reason.toStdString();
    ASSERT_EQ(p.changes.size(), 2);
    EXPECT_EQ(p.changes[0].product.name, QString::fromUtf8("Crème brûlée"));
    EXPECT_EQ(p.changes[0].product.retailPriceUsd, 1.5);
    EXPECT_EQ(p.changes[1].product.name, "Tea; \"Five Roses\"");
    EXPECT_EQ(p.changes[1].product.retailPriceUsd, 27.75);
}

const QByteArray kCreme = QString::fromUtf8("Crème brûlée").toUtf8();

// Variants: commas with dot decimals and LF; semicolons with decimal commas, a UTF-8 byte order
// mark and CR LF; tabs with no newline after the last row; and semicolons with the accented
// letters as single bytes rather than UTF-8.
INSTANTIATE_TEST_SUITE_P(
    Import, SavedFileTest,
    ::testing::Values(SavedFile{"CommaDotLf", "Name,Price\n" + kCreme +
                                                  ",1.50\n\"Tea; \"\"Five Roses\"\"\",27.75\n"},
                      SavedFile{"SemicolonDecimalCommaBomCrlf",
                                "\xEF\xBB\xBFName;Price\r\n" + kCreme +
                                    ";1,50\r\n\"Tea; \"\"Five Roses\"\"\";27,75\r\n"},
                      SavedFile{"TabSeparated", "Name\tPrice\n" + kCreme +
                                                    "\t1.5\n\"Tea; \"\"Five Roses\"\"\"\t27.75"},
                      SavedFile{"Windows1252Semicolon",
                                "Name;Price\r\nCr\xE8me br\xFBl\xE9"
                                "e;1,50\r\n\"Tea; \"\"Five Roses\"\"\";27,75\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- writing ---

class ProductImportStore : public testing::StoreTest {};

// Sugar 2kg is already stored, so the first import updates it in place, keeping its id, and adds
// Rice; importing the same file again plans no changes, counts both rows unchanged and leaves the
// stored products equal.
TEST_F(ProductImportStore, ASecondImportOfTheSameFileChangesNothingAndIdsStay) {
    Product old;
    old.name = "Sugar 2kg";
    old.retailPriceUsd = 2.0;
    old.qtyStock = 3;
    const std::int64_t sugarId = store().insertProduct(old);
    const QByteArray csv =
        "Name;Price;Cost;Stock\r\nSugar 2kg;2,60;1,90;12\r\nRice 5kg;6,00;;4\r\n";

    const ImportOutcome first = applyProductImport(store(), csv, "list.csv");
    EXPECT_EQ(first.added, 1);
    EXPECT_EQ(first.updated, 1);
    QList<Product> after = store().getProducts();
    ASSERT_EQ(after.size(), 2);
    EXPECT_EQ(after[1].name, "Sugar 2kg");
    EXPECT_EQ(after[1].id, sugarId);  // past sales still name it
    EXPECT_EQ(after[1].retailPriceUsd, 2.6);
    EXPECT_EQ(after[1].qtyStock, 12);

    const ImportPlan again = planProductImport(csv, "list.csv", store().getProducts());
    EXPECT_TRUE(again.changes.isEmpty());
    EXPECT_EQ(again.unchanged, 2);
    const ImportOutcome second = applyProductImport(store(), csv, "list.csv");
    EXPECT_EQ(second.added + second.updated, 0);
    EXPECT_EQ(store().getProducts(), after);
}

// Salt's update and Pepper's insert succeed, then the trigger aborts the insert of Boom;
// applyProductImport throws and the catalogue equals its earlier state, so the earlier writes were
// undone with it and Oil never went in.
TEST_F(ProductImportStore, AFailedWriteHalfwayLeavesTheCatalogueAsItWas) {
    Product old;
    old.name = "Salt";
    old.retailPriceUsd = 0.5;
    store().insertProduct(old);
    const QList<Product> before = store().getProducts();
    // The third write fails inside SQLite, after two have gone in.
    store().database().exec(
        "CREATE TRIGGER refuse BEFORE INSERT ON products WHEN NEW.name = 'Boom' "
        "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
    const QByteArray csv = "Name,Price\nSalt,0.60\nPepper,0.80\nBoom,1.00\nOil,3.00\n";
    EXPECT_THROW(applyProductImport(store(), csv, "list.csv"), std::exception);
    EXPECT_EQ(store().getProducts(), before);
}

}  // namespace
}  // namespace kestrava
