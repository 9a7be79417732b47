/*
 * Tests checkSalesJournalFile, which reads a sales database file in stored order and checks each
 * line's hash against the lines before it. It reports the first break with its position, how many
 * lines follow, the expected and found hashes and the product. JournalCheckTest fills a day of
 * trading with trade(). tamper() then edits rows by plain SQL, and the parameterised cases pin the
 * exact line each edit must be caught at. The upgrade tests build a version-1 file and check
 * carried-over lines together with lines sold later. ChainTipBetweenRuns shows that new lines keep
 * chaining on the true latest line whatever happens between two transactions.
 */
#include "journal_fixture.h"
#include "version1_file.h"

#include "app/services/safety/journal_check.h"

namespace kestrava {
namespace {

using testing::SalesStoreTest;
using testing::writeVersion1File;

// Works on the file at dbPath(), so each check reads what the store has written rather than going
// through the store.
class JournalCheckTest : public SalesStoreTest {
  protected:
    // A day of trading: checkouts of several lines sharing a timestamp, a line imported from
    // the other device stamped earlier than lines already stored, text that needs escaping,
    // a line that arrived synced and lines marked synced afterwards.
    void trade() {
        // A fixed saleUuid lets markSalesSynced target this line by name later in trade().
        auto a = line(bread_, 2, 2.5, 1000);
        a.saleUuid = "first-line";
        store().insertSale(a);
        store().insertSale(line(milk_, 1, 1.5, 1000, "ZAR", 18.5, "MP123\"\\x"));
        store().insertSale(line(bread_, 1, 1.25, 2000, "ZiG", 26.75, "CREDIT"));
        auto imported = line(milk_, 3, 4.5, 1500);
        imported.saleUuid = "from-the-other-device";
        imported.synced = true;
        store().insertSale(imported);
        store().insertSale(line(bread_, 4, 5.0, 2000, "USD", 1.0, "Écocash ✓"));
        // The journal still checks intact afterwards, so changing the synced flag after insertion
        // does not break the chain.
        store().markSalesSynced({"first-line"});
        store().insertSale(line(milk_, 2, 3.0, 3000, "USD", 1.0, "CASH", 3));
        // Voiding a line after the fact must likewise leave the journal intact, as the next tests
        // require.
        store().voidSale("from-the-other-device", "wrong item");
    }

    JournalReport check() { return checkSalesJournalFile(dbPath()); }
};

TEST_F(JournalCheckTest, AnEmptyJournalIsIntact) {
    // Opens the store's database before checking, so the file holds no sales lines; the report is
    // intact with a count of 0.
    store().database();
    const JournalReport r = check();
    EXPECT_TRUE(r.intact());
    EXPECT_EQ(r.text(), "Sales journal intact: 0 lines");
}

TEST_F(JournalCheckTest, LinesStoredByTheTillAndBySyncAreIntact) {
    trade();
    std::vector<std::pair<std::int64_t, std::int64_t>> progress;
    // The callback gets (done, total); its last call must report all six lines checked.
    const JournalReport r = checkSalesJournalFile(
        dbPath(),
        [&](std::int64_t done, std::int64_t total) { progress.emplace_back(done, total); });
    EXPECT_TRUE(r.intact()) << r.text().toStdString();
    EXPECT_EQ(r.text(), "Sales journal intact: 6 lines");
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), std::make_pair(std::int64_t{6}, std::int64_t{6}));
}

// One direct SQL edit and the break it must produce.
struct Tampering {
    const char* name;
    const char* sql;
    std::int64_t position;  // first broken line, in stored order
    std::int64_t linesAfter;
    bool expectsNoHash;  // the break is a first line that carries a hash
};

// Lets gtest print a case by its name instead of its raw bytes.
void PrintTo(const Tampering& t, std::ostream* os) { *os << t.name; }

class JournalTampering : public JournalCheckTest,
                         public ::testing::WithParamInterface<Tampering> {};

TEST_P(JournalTampering, FindsTheFirstBrokenLine) {
    trade();
    tamper(GetParam().sql);
    const JournalReport r = check();
    ASSERT_FALSE(r.intact());
    const JournalBreak& b = *r.firstBreak;
    EXPECT_EQ(b.position, GetParam().position);
    EXPECT_EQ(b.linesAfter, GetParam().linesAfter);
    EXPECT_EQ(b.expected.isEmpty(), GetParam().expectsNoHash);
    EXPECT_FALSE(b.saleUuid.isEmpty());
    EXPECT_TRUE(r.text().contains(b.saleUuid));
    EXPECT_TRUE(
        r.text().contains(QStringLiteral("%1 line(s) follow it").arg(GetParam().linesAfter)));
}

