// kestrava-cli export and import-products, as owners' scripts run them.
#include "app/db/database_files.h"
#include "app/db/database_helper.h"
#include "app/services/sheets/csv_reader.h"
#include "cli_process.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using kestrava::testing::CliRun;

// Runs in the test's folder, which is also its home.
CliRun cli(const QStringList& args, const QString& workDir, const QString& stdoutFile = {}) {
    // Runs with workDir as the current folder; a non-empty outputFile becomes the command's
    // standard output.
    kestrava::testing::CliIo io;
    io.workDir = workDir;
    io.outputFile = stdoutFile;
    return kestrava::testing::runCli(args, kestrava::testing::privateCliEnvironment(workDir), {},
                                     io);
}

// One product, Milk at 1.20 with barcode 600100, and three sales on consecutive days whose dollar
// totals equal the day number, so each export row's amount shows which day it came from.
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
            // Relies on Milk getting id 1 in the fresh database.
            s.productId = 1;
            s.qty = 1;
            s.currencyUsed = "USD";
            s.totalUsdEquiv = day;
            s.ecocashCode = "CASH";
            // Built in local time at 09:00, well inside the day, so the day filters below pick it
            // by its date.
            s.timestamp = QDateTime(QDate(2025, 6, day), QTime(9, 0)).toMSecsSinceEpoch();
            s.cashierId = 2;
            store.insertSale(s);
        }
    }
    // Writes the bytes beside the database; the file is closed when f goes out of scope, before
    // the path is used.
    QString write(const char* name, const QByteArray& bytes) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    }
    QTemporaryDir dir;
    QString db;
};

// Both ends of the range are included: the header plus the rows of the second and third days gives
// 3 records, with amounts 11.00 and 12.00 in column 5.
TEST_F(SpreadsheetCli, SalesOfTheGivenDaysToStandardOutputHeaderFirst) {
    CliRun run = cli(
        {"--db", db, "export", "sales", "--from", "2025-06-11", "--to", "2025-06-12"}, dir.path());
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const auto rows = kestrava::parseCsv(run.out.toUtf8()).records;
    ASSERT_EQ(rows.size(), 3);  // both days included, the 10th not
    EXPECT_EQ(rows[0].first(), "Date and time");
    EXPECT_EQ(rows[1].value(5), "11.00");
    EXPECT_EQ(rows[2].value(5), "12.00");
    EXPECT_TRUE(run.err.contains("Expenses, Summary"));  // the other tables need --out
    EXPECT_TRUE(run.out.startsWith("Date and time,"));    // no byte-order mark in a pipe

    // One day given as both ends is that day.
    run = cli({"--db", db, "export", "sales", "--from", "2025-06-11", "--to", "2025-06-11"},
              dir.path());
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const auto oneDay = kestrava::parseCsv(run.out.toUtf8()).records;
    // The header plus that single day's row.
    ASSERT_EQ(oneDay.size(), 2);
    EXPECT_EQ(oneDay[1].value(5), "11.00");
}

