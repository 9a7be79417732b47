// The period figures as the store sums them, and the calendar ranges they are summed over.
#include "app/services/reports/insights.h"
#include "app/services/reports/period_report.h"
#include "core/scoped_time_zone.h"
#include "core/store_fixture.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <cstdlib>
#include <functional>
#include <limits>
#include <stdexcept>
#include <ctime>

namespace kestrava {
namespace {

// Milliseconds since the epoch for a wall-clock time on a calendar day in the local zone, the same
// way the code under test turns days into bounds.
std::int64_t at(const QDate& day, int hour, int minute = 0, int second = 0, int ms = 0) {
    return QDateTime(day, QTime(hour, minute, second, ms)).toMSecsSinceEpoch();
}

// --- ranges ---

struct RangeCase {
    const char* name;
    ReportPeriod period;
    QDate today;
    QDate first;
};

// Lets gtest print a failing case by its name.
void PrintTo(const RangeCase& c, std::ostream* os) { *os << c.name; }

class PeriodRangeTest : public ::testing::TestWithParam<RangeCase> {};

TEST_P(PeriodRangeTest, StartsAtLocalMidnightAndEndsJustBeforeTomorrow) {
    const RangeCase& c = GetParam();
    // The range runs from local midnight of the first day to the last millisecond of today.
    const DateRange r = periodRange(c.period, c.today);
    EXPECT_EQ(r.firstDay, c.first);
    EXPECT_EQ(r.lastDay, c.today);
    EXPECT_EQ(r.startMs, at(c.first, 0));
    EXPECT_EQ(r.endMs, at(c.today, 23, 59, 59, 999));
}

// The case names become test name suffixes, so each must be unique and usable as an identifier.
INSTANTIATE_TEST_SUITE_P(
    Periods, PeriodRangeTest,
    ::testing::Values(
        RangeCase{"DailyIsToday", ReportPeriod::Daily, QDate(2025, 6, 11), QDate(2025, 6, 11)},
        // Wednesday: from the previous Thursday.
        RangeCase{"WeeklyOnAWednesday", ReportPeriod::Weekly, QDate(2025, 6, 11),
                  QDate(2025, 6, 5)},
        RangeCase{"MonthlyOnTheFirst", ReportPeriod::Monthly, QDate(2025, 3, 1), QDate(2025, 3, 1)},
        RangeCase{"MonthlyMidMonth", ReportPeriod::Monthly, QDate(2025, 3, 17), QDate(2025, 3, 1)},
        RangeCase{"YearlyOnNewYearsDay", ReportPeriod::Yearly, QDate(2025, 1, 1),
                  QDate(2025, 1, 1)},
        RangeCase{"YearlyInDecember", ReportPeriod::Yearly, QDate(2024, 12, 31),
                  QDate(2024, 1, 1)}),
    [](const ::testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

// Stepping back and forward through periods of one kind: each ends on the day given, and a
// month or year stepped to is the whole of it.
TEST(PeriodSteps, MoveToTheLastDayOfThePeriodBeforeOrAfter) {
    struct Step {
        ReportPeriod period;
        QDate end;
        QDate earlier;
        QDate later;
    };
    // A month or year steps to the last day of the whole neighbouring period, not the same day in
    // it: 2025-06-11 steps to 05-31 and 07-31. From 2024-03-31 the month before ends on leap day
    // 02-29. Days and weeks step by 1 and 7 days.
    const Step steps[] = {
        {ReportPeriod::Daily, QDate(2025, 3, 1), QDate(2025, 2, 28), QDate(2025, 3, 2)},
        {ReportPeriod::Weekly, QDate(2025, 6, 11), QDate(2025, 6, 4), QDate(2025, 6, 18)},
        {ReportPeriod::Monthly, QDate(2025, 6, 11), QDate(2025, 5, 31), QDate(2025, 7, 31)},
        {ReportPeriod::Monthly, QDate(2024, 3, 31), QDate(2024, 2, 29), QDate(2024, 4, 30)},
        {ReportPeriod::Yearly, QDate(2025, 6, 11), QDate(2024, 12, 31), QDate(2026, 12, 31)},
    };
    for (const Step& s : steps) {
        const std::string what = periodName(s.period).toStdString() + " " +
                                 s.end.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(earlierPeriodEnd(s.period, s.end), s.earlier) << what;
        EXPECT_EQ(laterPeriodEnd(s.period, s.end), s.later) << what;
    }
    // A month reached by stepping back covers the whole month, starting on the 1st.
    const DateRange may = periodRange(ReportPeriod::Monthly, QDate(2025, 5, 31));
    EXPECT_EQ(may.firstDay, QDate(2025, 5, 1));
    EXPECT_EQ(may.endMs, at(QDate(2025, 5, 31), 23, 59, 59, 999));
}

TEST(WeekRange, MondayToSundayWhicheverDayIsChosen) {
    EXPECT_EQ(weekStartOf(QDate(2025, 6, 8)),
              QDate(2025, 6, 2));  // a Sunday: the Monday six days before
    EXPECT_EQ(weekStartOf(QDate(2025, 6, 9)), QDate(2025, 6, 9));  // a Monday: itself
    // 29 May 2025 is a Thursday, so its week runs from Monday 26 May to Sunday 1 June.
    const DateRange across = weekRange(QDate(2025, 5, 29));
    EXPECT_EQ(across.firstDay, QDate(2025, 5, 26));
    EXPECT_EQ(across.lastDay, QDate(2025, 6, 1));
    // A week range ends at the next Monday's midnight, not at the last millisecond of Sunday as
    // periodRange does.
    EXPECT_EQ(across.endMs, at(QDate(2025, 6, 2), 0));
    // Period names are accepted in upper case; an unknown name gives an empty result.
    EXPECT_EQ(periodFromName("WEEKLY"), ReportPeriod::Weekly);
    EXPECT_FALSE(periodFromName("fortnightly"));
}

// Days are calendar days: with a clock change the day is 23 or 25 hours long.
class ClockChangeTest : public ::testing::Test {
  protected:
    // Each test of this fixture runs with local time in Europe/London, where the clocks change on
    // 30 March and 26 October 2025.
    kestrava::testing::ScopedTimeZone zone_{"Europe/London"};
};

TEST_F(ClockChangeTest, ADayWithAClockChangeKeepsAllItsHours) {
    const QDate autumn(2025, 10, 26);  // clocks go back: 25 hours
    const DateRange day = dayRange(autumn);
    // The span is exactly 25 hours, so dayRange ends at the next local midnight, not a millisecond
    // before it.
    EXPECT_EQ(day.endMs - day.startMs, 25 * 3600 * 1000LL);
    EXPECT_TRUE(day.contains(at(autumn, 23, 30)));
    const QDate spring(2025, 3, 30);  // clocks go forward: 23 hours
    EXPECT_EQ(dayRange(spring).endMs - dayRange(spring).startMs, 23 * 3600 * 1000LL);
    // Half past midnight the next morning is outside the short 23-hour day.
    EXPECT_FALSE(dayRange(spring).contains(at(spring.addDays(1), 0, 30)));
    // The week back from the Tuesday after the autumn change still starts at a midnight.
    const DateRange week = periodRange(ReportPeriod::Weekly, QDate(2025, 10, 28));
    // The seven days ending on Tuesday 28 October start on Wednesday 22 October at 00:00, although
    // one of those days is 25 hours long.
    EXPECT_EQ(week.startMs, at(QDate(2025, 10, 22), 0));
}

// --- sums in the store ---

class ReportFiguresTest : public testing::StoreTest {
  protected:
    // The base fixture's SetUp runs first; now_ is then fixed at 18:00 on today.
    void SetUp() override {
        StoreTest::SetUp();
        now_ = at(today, 18);
    }

    // Stores one sale line and returns its id for voiding. paidBy goes into ecocashCode, which
    // holds either a method name or an EcoCash code. A non-empty group puts lines into one
    // checkout.
    QString sell(double total, std::int64_t ts, const QString& paidBy = QStringLiteral("CASH"),
                 std::int64_t cashier = 2, std::int64_t productId = 1, std::int64_t qty = 1,
                 const QString& currency = QStringLiteral("USD"), double rate = 1.0,
                 const QString& group = QString()) {
        SaleRecord s;
        // A running serial gives each line a unique id within a test.
        s.saleUuid = QStringLiteral("sale-%1").arg(++serial_);
        s.productId = productId;
        s.qty = qty;
        s.currencyUsed = currency;
        s.rateAtSale = rate;
        s.totalUsdEquiv = total;
        s.ecocashCode = paidBy;
        s.timestamp = ts;
        s.cashierId = cashier;
        if (!group.isEmpty()) s.saleGroupId = group;
        store().insertSale(s);
        return *s.saleUuid;
    }
    void spend(double amount, std::int64_t ts) {
        Expense e;
        e.description = QStringLiteral("Rent");
        e.currencyUsed = QStringLiteral("USD");
        e.amountUsdEquiv = amount;
        e.timestamp = ts;
        store().insertExpense(e);
    }
    std::int64_t customer() {
        Customer c;
        c.name = QStringLiteral("Rudo");
        c.createdAt = now_;
        return store().insertCustomer(c);
    }
    // Adds one credit book entry for a customer; type is the entry kind used in these tests, SALE
    // or PAYMENT.
    void credit(std::int64_t customerId, const char* type, double amount, std::int64_t ts,
                const QString& group = {}) {
        CreditEntry e;
        e.customerId = customerId;
        e.type = QString::fromLatin1(type);
        e.amountUsd = amount;
        e.currencyUsed = QStringLiteral("USD");
        e.timestamp = ts;
        if (!group.isEmpty()) e.saleGroupId = group;
        store().insertCreditEntry(e);
    }
    PeriodSummary daily() {
        return loadPeriodSummary(store(), periodRange(ReportPeriod::Daily, today));
    }

    // A Wednesday; the weekly range for it starts on Thursday 5 June.
    const QDate today{2025, 6, 11};
    int serial_ = 0;
};

TEST_F(ReportFiguresTest, ADayWithNothingIsAllZeros) {
    const PeriodSummary s = daily();
    EXPECT_EQ(s.sales.completedCount, 0);
    EXPECT_EQ(s.sales.voidedCount, 0);
    EXPECT_EQ(s.expenses.count, 0);
    EXPECT_EQ(s.netProfit(), 0.0);
    const PeriodReport r = loadPeriodReport(store(), ReportPeriod::Daily, s.range);
    EXPECT_TRUE(r.cashiers.isEmpty());
    EXPECT_TRUE(r.collected.isEmpty());
    EXPECT_FALSE(r.showsPosition());
}

TEST_F(ReportFiguresTest, SalesVoidsExpensesAndTheEdgesOfTheDay) {
    sell(20.0, at(today, 0));  // the first millisecond counts
    sell(30.0, at(today, 12));
    // A sale at exactly endMs is outside the range, so the bound is treated as exclusive.
    sell(99.0, at(today, 23, 59, 59, 999));    // the last one does not
    sell(5.0, at(today.addDays(-1), 23, 59));  // yesterday
    const QString yesterdays = sell(7.0, at(today.addDays(-1), 15));
    const QString todays = sell(4.0, at(today, 9));
    // Voids count on the day of the sale, not the day of the void, so only the $4 line is in
    // today's voided figures.
    store().voidSale(yesterdays, QStringLiteral("wrong item"));  // voided today, sold yesterday
    store().voidSale(todays, QStringLiteral("wrong item"));
    spend(80.0, at(today, 10));
    spend(1.0, at(today.addDays(1), 0));
    const PeriodSummary s = daily();
    EXPECT_EQ(s.sales.completedCount, 2);
    EXPECT_DOUBLE_EQ(s.sales.completedTotal, 50.0);
    EXPECT_EQ(s.sales.voidedCount, 1);
    EXPECT_DOUBLE_EQ(s.sales.voidedTotal, 4.0);
    EXPECT_EQ(s.expenses.count, 1);
    // Completed $20 + $30 = $50, less the $80 expense, gives -30; tomorrow's midnight expense is
    // not counted.
    EXPECT_DOUBLE_EQ(s.netProfit(), -30.0);
    const PeriodSummary week = loadPeriodSummary(store(), periodRange(ReportPeriod::Weekly, today));
    // The week adds yesterday's $5 sale and yesterday's voided $7 line; the $99 at the week's last
    // millisecond stays out.
    EXPECT_EQ(week.sales.completedCount, 3);
    EXPECT_EQ(week.sales.voidedCount, 2);
}

// What the till took per currency is each checkout's total rounded to cents once, as it was
// charged, never one rounding of the period's sum.
TEST_F(ReportFiguresTest, CollectedByCurrencyIsWhatEachCheckoutWasCharged) {
    for (int i = 0; i < 100; ++i)
        sell(1.25, at(today, 9, i % 60), "CASH", 2, 1, 1, "ZAR", 18.5);  // ZAR 23.125 each
    sell(0.125, at(today, 11), "CASH", 2, 1, 1, "USD", 1.0, "two-lines");
    sell(0.125, at(today, 11), "CASH", 2, 2, 1, "USD", 1.0, "two-lines");
    const QString returned = sell(1.25, at(today, 12), "CASH", 2, 1, 1, "ZAR", 18.5);
    sell(9.0, at(today, 13), "CREDIT", 2, 1, 1, "ZAR", 18.5);  // nothing collected
    store().voidSale(returned, QStringLiteral("returned"));

    const PeriodReport r =
        loadPeriodReport(store(), ReportPeriod::Daily, periodRange(ReportPeriod::Daily, today));
    // Each ZAR checkout is 1.25 x 18.5 = 23.125, charged as 23.13, and 100 of them give 2313.00
    // rather than 2312.50. The two $0.125 lines share one group, so that checkout rounds once to
    // 0.25, not 0.13 twice. The voided ZAR line moves to voidedCollected as 23.13, and the credit
    // sale collects nothing.
    const QList<CurrencyAmount> collected{{"ZAR", 2313.0}, {"USD", 0.25}};
    EXPECT_EQ(r.collected, collected);
    const QList<CurrencyAmount> voided{{"ZAR", 23.13}};
    EXPECT_EQ(r.voidedCollected, voided);
}

// An amount that is not a number would turn every total it is in into nonsense (or $0.00):
// the report names the row instead.
TEST_F(ReportFiguresTest, ANonFiniteStoredAmountIsNamedNotSummed) {
    sell(20.0, at(today, 9));
    spend(5.0, at(today, 10));
    spend(std::numeric_limits<double>::infinity(), at(today, 11));
    const DateRange range = periodRange(ReportPeriod::Daily, today);
    // Both the report and the summary loader must refuse the period with a runtime_error.
    for (const auto& load : {std::function<void()>([&] { loadPeriodReport(store(), ReportPeriod::Daily, range); }),
                             std::function<void()>([&] { loadPeriodSummary(store(), range); })}) {
        try {
            load();
            ADD_FAILURE() << "the report was made";
        } catch (const std::runtime_error& e) {
            // The message names the second expense inserted, the infinite one, by number and
            // description.
            EXPECT_TRUE(QString::fromUtf8(e.what()).startsWith("Expense #2 \"Rent\" has an amount"))
                << e.what();
        }
    }
}

// The trend's day split: a sale at exactly local midnight belongs to the new day.
TEST_F(ReportFiguresTest, ASaleAtMidnightIsOnTheNewDay) {
    sell(1.0, at(today.addDays(-1), 23, 59, 59, 999));
    sell(2.0, at(today, 0));
    // The line a millisecond before midnight stays on yesterday; the midnight line starts today.
    const QList<DayRevenue> expected{{today.addDays(-1), 1.0}, {today, 2.0}};
    EXPECT_EQ(store().getSalesBreakdownBetween(dayRange(today.addDays(-1)).startMs,
                                               dayRange(today).endMs)
                  .days,
              expected);
}

// Sold on credit comes from the period's credit sale lines: a $40 credit sale with a $10 line
// voided is $30; an opening balance typed into the credit book, and a void today of last
// week's credit sale, change nothing.
TEST_F(ReportFiguresTest, SoldOnCreditCountsCreditSalesOnly) {
    const std::int64_t rudo = customer();
    const QString group = QStringLiteral("g-today");
    sell(30.0, at(today, 10), "CREDIT", 2, 1, 1, "USD", 1.0, group);
    const QString voided = sell(10.0, at(today, 10), "CREDIT", 2, 2, 1, "USD", 1.0, group);
    credit(rudo, "SALE", 40.0, at(today, 10), group);
    const QString old = QStringLiteral("g-last-week");
    const QString lastWeeks =
        sell(15.0, at(today.addDays(-8), 10), "CREDIT", 2, 1, 1, "USD", 1.0, old);
    credit(rudo, "SALE", 15.0, at(today.addDays(-8), 10), old);
    store().voidSale(voided, QStringLiteral("returned"));
    store().voidSale(lastWeeks, QStringLiteral("returned"));
    credit(rudo, "SALE", 200.0, at(today, 11));  // an opening balance written into the book
    credit(rudo, "PAYMENT", 12.5, at(today, 16));
    sell(8.0, at(today, 12), "CASH");
    // An EcoCash code as the payment, at 25 ZiG per dollar, so the till collected 125 ZiG.
    sell(5.0, at(today, 13), "ZX12AB34CD", 2, 1, 1, "ZiG", 25.0);

    const PeriodReport r =
        loadPeriodReport(store(), ReportPeriod::Daily, periodRange(ReportPeriod::Daily, today));
    // $40 of credit lines less the voided $10 line is $30. The $200 entry has no sale lines, and
    // last week's voided line is outside the day, so neither changes it.
    EXPECT_DOUBLE_EQ(r.sales.creditTotal, 30.0);
    EXPECT_DOUBLE_EQ(r.credit.payments, 12.5);
    EXPECT_TRUE(r.showsPosition());
    // What was actually collected leaves the credit sale out.
    const QList<CurrencyAmount> collected{{"USD", 8.0}, {"ZiG", 125.0}};
    EXPECT_EQ(r.collected, collected);
    // $30 on credit, $8 cash and $5 paid by EcoCash; the voided $10 line is not counted.
    EXPECT_DOUBLE_EQ(r.sales.completedTotal, 43.0);
}

TEST_F(ReportFiguresTest, CashiersInTheOrderOfTheirFirstSale) {
    sell(1.0, at(today, 8), "CASH", 7);
    sell(2.0, at(today, 9), "CASH", 2);
    sell(3.0, at(today, 10), "CASH", 7);
    const QString v = sell(50.0, at(today, 7), "CASH", 9);
    store().voidSale(v, QStringLiteral("x"));  // a voided line puts no cashier on the list
    const PeriodReport r =
        loadPeriodReport(store(), ReportPeriod::Daily, periodRange(ReportPeriod::Daily, today));
    // Each entry is cashier id, line count and dollar total: cashier 7 sold first, at 08:00, with
    // $1 + $3, then cashier 2 sold $2.
    const QList<CashierTotal> expected{{7, 2, 4.0}, {2, 1, 2.0}};
    EXPECT_EQ(r.cashiers, expected);
}

TEST_F(ReportFiguresTest, AnOldBalanceShowsThePositionWithoutCreditInThePeriod) {
    const std::int64_t rudo = customer();
    credit(rudo, "SALE", 25.0, at(today.addDays(-40), 10));
    const PeriodReport r =
        loadPeriodReport(store(), ReportPeriod::Daily, periodRange(ReportPeriod::Daily, today));
    // No credit entry falls in today, yet the $25 balance from 40 days ago is still owed and shows
    // the position.
    EXPECT_EQ(r.credit.rowCount, 0);
    EXPECT_DOUBLE_EQ(r.owedToYou, 25.0);
    EXPECT_TRUE(r.showsPosition());
}

TEST_F(ReportFiguresTest, StockValuedAtCostAndRetail) {
    Product a;
    a.name = QStringLiteral("Bread");
    a.costPriceUsd = 0.8;
    a.retailPriceUsd = 1.0;
    a.qtyStock = 10;
    store().insertProduct(a);
    Product b;
    b.name = QStringLiteral("Salt");
    b.retailPriceUsd = 0.5;
    b.qtyStock = -2;  // summed as it is
    store().insertProduct(b);
    const StockTotals t = store().getStockTotals();
    // Only Bread has a cost, 10 x 0.8 = 8; Salt adds nothing at cost.
    EXPECT_NEAR(t.atCost, 8.0, 1e-9);
    // At retail, 10 x 1.0 plus -2 x 0.5 gives 9, and the units are 10 - 2 = 8.
    EXPECT_NEAR(t.atRetail, 9.0, 1e-9);
    EXPECT_EQ(t.totalUnits, 8);
}

// --- insights ---

TEST_F(ReportFiguresTest, InsightsCountVoidedLinesNowhereAndDeletedProductsOnlyInTheTotal) {
    Product bread;
    bread.name = QStringLiteral("Bread");
    bread.costPriceUsd = 0.5;
    bread.retailPriceUsd = 1.0;
    bread.qtyStock = 3;
    const std::int64_t breadId = store().insertProduct(bread);
    sell(2.0, at(today, 9), "CASH", 2, breadId, 2);
    sell(3.0, at(today.addDays(-1), 9), "CASH", 2, breadId, 3);
    // The product with id 999 is not in the catalogue; its $10 counts in the total and the trend
    // but in no product row.
    sell(10.0, at(today, 10), "CASH", 2, 999, 1);  // a product deleted since
    store().voidSale(sell(40.0, at(today, 11), "CASH", 2, breadId, 40), QStringLiteral("x"));
    sell(70.0, at(today, 23, 59, 59, 999), "CASH", 2, breadId, 70);  // just outside

    const Insights in = loadInsights(store(), periodRange(ReportPeriod::Weekly, today));
    // Bread's $2 today and $3 yesterday plus the $10 line make $15; the voided $40 line and the
    // $70 line just outside the week are not counted.
    EXPECT_DOUBLE_EQ(in.total, 15.0);
    ASSERT_EQ(in.stats.size(), 1);
    EXPECT_EQ(in.stats[0].qty, 5);
    EXPECT_DOUBLE_EQ(in.stats[0].revenue, 5.0);
    // Five units cost 5 x 0.5 = 2.5 against $5 revenue, a 50% margin.
    EXPECT_NEAR(*in.stats[0].margin(), 50.0, 1e-9);
    const QList<DayRevenue> trend{{today.addDays(-1), 3.0}, {today, 12.0}};
    EXPECT_EQ(in.trend, trend);
}

TEST_F(ClockChangeTest, TheTrendPutsEveryLineOnItsLocalDay) {
    QTemporaryDir dir;
    // A separate database, so only the three sales below are in it.
    DatabaseHelper store(dir.filePath("t.db"));
    const QDate autumn(2025, 10, 26);
    auto sellAt = [&](std::int64_t ts, double total) {
        SaleRecord s;
        s.productId = 1;
        s.qty = 1;
        s.currencyUsed = "USD";
        s.totalUsdEquiv = total;
        s.ecocashCode = "CASH";
        s.timestamp = ts;
        s.cashierId = 2;
        store.insertSale(s);
    };
    sellAt(at(autumn, 0, 10), 1.0);
    sellAt(at(autumn, 23, 50), 2.0);  // the 25th hour's day
    sellAt(at(autumn.addDays(1), 0, 5), 4.0);
    // The 00:10 and 23:50 sales fall on 26 October and give $3; the 00:05 sale the next day stands
    // alone.
    const QList<DayRevenue> expected{{autumn, 3.0}, {autumn.addDays(1), 4.0}};
    EXPECT_EQ(
        store.getSalesBreakdownBetween(dayRange(autumn).startMs, dayRange(autumn.addDays(1)).endMs).days,
        expected);
    EXPECT_EQ(store.getSalesTotalsBetween(dayRange(autumn).startMs, dayRange(autumn).endMs)
                  .completedCount,
              2);
}

// A catalogue entry for the insight lists; a product with no cost passed has none, and retail
// defaults to 1.0.
Product product(std::int64_t id, const char* name, std::int64_t stock,
                std::optional<double> cost = {}, double retail = 1.0) {
    Product p;
    p.id = id;
    p.name = QString::fromUtf8(name);
    p.qtyStock = stock;
    p.costPriceUsd = cost;
    p.retailPriceUsd = retail;
    return p;
}

TEST(InsightLists, TopSellersSlowMoversAndMargins) {
    const QList<Product> catalogue{product(1, "Bread", 5, 0.5), product(2, "Oil", 0, 3.0),
                                   product(3, "Salt", 40),      product(4, "Sugar", 12, 1.0),
                                   product(5, "Rice", 0),       product(6, "Soap", 9, 0.8)};
    // Each total is product id, units and revenue; only the four sold products become stats.
    const QList<ProductTotal> totals{{1, 30, 30.0}, {2, 1, 2.5}, {4, 10, 15.0}, {6, 4, 4.0}};
    const Insights in = computeInsights(totals, {}, catalogue);
    ASSERT_EQ(in.stats.size(), 4);
    EXPECT_EQ(topByRevenue(in.stats)[0].product.name, "Bread");
    // By units, Bread's 30 come first and Sugar's 10 second.
    EXPECT_EQ(topByQuantity(in.stats)[1].product.name, "Sugar");
    // Salt (40, unsold) first; Oil sold one unit and shows though its stock is 0; Rice has none.
    QStringList slow;
    for (const Product& p : slowMovers(in)) slow << p.name;
    EXPECT_EQ(slow, QStringList({"Salt", "Oil"}));
    // Oil sells below cost: a negative margin, last; Salt has no cost and never appears.
    QStringList margins;
    for (const ProductStat& s : marginLeaders(in.stats)) margins << s.product.name;
    // Margins by revenue: Bread (30 - 15) / 30 = 50%, Sugar (15 - 10) / 15 = 33%, Soap (4 - 3.2) /
    // 4 = 20%, Oil (2.5 - 3) / 2.5 = -20%.
    EXPECT_EQ(margins, QStringList({"Bread", "Sugar", "Soap", "Oil"}));
    EXPECT_LT(*in.stats[1].margin(), 0.0);
}

TEST(InsightLists, WithNoSalesTheSlowMoversAreTheStockMostFirst) {
    const QList<Product> catalogue{product(1, "A", 2), product(2, "B", 9), product(3, "C", 0),
                                   product(4, "D", 5)};
    const Insights in = computeInsights({}, {}, catalogue);
    QStringList slow;
    for (const Product& p : slowMovers(in)) slow << p.name;
    // Stock order B 9, D 5, A 2; C has no stock and is left out.
    EXPECT_EQ(slow, QStringList({"B", "D", "A"}));
    EXPECT_TRUE(marginLeaders(in.stats).isEmpty());
    EXPECT_EQ(in.total, 0.0);
}

TEST(InsightLists, BarLabelsAreCutAfterEightCharacters) {
    EXPECT_EQ(barLabel("Sugar2kg"), "Sugar2kg");
    // A name over eight characters keeps its first eight and gains an ellipsis; eight or fewer
    // stay whole.
    EXPECT_EQ(barLabel("Sugar 2kg"), QStringLiteral("Sugar 2k\u2026"));
}

}  // namespace
}  // namespace kestrava
