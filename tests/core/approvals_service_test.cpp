// The administrator's approval at the till and customers' credit limits: who has to approve,
// the count of wrong PINs kept apart from the sign-in, and where a credit sale stands against
// a limit.
#include "app/db/counter/credit_limits_store.h"
#include "app/db/counter/own_settings_store.h"
#include "app/models/ledger.h"
#include "app/services/access/pin_lockout.h"
#include "app/services/counter/approvals.h"
#include "app/services/counter/credit_limits.h"
#include "store_fixture.h"

#include <stdexcept>

namespace kestrava {
namespace {

// Set as the administrator's PIN in SetUp; any other string counts as wrong.
constexpr const char* kAdminPin = "2468";
// 15 minutes in milliseconds: 900000.
constexpr std::int64_t kQuarterHour = 15 * 60'000;

class ApprovalServiceTest : public testing::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        adminId = *store().getAdminUser()->id;
        cashierId = *store().getAllCashiers().first().id;
        ASSERT_TRUE(store().updatePinHash(adminId, QString::fromLatin1(kAdminPin)));
    }
    // A fresh service per call, so every count and lock the tests see must be held in prefs and
    // clock, not in the service object.
    ApprovalService service() { return ApprovalService(store(), prefs, clock); }

    // Shared by the approval service and PinLockout, which keep separate counts in it.
    MemoryStore prefs;
    FakeClock clock{1'700'000'000'000};
    std::int64_t adminId = 0;
    std::int64_t cashierId = 0;
};

// Each row sets the setting, picks a cashier or the administrator as the signed-in user, and
// checks whether approval is asked for.
TEST_F(ApprovalServiceTest, OnlyACashierIsAskedAndForVoidsOnlyWhileTheSettingIsOn) {
    struct Case {
        bool settingOn;
        bool cashier;  // else the administrator is signed in
        ApprovalService::Need need;
        bool asked;
    };
    const Case cases[] = {
        {false, true, ApprovalService::Need::IfRequired, false},
        {true, true, ApprovalService::Need::IfRequired, true},
        {false, true, ApprovalService::Need::Always, true},
        {true, false, ApprovalService::Need::IfRequired, false},
        {true, false, ApprovalService::Need::Always, false},
    };
    EXPECT_FALSE(own_settings::approvalsRequired(store()));  // off until set
    for (const Case& c : cases) {
        own_settings::setApprovalsRequired(store(), c.settingOn);
        EXPECT_EQ(service().needsApproval(c.cashier ? cashierId : adminId, c.need), c.asked)
            << c.settingOn << c.cashier << static_cast<int>(c.need);
    }
    // None signed in stands for the administrator's own screens.
    EXPECT_FALSE(service().needsApproval(std::nullopt, ApprovalService::Need::Always));
}

TEST_F(ApprovalServiceTest, FiveWrongPinsRefuseApprovalsForAQuarterHourButNotTheSignIn) {
    // Four wrong PINs are plain refusals; the fifth locks approvals for the full quarter hour.
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(service().check("1111").result, ApprovalService::Result::WrongPin);
    const ApprovalService::Outcome fifth = service().check("1111");
    EXPECT_EQ(fifth.result, ApprovalService::Result::Locked);
    EXPECT_EQ(fifth.lockedMs, kQuarterHour);
    // While locked the right PIN is not even looked at.
    clock.advance(kQuarterHour - 1000);
    EXPECT_EQ(service().check(kAdminPin).result, ApprovalService::Result::Locked);
    // 900000 − 899000 leaves 1000 ms.
    EXPECT_EQ(service().lockedMs(), 1000);

    // The sign-in lockout, over the same preferences, saw none of the five failures.
    PinLockout signIn(prefs, clock);
    EXPECT_EQ(signIn.failures(adminId), 0);
    EXPECT_EQ(signIn.remainingMs(adminId), 0);

    // Exactly the quarter hour has now passed, so the lock has ended.
    clock.advance(1000);
    const ApprovalService::Outcome approved = service().check(kAdminPin);
    EXPECT_EQ(approved.result, ApprovalService::Result::Approved);
    EXPECT_EQ(approved.approver, "Admin");
    // The right PIN starts the count again.
    EXPECT_EQ(service().check("1111").result, ApprovalService::Result::WrongPin);
}