TEST_F(SpreadsheetCli, WorkbookToAFileAndRefusals) {
    const QString book = dir.filePath("june.xlsx");
    CliRun run = cli({"--db", db, "export", "products", "--out", book}, dir.path());
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    QFile f(book);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // An xlsx workbook is a zip archive, so the file must begin with the zip signature.
    EXPECT_TRUE(f.read(4) == QByteArray("PK\x03\x04", 4));

    // Each of these is refused with exit code 2: xlsx without --out, a day range on products, a
    // day the month does not have, and an unknown table.
    EXPECT_EQ(cli({"--db", db, "export", "sales", "--format", "xlsx"}, dir.path()).code, 2);
    EXPECT_EQ(cli({"--db", db, "export", "products", "--from", "2025-06-01"}, dir.path()).code,
              2);
    EXPECT_EQ(cli({"--db", db, "export", "sales", "--from", "2025-06-31"}, dir.path()).code, 2);
    EXPECT_EQ(cli({"--db", db, "export", "stock"}, dir.path()).code, 2);
    // A name whose extension says the other format.
    for (const char* contradiction : {"xlsx:book.csv", "csv:book.XLSX"}) {
        // Splits each case into the format given and the file name given.
        const QStringList parts = QString::fromLatin1(contradiction).split(':');
        run = cli({"--db", db, "export", "products", "--format", parts[0], "--out",
                   dir.filePath(parts[1])},
                  dir.path());
        EXPECT_EQ(run.code, 2) << contradiction;
        EXPECT_TRUE(run.err.contains("but the format is")) << run.err.toStdString();
        // A refused export must not leave the named file behind.
        EXPECT_FALSE(QFile::exists(dir.filePath(parts[1])));
    }
    // Standard output that cannot be written is an error, not a silent empty file.
    if (QFile::exists("/dev/full")) {
        // Writes to /dev/full fail for lack of space, so the export must end with code 1.
        EXPECT_EQ(cli({"--db", db, "export", "products"}, dir.path(), "/dev/full").code, 1);
    }
}

// Milk's row matches by barcode and changes its price, Tea's price is not a number, and Rice is
// new. Row numbers count the header as row 1, so Tea is row 3.
TEST_F(SpreadsheetCli, ImportWritesGoodRowsListsBadOnesAndDryRunWritesNothing) {
    const QString list =
        write("list.csv", "Name,Barcode,Price\nMilk,600100,1.30\nTea,,abc\nRice,,6.00\n");
    CliRun run = cli({"--db", db, "import-products", list, "--dry-run"}, dir.path());
    // Exit code 3 when some rows are left out; the dry run reports the same code the real import
    // gives.
    ASSERT_EQ(run.code, 3) << run.err.toStdString();  // a row left out, as the import would
    EXPECT_TRUE(run.out.contains("would add 1, update 1"));
    EXPECT_TRUE(run.out.contains("row 3, Price: \"abc\" is not a number"));
    EXPECT_TRUE(run.out.contains(QString::fromUtf8("row 2, update Milk: Price: 1.20 \u2192 1.30")))
        << run.out.toStdString();
    // The dry run adds nothing: still only Milk.
    EXPECT_EQ(kestrava::DatabaseHelper(db).getProducts().size(), 1);

    run = cli({"--db", db, "import-products", list}, dir.path());
    ASSERT_EQ(run.code, 3) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("added 1, updated 1"));
    EXPECT_TRUE(run.out.contains("row 3, Price"));
    kestrava::DatabaseHelper after(db);
    EXPECT_EQ(after.getProducts().size(), 2);
    EXPECT_EQ(after.getProductByBarcode("600100")->retailPriceUsd, 1.3);

    // A file whose only row is bad fails, and so does a file without a price column.
    const QString bad = write("bad.csv", "Name,Price\nTea,abc\n");
    EXPECT_NE(cli({"--db", db, "import-products", bad}, dir.path()).code, 0);
    const QString noPrice = write("noprice.csv", "Name,Stock\nTea,1\n");
    run = cli({"--db", db, "import-products", noPrice}, dir.path());
    EXPECT_NE(run.code, 0);
    EXPECT_TRUE(run.err.contains("no price column"));
}

}  // namespace

