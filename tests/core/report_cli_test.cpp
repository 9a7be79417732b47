// kestrava-cli report and history write the same PDFs as the screens.
#include "app/db/database_helper.h"
#include "core/report_pdf_support.h"
#include "cli_process.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>

namespace {

using kestrava::testing::CliRun;

// Runs in the test's folder, which is also its home.
CliRun cli(const QStringList& args, const QString& workDir) {
    // The working directory is the test folder, so a default output name with no path lands there.
    kestrava::testing::CliIo io;
    io.workDir = workDir;
    return kestrava::testing::runCli(args, kestrava::testing::privateCliEnvironment(workDir), {},
                                     io);
}

// Fixture with a fresh database in a temporary folder, holding one cash sale: two of product 1 for
// $4.50, by cashier 2 at 09:00 local time on 11 June 2025.
class ReportCli : public ::testing::Test {
  protected:
    void SetUp() override {
        // The temporary folder is deleted with the fixture, so each test starts with its own
        // database file.
        db = dir.filePath("shop.db");
        kestrava::DatabaseHelper store(db);
        kestrava::SaleRecord s;
        s.productId = 1;
        s.qty = 2;
        s.currencyUsed = "USD";
        s.totalUsdEquiv = 4.5;
        s.ecocashCode = "CASH";
        s.timestamp = QDateTime(QDate(2025, 6, 11), QTime(9, 0)).toMSecsSinceEpoch();
        s.cashierId = 2;
        store.insertSale(s);
    }
    QTemporaryDir dir;
    QString db;
};

TEST_F(ReportCli, HistoryOfADayToTheDefaultFileName) {
    // Without --out, history writes a file named after the day into the working directory and
    // prints its path.
    const CliRun run = cli({"--db", db, "history", "--day", "2025-06-11"}, dir.path());
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const QString path = dir.filePath("kestrava_daily_history_2025-06-11.pdf");
    // Both sides are cleaned and the output trimmed of its line break, so separator differences do
    // not fail the match.
    EXPECT_EQ(QDir::cleanPath(run.out.trimmed()), QDir::cleanPath(path));
    const auto pdf = kestrava::testing::PdfReader::fromFile(path);
    EXPECT_TRUE(pdf.isA4());
    EXPECT_TRUE(pdf.lines().contains("Product #1 2 $4.50"));
}

TEST_F(ReportCli, WeekAndPeriodReportsToAChosenFile) {
    const QString week = dir.filePath("week.pdf");
    // The week containing 11 June has one row per day; Wednesday's row carries the single $4.50
    // sale.
    CliRun run = cli({"--db", db, "history", "--week", "2025-06-11", "--out", week}, dir.path());
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(kestrava::testing::PdfReader::fromFile(week).lines().contains(
        "Wed 2025-06-11 $4.50 $0.00 $0.00 $4.50"));
    const QString yearly = dir.filePath("year.pdf");
    // Without --at the yearly report covers the current year, so only its title and page count are
    // checked, not the sale.
    run = cli({"--db", db, "report", "--period", "yearly", "--out", yearly}, dir.path());
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    const auto pdf = kestrava::testing::PdfReader::fromFile(yearly);
    EXPECT_TRUE(pdf.lines().contains("Yearly Sales Report"));
    EXPECT_EQ(pdf.pages(), 1);
}

// --at moves the period to end on an earlier day; the 11 June sale is in the May-to-June weeks
// and months that reach it and in no period ending before it.
TEST_F(ReportCli, APastPeriodEndsOnTheDayGiven) {
    // A weekly report is the seven days ending on --at: 2025-06-15 gives 06-09 to 06-15. Monthly
    // and yearly cover the whole calendar month or year that ends on the given day.
    struct Case {
        const char* period;
        const char* at;
        const char* dates;
        const char* completed;
    } cases[] = {
        {"monthly", "2025-06-30", "2025-06-01 to 2025-06-30", "Completed sales: 1"},
        {"monthly", "2025-05-31", "2025-05-01 to 2025-05-31", "Completed sales: 0"},
        {"weekly", "2025-06-15", "2025-06-09 to 2025-06-15", "Completed sales: 1"},
        {"daily", "2025-06-11", "2025-06-11 to 2025-06-11", "Completed sales: 1"},
        {"yearly", "2024-12-31", "2024-01-01 to 2024-12-31", "Completed sales: 0"},
    };
    for (const Case& c : cases) {
        const QString out = dir.filePath(QStringLiteral("%1-%2.pdf").arg(c.period, c.at));
        const CliRun run =
            cli({"--db", db, "report", "--period", c.period, "--at", c.at, "--out", out},
                dir.path());
        ASSERT_EQ(run.code, 0) << c.period << " " << c.at << ": " << run.err.toStdString();
        const QStringList lines = kestrava::testing::PdfReader::fromFile(out).lines();
        EXPECT_TRUE(lines.contains(c.dates)) << c.period << " " << c.at;
        EXPECT_TRUE(lines.contains(c.completed)) << c.period << " " << c.at;
    }
}

TEST_F(ReportCli, BadArgumentsAndUnwritableFilesFailWithAMessage) {
    EXPECT_EQ(cli({"--db", db, "report", "--period", "fortnightly"}, dir.path()).code, 2);
    // A day that does not exist, a date not in ISO form and a future date are each refused with
    // code 2, and the message quotes the value given.
    for (const char* at : {"2025-02-30", "11/06/2025", "2999-01-01"}) {
        const CliRun run = cli({"--db", db, "report", "--period", "daily", "--at", at, "--out",
                                dir.filePath("at.pdf")},
                               dir.path());
        EXPECT_EQ(run.code, 2) << at;
        EXPECT_TRUE(run.err.contains(at)) << run.err.toStdString();
    }
    // An argument error stops the run before any file is written.
    EXPECT_FALSE(QFile::exists(dir.filePath("at.pdf")));
    EXPECT_EQ(cli({"--db", db, "history", "--day", "2025-13-40"}, dir.path()).code, 2);
    // Asking for a day and a week at once is an argument error.
    EXPECT_EQ(
        cli({"--db", db, "history", "--day", "2025-06-11", "--week", "2025-06-11"}, dir.path())
            .code,
        2);
    const CliRun run =
        cli({"--db", db, "report", "--period", "daily", "--out", dir.filePath("no/such/dir/r.pdf")},
            dir.path());
    // Code 1 marks a failed write, distinct from code 2 for bad arguments.
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains("could not write")) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath("no/such/dir/r.pdf")));
}

}  // namespace
