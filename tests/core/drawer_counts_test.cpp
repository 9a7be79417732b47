// The drawer's opening float and counted cash, kept per local day, cashier and currency, and
// what the owner's cash-up makes of a cashier's count.
#include "journal_fixture.h"

#include "app/db/own_schema.h"
#include "app/services/reports/cashup_service.h"
#include "app/services/reports/drawer_review.h"

#include <QDateTime>
#include <QProcess>

#include <stdexcept>

namespace kestrava {
namespace {

// The single local day these tests work on; at() turns a time of day on it into milliseconds since
// the epoch in local time, which is how the store stamps sales and counts.
const QDate kDay(2026, 3, 10);

class DrawerCountsTest : public testing::SalesStoreTest {
  protected:
    static std::int64_t at(int hour, int minute = 0) {
        return QDateTime(kDay, QTime(hour, minute)).toMSecsSinceEpoch();
    }
    // Inserts one cash line of bread priced in USD and charged in ZAR at 18.5 for the given
    // cashier, so 1.25 becomes ZAR 23.125, which the comments below show as 23.13, and 2.0 becomes
    // ZAR 37.00.
    void sellZar(double usd, std::int64_t when, std::int64_t cashier) {
        store().insertSale(line(bread_, 1, usd, when, "ZAR", 18.5, "CASH", cashier));
    }
};

// Each (day, cashier, currency) keeps its own figures; the store reopened reads them back.
TEST_F(DrawerCountsTest, EachDrawerKeepsItsOwnFloatAndCount) {
    // The clock is set before the count is written so the count's countedAtMs is 17:42, as checked
    // after the reads.
    now_ = at(17, 42);
    store().setDrawerFloat(kDay, 2, "ZAR", 5000);
    store().setDrawerCounted(kDay, 2, "ZAR", 11795);
    store().setDrawerFloat(kDay, 3, "ZAR", 2000);
    store().setDrawerFloat(kDay.addDays(1), 2, "ZAR", 100);
    store().setDrawerFloat(kDay, 2, "USD", 0);
    store().setDrawerFloat(kDay, kWholeDayDrawer, "ZAR", 7000);
    // Replacing store_ destroys the old helper and opens the same file afresh, with a clock that
    // returns now_, so every read below comes from what was written to disk.
    store_ = std::make_unique<DatabaseHelper>(dbPath(), [this] { return now_; });

    // An empty optional means that figure was never set for that key.
    struct Case {
        QDate day;
        std::int64_t cashier;
        const char* currency;
        std::optional<std::int64_t> floatCents, countedCents;
    };
    // Each key written above, plus two never written: ZiG on kDay and cashier 2 the day before,
    // which must read back with neither figure. The USD float of 0 must come back as 0, not as
    // missing.
    for (const Case& c : {Case{kDay, 2, "ZAR", 5000, 11795}, Case{kDay, 3, "ZAR", 2000, {}},
                          Case{kDay.addDays(1), 2, "ZAR", 100, {}}, Case{kDay, 2, "USD", 0, {}},
                          Case{kDay, kWholeDayDrawer, "ZAR", 7000, {}},
                          Case{kDay, 2, "ZiG", {}, {}}, Case{kDay.addDays(-1), 2, "ZAR", {}, {}}}) {
        const DrawerCount d = store().getDrawerCount(c.day, c.cashier, c.currency);
        const std::string what = c.day.toString(Qt::ISODate).toStdString() + " " +
                                 std::to_string(c.cashier) + " " + c.currency;
        EXPECT_EQ(d.floatCents, c.floatCents) << what;
        EXPECT_EQ(d.countedCents, c.countedCents) << what;
    }
    EXPECT_EQ(store().getDrawerCount(kDay, 2, "ZAR").countedAtMs, at(17, 42));
    // Four drawers on kDay: cashier 2 ZAR, cashier 3 ZAR, cashier 2 USD and the whole-day ZAR
    // drawer; the next day's float belongs to another day.
    EXPECT_EQ(store().getDrawerCountsOfDay(kDay).size(), 4);
}

// Clearing one figure keeps the other; a drawer left with neither is gone.
TEST_F(DrawerCountsTest, ClearingBothFiguresLeavesNoDrawer) {
    store().setDrawerFloat(kDay, 2, "ZiG", 10000);
    store().setDrawerCounted(kDay, 2, "ZiG", 12550);
    // Clearing the float alone leaves the count and its time in place.
    store().setDrawerFloat(kDay, 2, "ZiG", std::nullopt);
    DrawerCount d = store().getDrawerCount(kDay, 2, "ZiG");
    EXPECT_FALSE(d.floatCents);
    EXPECT_EQ(d.countedCents, 12550);
    store().setDrawerCounted(kDay, 2, "ZiG", std::nullopt);
    d = store().getDrawerCount(kDay, 2, "ZiG");
    EXPECT_TRUE(d.isEmpty());
    EXPECT_FALSE(d.countedAtMs);
    // Once both figures are cleared the row itself is deleted rather than kept with empty columns.
    EXPECT_EQ(scalar("SELECT count(*) FROM drawer_counts"), 0);
}

TEST_F(DrawerCountsTest, RefusesWhatNoDrawerHolds) {
    // An invalid date, a currency outside the drawer, and a negative count are each refused with
    // invalid_argument, and none of them leaves a row behind.
    EXPECT_THROW(store().setDrawerFloat(QDate(), 2, "ZAR", 100), std::invalid_argument);
    EXPECT_THROW(store().setDrawerFloat(kDay, 2, "EUR", 100), std::invalid_argument);
    EXPECT_THROW(store().setDrawerCounted(kDay, 2, "ZAR", -1), std::invalid_argument);
    EXPECT_THROW(store().getDrawerCount(QDate(), 2, "ZAR"), std::invalid_argument);
    EXPECT_EQ(scalar("SELECT count(*) FROM drawer_counts"), 0);
}

// A file whose own tables stop before the drawer counts gains them when the store opens it.
TEST_F(DrawerCountsTest, AFileWithoutTheTableGainsIt) {
    // The store is opened so its file holds the full set of tables, then closed so tamper can edit
    // the file directly.
    store().database();
    store_.reset();
    // Dropping the tables added after the first schema version and setting own_version back to 1
    // makes the file look older than the code.
    tamper("DROP TABLE drawer_counts; DROP TABLE stocktake_lines; DROP TABLE stocktakes; "
           "DROP TABLE stock_patch_imports; UPDATE own_meta SET value = '1' WHERE key = "
           "'own_version';");
    // Opening the older file must bring it up to date: the drawer table is usable again and the
    // stored version equals kOwnSchemaVersion.
    store_ = std::make_unique<DatabaseHelper>(dbPath(), [this] { return now_; });
    store().setDrawerCounted(kDay, 2, "USD", 2500);
    EXPECT_EQ(store().getDrawerCount(kDay, 2, "USD").countedCents, 2500);
    EXPECT_EQ(db::ownSchemaVersion(store().database()), db::kOwnSchemaVersion);
}

// The cash-up starts from the float kept for its drawer: the cashier's own, or everyone's day.
TEST_F(DrawerCountsTest, TheCashupReadsTheFloatKeptForItsDrawer) {
    const std::int64_t other = store().createCashier("Tendai", "1234")->id.value();
    sellZar(1.25, at(9), 2);      // ZAR 23.13
    sellZar(2.0, at(10), other);  // ZAR 37.00
    store().setDrawerFloat(kDay, 2, "ZAR", 5000);
    store().setDrawerFloat(kDay, kWholeDayDrawer, "ZAR", 20000);
    // Cashier 2's own float plus only their own sale: 5000 + 2313 = 7313. The other cashier has no
    // float of their own, so 0 + 3700. The whole-day cash-up uses the whole-day float and both
    // sales: 20000 + 2313 + 3700 = 26013.
    EXPECT_EQ(buildCashup(store(), kDay, 2).currency("ZAR").expectedCashCents(), 7313);
    EXPECT_EQ(buildCashup(store(), kDay, other).currency("ZAR").expectedCashCents(), 3700);
    EXPECT_EQ(buildCashup(store(), kDay).currency("ZAR").expectedCashCents(), 26013);
    EXPECT_EQ(buildCashup(store(), kDay.addDays(1)).currency("ZAR").floatCents, 0);
}

// The owner sees each cashier's count against that cashier's own expected cash, and whether
// the cashier went on selling after counting.
TEST_F(DrawerCountsTest, TheOwnerSeesEachCashiersCountAgainstTheirOwnDay) {
    const std::int64_t other = store().createCashier("Tendai", "1234")->id.value();
    // Three sales at 9:00, 9:01 and 9:02 of 2313 cents each, 6939 in all, so cashier 2 expects
    // 5000 + 6939 = 11939 and the count of 11795 is 144 short.
    for (int i = 0; i < 3; ++i) sellZar(1.25, at(9, i), 2);  // 3 x ZAR 23.13
    sellZar(2.0, at(10), other);                              // ZAR 37.00
    now_ = at(17);
    store().setDrawerFloat(kDay, 2, "ZAR", 5000);
    store().setDrawerCounted(kDay, 2, "ZAR", 11795);  // 50 + 69.39 - 1.44
    store().setDrawerCounted(kDay, other, "ZAR", 3700);
    store().setDrawerFloat(kDay, other, "USD", 1000);
    // A count on the whole-day drawer is not a cashier's drawer, so it gets no review; three
    // drawers remain.
    store().setDrawerCounted(kDay, kWholeDayDrawer, "ZAR", 1);  // not a cashier's
    // Sold at 17:30 after counts stamped at 17:00, so Tendai's ZAR expected cash becomes 3700 +
    // 1850 = 5550 and the drawer is flagged as changed since the count.
    sellZar(1.0, at(17, 30), other);  // after Tendai counted

    const QList<DrawerReview> reviews = reviewDrawers(store(), kDay);
    ASSERT_EQ(reviews.size(), 3);
    EXPECT_EQ(reviews[0].cashierId, 2);
    EXPECT_EQ(reviews[0].cashierName, "Cashier");
    EXPECT_EQ(reviews[0].expectedCents, 11939);
    EXPECT_EQ(reviews[0].differenceCents(), -144);
    EXPECT_FALSE(reviews[0].changedSinceCount);
    // Tendai's USD drawer has a float but no count, so it yields no difference. In the order the
    // reviews come back, Tendai's USD comes before his ZAR.
    EXPECT_EQ(reviews[1].currency, "USD");
    EXPECT_FALSE(reviews[1].differenceCents());
    EXPECT_EQ(reviews[2].cashierName, "Tendai");
    EXPECT_EQ(reviews[2].differenceCents(), 3700 - 5550);
    EXPECT_TRUE(reviews[2].changedSinceCount);
}

// The sign of the difference chooses over or short, zero matches, and cents print with two
// decimals after the currency code, so -100000 reads 1000.00.
TEST(DrawerVerdict, SaysMatchesOverOrShortInTheDrawersCurrency) {
    EXPECT_EQ(drawerVerdict("ZAR", 0), "Drawer matches");
    EXPECT_EQ(drawerVerdict("ZAR", 61), "Over by ZAR 0.61");
    EXPECT_EQ(drawerVerdict("ZAR", -144), "Short by ZAR 1.44");
    EXPECT_EQ(drawerVerdict("ZiG", -100000), "Short by ZiG 1000.00");
}

// The command line prints the day's kept float, and a float given to it is kept.
TEST_F(DrawerCountsTest, TheCommandLineReadsAndKeepsTheDaysFloat) {
    sellZar(1.25, at(9), 2);
    store().setDrawerFloat(kDay, kWholeDayDrawer, "ZAR", 5000);
    // The helper is closed so the separate command-line process is the only one with the file
    // open.
    store_.reset();
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    // HOME and XDG_CONFIG_HOME point into the test's temporary directory so the command line reads
    // no settings from the real user's home.
    env.insert("HOME", dir_.path());
    env.insert("XDG_CONFIG_HOME", dir_.filePath(".config"));
    p.setProcessEnvironment(env);
    // Runs the cash-up for kDay on the test database with extra options, waits up to 60 seconds,
    // expects exit code 0 (printing stderr otherwise), and returns what it printed.
    const auto run = [&](const QStringList& options) {
        p.start(KESTRAVA_CLI_PATH, QStringList{"--db", dbPath(), "cashup", "--day", "2026-03-10"} +
                                       options);
        EXPECT_TRUE(p.waitForFinished(60'000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    const QString kept = run({});
    EXPECT_TRUE(kept.contains("Opening float: ZAR 50.00\n")) << kept.toStdString();
    // The kept whole-day float plus the one sale: 5000 + 2313 = 7313, printed as ZAR 73.13; USD
    // has no kept float and prints 0.00.
    EXPECT_TRUE(kept.contains("Expected cash: ZAR 73.13\n"));
    EXPECT_TRUE(kept.contains("Opening float: USD 0.00\n"));

    // A float given as --float-usd 20 is printed as USD 20.00, leaves ZAR's kept float alone, and
    // is written to the whole-day drawer as 2000 cents.
    const QString given = run({"--float-usd", "20"});
    EXPECT_TRUE(given.contains("Opening float: USD 20.00\n")) << given.toStdString();
    EXPECT_TRUE(given.contains("Opening float: ZAR 50.00\n"));
    DatabaseHelper again(dbPath());
    EXPECT_EQ(again.getDrawerCount(kDay, kWholeDayDrawer, "USD").floatCents, 2000);
}

}  // namespace
}  // namespace kestrava
