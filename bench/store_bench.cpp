// Store timings at shop scale. Build with -DKESTRAVA_BUILD_BENCH=ON and run kestrava_bench.
#include "app/db/database_helper.h"
#include "bench/kept_fixture.h"

#include <benchmark/benchmark.h>

#include <QTemporaryDir>
#include <QUuid>

#include <memory>
#include <random>

namespace {

using kestrava::DatabaseHelper;
using kestrava::SaleRecord;

constexpr std::int64_t kLines = 1'000'000;
constexpr std::int64_t kStart = 1'640'995'200'000;  // 2022-01-01
// Leap days are ignored. The spacing between seeded lines is 94,608,000,000 / 1,000,000 = 94,608
// ms.
constexpr std::int64_t kThreeYears = 3LL * 365 * 86'400'000;
// A 30-day window of 2,592,000,000 ms covers about 2,592,000,000 / 94,608 ≈ 27,400 seeded lines.
constexpr std::int64_t kMonth = 30LL * 86'400'000;

// This writes a sales row directly with synced and voided set to 0 and prev_hash taken as bound,
// with no work by DatabaseHelper. It is the baseline against which insertSale is compared.
const char* kPlainInsert =
    "INSERT INTO sales (sale_uuid, product_id, qty, currency_used, rate_at_sale, "
    "total_usd_equiv, ecocash_code, timestamp, cashier_id, prev_hash, synced, voided, "
    "void_reason, voided_at, sale_group_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, NULL, "
    "NULL, ?)";

// The product id cycles from 1 to 60 with the timestamp. Each call makes a fresh group UUID, so
// every line is its own sale group.
SaleRecord sampleLine(std::int64_t ts) {
    SaleRecord r;
    r.productId = ts % 60 + 1;
    r.qty = 2;
    r.currencyUsed = "ZAR";
    r.rateAtSale = 18.5;
    r.totalUsdEquiv = 2.5;
    r.ecocashCode = "CASH";
    r.timestamp = ts;
    r.cashierId = 2;
    r.saleGroupId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return r;
}

// A new sale_uuid is made per row. saleGroupId is dereferenced, so the record must carry one;
// sampleLine always sets it.
void plainInsert(kestrava::db::Connection& conn, const SaleRecord& r) {
    conn.cached(kPlainInsert)
        .bind(1, QUuid::createUuid().toString(QUuid::WithoutBraces))
        .bind(2, r.productId)
        .bind(3, r.qty)
        .bind(4, r.currencyUsed)
        .bind(5, r.rateAtSale)
        .bind(6, r.totalUsdEquiv)
        .bind(7, r.ecocashCode)
        .bind(8, r.timestamp)
        .bind(9, r.cashierId)
        .bind(10, "0000000000000000000000000000000000000000000000000000000000000000")
        .bind(11, *r.saleGroupId)
        .run();
}

// One database of a million lines over three years, built once for all benchmarks.
struct BigShop {
    QTemporaryDir dir;
    std::unique_ptr<DatabaseHelper> store;

