// PIN guessing at the sign-in screen: the lock per account, its countdown, its survival across
// a new sign-in screen and a clock moved back, and lifting it in Settings.
#include "app/screens/settings/admin_settings_screen.h"
#include "app/screens/signin/login_screen.h"
#include "app/services/access/pin_lockout.h"
#include "build_config.h"
#include "shell_support.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace kestrava::test {
namespace {

const QString kAdminPin = QString::fromLatin1(build::kDefaultAdminPin);
const QString kCashierPin = QString::fromLatin1(build::kDefaultCashierPin);
// The countdown is shown as minutes:seconds; the first lock lasts 30 seconds.
const QString kLocked30 = QStringLiteral("Too many wrong PINs. Try again in 0:30.");

struct AccountCase {
    const char* name;
    bool admin;
};
void PrintTo(const AccountCase& c, std::ostream* os) {
    *os << c.name;
}

// clock() casts the platform clock to FakeClock so tests can move time. The account ids come from
// the store's administrator and first cashier.
class LockoutTest : public ShellFixture {
  protected:
    FakeClock& clock() { return static_cast<FakeClock&>(*platform().clock); }
    std::int64_t adminId() { return *store().getAdminUser()->id; }
    std::int64_t cashierId() { return *store().getAllCashiers().first().id; }
    static void chooseAdmin(LoginScreen& s) {
        QTest::mouseClick(s.findChild<QPushButton*>("segment1"), Qt::LeftButton);
    }
    static void chooseCashier(LoginScreen& s, std::int64_t id) {
        QTest::mouseClick(s.findChild<QPushButton*>(QStringLiteral("cashierChip_%1").arg(id)),
                          Qt::LeftButton);
    }
    // Clears the PIN field, types the PIN and presses Return to submit, then settles so the
    // screen's reply is shown before the caller reads it.
    static void attempt(LoginScreen& s, const QString& pin) {
        auto* field = s.findChild<QLineEdit*>("pinField");
        field->clear();
        QTest::keyClicks(field, pin);
        QTest::keyClick(field, Qt::Key_Return);
        settle();
    }
    // Each try uses "0000" as the wrong PIN.
    static void wrongPins(LoginScreen& s, int times) {
        for (int i = 0; i < times; ++i) attempt(s, "0000");
    }
};

// Runs the same lock tests once for the administrator, chosen by segment, and once for the
// cashier, chosen by name chip.
class LockoutPerAccountTest : public LockoutTest,
                              public ::testing::WithParamInterface<AccountCase> {
  protected:
    void choose(LoginScreen& s) {
        if (GetParam().admin) {
            chooseAdmin(s);
        } else {
            chooseCashier(s, cashierId());
        }
    }
    std::int64_t account() { return GetParam().admin ? adminId() : cashierId(); }
    QString rightPin() const { return GetParam().admin ? kAdminPin : kCashierPin; }
};

// Four wrong PINs only say "Incorrect PIN", and the fifth locks for 30 seconds. Ten seconds later
// even the right PIN is refused, shows 0:20 and clears the field, while the count stays at 5. At
// 30 seconds the right PIN signs in and resets the count to 0.
TEST_P(LockoutPerAccountTest, FiveWrongPinsLockAndARightPinAfterTheWaitResetsTheCount) {
    LoginScreen screen;
    QSignalSpy signedIn(&screen, &LoginScreen::signedIn);
    settle();
    choose(screen);
    wrongPins(screen, 4);
    EXPECT_EQ(screen.errorText(), "Incorrect PIN");
    wrongPins(screen, 1);
    EXPECT_EQ(screen.errorText(), kLocked30) << "the time left, at once";

    // While locked, even the right PIN is refused and nothing is counted.
    clock().advance(10'000);
    attempt(screen, rightPin());
    EXPECT_EQ(screen.errorText(), "Too many wrong PINs. Try again in 0:20.");
    EXPECT_TRUE(screen.findChild<QLineEdit*>("pinField")->text().isEmpty());
    EXPECT_EQ(signedIn.count(), 0);
    EXPECT_EQ(PinLockout::current().failures(account()), 5);

    clock().advance(20'000);
    attempt(screen, rightPin());
    ASSERT_EQ(signedIn.count(), 1) << screen.errorText().toStdString();
    EXPECT_EQ(PinLockout::current().failures(account()), 0);
}

// Each wrong PIN after the lock ends doubles the wait: the sixth gives 1:00 and the seventh 2:00,
// i.e. 30 s × 2^(failures − 5).
TEST_P(LockoutPerAccountTest, EachFurtherWrongPinDoublesTheWait) {
    LoginScreen screen;
    settle();
    choose(screen);
    wrongPins(screen, 5);
    clock().advance(30'000);
    wrongPins(screen, 1);
    EXPECT_EQ(screen.errorText(), "Too many wrong PINs. Try again in 1:00.");
    clock().advance(60'000);
    wrongPins(screen, 1);
    EXPECT_EQ(screen.errorText(), "Too many wrong PINs. Try again in 2:00.");
}

INSTANTIATE_TEST_SUITE_P(Login, LockoutPerAccountTest,
                         ::testing::Values(AccountCase{"Administrator", true},
                                           AccountCase{"CashierByName", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// The lock belongs to one account. Choosing another cashier clears the lock message, and that
// cashier and the administrator both sign in. The signal's second argument is the signed-in
// account's id.
TEST_F(LockoutTest, OtherAccountsStillSignInWhileOneIsLocked) {
    const std::int64_t seeded = cashierId();
    const auto amy = store().createCashier("Amy", "4321");
    ASSERT_TRUE(amy);
    LoginScreen screen;
    QSignalSpy signedIn(&screen, &LoginScreen::signedIn);
    settle();
    chooseCashier(screen, seeded);
    wrongPins(screen, 5);
    ASSERT_EQ(screen.errorText(), kLocked30);

    chooseCashier(screen, *amy->id);
    EXPECT_TRUE(screen.errorText().isEmpty());
    attempt(screen, "4321");
    ASSERT_EQ(signedIn.count(), 1);
    EXPECT_EQ(signedIn.at(0).at(1).toLongLong(), *amy->id);

    chooseAdmin(screen);
    attempt(screen, kAdminPin);
    EXPECT_EQ(signedIn.count(), 2);
}

// The first screen is destroyed after five wrong PINs, and a new screen still shows the lock as
// soon as the cashier is chosen. Moving the clock back a day neither lifts the lock nor stretches
// it: after 29 more seconds it still holds, and at 30 seconds the PIN is accepted.
TEST_F(LockoutTest, TheLockOutlivesTheScreenAndAClockMovedBack) {
    {
        LoginScreen first;
        settle();
        chooseCashier(first, cashierId());
        wrongPins(first, 5);
    }
    settle();
    LoginScreen screen;
    QSignalSpy signedIn(&screen, &LoginScreen::signedIn);
    settle();
    chooseCashier(screen, cashierId());
    EXPECT_EQ(screen.errorText(), kLocked30) << "shown as soon as the name is tapped";

    clock().advance(-86'400'000);
    attempt(screen, kCashierPin);
    EXPECT_EQ(screen.errorText(), kLocked30);
    EXPECT_EQ(signedIn.count(), 0);
    clock().advance(29'000);
    attempt(screen, kCashierPin);
    EXPECT_EQ(signedIn.count(), 0);
    clock().advance(1'000);
    attempt(screen, kCashierPin);
    EXPECT_EQ(signedIn.count(), 1);
}

// The five failures are recorded directly, without a sign-in screen. The settings row reports the
// lock, and its menu's "Lift sign-in lock" resets the count to 0, after which the right PIN signs
// in at once.
TEST_F(LockoutTest, TheAdministratorLiftsACashiersLockInSettings) {
    PinLockout lockout = PinLockout::current();
    for (int i = 0; i < 5; ++i) lockout.recordFailure(cashierId());
    AdminSettingsScreen settings(adminId());
    settle();
    // Looks the row up again each time, since the test reads it again after the lock is lifted.
    auto row = [&] {
        return settings.findChild<QWidget*>(QStringLiteral("cashierRow_%1").arg(cashierId()));
    };
    ASSERT_NE(row(), nullptr);
    EXPECT_EQ(row()->findChild<QLabel*>("cashierState")->text(), "Active · sign-in locked");
    QAction* lift = nullptr;
    for (QAction* a : row()->findChild<QToolButton*>("cashierMenuButton")->menu()->actions())
        if (a->text() == "Lift sign-in lock") lift = a;
    ASSERT_NE(lift, nullptr);
    lift->trigger();
    settle();
    EXPECT_EQ(lockout.failures(cashierId()), 0);
    EXPECT_EQ(row()->findChild<QLabel*>("cashierState")->text(), "Active");

    LoginScreen screen;
    QSignalSpy signedIn(&screen, &LoginScreen::signedIn);
    settle();
    chooseCashier(screen, cashierId());
    attempt(screen, kCashierPin);
    EXPECT_EQ(signedIn.count(), 1);
}

}  // namespace
}  // namespace kestrava::test
