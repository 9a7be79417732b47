// Report timings over a busy till: a million sale lines over three years ending now, 2,000
// products and 20,000 expenses. Build with -DKESTRAVA_BUILD_BENCH=ON and run kestrava_bench.
#include "app/db/database_helper.h"
#include "app/services/insights.h"
#include "app/services/period_report.h"
#include "app/utils/ledger_format.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <memory>
#include <random>

namespace {

using namespace kestrava;

constexpr std::int64_t kLines = 1'000'000;
constexpr std::int64_t kProducts = 2'000;
constexpr std::int64_t kExpenses = 20'000;
constexpr std::int64_t kThreeYears = 3LL * 365 * 86'400'000;

struct BusyTill {
    QTemporaryDir dir;
    std::unique_ptr<DatabaseHelper> store;
    std::int64_t now = QDateTime::currentMSecsSinceEpoch();

    BusyTill() {
        store = std::make_unique<DatabaseHelper>(dir.filePath("kestrava.db"));
        auto& conn = store->database();
        auto tx = store->transaction();
        std::mt19937 rng(7);
        for (std::int64_t p = 1; p <= kProducts; ++p) {
            Product product;
            product.name = QStringLiteral("Product %1").arg(p);
            product.costPriceUsd = 1.0 + static_cast<double>(p % 7);
            product.retailPriceUsd = 2.0 + static_cast<double>(p % 9);
            product.qtyStock = p % 50;
            store->insertProduct(product);
        }
        auto insert = conn.prepare(
            "INSERT INTO sales (sale_uuid, product_id, qty, currency_used, rate_at_sale, total_usd_equiv, "
            "ecocash_code, timestamp, cashier_id, prev_hash, synced, voided, void_reason, voided_at, sale_group_id) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, 0, ?, NULL, NULL, NULL)");
        const std::int64_t start = now - kThreeYears;
        static const char* const kCurrencies[] = {"USD", "ZAR", "ZiG"};
        static const char* const kPayments[] = {"CASH", "CASH", "CREDIT", "MP240611.1200.A12345"};
        for (std::int64_t i = 0; i < kLines; ++i) {
            insert.reset();
            insert.bind(1, QStringLiteral("line-%1").arg(i))
                .bind(2, static_cast<std::int64_t>(rng() % kProducts) + 1)
                .bind(3, static_cast<std::int64_t>(rng() % 4) + 1)
                .bind(4, kCurrencies[i % 3])
                .bind(5, 1.0 + static_cast<double>(i % 3) * 12.0)
                .bind(6, 0.5 + static_cast<double>(rng() % 2000) / 100.0)
                .bind(7, kPayments[i % 4])
                .bind(8, start + i * (kThreeYears / kLines))
                .bind(9, static_cast<std::int64_t>(2 + i % 4))
                .bind(10, static_cast<std::int64_t>(i % 50 == 0 ? 1 : 0))
                .run();
        }
        for (std::int64_t e = 0; e < kExpenses; ++e) {
            Expense expense;
            expense.description = QStringLiteral("Expense %1").arg(e);
            expense.currencyUsed = QStringLiteral("USD");
            expense.amountUsdEquiv = 3.0 + static_cast<double>(e % 40);
            expense.timestamp = start + e * (kThreeYears / kExpenses);
            store->insertExpense(expense);
        }
        tx.commit();
    }
    static BusyTill& get() {
        static BusyTill till;
        return till;
    }
    DateRange range(ReportPeriod p) const { return periodRange(p, localDate(now)); }
};

void BM_ReportsScreenFigures(benchmark::State& state) {
    auto& till = BusyTill::get();
    const auto period = static_cast<ReportPeriod>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(loadPeriodSummary(*till.store, till.range(period)));
    state.SetLabel(periodName(period).toStdString());
}
BENCHMARK(BM_ReportsScreenFigures)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_InsightsFigures(benchmark::State& state) {
    auto& till = BusyTill::get();
    const auto period = static_cast<ReportPeriod>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(loadInsights(*till.store, till.range(period)));
    state.SetLabel(periodName(period).toStdString());
}
BENCHMARK(BM_InsightsFigures)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_YearlyReportPdf(benchmark::State& state) {
    auto& till = BusyTill::get();
    for (auto _ : state)
        benchmark::DoNotOptimize(
            makePeriodReportFile(*till.store, ReportPeriod::Yearly, till.range(ReportPeriod::Yearly), till.now));
}
BENCHMARK(BM_YearlyReportPdf)->Unit(benchmark::kMillisecond);

// A day of 3,000 lines, read and built as the history screen does.
void BM_DailyHistoryPdf3000Lines(benchmark::State& state) {
    auto& till = BusyTill::get();
    const QDate day = localDate(till.now).addDays(-3);
    const DateRange range = dayRange(day);
    QList<SaleRecord> sales = till.store->getSalesBetween(range.startMs, range.endMs);
    // The seeded till sells ~900 lines a day: repeat them into a busier day.
    QList<SaleRecord> busy;
    while (busy.size() < 3000) busy += sales;
    busy.resize(3000);
    const NameMap products = productNames(till.store->getProducts());
    const NameMap users = userNames(till.store->getAllUsers());
    for (auto _ : state)
        benchmark::DoNotOptimize(
            ReportService::buildDailySalesHistoryPdf(BusinessSettings{}, users, {}, day, {}, products, busy));
    state.SetLabel(std::to_string(busy.size()) + " lines");
}
BENCHMARK(BM_DailyHistoryPdf3000Lines)->Unit(benchmark::kMillisecond);

}  // namespace
