// The one rule for a PIN a person chooses, and the writes made under it.
#include "app/services/access/new_pin.h"
#include "build_config.h"
#include "store_fixture.h"

namespace kestrava::testing {
namespace {

// Checks the rule for a newly chosen PIN through checkNewPin, setAccountPin, addCashier and
// reactivateWithPin, and the refusal text newPinRefusal gives for each verdict. The NewPinTest
// fixture moves both seeded accounts off the build-time initial PINs and adds a switched-off
// cashier, so every case starts from a known set of PINs. Each parameterised PinCase goes through
// both the check and the write. The account's PIN is then verified, which proves a refused PIN
// wrote nothing. A separate test covers the refusal wording.
const QString kAdminInitial = QString::fromLatin1(build::kDefaultAdminPin);
const QString kCashierInitial = QString::fromLatin1(build::kDefaultCashierPin);

// A shop whose administrator moved to 2580, whose seeded cashier moved to 1357 (so both initial
// PINs are free), with a cashier switched off holding 4321.
class NewPinTest : public StoreTest {
  protected:
    // Both accounts leave their initial PINs first, so the Initial cases test a PIN nobody holds
    // rather than one in use. The cashier holding 4321 is switched off last, so the InUse cases
    // show that inactive accounts still count.
    void SetUp() override {
        StoreTest::SetUp();
        admin = *store().getAdminUser()->id;
        // The later count of two cashiers (this one plus the switched-off one) shows this is the
        // only cashier at this point.
        cashier = *store().getAllCashiers().first().id;
        ASSERT_TRUE(store().updatePinHash(admin, "2580"));
        ASSERT_TRUE(store().updatePinHash(cashier, "1357"));
        former = *store().createCashier("Former", "4321")->id;
        store().setCashierActive(former, false);
    }
    // Filled by SetUp with the ids the store returned; zero only before SetUp runs.
    std::int64_t admin = 0;
    std::int64_t cashier = 0;
    std::int64_t former = 0;
};

// name labels the case through PrintTo and the suite's name generator; forAdmin picks which of the
// fixture's accounts the PIN is tried on.
struct PinCase {
    const char* name;
    bool forAdmin;
    QString pin;
    NewPinCheck expected;
};
void PrintTo(const PinCase& c, std::ostream* os) {
    *os << c.name;
}

class NewPinRule : public NewPinTest, public ::testing::WithParamInterface<PinCase> {};

TEST_P(NewPinRule, IsCheckedAndNothingIsWrittenUnlessItPasses) {
    const PinCase& c = GetParam();
    const std::int64_t account = c.forAdmin ? admin : cashier;
    // The PIN SetUp gave the chosen account, which must still verify after any refusal.
    const QString before = c.forAdmin ? QStringLiteral("2580") : QStringLiteral("1357");
    EXPECT_EQ(checkNewPin(store(), c.pin, account), c.expected);
    // The write must reach the same verdict as the check alone, so the two cannot drift apart.
    EXPECT_EQ(setAccountPin(store(), account, c.pin), c.expected);
    // On Ok the new PIN must verify, otherwise the old one; for the KeepsItsOwn cases both are the
    // same PIN.
    const QString now = c.expected == NewPinCheck::Ok ? c.pin : before;
    EXPECT_TRUE(store().verifyUserPin(account, now)) << "the PIN is " << now.toStdString();
}

// Keeping its own PIN (2580 for the admin, 1357 for the cashier) is Ok, because an account does
// not clash with itself. 4321 is InUse for both, although its holder is switched off.
INSTANTIATE_TEST_SUITE_P(
    Pins, NewPinRule,
    ::testing::Values(
        PinCase{"ThreeDigits", true, "258", NewPinCheck::NotFourDigits},
        PinCase{"ALetter", false, "13a7", NewPinCheck::NotFourDigits},
        // Free, yet printed for anyone to read.
        PinCase{"AdminTakesTheAdminInitial", true, kAdminInitial, NewPinCheck::Initial},
        PinCase{"AdminTakesTheCashierInitial", true, kCashierInitial, NewPinCheck::Initial},
        PinCase{"CashierTakesTheAdminInitial", false, kAdminInitial, NewPinCheck::Initial},
        PinCase{"CashierTakesTheCashierInitial", false, kCashierInitial, NewPinCheck::Initial},
        PinCase{"AdminTakesADeactivatedCashiers", true, "4321", NewPinCheck::InUse},
        PinCase{"CashierTakesADeactivatedCashiers", false, "4321", NewPinCheck::InUse},
        PinCase{"CashierTakesTheAdmins", false, "2580", NewPinCheck::InUse},
        PinCase{"AdminKeepsItsOwn", true, "2580", NewPinCheck::Ok},
        PinCase{"CashierKeepsItsOwn", false, "1357", NewPinCheck::Ok},
        PinCase{"AFreeOne", false, "8080", NewPinCheck::Ok}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(NewPinTest, ANewCashierFollowsTheSameRule) {
    // Each refused PIN must come back with its verdict and no account.
    for (const auto& [pin, expected] : {std::pair{kCashierInitial, NewPinCheck::Initial},
                                        std::pair{QString("4321"), NewPinCheck::InUse},
                                        std::pair{QString("12"), NewPinCheck::NotFourDigits}}) {
        const NewCashier refused = addCashier(store(), "Rudo", pin);
        EXPECT_EQ(refused.check, expected) << pin.toStdString();
        EXPECT_FALSE(refused.account);
    }
    // Two means the seeded cashier plus the switched-off one: none of the three refusals added a
    // row.
    EXPECT_EQ(store().getAllCashiers().size(), 2) << "nothing added";
    const NewCashier added = addCashier(store(), "Rudo", "7070");
    ASSERT_EQ(added.check, NewPinCheck::Ok);
    ASSERT_TRUE(added.account);
    EXPECT_TRUE(store().verifyUserPin(*added.account->id, "7070"));
}

// After both refusals the account is still off, so neither the PIN nor the switch was applied
// alone; only the Ok call changes the PIN.
TEST_F(NewPinTest, AReactivationTakesTheNewPinAndTheSwitchTogether) {
    EXPECT_EQ(reactivateWithPin(store(), former, kAdminInitial), NewPinCheck::Initial);
    EXPECT_EQ(reactivateWithPin(store(), former, "2580"), NewPinCheck::InUse);
    EXPECT_FALSE(store().getUserById(former)->active) << "refused: still switched off";
    EXPECT_EQ(reactivateWithPin(store(), former, "6060"), NewPinCheck::Ok);
    EXPECT_TRUE(store().verifyUserPin(former, "6060"));
}

TEST(NewPinRefusal, SaysWhyInTheScreensWords) {
    // Ok maps to a null QString, and each refusal maps to its own sentence for the screen.
    EXPECT_EQ(newPinRefusal(NewPinCheck::Ok), QString());
    EXPECT_EQ(newPinRefusal(NewPinCheck::NotFourDigits), "Enter exactly 4 digits");
    EXPECT_EQ(newPinRefusal(NewPinCheck::InUse), "That PIN is already in use by another account");
    EXPECT_EQ(newPinRefusal(NewPinCheck::Initial), "Choose a PIN other than the initial one");
}

}  // namespace
}  // namespace kestrava::testing
