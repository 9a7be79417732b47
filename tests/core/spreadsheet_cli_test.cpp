// kestrava-cli export and import-products, as owners' scripts run them.
#include "app/db/database_helper.h"
#include "app/services/sheets/csv_reader.h"
#include "cli_process.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

namespace {

using kestrava::testing::CliRun;

// Runs in the test's folder, which is also its home.
CliRun cli(const QStringList& args, const QString& workDir, const QString& stdoutFile = {}) {
    kestrava::testing::CliIo io;
    io.workDir = workDir;
    io.outputFile = stdoutFile;
    return kestrava::testing::runCli(args, kestrava::testing::privateCliEnvironment(workDir), {},
                                     io);
}

class SpreadsheetCli : public ::testing::Test {
  protected:
    void SetUp() override {
        db = dir.filePath("shop.db");
        kestrava::DatabaseHelper store(db);
        kestrava::Product p;
        p.name = "Milk";
        p.retailPriceUsd = 1.2;
        p.qtyStock = 3;
        p.barcode = "600100";
        store.insertProduct(p);
        for (const int day : {10, 11, 12}) {
            kestrava::SaleRecord s;
            s.productId = 1;
            s.qty = 1;
            s.currencyUsed = "USD";
            s.totalUsdEquiv = day;
            s.ecocashCode = "CASH";
            s.timestamp = QDateTime(QDate(2025, 6, day), QTime(9, 0)).toMSecsSinceEpoch();
            s.cashierId = 2;
            store.insertSale(s);
        }
    }
    QString write(const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    QTemporaryDir dir;
    QString db;
};

TEST_F(SpreadsheetCli, SalesOfTheGivenDaysToStandardOutputHeaderFirst) {
    const CliRun run = cli(
        {"--db", db, "export", "sales", "--from", "2025-06-11", "--to", "2025-06-12"}, dir.path());
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const auto rows = kestrava::parseCsv(run.out.toUtf8()).records;
    ASSERT_EQ(rows.size(), 3);  // both days included, the 10th not
    EXPECT_EQ(rows[0].first(), "Date and time");
    EXPECT_EQ(rows[1].value(5), "11.00");
    EXPECT_EQ(rows[2].value(5), "12.00");
    EXPECT_TRUE(run.err.contains("Expenses, Summary"));  // the other tables need --out
}

TEST_F(SpreadsheetCli, WorkbookToAFileAndRefusals) {
    const QString book = dir.filePath("june.xlsx");
    CliRun run = cli({"--db", db, "export", "products", "--out", book}, dir.path());
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    QFile f(book);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(4) == QByteArray("PK\x03\x04", 4));

    EXPECT_EQ(cli({"--db", db, "export", "sales", "--format", "xlsx"}, dir.path()).code, 2);
    EXPECT_EQ(cli({"--db", db, "export", "products", "--from", "2025-06-01"}, dir.path()).code,
              2);
    EXPECT_EQ(cli({"--db", db, "export", "sales", "--from", "2025-06-31"}, dir.path()).code, 2);
    EXPECT_EQ(cli({"--db", db, "export", "stock"}, dir.path()).code, 2);
    // Standard output that cannot be written is an error, not a silent empty file.
    if (QFile::exists("/dev/full")) {
        EXPECT_EQ(cli({"--db", db, "export", "products"}, dir.path(), "/dev/full").code, 1);
    }
}

TEST_F(SpreadsheetCli, ImportWritesGoodRowsListsBadOnesAndDryRunWritesNothing) {
    const QString list =
        write("list.csv", "Name,Barcode,Price\nMilk,600100,1.30\nTea,,abc\nRice,,6.00\n");
    CliRun run = cli({"--db", db, "import-products", list, "--dry-run"}, dir.path());
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("would add 1, update 1"));
    EXPECT_TRUE(run.out.contains("row 3, Price: \"abc\" is not a number"));
    EXPECT_EQ(kestrava::DatabaseHelper(db).getProducts().size(), 1);

    run = cli({"--db", db, "import-products", list}, dir.path());
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("added 1, updated 1"));
    EXPECT_TRUE(run.out.contains("row 3, Price"));
    kestrava::DatabaseHelper after(db);
    EXPECT_EQ(after.getProducts().size(), 2);
    EXPECT_EQ(after.getProductByBarcode("600100")->retailPriceUsd, 1.3);

    const QString bad = write("bad.csv", "Name,Price\nTea,abc\n");
    EXPECT_NE(cli({"--db", db, "import-products", bad}, dir.path()).code, 0);
    const QString noPrice = write("noprice.csv", "Name,Stock\nTea,1\n");
    run = cli({"--db", db, "import-products", noPrice}, dir.path());
    EXPECT_NE(run.code, 0);
    EXPECT_TRUE(run.err.contains("no price column"));
}

}  // namespace
