// The safety net at shop scale: the journal check and a verified backup of a million lines,
// a sale while a backup runs, and a day's cash-up. Run kestrava_bench --benchmark_filter=Safety.
#include "app/db/database_helper.h"
#include "app/db/database_files.h"
#include "app/services/safety/backup_service.h"
#include "app/services/reports/cashup_service.h"
#include "app/services/safety/journal_check.h"
#include "bench/busy_till.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace {

using namespace kestrava;

constexpr std::int64_t kLines = 1'000'000;
const QDate kBusyDay(2024, 6, 14);

// A million chained lines over about three years, the last 3,000 on one busy day; built once.
struct ChainedShop {
    QTemporaryDir dir;
    std::unique_ptr<DatabaseHelper> store;
    ChainedShop() {
        const QString path = dir.filePath("kestrava.db");
        bench::keptFixture(path, QStringLiteral("chained-1m-v1"), [](const QString& at) {
            DatabaseHelper seeded(at);
            seedChained(seeded);
        });
        store = std::make_unique<DatabaseHelper>(path);
    }

    static void seedChained(DatabaseHelper& seeded) {
        const std::int64_t start = QDate(2021, 6, 1).startOfDay().toMSecsSinceEpoch();
        const std::int64_t dayStart = kBusyDay.startOfDay().toMSecsSinceEpoch();
        auto tx = seeded.transaction();
        for (std::int64_t i = 0; i < kLines; ++i) {
            const bool busy = i >= kLines - 3000;
            SaleRecord r;
            r.productId = i % 60 + 1;
            r.qty = 1 + i % 3;
            static const char* currencies[] = {"USD", "ZAR", "ZiG"};
            r.currencyUsed = currencies[i % 3];
            r.rateAtSale = i % 3 == 0 ? 1.0 : i % 3 == 1 ? 18.5 : 26.75;
            r.totalUsdEquiv = 1.25 * static_cast<double>(r.qty);
            r.ecocashCode = i % 5 == 0 ? "CREDIT" : i % 4 == 0 ? "MP24061412" : "CASH";
            r.timestamp = busy ? dayStart + (i - (kLines - 3000)) * 20'000 : start + i * 90'000;
            r.cashierId = 2 + i % 2;
            r.saleGroupId = QStringLiteral("g%1").arg(i / 3);
            seeded.insertSale(r);
        }
        tx.commit();
    }
};

ChainedShop& shop() {
    static ChainedShop s;
    return s;
}

void SafetyJournalCheck1M(benchmark::State& state) {
    auto& s = shop();
    for (auto _ : state) {
        const JournalReport r = checkSalesJournalFile(s.store->path());
        if (!r.intact() || r.lines != kLines) state.SkipWithError("journal not intact");
    }
}
BENCHMARK(SafetyJournalCheck1M)->Unit(benchmark::kMillisecond)->Iterations(2);

// A verified backup (copy, integrity_check, journal check, counts, rename) while a till keeps
// selling; reports the slowest sale commit seen meanwhile.
void SafetyBackup1MWithSales(benchmark::State& state) {
    auto& s = shop();
    QTemporaryDir out;
    double slowestMs = 0;
    std::int64_t sold = 0;
    for (auto _ : state) {
        std::atomic<bool> done = false;
        std::thread till([&] {
            DatabaseHelper other(s.store->path());
            std::int64_t t = QDateTime::currentMSecsSinceEpoch();
            while (!done) {
                SaleRecord r;
                r.productId = 1;
                r.qty = 1;
                r.currencyUsed = "USD";
                r.totalUsdEquiv = 1.25;
                r.ecocashCode = "CASH";
                r.timestamp = ++t;
                r.cashierId = 2;
                const auto begin = std::chrono::steady_clock::now();
                other.insertSale(r);
                const double ms = std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - begin)
                                      .count();
                slowestMs = std::max(slowestMs, ms);
                ++sold;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
        });
        const BackupResult r = BackupService(s.store->path()).backup(out.path());
        done = true;
        till.join();
        if (!r.ok) state.SkipWithError(r.message.toStdString().c_str());
        state.counters["file_MB"] = static_cast<double>(QFileInfo(r.path).size()) / 1e6;
    }
    state.counters["slowest_sale_ms"] = slowestMs;
    state.counters["sales_during"] = static_cast<double>(sold);
}
BENCHMARK(SafetyBackup1MWithSales)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void SafetyCashup3000Lines(benchmark::State& state) {
    auto& s = shop();
    for (auto _ : state) {
        const Cashup c = buildCashup(*s.store, kBusyDay);
        if (c.sales + c.voids != 3000) state.SkipWithError("unexpected day");
        benchmark::DoNotOptimize(c.totalUsd);
    }
}
BENCHMARK(SafetyCashup3000Lines)->Unit(benchmark::kMillisecond);

// The damage check an import runs before it writes, on the busy till of the report benchmarks:
// Arg 0 the quick check of the whole file, Arg 1 the full check of the tables an import writes
// (sales, products, rates) and their indexes, which also finds an index that disagrees with its
// table.
void SafetyImportDamageCheck1M(benchmark::State& state) {
    static QTemporaryDir dir;
    static std::unique_ptr<DatabaseHelper> store = [] {
        bench::keptBusyTill(dir.filePath("kestrava.db"), bench::busyTillNow());
        auto s = std::make_unique<DatabaseHelper>(dir.filePath("kestrava.db"));
        s->database().exec("PRAGMA wal_checkpoint(TRUNCATE)");
        return s;
    }();
    for (auto _ : state) {
        const auto problem =
            state.range(0) == 0
                ? store->checkIntegrity()
                : checkTablesIntegrity(*store, {QStringLiteral("sales"), QStringLiteral("products"),
                                               QStringLiteral("rates")});
        if (problem) state.SkipWithError("damaged");
    }
}
BENCHMARK(SafetyImportDamageCheck1M)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