TEST_F(ApprovalServiceTest, TheLockOutlivesARestartAndAClockSetBack) {
    // Five wrong PINs, each checked through a fresh service, lock approvals.
    for (int i = 0; i < 5; ++i) service().check("9999");
    // 60000 ms into the lock, 840000 ms remain.
    clock.advance(60'000);
    // A new run over the same preferences: still locked for what is left.
    EXPECT_EQ(ApprovalService(store(), prefs, clock).lockedMs(), kQuarterHour - 60'000);
    // Setting the clock back a day does not open it: the wait starts again from then.
    clock.advance(-86'400'000);
    EXPECT_EQ(service().lockedMs(), kQuarterHour);
    // A full quarter hour after the setback, the lock is gone.
    clock.advance(kQuarterHour);
    EXPECT_EQ(service().lockedMs(), 0);
}

// The converse case: five sign-in failures lock the sign-in, yet approvals still accept the right
// PIN, and the sign-in stays locked afterwards.
TEST_F(ApprovalServiceTest, ALockedSignInDoesNotStopApprovals) {
    PinLockout signIn(prefs, clock);
    for (int i = 0; i < 5; ++i) signIn.recordFailure(adminId);
    ASSERT_GT(signIn.remainingMs(adminId), 0);
    EXPECT_EQ(service().check(kAdminPin).result, ApprovalService::Result::Approved);
    EXPECT_GT(signIn.remainingMs(adminId), 0);
}

TEST_F(ApprovalServiceTest, TheSettingIsKeptInTheDatabase) {
    own_settings::setApprovalsRequired(store(), true);
    // Dropping the store and reopening it over the same file shows the setting was written to the
    // database, not held in memory.
    store_.reset();
    store_ = std::make_unique<DatabaseHelper>(dbPath(), [this] { return now_; });
    EXPECT_TRUE(own_settings::approvalsRequired(store()));
}

TEST(CreditLimit, OverMeansAboveTheLimitByACentOrMore) {
    struct Case {
        double balance;
        std::optional<double> limit;
        bool over;
    };
    // A balance is over only when it exceeds the limit by at least a cent. 50.004 reads as 50.00
    // and is not over, while 50.01 is; having no limit is never over.
    const Case cases[] = {
        {50.0, 50.0, false},     // at the limit
        {50.01, 50.0, true},     // a cent over
        {50.004, 50.0, false},   // reads as the limit
        {0.01, 0.0, true},       // a limit of nothing
        {1e6, std::nullopt, false},
    };
    for (const Case& c : cases) EXPECT_EQ(isOverLimit(c.balance, c.limit), c.over) << c.balance;
}

class CreditLimitStoreTest : public testing::StoreTest {
  protected:
    std::int64_t customer(const QString& name) {
        return store().insertCustomer(Customer{{std::nullopt, name, {}, {}, now_}});
    }
    void entry(std::int64_t id, const char* type, double usd) {
        store().insertCreditEntry(CreditEntry{std::nullopt, id, type, usd, "USD", 1.0, {},
                                              std::nullopt, std::nullopt, std::nullopt, now_});
    }
};

// Ann's balance: sales of 40 and 5.5, less the payment of 10 and the void of 5.5, gives 30.
TEST_F(CreditLimitStoreTest, ASaleIsCheckedAgainstWhatIsOwedAfterPaymentsAndVoids) {
    const auto ann = customer("Ann");
    const auto bob = customer("Bob");
    entry(ann, kEntrySale, 40);
    entry(ann, kEntryPayment, 10);
    entry(ann, kEntrySale, 5.5);
    entry(ann, kEntryVoid, 5.5);
    credit_limits::setLimit(store(), ann, 50.0, now_);

    // 30 + 20 = 50, exactly the limit, so not over.
    const CreditLimitCheck fits = checkCreditSale(store(), ann, 20.0);
    EXPECT_DOUBLE_EQ(fits.balanceUsd, 30.0);
    EXPECT_FALSE(fits.over());
    // 30 + 20.01 = 50.01, a cent over.
    const CreditLimitCheck over = checkCreditSale(store(), ann, 20.01);
    EXPECT_TRUE(over.over());
    EXPECT_EQ(creditLimitRefusal("Ann", over),
              "Over the credit limit. Ann owes $30.00 and the limit is $50.00; this sale of "
              "$20.01 would take the balance to $50.01.");
    // No limit: never over.
    EXPECT_FALSE(checkCreditSale(store(), bob, 1e6).over());

    // Only customers with a limit are listed, so Bob is absent.
    EXPECT_EQ(credit_limits::allLimits(store()), (QHash<std::int64_t, double>{{ann, 50.0}}));
    credit_limits::setLimit(store(), ann, std::nullopt, now_);
    EXPECT_FALSE(credit_limits::limitOf(store(), ann).has_value());
    // A negative limit throws and leaves the cleared limit as it was.
    EXPECT_THROW(credit_limits::setLimit(store(), ann, -1.0, now_), std::invalid_argument);
    EXPECT_FALSE(credit_limits::limitOf(store(), ann).has_value());
}

}  // namespace
}  // namespace kestrava
