// The day's closes: numbered, chained, their figures as the cash-up stood, the checks that find
// an edited or removed close, and `close` / `closes` on the command line.
#include "journal_fixture.h"

#include "app/db/counter/day_close_record.h"
#include "app/db/database_files.h"
#include "app/platform/platform.h"
#include "app/services/counter/drawer_cash.h"
#include "app/services/reports/day_close.h"
#include "app/services/safety/day_close_check.h"

#include <QDateTime>

#include <stdexcept>

namespace kestrava {
namespace {

// Every time in these tests is a local time on this one fixed day.
const QDate kDay(2025, 3, 10);

// Local time on kDay in milliseconds since the epoch. Because it is local, the CLI run must use
// the same time zone for its day to match.
std::int64_t at(int hour, int minute = 0) {
    return QDateTime(kDay, QTime(hour, minute)).toMSecsSinceEpoch();
}

// sell stores one bread line with its dollar amount, tender currency and rate. close and check
// call the day-close service and the chain check on this fixture's store.
class DayCloseTest : public testing::SalesStoreTest {
  protected:
    void sell(double usd, const QString& currency, double rate, std::int64_t when) {
        store().insertSale(line(bread_, 1, usd, when, currency, rate));
    }
    db::DayClose close(const DayCloseInput& in, std::int64_t when) {
        return closeDay(store(), in, when);
    }
    DayCloseReport check(std::optional<std::int64_t> printed = std::nullopt) {
        return checkDayCloses(store().database(), printed);
    }
};

TEST_F(DayCloseTest, TwoClosesOfOneDayAreNumberedChainedAndKeepTheirOwnFigures) {
    // The dollar drawer's opening float is 2000 cents.
    store().setDrawerFloat(kDay, kWholeDayDrawer, "USD", 2000);
    sell(10.0, "USD", 1.0, at(9));
    sell(5.0, "ZAR", 18.5, at(10));
    DrawerCashRequest out;
    out.direction = DrawerMove::Out;
    out.currency = "USD";
    out.amountCents = 250;
    out.reason = "Owner took cash";
    out.userName = "Cashier";
    recordDrawerCash(store(), out, at(11));

    // Counted in dollars only: the rand and ZiG drawers stay "not counted".
    const db::DayClose first = close({kDay, "Admin", {}, {{"USD", 2700}}}, at(18));
    sell(1.0, "USD", 1.0, at(19));
    // Gives the rand drawer a 5000-cent float for this close only, and counts nothing.
    const db::DayClose second = close({kDay, "Tendai", {{"ZAR", 5000}}, {}}, at(20));

    EXPECT_EQ(first.number, 1);
    EXPECT_EQ(second.number, 2);
    EXPECT_EQ(first.prevHash, "");
    // Closes form a chain: the first has an empty previous hash, and each later one stores the
    // hash of the one before it.
    EXPECT_EQ(second.prevHash, first.hash);
    // The hash is the SHA-256 hex of the previous hash followed by the close's own text, worked
    // out independently of the service.
    EXPECT_EQ(second.hash, QString::fromLatin1(testing::referenceSha256Hex(
                               first.hash.toLatin1() + db::dayCloseText(second))));

    const QList<db::DayClose> kept = dayCloses(store());
    ASSERT_EQ(kept.size(), 2);
    const db::DayCloseFigures* usd = kept[0].figuresOf("USD");
    ASSERT_TRUE(usd);
    EXPECT_EQ(usd->floatCents, 2000);
    EXPECT_EQ(usd->cashCents, 1000);
    EXPECT_EQ(usd->cashOutCents, 250);
    EXPECT_EQ(usd->expectedCents, 2750);
    EXPECT_EQ(usd->countedCents, 2700);
    EXPECT_EQ(usd->differenceCents, -50);
    // The rand sale was 5 dollars at 18.5, so 9250 cents in rand.
    EXPECT_EQ(kept[0].figuresOf("ZAR")->cashCents, 9250);
    EXPECT_EQ(kept[0].figuresOf("ZAR")->countedCents, std::nullopt);
    EXPECT_EQ(kept[0].figuresOf("ZAR")->differenceCents, std::nullopt);
    EXPECT_EQ(kept[0].sales, 2);
    EXPECT_EQ(kept[0].closedBy, "Admin");
    EXPECT_TRUE(kept[0].journalLine.startsWith("Journal: 2 lines")) << kept[0].journalLine.toStdString();
    EXPECT_EQ(parseCashiers(kept[0].cashiers).size(), 1);
    // The second close sees the later sale; the first keeps what it stored.
    EXPECT_EQ(kept[1].figuresOf("USD")->cashCents, 1100);
    EXPECT_EQ(kept[1].figuresOf("ZAR")->floatCents, 5000);
    EXPECT_EQ(kept[1].sales, 3);
    EXPECT_EQ(kept[0].hash, first.hash);

    // With the last argument true, the slip carries COPY under its title. The database id is
    // printed as lowercase hex.
    const QString slip = dayCloseSlipText(kept[1], "Shop", 0x1234abcd,
                                          QDateTime::fromMSecsSinceEpoch(at(21)), true);
    EXPECT_TRUE(slip.startsWith("Day close No. 2\nCOPY\n")) << slip.toStdString();
    EXPECT_TRUE(slip.contains("Database 1234abcd, close No. 2"));
    EXPECT_TRUE(slip.contains("Counted: not counted"));
    EXPECT_TRUE(check().intact()) << check().text().toStdString();
    // The report text gives the number of closes when the chain is intact.
    EXPECT_EQ(check().text(), "Day closes intact: 2 closes");
}

TEST_F(DayCloseTest, ADayThatHasNotComeIsNotClosed) {
    // The day after kDay cannot be closed at 23:59 on kDay: an exception is thrown and no close is
    // stored.
    EXPECT_THROW(close({kDay.addDays(1), "Admin", {}, {}}, at(23, 59)), std::invalid_argument);
    EXPECT_TRUE(dayCloses(store()).isEmpty());
}

TEST_F(DayCloseTest, AClockSetBackNeverMakesACloseOlderThanTheOneBefore) {
    close({kDay, "Admin", {}, {}}, at(18));
    // The second close is stamped with the first close's time, not the earlier clock reading, so
    // closing times never go backwards along the chain.
    EXPECT_EQ(close({kDay, "Admin", {}, {}}, at(9)).closedAt, at(18));
    EXPECT_TRUE(check().intact());
}

// What someone with a database tool might do to the closes, and what the check says.
struct Tampering {
    // A raw SQL change to the closes and the text the check must report about it.
    const char* name;
    const char* sql;
    const char* found;
};

class DayCloseTamperTest : public DayCloseTest, public ::testing::WithParamInterface<Tampering> {};

TEST_P(DayCloseTamperTest, IsFoundAndNamed) {
    sell(10.0, "USD", 1.0, at(9));
    // Three closes, at 17:00, 18:00 and 19:00, numbered 1 to 3.
    for (int hour : {17, 18, 19}) close({kDay, "Admin", {}, {{"USD", 1000}}}, at(hour));
    tamper(GetParam().sql);
    // Telling the check that this device printed up to No. 3 is what lets it notice the last close
    // or all closes removed. A gap or a broken hash shows without it.
    const DayCloseReport r = check(3);
    EXPECT_FALSE(r.intact());
    EXPECT_TRUE(r.text().contains(QString::fromLatin1(GetParam().found))) << r.text().toStdString();
}

// Changed figures and a changed name break the hash of that close. A removed middle close shows as
// a gap in the numbers. A removed last close, or removing them all, is found only against the
// printed number.
INSTANTIATE_TEST_SUITE_P(
    Closes, DayCloseTamperTest,
    ::testing::Values(
        Tampering{"CountRaised",
                  "UPDATE day_close_figures SET counted_cents = 1100, difference_cents = 100 "
                  "WHERE number = 2 AND currency = 'USD'",
                  "broken at close No. 2, number 2 of the 3 held: its hash does not follow"},
        Tampering{"WhoChanged", "UPDATE day_closes SET closed_by = 'Nobody' WHERE number = 1",
                  "broken at close No. 1, number 1 of the 3 held: its hash does not follow"},
        Tampering{"FiguresRemoved", "DELETE FROM day_close_figures WHERE number = 3",
                  "broken at close No. 3"},
        Tampering{"MiddleRemoved", "DELETE FROM day_closes WHERE number = 2",
                  "its number is 3 where 2 should come"},
        Tampering{"LastRemoved",
                  "DELETE FROM day_close_figures WHERE number = 3; "
                  "DELETE FROM day_closes WHERE number = 3",
                  "Day close No. 3 is missing: this device printed closes up to No. 3, but the "
                  "database holds closes only up to No. 2"},
        Tampering{"AllRemoved", "DELETE FROM day_close_figures; DELETE FROM day_closes",
                  "Day closes No. 1 to 3 are missing"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DayCloseTest, TheHighestPrintedNumberOnlyRises) {
    // Printed numbers are kept per database id. Noting 3 and then 2 leaves 3, and id 8, never
    // noted, has none.
    MemoryStore prefs;
    EXPECT_EQ(highestPrintedClose(prefs, 7), std::nullopt);
    notePrintedClose(prefs, 7, 3);
    notePrintedClose(prefs, 7, 2);
    EXPECT_EQ(highestPrintedClose(prefs, 7), 3);
    EXPECT_EQ(highestPrintedClose(prefs, 8), std::nullopt) << "kept per database";
}

// --- the command line ---

class CloseCliTest : public DayCloseTest {
  protected:
    // Every call rebuilds the environment on the same home folder, so anything a run keeps in its
    // preferences is seen by the next run.
    testing::CliRun cli(const QStringList& args) {
        return testing::runCli(QStringList{"--db", dbPath()} + args,
                               testing::privateCliEnvironment(dir_.filePath("home")));
    }
};

TEST_F(CloseCliTest, ClosesListsAndVerifyFindsTheLastCloseRemoved) {
    store().setDrawerFloat(kDay, kWholeDayDrawer, "ZAR", 1000);
    sell(10.0, "USD", 1.0, at(9));
    sell(5.0, "ZAR", 18.5, at(10));

    // No dollar float is kept, so USD expected is the 10.00 from sales. The kept rand float of
    // 10.00 is used because no --float-zar is given.
    const testing::CliRun first = cli({"close", "--day", "2025-03-10", "--counted-usd", "9.5"});
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    EXPECT_TRUE(first.out.startsWith("Day close No. 1\n")) << first.out.toStdString();
    EXPECT_TRUE(first.out.contains("Closed by: command line"));
    EXPECT_TRUE(first.out.contains("Opening float: ZAR 10.00")) << "the day's kept float";
    // --float-zar 0 replaces the day's kept rand float for this close, so ZAR expected is 92.50
    // from the rand sale alone.
    const testing::CliRun second = cli({"close", "--day", "2025-03-10", "--float-zar", "0",
                               "--counted-zar", "92.5"});
    ASSERT_EQ(second.code, 0) << second.err.toStdString();

    const testing::CliRun list = cli({"closes", "--from", "2025-03-10", "--to", "2025-03-10"});
    ASSERT_EQ(list.code, 0) << list.err.toStdString();
    const QStringList rows = list.out.trimmed().split('\n');
    ASSERT_EQ(rows.size(), 2) << list.out.toStdString();
    EXPECT_TRUE(rows[0].startsWith("No. 1  2025-03-10  "));
    // Rand expected at the first close is 10.00 float + 92.50 sales = 102.50, and it is not
    // counted.
    EXPECT_TRUE(rows[0].contains("  command line  USD expected 10.00 counted 9.50  ZAR expected "
                                 "102.50 counted not counted  ZiG expected 0.00 counted not "
                                 "counted"))
        << rows[0].toStdString();
    EXPECT_TRUE(rows[1].contains("ZAR expected 92.50 counted 92.50")) << rows[1].toStdString();
    // A range with no closes prints a single line instead of nothing.
    EXPECT_EQ(cli({"closes", "--from", "2025-03-11"}).out, "No day closes\n");

    const testing::CliRun intact = cli({"verify"});
    EXPECT_EQ(intact.code, 0) << intact.out.toStdString();
    EXPECT_TRUE(intact.out.contains("Day closes intact: 2 closes")) << intact.out.toStdString();

    // As if an earlier backup were restored: this device printed No. 2, the file no longer has it.
    tamper("DELETE FROM day_close_figures WHERE number = 2; DELETE FROM day_closes WHERE number = 2");
    // Only No. 1 is left in the file. Verify reports No. 2 missing, because an earlier close run
    // under the same home noted that No. 2 had been printed.
    const testing::CliRun broken = cli({"verify"});
    EXPECT_EQ(broken.code, 1);
    EXPECT_TRUE(broken.out.contains("Day close No. 2 is missing")) << broken.out.toStdString();
    EXPECT_TRUE(cli({"closes"}).out.contains("Day close No. 2 is missing"));
}

TEST_F(CloseCliTest, RefusesWhatItCannotClose) {
    // Creates the database so that each case is refused for its arguments and not for a missing
    // file.
    store().database();
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {{"close", "--day", "2999-01-01"}, "2999-01-01 has not come yet"},
        {{"close", "--day", "10/03/2025"}, "--day takes a date as YYYY-MM-DD"},
        {{"close", "--counted-usd", "-1"}, "--counted-usd takes an amount"},
        {{"closes", "--from", "yesterday"}, "--from takes a date as YYYY-MM-DD"},
    };
    // Every case exits 2 with its own message, and the check after the loop shows that none of
    // them stored a close.
    for (const auto& c : cases) {
        const testing::CliRun run = cli(c.args);
        EXPECT_EQ(run.code, 2) << c.args.join(' ').toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromLatin1(c.says))) << run.err.toStdString();
    }
    EXPECT_TRUE(dayCloses(store()).isEmpty());
}

}  // namespace
}  // namespace kestrava
