// Loading a catalogue from a CSV file: columns by name, every bad row named, one transaction.
#include "app/services/sheets/product_import.h"
#include "core/store_fixture.h"

#include <gtest/gtest.h>

#include <QDateTime>

namespace kestrava {
namespace {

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

ImportPlan plan(const QByteArray& csv, const QList<Product>& catalogue = shelf()) {
    return planProductImport(csv, "list.csv", catalogue);
}

// --- rows that cannot be taken ---

struct BadRow {
    const char* name;
    const char* row;  // under the header "Name,Barcode,Price,Cost,Stock,Expiry"
    const char* column;
    const char* reason;
    int problemRow = 3;
    int taken = 1;  // rows that still go in
};

void PrintTo(const BadRow& c, std::ostream* os) {
    *os << c.name;
}

class BadRowTest : public ::testing::TestWithParam<BadRow> {};

TEST_P(BadRowTest, IsNamedWithItsRowColumnAndReasonAndNotTaken) {
    const BadRow& c = GetParam();
    const QByteArray csv = QByteArray("Name,Barcode,Price,Cost,Stock,Expiry\n") +
                           "Good one,,2.00,,1,\n" + c.row + "\n";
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
        BadRow{"BarcodeShortenedByASpreadsheet", "Tea,6.001E+12,1.00,,1,", "Barcode", "shortened"}),
    [](const auto& info) { return std::string(info.param.name); });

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
