// What counts as a shop not yet set up, and which accounts still open with an initial PIN.
#include "app/services/access/first_start.h"
#include "app/services/demo_seed.h"
#include "build_config.h"
#include "store_fixture.h"

namespace kestrava::testing {
namespace {

// Helpers read the administrator and the first cashier from the store on each call, so tests can
// change PINs and activity between calls.
class FirstStartTest : public StoreTest {
  protected:
    // Dereferences both the lookup and its id without a check, so it needs a store that already
    // has an administrator.
    std::int64_t adminId() { return *store().getAdminUser()->id; }
    std::int64_t seededCashierId() { return *store().getAllCashiers().first().id; }
    // Prefixes "admin:" to administrators, so one list comparison checks both order and which
    // account is the administrator, e.g. {"admin:Admin", "Cashier"} on a fresh store.
    QStringList namesOnInitialPin() {
        QStringList names;
        for (const InitialPinAccount& a : accountsOnInitialPin(store()))
            names << (a.admin ? QStringLiteral("admin:") : QString()) + a.user.name;
        return names;
    }
};

// Saved details and a rate do not finish setup; needsShopSetup turns false only once updatePinHash
// gives the administrator a PIN of its own.
TEST_F(FirstStartTest, AShopNeedsSettingUpUntilTheAdministratorHasOwnPin) {
    ASSERT_TRUE(needsShopSetup(store()));
    BusinessSettings details;
    details.address = QStringLiteral("12 Fife Street");
    store().saveBusinessSettings(details);
    store().setRate(QStringLiteral("ZAR"), 18.5);
    EXPECT_TRUE(needsShopSetup(store())) << "details and rates saved, the PIN still printed";
    ASSERT_TRUE(store().updatePinHash(adminId(), "2580"));
    EXPECT_FALSE(needsShopSetup(store()));
}

// Each flag comes from stored data: a fresh store has no step done and names the seeded cashier as
// still on its initial PIN; changing that cashier's PIN clears it.
TEST_F(FirstStartTest, ProgressIsReadFromWhatEachStepWrites) {
    SetupProgress fresh = setupProgress(store(), adminId());
    EXPECT_FALSE(fresh.shopDetails);
    EXPECT_FALSE(fresh.rates);
    EXPECT_FALSE(fresh.adminPin);
    ASSERT_TRUE(fresh.cashierOnInitialPin);
    EXPECT_EQ(fresh.cashierOnInitialPin->id, seededCashierId());

    // One rate is a saved step: the guide lets either field be left empty.
    store().setRate(QStringLiteral("ZiG"), 0.5);
    ASSERT_TRUE(store().updatePinHash(seededCashierId(), "1357"));
    const SetupProgress later = setupProgress(store(), adminId());
    EXPECT_TRUE(later.rates);
    EXPECT_FALSE(later.cashierOnInitialPin);
}

// After seedDemoShop the details and rates steps count as done, but adminPin stays false, so setup
// is still needed.
TEST_F(FirstStartTest, TheDemoShopHasDetailsAndRatesButStillNeedsItsOwnPin) {
    seedDemoShop(store(), now_);
    EXPECT_TRUE(needsShopSetup(store()));
    const SetupProgress progress = setupProgress(store(), adminId());
    EXPECT_TRUE(progress.shopDetails);
    EXPECT_TRUE(progress.rates);
    EXPECT_FALSE(progress.adminPin);
}

// Inactive accounts drop out even with an initial PIN, and a cashier created with
// kDefaultCashierPin joins, so the list follows the PIN in use rather than which accounts were
// seeded.
TEST_F(FirstStartTest, ListsActiveAccountsStillOnAnInitialPinAdministratorFirst) {
    EXPECT_EQ(namesOnInitialPin(), (QStringList{"admin:Admin", "Cashier"}));

    ASSERT_TRUE(store().updatePinHash(adminId(), "2580"));
    EXPECT_EQ(namesOnInitialPin(), QStringList{"Cashier"});

    // Switched off, the seeded cashier no longer opens the till; a newcomer given its PIN does.
    store().setCashierActive(seededCashierId(), false);
    EXPECT_TRUE(namesOnInitialPin().isEmpty());
    const auto newcomer =
        store().createCashier("Rudo", QString::fromLatin1(build::kDefaultCashierPin));
    ASSERT_TRUE(newcomer);
    EXPECT_EQ(namesOnInitialPin(), QStringList{"Rudo"});
    EXPECT_TRUE(isOnInitialPin(store(), *newcomer->id));
    EXPECT_FALSE(isOnInitialPin(store(), adminId()));
}

// No accounts give an empty string, two names are joined by "and", and three or more take commas
// with "and" before the last.
TEST(InitialPinWarning, NamesEveryAccount) {
    auto account = [](const char* name) {
        return InitialPinAccount{AppUser{1, name, true}, false};
    };
    EXPECT_EQ(initialPinWarning({}), QString());
    EXPECT_EQ(initialPinWarning({account("Admin")}),
              "The initial PIN of Admin is still in use — change it in Settings");
    EXPECT_EQ(initialPinWarning({account("Admin"), account("Cashier")}),
              "The initial PIN of Admin and Cashier is still in use — change it in Settings");
    EXPECT_EQ(initialPinWarning({account("Admin"), account("Cashier"), account("Rudo")}),
              "The initial PIN of Admin, Cashier and Rudo is still in use — change it in Settings");
}

// Both build defaults count as initial PINs; any other PIN, such as "2580", does not.
TEST(InitialPin, IsEitherOfTheTwoPrintedPins) {
    EXPECT_TRUE(isInitialPin(QString::fromLatin1(build::kDefaultAdminPin)));
    EXPECT_TRUE(isInitialPin(QString::fromLatin1(build::kDefaultCashierPin)));
    EXPECT_FALSE(isInitialPin("2580"));
}

}  // namespace
}  // namespace kestrava::testing