// Stored order: 1 first-line (1000), 2 milk (1000), 3 bread (2000), 4 imported (1500),
// 5 bread (2000), 6 milk (3000). Line 4 chained on line 3, line 5 on line 3, line 6 on 5.
INSTANTIATE_TEST_SUITE_P(
    Journal, JournalTampering,
    ::testing::Values(
        Tampering{"QtyOfTheThirdLine", "UPDATE sales SET qty = 10 WHERE rowid = 3", 3, 3, false},
        Tampering{"TotalOfTheLastLine", "UPDATE sales SET total_usd_equiv = 0.5 WHERE rowid = 6", 6,
                  0, false},
        Tampering{"TotalOfTheFirstLineShowsOnTheSecond",
                  "UPDATE sales SET total_usd_equiv = 0.01 WHERE rowid = 1", 2, 4, false},
        Tampering{"ImportedLineTimeMoved", "UPDATE sales SET timestamp = 1600 WHERE rowid = 4", 4,
                  2, false},
        Tampering{"MiddleLineDeleted", "DELETE FROM sales WHERE rowid = 2", 2, 3, false},
        Tampering{"TheLineEverythingChainsOnDeleted", "DELETE FROM sales WHERE rowid = 3", 3, 2,
                  false},
        Tampering{"FirstLineDeleted", "DELETE FROM sales WHERE rowid = 1", 1, 4, true},
        Tampering{"HashRemoved", "UPDATE sales SET prev_hash = NULL WHERE rowid = 5", 5, 1, false},
        Tampering{"CashierChanged", "UPDATE sales SET cashier_id = 9 WHERE rowid = 2", 2, 4, false},
        Tampering{"PaymentChanged", "UPDATE sales SET ecocash_code = 'CASH' WHERE rowid = 3", 3, 3,
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// Both hashes are 64-character strings that differ, and the report text gives the position out of
// the total, the product id with its name, and the expected hash.
TEST_F(JournalCheckTest, TheReportNamesTheLineItsProductAndWhatWasExpected) {
    trade();
    tamper("UPDATE sales SET qty = 10 WHERE rowid = 3");
    const JournalReport r = check();
    ASSERT_FALSE(r.intact());
    EXPECT_EQ(r.firstBreak->productName, "Bread");
    EXPECT_EQ(r.firstBreak->expected.size(), 64);
    EXPECT_EQ(r.firstBreak->found.size(), 64);
    EXPECT_NE(r.firstBreak->expected, r.firstBreak->found);
    EXPECT_TRUE(r.text().startsWith("Sales journal broken at line 3 of 6."))
        << r.text().toStdString();
    EXPECT_TRUE(r.text().contains("product " + QString::number(bread_) + " (Bread)"));
    EXPECT_TRUE(r.text().contains(r.firstBreak->expected));
}

TEST(JournalCheckUpgrade, AVersion1FileAndTheLinesSoldAfterItsUpgradeAreIntact) {
    QTemporaryDir dir;
    const QString path = dir.filePath("v1.db");
    // Three version-1 sales with ids out of order and synced values of 1, NULL and 0; carried
    // over, they must check intact next to a line sold afterwards.
    ASSERT_NO_FATAL_FAILURE(writeVersion1File(
        path,
        "INSERT INTO products VALUES (7, 'Bread', 0.8, 1.25, 10);"
        "INSERT INTO sales (id, product_id, qty, currency_used, rate_at_sale, total_usd_equiv, "
        "ecocash_code, timestamp, cashier_id, synced) VALUES "
        "(10, 7, 1, 'USD', 1.0, 1.25, 'CASH', 2000, 2, 1),"
        "(4, 7, 2, 'ZAR', 18.5, 2.5, 'CASH', 2000, 2, NULL),"
        "(12, 7, 3, 'USD', 1.0, 3.75, 'MP1.2', 1000, 3, 0);"));
    DatabaseHelper store(path);
    store.database();
    EXPECT_TRUE(checkSalesJournalFile(path).intact())
        << checkSalesJournalFile(path).text().toStdString();

    SaleRecord later;
    later.productId = 7;
    later.qty = 1;
    later.currencyUsed = "USD";
    later.totalUsdEquiv = 1.25;
    later.ecocashCode = "CASH";
    later.timestamp = 5000;
    later.cashierId = 2;
    store.insertSale(later);
    // Marking a line synced must not disturb the check.
    store.markSalesSynced({store.getSalesBetween(0, 10'000).first().saleUuid.value()});
    const JournalReport r = checkSalesJournalFile(path);
    EXPECT_TRUE(r.intact()) << r.text().toStdString();
    // Three carried-over lines plus the one sold after them.
    EXPECT_EQ(r.lines, 4);

    // The version-1 rule holds only for the lines the upgrade carried over.
    sqlite3* raw = nullptr;
    // Opens the file with SQLite directly, outside DatabaseHelper, so the edit reaches the stored
    // row as it is.
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
    db::Connection c(raw);
    // Row 2 is a carried-over line, so the version-1 rule must still catch the edit at position 2.
    c.exec("UPDATE sales SET qty = 5 WHERE rowid = 2");
    const JournalReport broken = checkSalesJournalFile(path);
    ASSERT_FALSE(broken.intact());
    EXPECT_EQ(broken.firstBreak->position, 2);
}

TEST(JournalCheckUpgrade, ASingleCarriedOverLineAnchorsTheNextOneByItsChainText) {
    QTemporaryDir dir;
    const QString path = dir.filePath("v1.db");
    ASSERT_NO_FATAL_FAILURE(writeVersion1File(
        path, "INSERT INTO sales VALUES (1, 7, 1, 'USD', 1.0, 1.25, 'CASH', 2000, 2, 0);"));
    DatabaseHelper store(path);
    SaleRecord later;
    later.productId = 7;
    later.qty = 2;
    later.currencyUsed = "USD";
    later.totalUsdEquiv = 2.5;
    later.ecocashCode = "CASH";
    later.timestamp = 3000;
    later.cashierId = 2;
    // A single carried-over line has no line before it, yet the line sold next must still check
    // intact.
    store.insertSale(later);
    const JournalReport r = checkSalesJournalFile(path);
    EXPECT_TRUE(r.intact()) << r.text().toStdString();
}

// The store remembers the chain's tip between the lines of one transaction; whatever happens
// between two runs of lines, the next line must still be chained to the true latest line.
SaleRecord tipLine(std::int64_t product, std::int64_t at) {
    SaleRecord r;
    r.productId = product;
    r.qty = 1;
    r.currencyUsed = "USD";
    r.rateAtSale = 1.0;
    r.totalUsdEquiv = 1.25;
    r.ecocashCode = "CASH";
    r.timestamp = at;
    r.cashierId = 2;
    return r;
}

// An action run between the two committed transactions, given the store, the file path and the
// product.
struct BetweenRuns {
    const char* name;
    std::function<void(DatabaseHelper& store, const QString& path, std::int64_t product)> act;
};

void PrintTo(const BetweenRuns& b, std::ostream* os) { *os << b.name; }

class ChainTipBetweenRuns : public SalesStoreTest,
                            public ::testing::WithParamInterface<BetweenRuns> {};

// The first transaction commits the chain's first line, the action runs, and a second transaction
// adds two lines sharing timestamp 4000; the whole file must then check intact.
TEST_P(ChainTipBetweenRuns, TheNextLinesAreChainedToTheTrueLatestLine) {
    {
        auto tx = store().transaction();
        auto first = line(bread_, 1, 1.25, 1000);
        first.saleUuid = "first-line";  // the chain's first line: no hash of its own
        store().insertSale(first);
        tx.commit();
    }
    GetParam().act(store(), dbPath(), bread_);
    {
        auto tx = store().transaction();
        store().insertSale(line(bread_, 2, 2.5, 4000));
        store().insertSale(line(milk_, 1, 1.5, 4000));
        tx.commit();
    }
    const JournalReport r = checkSalesJournalFile(dbPath());
    EXPECT_TRUE(r.intact()) << r.text().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Store, ChainTipBetweenRuns,
    ::testing::Values(
        BetweenRuns{"Nothing", [](DatabaseHelper&, const QString&, std::int64_t) {}},
        BetweenRuns{"AnotherProgramCommitsALine",
                    [](DatabaseHelper&, const QString& path, std::int64_t product) {
                        // A second DatabaseHelper on the same file commits a line the first store
                        // did not write, so any tip the first store remembered no longer matches
                        // the file.
                        DatabaseHelper other(path);
                        other.insertSale(tipLine(product, 2000));
                    }},
        BetweenRuns{"ALineIsRolledBack",
                    [](DatabaseHelper& store, const QString&, std::int64_t product) {
                        // The transaction ends without commit, so the line stamped 3000 is rolled
                        // back and must not become the tip.
                        auto tx = store.transaction();
                        store.insertSale(tipLine(product, 3000));
                    }},
        BetweenRuns{"TheFirstLineIsMarkedSynced",
                    [](DatabaseHelper& store, const QString&, std::int64_t) {
                        // Changes only the synced flag of the first line, which must not move the
                        // tip.
                        store.markSalesSynced({"first-line"});
                    }},
        BetweenRuns{"AnEarlierLineArrivesAndALaterOneIsRungUp",
                    [](DatabaseHelper& store, const QString&, std::int64_t product) {
                        // Stamped 500 and 1000, no later than the first line, yet stored after it;
                        // the following lines must chain on the last stored line rather than the
                        // latest timestamp.
                        auto tx = store.transaction();
                        store.insertSale(tipLine(product, 500));
                        store.insertSale(tipLine(product, 1000));
                        tx.commit();
                    }}),
    [](const ::testing::TestParamInfo<BetweenRuns>& info) { return info.param.name; });

}  // namespace
}  // namespace kestrava
