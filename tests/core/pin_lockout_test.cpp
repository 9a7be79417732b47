// Slowing PIN guessing down: the waits, one account at a time, kept across restarts and clock
// changes.
#include "app/services/access/pin_lockout.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

namespace kestrava {
namespace {

// Checks PinLockout, which counts wrong PINs per account in a preferences store and derives the
// wait from that count and a clock. MemoryStore and FakeClock let the fixture move time by hand.
// One test uses SettingsStore over QSettings pointed at a temporary folder, to show that a new
// instance sees the earlier count and time. The wait table itself comes from lockMsAfter, and the
// screen text from lockoutMessage.
constexpr std::int64_t kStart = 1'700'000'000'000;
constexpr std::int64_t kAdmin = 1;
constexpr std::int64_t kCashier = 2;

class PinLockoutTest : public ::testing::Test {
  protected:
    // Records the failures one after another, discarding the waits they return.
    void fail(std::int64_t account, int times) {
        for (int i = 0; i < times; ++i) lockout.recordFailure(account);
    }
    MemoryStore prefs;
    FakeClock clock{kStart};
    // Declared after prefs and clock because members are built in declaration order, so both exist
    // when the lockout is built from them.
    PinLockout lockout{prefs, clock};
};

struct WaitCase {
    const char* name;
    int failures;
    std::int64_t lockMs;
};
void PrintTo(const WaitCase& c, std::ostream* os) {
    *os << c.name;
}

class LockWaitTest : public ::testing::TestWithParam<WaitCase> {};

TEST_P(LockWaitTest, DoublesFromHalfAMinuteUpToAQuarterHour) {
    // No wait through four failures, then 30000 x 2^(failures - 5). The tenth would be 960000, so
    // it is capped at 900000, as is every later one.
    EXPECT_EQ(PinLockout::lockMsAfter(GetParam().failures), GetParam().lockMs);
}

INSTANTIATE_TEST_SUITE_P(
    PinLockout, LockWaitTest,
    ::testing::Values(WaitCase{"FourWrongIsFree", 4, 0}, WaitCase{"FifthWrong30s", 5, 30'000},
                      WaitCase{"Sixth1min", 6, 60'000}, WaitCase{"Seventh2min", 7, 120'000},
                      WaitCase{"Eighth4min", 8, 240'000}, WaitCase{"Ninth8min", 9, 480'000},
                      WaitCase{"TenthCappedAt15min", 10, 900'000},
                      WaitCase{"ManyMoreStay15min", 200, 900'000}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PinLockoutTest, LocksOnlyTheGuessedAccountAndCountsDown) {
    fail(kCashier, 4);
    EXPECT_EQ(lockout.remainingMs(kCashier), 0);
    // recordFailure returns the wait it starts: the fifth failure gives 30 s.
    EXPECT_EQ(lockout.recordFailure(kCashier), 30'000);
    EXPECT_EQ(lockout.remainingMs(kCashier), 30'000);
    EXPECT_EQ(lockout.remainingMs(kAdmin), 0) << "another account is not held up";

    clock.advance(12'500);
    // 30000 - 12500 = 17500: the wait counts down with the clock.
    EXPECT_EQ(lockout.remainingMs(kCashier), 17'500);
    clock.advance(17'500);
    EXPECT_EQ(lockout.remainingMs(kCashier), 0);
    // The count stays: the next wrong PIN waits twice as long.
    EXPECT_EQ(lockout.recordFailure(kCashier), 60'000);
    EXPECT_EQ(lockout.failures(kCashier), 6);

    // clear drops both the count and any wait.
    lockout.clear(kCashier);
    EXPECT_EQ(lockout.failures(kCashier), 0);
    EXPECT_EQ(lockout.remainingMs(kCashier), 0);
}

TEST_F(PinLockoutTest, AClockMovedBackDoesNotShortenTheWait) {
    fail(kAdmin, 5);
    clock.advance(10'000);
    // Set back an hour: the wait starts again, in full, rather than ending early or lasting
    // an hour longer.
    clock.set(kStart - 3'600'000);
    // After the clock goes back, remainingMs again shows the full 30000 from the new time. It does
    // not keep the 20000 left before the change, and it is not lengthened by the hour.
    EXPECT_EQ(lockout.remainingMs(kAdmin), 30'000);
    clock.advance(29'000);
    EXPECT_EQ(lockout.remainingMs(kAdmin), 1'000);
    clock.advance(1'000);
    EXPECT_EQ(lockout.remainingMs(kAdmin), 0);
}

TEST_F(PinLockoutTest, ADamagedStoredValueCountsAsNoWrongPins) {
    // Each value is malformed: empty, a single part, letters, a negative count, or three parts.
    // Every one must read as no failures and no wait.
    for (const char* bad : {"", "5", "x,1", "5,y", "-3,1700000000000", "1,2,3"}) {
        prefs.setValue(PinLockout::keyFor(kAdmin), QString::fromLatin1(bad));
        EXPECT_EQ(lockout.failures(kAdmin), 0) << bad;
        EXPECT_EQ(lockout.remainingMs(kAdmin), 0) << bad;
    }
}

TEST(PinLockoutSettings, TheCountAndItsTimeSurviveARestart) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Both settings formats point at the temporary folder, and the organisation and application
    // names fix which settings file is used.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    QCoreApplication::setOrganizationName("KestravaLockoutTest");
    QCoreApplication::setApplicationName("lockout");
    FakeClock clock(kStart);
    {
        SettingsStore prefs;
        PinLockout first(prefs, clock);
        // The block ends the first lockout and its store before a new pair reads the same
        // settings.
        for (int i = 0; i < 6; ++i) first.recordFailure(kCashier);
    }
    clock.advance(20'000);
    SettingsStore reopened;
    PinLockout second(reopened, clock);
    EXPECT_EQ(second.failures(kCashier), 6);
    // Six failures start a 60000 ms wait; 20000 ms later, 40000 remain.
    EXPECT_EQ(second.remainingMs(kCashier), 40'000);
}

TEST(PinLockoutMessage, ShowsMinutesAndSecondsRoundedUp) {
    EXPECT_EQ(lockoutMessage(30'000), "Too many wrong PINs. Try again in 0:30.");
    // Rounded up to whole seconds: 29001 ms shows as 0:30 and 61000 ms as 1:01.
    EXPECT_EQ(lockoutMessage(29'001), "Too many wrong PINs. Try again in 0:30.");
    EXPECT_EQ(lockoutMessage(61'000), "Too many wrong PINs. Try again in 1:01.");
    EXPECT_EQ(lockoutMessage(900'000), "Too many wrong PINs. Try again in 15:00.");
    // Even a one-millisecond wait produces text that isLockoutMessage recognises, while an
    // ordinary wrong-PIN message does not match.
    EXPECT_TRUE(isLockoutMessage(lockoutMessage(1)));
    EXPECT_FALSE(isLockoutMessage("Incorrect PIN"));
}

}  // namespace
}  // namespace kestrava