namespace {

// code is the exit status expected from both the dry run and the real import; productsAfter counts
// Milk too.
struct ImportExit {
    const char* name;
    QByteArray csv;
    int code;
    int productsAfter;  // Milk is there before
};

// Lets gtest print a parameter by its name instead of dumping its bytes.
void PrintTo(const ImportExit& c, std::ostream* os) {
    *os << c.name;
}

class ImportExitTest : public SpreadsheetCli, public ::testing::WithParamInterface<ImportExit> {};

// The dry run must give the same code as the real import and change nothing.
TEST_P(ImportExitTest, SaysWhetherEveryRowSomeOrNoneWentIn) {
    const ImportExit& c = GetParam();
    const QString list = write("list.csv", c.csv);
    CliRun run = cli({"--db", db, "import-products", list, "--dry-run"}, dir.path());
    EXPECT_EQ(run.code, c.code) << run.err.toStdString();
    EXPECT_EQ(kestrava::DatabaseHelper(db).getProducts().size(), 1);
    run = cli({"--db", db, "import-products", list}, dir.path());
    EXPECT_EQ(run.code, c.code) << run.err.toStdString();
    EXPECT_EQ(kestrava::DatabaseHelper(db).getProducts().size(), c.productsAfter);
}

// Exit 0 when every row is added or unchanged (Milk at its own price counts as unchanged), 3 when
// some rows go in, 1 when none go in or the file has no rows.
INSTANTIATE_TEST_SUITE_P(
    Import, ImportExitTest,
    ::testing::Values(
        ImportExit{"EveryRowTaken", "Name,Price\nTea,1.00\nRice,6.00\n", 0, 3},
        ImportExit{"TakenOrUnchanged", "Name,Barcode,Price\nMilk,600100,1.20\nTea,,1\n", 0, 2},
        ImportExit{"SomeLeftOut", "Name,Price\nTea,1.00\nCoffee,abc\n", 3, 2},
        ImportExit{"NoneTaken", "Name,Price\nCoffee,abc\nTea,-1\n", 1, 1},
        ImportExit{"NoRows", "Name,Price\n", 1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

// Exporting the catalogue and importing it back, twice over, must change nothing for any of the 7
// products.
TEST_F(SpreadsheetCli, ImportingItsOwnCatalogueExportAgainChangesNothing) {
    {
        kestrava::DatabaseHelper store(db);
        // Names that begin with characters spreadsheets treat as formula starts, one already
        // beginning with an apostrophe, and one using combining accents; each must come back
        // unchanged.
        for (const char* name : {"=HYPERLINK(\"http://x\")", "+1 soap", "-2 discount", "@home",
                                 "'=written with its apostrophe",
                                 "Cre\xCC\x80me Bru\xCC\x82le\xCC\x81"
                                 "e"}) {
            kestrava::Product p;
            p.name = QString::fromUtf8(name);
            p.retailPriceUsd = 4.5;
            p.qtyStock = -4;  // sold past its count
            // A cost with three decimal places must survive the round trip exactly.
            p.costPriceUsd = 0.125;
            p.expiryDate = QDateTime(QDate(2026, 1, 31), QTime(17, 0)).toMSecsSinceEpoch();
            store.insertProduct(p);
        }
    }
    const auto before = kestrava::DatabaseHelper(db).getProducts();
    const QString catalogue = dir.filePath("catalogue.csv");
    CliRun run = cli({"--db", db, "export", "products", "--out", catalogue}, dir.path());
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    for (int pass = 0; pass < 2; ++pass) {
        run = cli({"--db", db, "import-products", catalogue}, dir.path());
        EXPECT_EQ(run.code, 0) << run.err.toStdString() << run.out.toStdString();
        EXPECT_TRUE(run.out.startsWith("added 0, updated 0, unchanged 7")) << run.out.toStdString();
    }
    // The whole product list, compared field for field with the one read before the export.
    EXPECT_EQ(kestrava::DatabaseHelper(db).getProducts(), before);
}

TEST_F(SpreadsheetCli, ImportRefusesADamagedCatalogueAndWritesNothing) {
    int root = 0, pageSize = 0;
    {
        kestrava::DatabaseHelper store(db);
        auto s = store.database().prepare(
            "SELECT rootpage, (SELECT page_size FROM pragma_page_size) FROM sqlite_schema "
            "WHERE name = 'products'");
        ASSERT_TRUE(s.step());
        root = static_cast<int>(s.int64(0));
        pageSize = static_cast<int>(s.int64(1));
    }
    // With no -wal file, the page written below is the copy the next open reads.
    ASSERT_FALSE(QFile::exists(db + "-wal"));
    {
        // The page's count of fragmented bytes, wrong: every read still works.
        QFile f(db);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Pages are numbered from 1, so the table's root page starts at (root - 1) * pageSize;
        // byte 7 of its header is the count the comment above describes.
        ASSERT_TRUE(f.seek(qint64(root - 1) * pageSize + 7));
        f.write(QByteArray(1, '\x05'));
    }
    const QString list = write("list.csv", "Name,Price\nTea,1.00\n");
    // Both the dry run and the real import must refuse with code 1 and say "damaged".
    for (const QStringList& extra : {QStringList{"--dry-run"}, QStringList{}}) {
        const CliRun run = cli(QStringList{"--db", db, "import-products", list} + extra, dir.path());
        EXPECT_EQ(run.code, 1);
        EXPECT_TRUE(run.err.contains("damaged")) << run.err.toStdString();
    }
    // Read afresh: the products table still holds only Milk.
    auto conn = kestrava::db::openForReading(db);
    auto s = conn.prepare("SELECT count(*) FROM products");
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.int64(0), 1);
}

// A FIFO, a device and a directory are each refused with code 1; opening a FIFO to read would
// block until something writes to it.
TEST_F(SpreadsheetCli, ImportRefusesWhatIsNotARegularFile) {
    const QString fifo = dir.filePath("list.csv");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, QStringLiteral("/dev/zero"), dir.path()}) {
        const CliRun run = cli({"--db", db, "import-products", path}, dir.path());
        EXPECT_EQ(run.code, 1) << path.toStdString();
        EXPECT_TRUE(run.err.contains("not a regular file")) << run.err.toStdString();
    }
}

// The export must refuse, and the FIFO must still be a FIFO afterwards, not replaced by a regular
// file.
TEST_F(SpreadsheetCli, ExportLeavesATargetThatIsNotARegularFileAlone) {
    for (const char* name : {"pipe.csv", "pipe.xlsx"}) {
        const QString fifo = dir.filePath(name);
        ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        const CliRun run = cli({"--db", db, "export", "products", "--out", fifo}, dir.path());
        EXPECT_EQ(run.code, 1) << name;
        EXPECT_TRUE(run.err.contains("not a regular file")) << run.err.toStdString();
        // stat reports the file type at the path, so S_ISFIFO shows whether the FIFO survived.
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(fifo).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << name << " was replaced";
    }
}

TEST_F(SpreadsheetCli, AReaderThatStopsEarlyIsReportedNotASilentDeath) {
    // Standard output is a pipe whose reader has gone, as after `| head`; the shell leaves
    // SIGPIPE at its default.
    kestrava::testing::CliIo io;
    io.workDir = dir.path();
    // The callback turns standard output into a pipe with no reader and puts SIGPIPE back to its
    // default.
    const CliRun run = kestrava::testing::runCli(
        {"--db", db, "export", "sales", "--from", "2025-06-10", "--to", "2025-06-12"},
        kestrava::testing::privateCliEnvironment(dir.path()),
        [] {
            // The read end is closed first, so every write to the new standard output finds no
            // reader; with SIGPIPE at its default, such a write would end the process by the
            // signal, yet the test expects exit code 1 and a message.
            int ends[2];
            if (::pipe(ends) == 0) {
                ::close(ends[0]);
                ::dup2(ends[1], STDOUT_FILENO);
                ::close(ends[1]);
            }
            ::signal(SIGPIPE, SIG_DFL);
        },
        io);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains("could not write to standard output")) << run.err.toStdString();
    EXPECT_EQ(run.err.count('\n'), 1) << run.err.toStdString();  // said once
}

}  // namespace
