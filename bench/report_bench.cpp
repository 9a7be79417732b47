// Report timings over a busy till (bench/busy_till.h). Build with -DKESTRAVA_BUILD_BENCH=ON and
// run kestrava_bench.
#include "app/db/database_helper.h"
#include "app/services/reports/insights.h"
#include "app/services/reports/period_report.h"
#include "app/utils/ledger/ledger_format.h"
#include "bench/busy_till.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace kestrava;

// Every report benchmark in the process shares one busy till, built lazily by get(). Because `now`
// is today at noon, the kept fixture and the period ranges stay the same for a whole day.
struct BusyTill {
    QTemporaryDir dir;
    std::unique_ptr<DatabaseHelper> store;
    std::int64_t now = kestrava::bench::busyTillNow();

    BusyTill() {
        kestrava::bench::keptBusyTill(dir.filePath("kestrava.db"), now);
        store = std::make_unique<DatabaseHelper>(dir.filePath("kestrava.db"));
    }
    static BusyTill& get() {
        static BusyTill till;
        return till;
    }
    // This is the window of period `p` that contains the calendar day of `now`.
    DateRange range(ReportPeriod p) const { return periodRange(p, localDate(now)); }
};

void BM_ReportsScreenFigures(benchmark::State& state) {
    auto& till = BusyTill::get();
    // DenseRange(0, 3) passes 0 to 3, so this runs over the first four ReportPeriod values.
    const auto period = static_cast<ReportPeriod>(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(loadPeriodSummary(*till.store, till.range(period)));
    state.SetLabel(periodName(period).toStdString());
}
BENCHMARK(BM_ReportsScreenFigures)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_InsightsFigures(benchmark::State& state) {
    auto& till = BusyTill::get();
    const auto period = static_cast<ReportPeriod>(state.range(0));
    // These are the same periods as the screen figures above, so the two timings can be compared
    // case by case.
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

// A busy day (~900 lines), summed by the store and built as the history screen does.
void BM_DailyHistoryPdfBusyDay(benchmark::State& state) {
    auto& till = BusyTill::get();
    // The seed spreads lines evenly over 1,095 days, about 913 a day, so any full day three days
    // back holds roughly 900 lines.
    const QDate day = localDate(till.now).addDays(-3);
    for (auto _ : state) benchmark::DoNotOptimize(makeDailyHistoryFile(*till.store, day));
    const DateRange range = dayRange(day);
    // This count runs after the timed loop, so it only labels the case and is not timed.
    state.SetLabel(std::to_string(till.store->getSalesBetween(range.startMs, range.endMs).size()) +
                   " lines");
}
BENCHMARK(BM_DailyHistoryPdfBusyDay)->Unit(benchmark::kMillisecond);

}  // namespace
