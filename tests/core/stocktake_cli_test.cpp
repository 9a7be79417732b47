// kestrava-cli stocktake and stocktakes, as an owner's script runs them.
#include "app/db/stocktake_store.h"
#include "app/db/database_helper.h"
#include "cli_process.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace {

using kestrava::testing::CliRun;

class StocktakeCli : public ::testing::Test {
  protected:
    // Creates shop.db with three products, Bread without a cost price. The helper is local, so it
    // is gone before any CLI run opens the file.
    void SetUp() override {
        db = dir.filePath("shop.db");
        kestrava::DatabaseHelper store(db);
        add(store, "Milk", "600100", 10, 0.8, 1.2);
        add(store, "Bread", "600200", 5, std::nullopt, 1.0);
        add(store, "Salt", "600300", 7, 0.3, 0.5);
    }
    static void add(kestrava::DatabaseHelper& store, const char* name, const char* barcode,
                    std::int64_t stock, std::optional<double> cost, double retail) {
        kestrava::Product p;
        p.name = name;
        p.barcode = QString::fromLatin1(barcode);
        p.qtyStock = stock;
        p.costPriceUsd = cost;
        p.retailPriceUsd = retail;
        store.insertProduct(p);
    }
    // Runs the CLI in the temporary directory with an environment that points there, and returns
    // its exit code and output.
    CliRun cli(const QStringList& args) {
        kestrava::testing::CliIo io;
        io.workDir = dir.path();
        return kestrava::testing::runCli(
            args, kestrava::testing::privateCliEnvironment(dir.path()), {}, io);
    }
    QString write(const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    // Opens the database anew, so it reads what the CLI process wrote. The barcode must exist,
    // because the result is dereferenced.
    std::int64_t stockOf(const char* barcode) {
        return kestrava::DatabaseHelper(db).getProductByBarcode(barcode)->qtyStock;
    }
    QTemporaryDir dir;
    QString db;
};

TEST_F(StocktakeCli, AppliesGoodRowsListsBadOnesAndDryRunWritesNothing) {
    // Semicolon-separated. Milk's two rows add up to 6 + 1 = 7, Bread is matched by name, and row
    // 4 names an unknown barcode.
    const QString list = write("counts.csv",
                               "Barcode;Name;Count\n600100;;6\n;Bread;2\n999;;1\n600100;;1\n");
    CliRun run = cli({"--db", db, "stocktake", list, "--dry-run"});
    // Exit code 3: some rows were counted and some were listed as bad.
    ASSERT_EQ(run.code, 3) << run.err.toStdString();
    // Milk: 7 − 10 = −3, so at cost −3 × 0.80 = −2.40 and at retail −3 × 1.20 = −3.60.
    EXPECT_TRUE(run.out.contains("Milk: expected 10, counted 7, variance -3; at cost -2.40, "
                                 "at retail -3.60"))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.contains("Bread: expected 5, counted 2, variance -3; at cost no cost "
                                 "price, at retail -3.00"));
    // 3 + 3 units. The cost figure leaves out Bread, and retail is 3.60 + 3.00 = 6.60.
    EXPECT_TRUE(run.out.contains("missing: 6 unit(s), 2.40 at cost, 6.60 at retail"));
    EXPECT_TRUE(run.out.contains("row 4, Barcode: no product has barcode \"999\""));
    EXPECT_EQ(stockOf("600100"), 10);
    // The dry run records no count.
    EXPECT_TRUE(cli({"--db", db, "stocktakes"}).out.contains("no counts applied"));

    run = cli({"--db", db, "stocktake", list});
    ASSERT_EQ(run.code, 3) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("applied as count 1"));
    EXPECT_EQ(stockOf("600100"), 7);
    EXPECT_EQ(stockOf("600200"), 2);
    EXPECT_EQ(stockOf("600300"), 7);  // not in the file: kept

    run = cli({"--db", db, "stocktakes"});
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("command line  missing 6 unit(s), 2.40 at cost, 6.60 at retail"))
        << run.out.toStdString();
    EXPECT_TRUE(run.out.startsWith("1  "));
}

TEST_F(StocktakeCli, ExitCodesAsTheProductImport) {
    // With no header, each row is one unit, so two rows set Salt to 2.
    EXPECT_EQ(cli({"--db", db, "stocktake", write("ok.csv", "600300\n600300\n")}).code, 0);
    EXPECT_EQ(stockOf("600300"), 2);  // a scanner's list: one per row
    // Exit 1 when no row matches a product.
    const CliRun none = cli({"--db", db, "stocktake", write("none.csv", "Barcode,Qty\n1,1\n")});
    EXPECT_EQ(none.code, 1);
    EXPECT_TRUE(none.err.contains("no row could be counted")) << none.err.toStdString();
    // A file with no barcode or name column also exits with 1.
    EXPECT_EQ(cli({"--db", db, "stocktake", write("x.csv", "Price\n1\n2\n")}).code, 1);
    // Exit 2 when there is no file argument.
    EXPECT_EQ(cli({"--db", db, "stocktake"}).code, 2);

    // A count open in the window: the file is refused, so no shelf is counted twice.
    {
        kestrava::DatabaseHelper store(db);
        // Opens a blind count, as the window would.
        kestrava::StocktakeStore(store).start("Owner", true);
    }
    const CliRun open = cli({"--db", db, "stocktake", write("ok2.csv", "600300\n")});
    EXPECT_EQ(open.code, 1);
    EXPECT_TRUE(open.err.contains("A count is open")) << open.err.toStdString();
    EXPECT_EQ(stockOf("600300"), 2);
}

}  // namespace