    BigShop() {
        const QString path = dir.filePath("kestrava.db");
        kestrava::bench::keptFixture(path, "store-1m-v1", [](const QString& at) {
            DatabaseHelper seeded(at);
            auto& conn = seeded.database();
            // All seeding runs in one transaction, committed once at the end.
            auto tx = seeded.transaction();
            for (std::int64_t i = 0; i < kLines; ++i)
                plainInsert(conn, sampleLine(kStart + i * (kThreeYears / kLines)));
            // The credit entries below pick customer ids from 1 to 5000. They rely on these 5000
            // customers, inserted into a fresh store, receiving exactly those ids.
            for (int c = 0; c < 5000; ++c) {
                seeded.insertCustomer(kestrava::Customer{
                    {std::nullopt, QString("Customer %1").arg(c), "", "", kStart}});
            }
            // The fixed seed makes every seeding identical. About two thirds of the entries are
            // SALE (rng() % 3 != 0) and the rest are PAYMENT.
            std::mt19937 rng(42);
            for (int e = 0; e < 100'000; ++e) {
                const auto customer = static_cast<std::int64_t>(rng() % 5000) + 1;
                const bool sale = rng() % 3 != 0;
                seeded.insertCreditEntry(kestrava::CreditEntry{
                    std::nullopt, customer, sale ? "SALE" : "PAYMENT", 5.0, "USD", 1.0, "", {}, 2,
                    sale ? std::optional<std::int64_t>(kStart + e) : std::nullopt, kStart + e});
            }
            tx.commit();
        });
        // The store is opened only after the fixture file is in place at `path`.
        store = std::make_unique<DatabaseHelper>(path);
    }
    static BigShop& get() {
        static BigShop shop;
        return shop;
    }
};

void BM_InsertSale(benchmark::State& state) {
    auto& shop = BigShop::get();
    // Timestamps continue from the end of the seeded three years, so the new lines come after
    // every existing one.
    std::int64_t ts = kStart + kThreeYears;
    for (auto _ : state) {
        state.PauseTiming();
        // Opening the transaction is kept out of the timing. The transaction is never committed,
        // so these lines do not remain in the store.
        auto tx = shop.store->transaction();
        state.ResumeTiming();
        // Rolled back at the end of the round, so every round sees the same million lines.
        for (int i = 0; i < 1000; ++i) shop.store->insertSale(sampleLine(++ts));
    }
    // Each round inserts 1,000 lines, so the reported rate is lines per second.
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_InsertSale)->Unit(benchmark::kMillisecond);

void BM_PlainPreparedInsert(benchmark::State& state) {
    auto& shop = BigShop::get();
    auto& conn = shop.store->database();
    std::int64_t ts = kStart + kThreeYears;
    for (auto _ : state) {
        state.PauseTiming();
        auto tx = shop.store->transaction();
        state.ResumeTiming();
        // These are the same rows as BM_InsertSale, but they go through the bare statement, so the
        // gap between the two is the cost of insertSale's own work.
        for (int i = 0; i < 1000; ++i) plainInsert(conn, sampleLine(++ts));
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_PlainPreparedInsert)->Unit(benchmark::kMillisecond);

void BM_GetSalesBetweenOneMonth(benchmark::State& state) {
    auto& shop = BigShop::get();
    // The window starts twelve 30-day months after kStart, well inside the seeded span.
    const std::int64_t from = kStart + 12 * kMonth;
    std::size_t rows = 0;
    for (auto _ : state) {
        const auto lines = shop.store->getSalesBetween(from, from + kMonth);
        rows = static_cast<std::size_t>(lines.size());
        benchmark::DoNotOptimize(lines);
    }
    // This reports the row count of the last round, about 27,400 by the spacing above.
    state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_GetSalesBetweenOneMonth)->Unit(benchmark::kMillisecond);

void BM_GetSalesLatest100(benchmark::State& state) {
    auto& shop = BigShop::get();
    for (auto _ : state) benchmark::DoNotOptimize(shop.store->getSales(2));
}
BENCHMARK(BM_GetSalesLatest100)->Unit(benchmark::kMillisecond);

void BM_GetCustomerSummaries(benchmark::State& state) {
    auto& shop = BigShop::get();
    for (auto _ : state) benchmark::DoNotOptimize(shop.store->getCustomerSummaries());
}
BENCHMARK(BM_GetCustomerSummaries)->Unit(benchmark::kMillisecond);

// One checkout's commit on disk: what a power cut must not lose.
void BM_CommitThreeLineSale(benchmark::State& state) {
    auto& shop = BigShop::get();
    // These timestamps start later than every seeded line.
    std::int64_t ts = kStart + 2 * kThreeYears;
    for (auto _ : state) {
        auto tx = shop.store->transaction();
        for (int i = 0; i < 3; ++i) {
            shop.store->insertSale(sampleLine(++ts));
            shop.store->decrementStock(1, 1);
        }
        // Unlike the rounds above, this commits. The lines and stock changes remain in the shared
        // BigShop store and make it larger for the benchmarks that run after this one.
        tx.commit();
    }
}
BENCHMARK(BM_CommitThreeLineSale)->Unit(benchmark::kMillisecond);

}  // namespace

namespace {

// The journal choice: the same three-line sale committed under each mode, both with
// synchronous=FULL, on a small file.
void BM_CommitSaleByJournalMode(benchmark::State& state) {
    // This uses its own small store rather than the million-line BigShop, so the file size does
    // not blur the journal comparison.
    QTemporaryDir dir;
    DatabaseHelper store(dir.filePath("kestrava.db"));
    // Arg 0 selects WAL and Arg 1 selects DELETE. The mode is set before the first transaction.
    store.database().exec(state.range(0) == 0 ? "PRAGMA journal_mode = WAL"
                                              : "PRAGMA journal_mode = DELETE");
    std::int64_t ts = kStart;
    for (auto _ : state) {
        auto tx = store.transaction();
        for (int i = 0; i < 3; ++i) {
            store.insertSale(sampleLine(++ts));
            store.decrementStock(1, 1);
        }
        // Every round ends in a real commit, which is the cost being compared between the two
        // modes.
        tx.commit();
    }
    state.SetLabel(state.range(0) == 0 ? "WAL" : "DELETE");
}
BENCHMARK(BM_CommitSaleByJournalMode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
