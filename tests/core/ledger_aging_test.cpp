/*
 * Tests the credit-aging rules and the ledger tables behind them. oldestUnpaidDue sorts movements
 * by time, then by row id, applies payments to debts oldest first, and returns the earliest due
 * date among debts that still have at least a cent left. roundCents and centsSign are checked for
 * rounding half away from zero and for never giving minus zero. The LedgerStore tests go through
 * DatabaseHelper: store summaries agree with summariseCustomer over the rows, a purchase with a
 * paid-now payment is written in full or not at all, only supplier payments are marked among
 * expenses, and dropped lookup indexes are re-created on the next open.
 */
#include "app/utils/ledger/credit_aging.h"
#include "store_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace kestrava;

namespace {

// One day in milliseconds, the unit of every timestamp and due date here.
constexpr std::int64_t kDay = 86'400'000;

// Fields as used here: time, row id, whether the movement is a debt, USD amount and due date;
// payments have no due date and id 0.
CreditMovement debt(std::int64_t at, double usd, std::optional<std::int64_t> due,
                    std::int64_t id = 0) {
    return CreditMovement{at, id, true, usd, due};
}
CreditMovement paid(std::int64_t at, double usd) {
    return CreditMovement{at, 0, false, usd, std::nullopt};
}

struct AgingCase {
    std::string name;
    std::vector<CreditMovement> movements;
    std::optional<std::int64_t> expected;
};

void PrintTo(const AgingCase& c, std::ostream* os) { *os << c.name; }

class OldestUnpaidDue : public ::testing::TestWithParam<AgingCase> {};

TEST_P(OldestUnpaidDue, TakesTheOldestDebtStillUnpaid) {
    EXPECT_EQ(oldestUnpaidDue(GetParam().movements), GetParam().expected);
}

// Worked numbers: undated 20 and 10 due on day 9, less 25 paid, leaves 5 on the day-9 debt, so the
// result is day 9. In the same-time case, id 1 (due day 30) sorts before id 2 despite the list
// order and is paid first, leaving day 40. A payment listed before its debt still covers it. A
// 0.001 leftover counts as paid. With debts 10 due day 50 and 5 due day 20, a payment of 5 leaves
// both open and gives the earlier due date, day 20.
INSTANTIATE_TEST_SUITE_P(
    Cases, OldestUnpaidDue,
    ::testing::Values(
        AgingCase{
            "JanuaryPaidOffAprilStillOpen",
            {debt(10 * kDay, 50, 31 * kDay), paid(40 * kDay, 50), debt(70 * kDay, 30, 120 * kDay)},
            120 * kDay},
        AgingCase{"PartPaymentLeavesTheOldestOpen",
                  {debt(10 * kDay, 50, 31 * kDay), paid(40 * kDay, 20)},
                  31 * kDay},
        AgingCase{"PaymentAheadOfTheDebtCounts",
                  {paid(5 * kDay, 10), debt(10 * kDay, 10, 31 * kDay)},
                  std::nullopt},
        AgingCase{"VoidPaysTheOldestFirst",
                  {debt(1 * kDay, 10, 50 * kDay), debt(2 * kDay, 5, 20 * kDay), paid(3 * kDay, 5)},
                  20 * kDay},
        AgingCase{"PaymentsReachLaterDebtsInTurn",
                  {debt(1 * kDay, 10, 50 * kDay), debt(2 * kDay, 5, 20 * kDay), paid(3 * kDay, 12)},
                  20 * kDay},
        AgingCase{
            "UndatedDebtTakesItsShareFirst",
            {debt(1 * kDay, 20, std::nullopt), debt(2 * kDay, 10, 9 * kDay), paid(3 * kDay, 25)},
            9 * kDay},
        AgingCase{
            "EverythingPaid",
            {debt(1 * kDay, 20, std::nullopt), debt(2 * kDay, 10, 9 * kDay), paid(3 * kDay, 30)},
            std::nullopt},
        AgingCase{"ALeftoverUnderACentIsPaid",
                  {debt(1 * kDay, 10, 9 * kDay), paid(2 * kDay, 9.999)},
                  std::nullopt},
        AgingCase{"SameTimeGoesByRowId",
                  {debt(1 * kDay, 10, 40 * kDay, 2), debt(1 * kDay, 10, 30 * kDay, 1),
                   paid(2 * kDay, 10)},
                  40 * kDay},
        AgingCase{"NoDebts", {}, std::nullopt}),
    [](const ::testing::TestParamInfo<AgingCase>& info) { return info.param.name; });

// Input amount, the expected rounded value and its sign.
struct CentsCase {
    std::string name;
    double amount;
    double cents;
    int sign;
};

void PrintTo(const CentsCase& c, std::ostream* os) { *os << c.name; }

class Cents : public ::testing::TestWithParam<CentsCase> {};

// Checks the rounded value, that the result is not -0.0, and the sign centsSign reports for the
// same amount.
TEST_P(Cents, RoundHalfAwayFromZeroAndNeverMinusZero) {
    const double r = roundCents(GetParam().amount);
    EXPECT_DOUBLE_EQ(r, GetParam().cents);
    EXPECT_FALSE(std::signbit(r) && r == 0.0);
    EXPECT_EQ(centsSign(GetParam().amount), GetParam().sign);
}

// 1.005 is stored as a double slightly below 1.005 yet must round to 1.01, and -0.001 must round
// to a positive zero with sign 0.
INSTANTIATE_TEST_SUITE_P(Cases, Cents,
                         ::testing::Values(CentsCase{"TinyNegativeIsZero", -0.001, 0.0, 0},
                                           CentsCase{"HalfCentUp", 0.005, 0.01, 1},
                                           CentsCase{"UnderHalfCentIsZero", 0.004, 0.0, 0},
                                           CentsCase{"StoredBelowHalf", 1.005, 1.01, 1},
                                           CentsCase{"NegativeHalfAway", -1.005, -1.01, -1},
                                           CentsCase{"ThirtyDollarsShort", -30.0, -30.0, -1}),
                         [](const ::testing::TestParamInfo<CentsCase>& info) {
                             return info.param.name;
                         });

class LedgerStore : public kestrava::testing::StoreTest {
  protected:
    // A customer with only a name; the trailing 1 is passed as it stands.
    std::int64_t customer(const QString& name) {
        return store().insertCustomer(Customer{{std::nullopt, name, "", "", 1}});
    }
    // Writes one USD entry at rate 1.0; type is the entry kind, "SALE" or "PAYMENT" in these
    // tests.
    void entry(std::int64_t c, const char* type, double usd, std::optional<std::int64_t> due,
               std::int64_t at) {
        store().insertCreditEntry(
            CreditEntry{std::nullopt, c, type, usd, "USD", 1.0, "", {}, {}, due, at});
    }
    std::int64_t count(const char* table) {
        return scalar((std::string("SELECT count(*) FROM ") + table).c_str());
    }
};

// The customer paid January's debt off and took new credit due in April: due in April, and not
// overdue in March, in the store's summary as in the rule worked out from the rows.
TEST_F(LedgerStore, PaidOffJanuaryIsNotOverdueAndTheStoreAgreesWithTheRule) {
    const std::int64_t jan = 1'735'732'800'000;  // early January 2025
    const auto c = customer("Chipo");
    entry(c, "SALE", 40.0, jan + 31 * kDay, jan);
    entry(c, "PAYMENT", 40.0, std::nullopt, jan + 20 * kDay);
    entry(c, "SALE", 25.0, jan + 110 * kDay, jan + 50 * kDay);
    now_ = jan + 65 * kDay;

    // Trace: 40 is owed, due on day 31, and fully paid on day 20; then 25 is owed from day 50, due
    // on day 110. On day 65 the only open debt is due on day 110, so nothing is overdue; on day
    // 111 the customer is overdue.
    const auto summaries = store().getCustomerSummaries();
    ASSERT_EQ(summaries.size(), 1);
    EXPECT_EQ(summaries[0].oldestDue, jan + 110 * kDay);
    EXPECT_FALSE(summaries[0].isOverdue(now_));
    EXPECT_TRUE(summaries[0].isOverdue(jan + 111 * kDay));

    // Recomputes the summary from the customer's raw entries to check that the store's own figures
    // agree with the rule.
    const CustomerSummary fromRows =
        summariseCustomer(summaries[0].customer, store().getCreditEntries(c));
    EXPECT_EQ(fromRows.oldestDue, summaries[0].oldestDue);
    EXPECT_DOUBLE_EQ(fromRows.balance, summaries[0].balance);
    EXPECT_EQ(fromRows.lastActivity, summaries[0].lastActivity);
}

TEST_F(LedgerStore, PurchaseWithPaidNowLandsTogether) {
    const auto id = store().insertSupplier(Supplier{{std::nullopt, "Rice Co", "", "", 1}});
    const auto supplier = *store().getSupplier(id);
    // A purchase of 120 with 50 paid now gives two supplier entries, one expense named after the
    // supplier, and 120 - 50 = 70 still owed.
    store().insertSupplierPurchaseWithPayment(
        SupplierEntry{std::nullopt, id, kEntryPurchase, 120.0, "USD", 1.0, "Rice", std::nullopt, 5},
        DatabaseHelper::SupplierPayment{supplier, 50.0, "USD", 1.0, "Paid at time of purchase", 5});
    EXPECT_EQ(count("supplier_entries"), 2);
    const auto expenses = store().getExpenses();
    ASSERT_EQ(expenses.size(), 1);
    EXPECT_EQ(expenses[0].description, "Payment to Rice Co");
    EXPECT_DOUBLE_EQ(store().getSupplierSummaries()[0].owed, 70.0);
    EXPECT_EQ(store().getSupplierPaymentExpenses().value(*expenses[0].id), "Rice Co");
}

// A failure while the paid-now payment is written takes the purchase back with it.
TEST_F(LedgerStore, FailureDuringThePaymentLeavesNothing) {
    const auto id = store().insertSupplier(Supplier{{std::nullopt, "Rice Co", "", "", 1}});
    const auto supplier = *store().getSupplier(id);
    // The trigger aborts every expense insert, so the payment fails after the purchase entry is
    // written; zero rows in both tables show the purchase was rolled back with it.
    store().database().exec(
        "CREATE TRIGGER fail_expense BEFORE INSERT ON expenses BEGIN SELECT RAISE(ABORT, 'disk "
        "full'); END");
    EXPECT_ANY_THROW(store().insertSupplierPurchaseWithPayment(
        SupplierEntry{std::nullopt, id, kEntryPurchase, 120.0, "USD", 1.0, "Rice", std::nullopt, 5},
        DatabaseHelper::SupplierPayment{supplier, 50.0, "USD", 1.0, "Paid at time of purchase",
                                        5}));
    EXPECT_EQ(count("supplier_entries"), 0);
    EXPECT_EQ(count("expenses"), 0);
    // The store still works afterwards.
    store().database().exec("DROP TRIGGER fail_expense");
    // With no payment (nullopt), only the purchase entry is written.
    store().insertSupplierPurchaseWithPayment(
        SupplierEntry{std::nullopt, id, kEntryPurchase, 10.0, "USD", 1.0, "Salt", std::nullopt, 6},
        std::nullopt);
    EXPECT_EQ(count("supplier_entries"), 1);
}

TEST_F(LedgerStore, OnlySupplierPaymentExpensesAreMarked) {
    // A plain expense is not marked; the marked map is keyed by expense id and gives the
    // supplier's name.
    const auto own = store().insertExpense(
        Expense{std::nullopt, "Rent", QStringLiteral("Rent"), "USD", 1.0, 80.0, 3});
    const auto id = store().insertSupplier(Supplier{{std::nullopt, "Oil Ltd", "", "", 1}});
    store().insertSupplierPayment({*store().getSupplier(id), 20.0, "USD", 1.0, "", 4});
    const auto marked = store().getSupplierPaymentExpenses();
    EXPECT_EQ(marked.size(), 1);
    EXPECT_FALSE(marked.contains(own));
}

TEST_F(LedgerStore, LookupIndexesComeBackOnAFileWithoutThem) {
    // getCustomerSummaries runs first; three idx_ indexes with "entries" in their names must then
    // exist.
    store().getCustomerSummaries();
    EXPECT_EQ(scalar("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name LIKE "
                     "'idx_%entries%'"),
              3);
    store().database().exec(
        "DROP INDEX idx_credit_entries_customer; DROP INDEX idx_expenses_timestamp");
    // The store is closed before the file is reopened, so the new DatabaseHelper opens the file
    // fresh, uses the same now_ clock, and must re-create both dropped indexes.
    store_.reset();
    store_ = std::make_unique<DatabaseHelper>(dbPath(), [this] { return now_; });
    EXPECT_EQ(scalar("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN "
                     "('idx_credit_entries_customer', 'idx_expenses_timestamp')"),
              2);
}

}  // namespace
