// Counting the shelves: the variance against the stock when each count was entered, Apply in
// one transaction, the values lost, the record that cannot change, and a list of counts.
#include "app/db/stocktake_store.h"
#include "app/services/reports/period_report.h"
#include "app/services/reports/stock_adjustments.h"
#include "app/services/stocktake/counts_file.h"
#include "app/services/stocktake/stocktake_documents.h"
#include "app/services/stocktake/stocktake_review.h"
#include "app/services/sync/sync_service.h"
#include "core/report_pdf_support.h"
#include "core/store_fixture.h"

#include <gtest/gtest.h>

#include <QFile>

namespace kestrava {
namespace {

using testing::PdfReader;
using testing::StoreTest;

class Stocktakes : public StoreTest {
  protected:
    // Each call makes a StocktakeStore over the fixture's store, with a clock that reads now_ when
    // it is used, so setting now_ moves the time a count is applied at.
    StocktakeStore counts() { return StocktakeStore(store(), [this] { return now_; }); }
    std::int64_t add(const char* name, std::int64_t stock, std::optional<double> cost,
                     double retail, const char* barcode = nullptr) {
        Product p;
        p.name = QString::fromUtf8(name);
        p.qtyStock = stock;
        p.costPriceUsd = cost;
        p.retailPriceUsd = retail;
        if (barcode) p.barcode = QString::fromUtf8(barcode);
        return store().insertProduct(p);
    }
    // Returns -1 when no product has that id.
    std::int64_t stockOf(std::int64_t id) {
        for (const Product& p : store().getProducts())
            if (p.id == id) return p.qtyStock;
        return -1;
    }
    // Records a failure and returns an empty line when the count has no line for the product.
    StocktakeLine lineOf(std::int64_t count, std::int64_t product) {
        for (const StocktakeLine& l : counts().lines(count))
            if (l.productId == product) return l;
        ADD_FAILURE() << "no line for product " << product;
        return {};
    }
};

TEST_F(Stocktakes, SalesDuringTheCountNeitherGetLostNorCountTwice) {
    const auto soap = add("Soap", 10, 1.0, 2.0);
    const auto salt = add("Salt", 10, 0.5, 1.0);
    const auto rice = add("Rice", 6, 2.0, 3.0);
    const Stocktake count = counts().start("Owner", true);

    store().decrementStock(soap, 2);  // sold before Soap was counted: the shelf holds 8
    // The expected stock is taken when the count is entered: 8 after the first sale, which matches
    // the shelf.
    counts().setCount(count.id, soap, 8);
    store().decrementStock(soap, 1);  // sold after: stock 7, and the count stays right

    counts().setCount(count.id, salt, 6);  // 4 missing
    store().decrementStock(salt, 3);               // then 3 sold: stock 7, shelf 3
    store().decrementStock(rice, 1);               // Rice is never counted

    EXPECT_EQ(lineOf(count.id, soap).variance(), 0);
    EXPECT_EQ(lineOf(count.id, salt).variance(), -4);
    EXPECT_EQ(lineOf(count.id, rice).expected, 5);  // uncounted: the stock now, for the sheet
    EXPECT_FALSE(lineOf(count.id, rice).counted);

    // Each result equals the stock at Apply plus the variance: Soap 7 + 0 = 7, Salt 7 − 4 = 3.
    counts().apply(count.id, "Owner");
    EXPECT_EQ(stockOf(soap), 7);
    EXPECT_EQ(stockOf(salt), 3);
    EXPECT_EQ(stockOf(rice), 5);  // not counted: left alone
}

TEST_F(Stocktakes, ScanningAddsOneAndTypingReplacesTakingTheStockOfThatMoment) {
    const auto soap = add("Soap", 10, 1.0, 2.0);
    const Stocktake count = counts().start("Owner", true);
    // Each scan adds one and retakes the expected stock, so after one sale the second scan shows 2
    // counted against 9.
    counts().addOne(count.id, soap);
    store().decrementStock(soap, 1);
    const StocktakeLine scanned = counts().addOne(count.id, soap);
    EXPECT_EQ(scanned.counted, 2);
    EXPECT_EQ(scanned.expected, 9);
    const StocktakeLine typed = counts().setCount(count.id, soap, 5);
    EXPECT_EQ(typed.counted, 5);
    // nullopt clears the count and leaves the product uncounted.
    const StocktakeLine cleared = counts().setCount(count.id, soap, std::nullopt);
    EXPECT_FALSE(cleared.counted);
    EXPECT_THROW(counts().setCount(count.id, soap, -1), StocktakeRefused);
}

TEST_F(Stocktakes, ValuesLostAtCostAndRetailAndAProductWithoutACostPrice) {
    const auto tea = add("Tea", 10, 2.0, 3.0);
    const auto oil = add("Oil", 4, std::nullopt, 5.0);  // no cost price
    const auto pen = add("Pen", 1, 1.0, 1.5);
    const auto cup = add("Cup", 3, 4.0, 6.0);
    const Stocktake count = counts().start("Owner", false);
    counts().setCount(count.id, tea, 7);
    counts().setCount(count.id, oil, 2);
    counts().setCount(count.id, pen, 3);
    counts().setCount(count.id, cup, 3);

    // The variances are Tea −3 (cost −6, retail −9), Oil −2 (retail −10, no cost), Pen +2 (cost
    // +2, retail +3), and Cup 0, which is left out.
    const StocktakeReview review = reviewOf(counts().lines(count.id));
    ASSERT_EQ(review.changes.size(), 3);  // Cup matched
    // Ordered by retail value lost, largest first: Oil 10, Tea 9, then Pen, which gained.
    EXPECT_EQ(review.changes[0].name, "Oil");  // $10.00 at retail lost, the most
    EXPECT_EQ(review.changes[1].name, "Tea");
    EXPECT_EQ(review.changes[2].name, "Pen");
    EXPECT_FALSE(review.changes[0].valueAtCost());
    EXPECT_EQ(costValueText(review.changes[0]), "no cost price");
    EXPECT_DOUBLE_EQ(*review.changes[1].valueAtCost(), -6.0);

    const StocktakeTotals& t = review.totals;
    // Missing is 3 + 2 = 5 units; at cost only Tea's 6, at retail 9 + 10 = 19. Found is Pen's 2 at
    // 1.00 each at cost.
    EXPECT_EQ(t.missingUnits, 5);
    EXPECT_DOUBLE_EQ(t.missingAtCost, 6.0);  // Oil's two are not valued as 0 but left out
    EXPECT_DOUBLE_EQ(t.missingAtRetail, 19.0);
    EXPECT_EQ(t.foundUnits, 2);
    EXPECT_DOUBLE_EQ(t.foundAtCost, 2.0);
    EXPECT_EQ(t.withoutCost, 1);
    EXPECT_EQ(missingText(t), "Missing: 5 items, $6.00 at cost");
    EXPECT_EQ(withoutCostText(t), "1 product has no cost price and no value at cost");

    // The record keeps the prices of the moment it was applied, and sums as the review did.
    counts().apply(count.id, "Owner");
    // Every cost price is set to 99 after Apply, yet the totals read back must still equal the
    // review's.
    for (Product p : store().getProducts()) {
        p.costPriceUsd = 99.0;
        store().updateProduct(p);
    }
    const QList<StocktakeSummary> past = counts().applied();
    ASSERT_EQ(past.size(), 1);
    EXPECT_EQ(past[0].totals, t);
    EXPECT_EQ(past[0].count.appliedBy, "Owner");
}

TEST_F(Stocktakes, AFailedApplyLeavesNeitherTheStockNorTheRecord) {
    const auto tea = add("Tea", 10, 2.0, 3.0);
    const Stocktake count = counts().start("Owner", true);
    counts().setCount(count.id, tea, 4);
    // The last write of Apply, the one that makes the record, fails inside SQLite.
    store().database().exec(
        "CREATE TEMP TRIGGER refuse BEFORE UPDATE OF applied_at ON stocktakes "
        "BEGIN SELECT RAISE(ABORT, 'disk trouble'); END");
    EXPECT_THROW(counts().apply(count.id, "Owner"), std::exception);
    // Stock unchanged and no record: Apply's writes roll back together.
    EXPECT_EQ(stockOf(tea), 10);
    EXPECT_TRUE(counts().applied().isEmpty());
    ASSERT_TRUE(counts().openCount());
    EXPECT_EQ(lineOf(count.id, tea).counted, 4);  // the count is still there to apply

    // Once the trigger is gone, the same count applies.
    store().database().exec("DROP TRIGGER temp.refuse");
    counts().apply(count.id, "Owner");
    EXPECT_EQ(stockOf(tea), 4);
}

TEST_F(Stocktakes, AnAppliedCountCannotBeChanged) {
    const auto tea = add("Tea", 10, 2.0, 3.0);
    const Stocktake count = counts().start("Owner", true);
    counts().setCount(count.id, tea, 9);
    counts().apply(count.id, "Owner");
    // Every change to an applied count is refused, and its line and the stock stay as they were
    // applied.
    EXPECT_THROW(counts().setCount(count.id, tea, 1), StocktakeRefused);
    EXPECT_THROW(counts().addOne(count.id, tea), StocktakeRefused);
    EXPECT_THROW(counts().apply(count.id, "Owner"), StocktakeRefused);
    EXPECT_THROW(counts().discard(count.id), StocktakeRefused);
    EXPECT_THROW(counts().setBlind(count.id, false), StocktakeRefused);
    EXPECT_EQ(lineOf(count.id, tea).counted, 9);
    EXPECT_EQ(stockOf(tea), 9);
}

TEST_F(Stocktakes, OneCountIsOpenAtATimeAndADiscardedOneChangesNothing) {
    const auto tea = add("Tea", 10, 2.0, 3.0);
    const auto oil = add("Oil", 5, 1.0, 2.0);
    // A count limited to Oil.
    const Stocktake count = counts().start("Owner", true, {oil});
    EXPECT_EQ(counts().lines(count.id).size(), 1);  // only the products picked
    // A product outside the picked ones is refused.
    EXPECT_THROW(counts().setCount(count.id, tea, 1), StocktakeRefused);
    EXPECT_THROW(counts().start("Owner", true), StocktakeRefused);
    // applyAtOnce is refused while a count is open.
    EXPECT_THROW(counts().applyAtOnce("command line", {{tea, 1}}), StocktakeRefused);
    counts().setCount(count.id, oil, 1);
    // Discard closes the count and leaves Oil's stock at 5.
    counts().discard(count.id);
    EXPECT_FALSE(counts().openCount());
    EXPECT_EQ(stockOf(oil), 5);
    EXPECT_NO_THROW(counts().start("Owner", true));
}

TEST_F(Stocktakes, ThePeriodReportAddsUpTheCountsAppliedInItsPeriod) {
    const auto tea = add("Tea", 10, 2.0, 3.0);
    const auto oil = add("Oil", 4, std::nullopt, 5.0);
    // now_ sets each count's time through the clock that counts() passes in.
    now_ = 1'000;
    counts().applyAtOnce("command line", {{tea, 8}});  // before the period
    now_ = 5'000;
    counts().applyAtOnce("command line", {{tea, 5}, {oil, 6}});
    now_ = 9'000;
    // Only the count at 5000 lies inside. Tea goes from 8 to 5, −3 at a cost of 2 = 6.00. Oil goes
    // from 4 to 6, +2 with no cost, so found at cost is 0.00 and withoutCost is 1.
    const StockAdjustments a = counts().adjustmentsBetween(2'000, 9'000);
    EXPECT_EQ(a.counts, 1);
    EXPECT_EQ(a.totals.missingUnits, 3);
    EXPECT_DOUBLE_EQ(a.totals.missingAtCost, 6.0);
    EXPECT_EQ(a.totals.foundUnits, 2);
    EXPECT_EQ(a.totals.withoutCost, 1);
    // Net at cost: 0.00 − 6.00 = −6.00.
    EXPECT_EQ(stockAdjustmentLines(a),
              (QStringList{"Stocktakes applied: 1", "Missing: 3 units, $6.00 at cost",
                           "Found: 2 units, $0.00 at cost", "Net adjustment at cost: $-6.00",
                           "1 product without a cost price not valued"}));
    // An empty set of adjustments gives one line of its own.
    EXPECT_EQ(stockAdjustmentLines({}), QStringList{"No stocktake applied in this period."});

    PeriodReport report;
    report.periodName = "Daily";
    report.stockAdjustments = a;
    // A report with only the adjustments set, read back line by line from its PDF.
    const QStringList pdf = PdfReader(ReportService::buildReportPdf({}, {}, report)).lines();
    const auto heading = pdf.indexOf("Stock Adjustments");
    ASSERT_GE(heading, 0);
    // The missing line sits two lines under the heading.
    EXPECT_EQ(pdf.value(heading + 2), "Missing: 3 units, $6.00 at cost");
}

TEST_F(Stocktakes, ApplyWarnsOnlyOnADeviceThatTookInAStockPatch) {
    add("Tea", 10, 2.0, 3.0);
    // No warning before a stock patch has come in.
    EXPECT_TRUE(stockPatchWarning(store()).isEmpty());
    applyStockPatch(store(), store().getProducts());
    EXPECT_TRUE(stockPatchWarning(store()).contains("replaces the stock here"));
}

// Tea goes from 10 to 7, so 3 are missing: 6.00 at cost and 9.00 at retail. Oil is left uncounted.
TEST_F(Stocktakes, TheDocumentAndSheetsOfACount) {
    const auto tea = add("Tea", 10, 2.0, 3.0);
    add("Oil", 4, std::nullopt, 5.0);
    const Stocktake count = counts().start("Owner", true);
    counts().setCount(count.id, tea, 7);
    counts().apply(count.id, "Owner");
    const Stocktake applied = *counts().count(count.id);
    const QStringList pdf =
        PdfReader(buildStocktakePdf({}, applied, counts().lines(count.id))).lines();
    EXPECT_GE(pdf.indexOf("Missing: 3 items, $6.00 at cost, $9.00 at retail"), 0)
        << pdf.join('\n').toStdString();
    EXPECT_GE(pdf.indexOf("Products counted: 1; not counted (left as they were): 1"), 0);

    const QString csv = dir_.filePath("count.csv");
    const QStringList files = saveStocktakeSheets(store(), count.id, SheetFormat::Csv, csv);
    ASSERT_EQ(files.size(), 2);  // the products, and the totals beside them
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    // Tea's row: name, empty barcode, expected 10, counted 7, variance −3, cost 2.00, retail 3.00,
    // then −3 × 2 and −3 × 3.
    EXPECT_TRUE(text.contains("Tea,,10,7,-3,2.00,3.00,-6.00,-9.00"))
        << text.toStdString();
    // Oil is uncounted, so the counted, variance, cost and both value cells are empty; only the
    // retail price of 5.00 is shown.
    EXPECT_TRUE(text.contains("Oil,,4,,,,5.00,,")) << text.toStdString();
}

// --- a list of counts from a file ---

struct BadCountRow {
    const char* name;
    const char* row;  // under "Barcode,Name,Counted"
    const char* column;
    const char* reason;
};

// Lets gtest print a parameter by its name rather than its bytes.
void PrintTo(const BadCountRow& c, std::ostream* os) {
    *os << c.name;
}

class BadCountRowTest : public ::testing::TestWithParam<BadCountRow> {};

// Tea has a barcode. Twin and a copy under another id share one name and have no barcode, so a
// name lookup for Twin finds two products.
QList<Product> shelf() {
    Product tea;
    tea.id = 1;
    tea.name = "Tea";
    tea.barcode = "600100";
    tea.qtyStock = 10;
    tea.retailPriceUsd = 3.0;
    Product twin = tea;
    twin.id = 2;
    twin.name = "Twin";
    twin.barcode = std::nullopt;
    Product twin2 = twin;
    twin2.id = 3;
    return {tea, twin, twin2};
}

TEST_P(BadCountRowTest, IsListedWithItsRowAndReasonAndTheRestIsTaken) {
    const BadCountRow& c = GetParam();
    // The bad row sits between two good rows for Tea; with the header as row 1, it is row 3.
    const QByteArray csv =
        QByteArray("Barcode,Name,Counted\n600100,,4\n") + c.row + "\n600100,,1\n";
    const CountsPlan plan = planCounts(csv, "counts.csv", shelf());
    ASSERT_TRUE(plan.fatal.isEmpty()) << plan.fatal.toStdString();
    ASSERT_EQ(plan.problems.size(), 1);
    EXPECT_EQ(plan.problems[0].row, 3);
    EXPECT_EQ(plan.problems[0].column, QString::fromUtf8(c.column));
    EXPECT_TRUE(plan.problems[0].reason.contains(QString::fromUtf8(c.reason)))
        << plan.problems[0].reason.toStdString();
    ASSERT_EQ(plan.lines.size(), 1);
    EXPECT_EQ(plan.lines[0].counted, 5);  // rows of one product add up
    // The two good rows are the ones taken.
    EXPECT_EQ(plan.takenRows, 2);
}

// Each test is named after its case's name.
INSTANTIATE_TEST_SUITE_P(
    Counts, BadCountRowTest,
    ::testing::Values(BadCountRow{"UnknownBarcode", "999,,2", "Barcode", "no product has barcode"},
                      BadCountRow{"UnknownName", ",Coffee,2", "Name", "no product is named"},
                      BadCountRow{"AmbiguousName", ",Twin,2", "Name", "more than one product"},
                      BadCountRow{"NoProduct", ",,2", "Barcode", "names no product"},
                      BadCountRow{"EmptyCount", "600100,,", "Counted", "the count is empty"},
                      BadCountRow{"NegativeCount", "600100,,-2", "Counted", "below zero"},
                      BadCountRow{"NotWhole", "600100,,2.5", "Counted", "not a whole number"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CountsFile, AScannersListCountsOnePerRowWithOrWithoutAHeader) {
    // With or without a header, three rows count 3. The last row of the second file names Tea
    // instead of giving its barcode, and that file uses CRLF line ends.
    for (const QByteArray& csv : {QByteArray("Barcode\n600100\n600100\n600100\n"),
                                  QByteArray("600100\r\n600100\r\nTea\r\n")}) {
        const CountsPlan plan = planCounts(csv, "scan.csv", shelf());
        ASSERT_TRUE(plan.fatal.isEmpty()) << plan.fatal.toStdString();
        ASSERT_EQ(plan.lines.size(), 1);
        EXPECT_EQ(plan.lines[0].counted, 3);
        EXPECT_EQ(plan.lines[0].expected, 10);
    }
    const CountsPlan bare = planCounts("600100\n777\n", "scan.csv", shelf());
    ASSERT_EQ(bare.problems.size(), 1);
    EXPECT_EQ(bare.problems[0].row, 2);  // no header: the first line is row 1
    // With no column to find a product by, the whole file is refused.
    EXPECT_TRUE(planCounts("Price,Stock\n1,2\n", "x.csv", shelf()).fatal.contains("no barcode"));
    // Semicolons and a Product column are accepted.
    EXPECT_TRUE(planCounts("Qty;Product\n2;Tea\n", "x.csv", shelf()).fatal.isEmpty());
}

}  // namespace
}  // namespace kestrava
