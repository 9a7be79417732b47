// Credit book, customer account and money overview timings at shop scale: 5,000 customers with
// 100,000 credit entries (one customer with 2,000 of them) and 200 suppliers.
// Build with -DKESTRAVA_BUILD_BENCH=ON and run kestrava_ui_bench --benchmark_filter=Ledger.
#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/platform/preferences.h"
#include "app/screens/ledgers/credit/credit_book_screen.h"
#include "app/screens/ledgers/credit/customer_detail_screen.h"
#include "app/screens/ledgers/money_overview_screen.h"

#include "bench/ui/ui_bench.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>
#include <random>

namespace {

using kestrava::bench::hostWindow;
using kestrava::bench::settleEvents;
using kestrava::bench::showAndPaint;

using kestrava::DatabaseHelper;

constexpr int kCustomers = 5'000;
constexpr int kEntries = 100'000;
constexpr int kBusyCustomerEntries = 2'000;
constexpr int kSuppliers = 200;
constexpr std::int64_t kStart = 1'640'995'200'000;  // 2022-01-01
constexpr std::int64_t kDay = 86'400'000;
// Three 365-day years in milliseconds; every credit entry's timestamp is drawn from kStart to
// kStart + kSpan.
constexpr std::int64_t kSpan = 3LL * 365 * kDay;

const char* const kFirst[] = {"Tendai",   "Rudo",    "Farai",   "Chipo", "Nyasha", "Tariro",
                              "Blessing", "Tatenda", "Rumbi",   "Kuda",  "Tsitsi", "Simba",
                              "Vimbai",   "Tinashe", "Chiedza", "Munya"};
const char* const kLast[] = {"Moyo",  "Ncube", "Dube", "Sibanda", "Chikore", "Mutasa",
                             "Banda", "Phiri", "Zhou", "Marufu",  "Gumbo",   "Shumba"};

// One ledger for every benchmark here, behind DatabaseHelper::instance().
struct LedgerShop {
    QTemporaryDir dir;
    // One minute past the end of the span, so on the fake clock every seeded entry lies in the
    // past.
    std::int64_t now = kStart + kSpan + 60'000;
    // The random customer draw below starts at 2, so this id receives exactly the first
    // kBusyCustomerEntries entries and no others.
    std::int64_t busyCustomer = 1;

    // activate() runs first so that DatabaseHelper::instance() already points at this shop's file
    // when the inserts begin; all rows go in under one transaction.
    LedgerShop() {
        activate();
        DatabaseHelper& store = DatabaseHelper::instance();
        auto& conn = store.database();
        auto tx = store.transaction();
        // A fixed seed makes the same ledger on every run, so timings compare across runs.
        std::mt19937 rng(11);
        {
            auto s = conn.prepare(
                "INSERT INTO customers (name, phone, notes, created_at) VALUES (?, ?, '', ?)");
            for (int i = 0; i < kCustomers; ++i) {
                s.reset();
                // For i = 17 the name is kFirst[1], kLast[(17 / 16) % 12] = kLast[1] and the
                // suffix 17, giving "Rudo Ncube 17". The phone is "+263 77 1000017". The index
                // suffix keeps every name distinct.
                s.bind(1, QStringLiteral("%1 %2 %3")
                              .arg(QString::fromLatin1(kFirst[i % 16]),
                                   QString::fromLatin1(kLast[(i / 16) % 12]))
                              .arg(i))
                    .bind(2, QStringLiteral("+263 77 %1").arg(1000000 + i))
                    .bind(3, kStart)
                    .run();
            }
        }
        {
            auto s = conn.prepare(
                "INSERT INTO credit_entries (customer_id, type, amount_usd, currency_used, rate, "
                "description, "
                "sale_group_id, user_id, due_date, timestamp) VALUES (?, ?, ?, 'USD', 1.0, ?, "
                "NULL, 1, ?, ?)");
            std::uniform_int_distribution<int> customer(2, kCustomers);
            std::uniform_real_distribution<double> amount(0.5, 40.0);
            std::uniform_int_distribution<std::int64_t> when(0, kSpan);
            for (int i = 0; i < kEntries; ++i) {
                const std::int64_t id = i < kBusyCustomerEntries ? busyCustomer : customer(rng);
                // Two of every three entries are sales: i = 0 and 1 are SALE, i = 2 is PAYMENT,
                // and the pattern repeats.
                const bool sale = i % 3 != 2;
                const std::int64_t at = kStart + when(rng);
                s.reset();
                // Sales get a due date 14 days after their timestamp; payments bind std::nullopt
                // for it.
                s.bind(1, id)
                    .bind(2, sale ? "SALE" : "PAYMENT")
                    .bind(3, amount(rng))
                    .bind(4, sale ? QStringLiteral("Groceries") : QStringLiteral("Cash"))
                    .bind(5, sale ? std::optional<std::int64_t>(at + 14 * kDay) : std::nullopt)
                    .bind(6, at)
                    .run();
            }
        }
        {
            auto p = conn.prepare(
                "INSERT INTO suppliers (name, phone, notes, created_at) VALUES (?, '', '', ?)");
            auto e = conn.prepare(
                "INSERT INTO supplier_entries (supplier_id, type, amount_usd, currency_used, rate, "
                "description, "
                "expense_id, timestamp) VALUES (?, ?, ?, 'USD', 1.0, 'Stock', NULL, ?)");
            // Counts from 1 because i is also bound as the supplier_id of that supplier's 20
            // entries.
            for (int i = 1; i <= kSuppliers; ++i) {
                p.reset();
                p.bind(1, QStringLiteral("Supplier %1").arg(i)).bind(2, kStart).run();
                for (int k = 0; k < 20; ++k) {
                    e.reset();
                    // Even k are PURCHASE and odd k are PAYMENT, with amounts 50 to 69 and
                    // timestamps one day apart from kStart.
                    e.bind(1, i)
                        .bind(2, k % 2 ? "PAYMENT" : "PURCHASE")
                        .bind(3, 50.0 + k)
                        .bind(4, kStart + k * kDay)
                        .run();
                }
            }
        }
        // Commits before ANALYZE, so the statistics cover the committed rows.
        tx.commit();
        conn.exec("ANALYZE");
    }

    // Points the process-wide store and platform at this shop (another benchmark file may
    // have pointed them elsewhere).
    void activate() {
        // Builds a fresh Platform on each call: a FakeClock fixed at now, folders inside the
        // temporary dir, and an in-memory preference store.
        kestrava::Platform p;
        p.clock = std::make_shared<kestrava::FakeClock>(now);
        p.folders = std::make_shared<kestrava::FixedFolders>(dir.path());
        p.preferences = std::make_shared<kestrava::MemoryStore>();
        p.version = QStringLiteral("bench");
        kestrava::setPlatform(p);
        // Set again on each call because the line above installs a new, empty MemoryStore.
        kestrava::Preferences::current().setLedgerSingleDeviceAck(true);
        DatabaseHelper::configureInstance(dir.filePath(kestrava::kDatabaseFileName));
    }

    static LedgerShop& get() {
        // A function-local static is built once, on the first get(), and is then shared by all
        // four benchmarks in this file.
        static LedgerShop shop;
        return shop;
    }
};

LedgerShop& activeShop() {
    LedgerShop& shop = LedgerShop::get();
    // Re-pointed on every use: the static may already exist while another file's benchmark has
    // since replaced the global platform and store.
    shop.activate();
    DatabaseHelper::instance().getCustomerSummaries();  // open the file outside the timing
    return shop;
}

// Building the screen, loading every customer summary and the first paint.
void BM_LedgerCreditBookOpen(benchmark::State& state) {
    activeShop();
    for (auto _ : state) {
        // Built inside the timing on each iteration; parented to the host window and deleted with
        // the timer paused.
        auto* screen = new kestrava::CreditBookScreen(true, 1, &hostWindow());
        screen->loadData();
        showAndPaint(*screen);
        // Reading the result, deleting the screen and settling events stay outside the measured
        // time.
        state.PauseTiming();
        benchmark::DoNotOptimize(screen->summaries().size());
        delete screen;
        settleEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LedgerCreditBookOpen)->Unit(benchmark::kMillisecond);

// One keystroke in the search field: refilter 5,000 customers and repaint.
void BM_LedgerCreditBookKeystroke(benchmark::State& state) {
    activeShop();
    // Built, loaded and painted once outside the loop, so only the refilter and repaint are timed.
    auto* screen = new kestrava::CreditBookScreen(true, 1, &hostWindow());
    screen->loadData();
    showAndPaint(*screen);
    const QStringList typed{QStringLiteral("t"), QStringLiteral("ta"), QStringLiteral("tar"),
                            QStringLiteral("ta")};
    int i = 0;
    for (auto _ : state) {
        // Cycles through four strings, so each step adds or removes one character: i = 0 gives
        // "t", 1 "ta", 2 "tar", 3 "ta", then back to "t".
        screen->setSearch(typed.at(i++ % typed.size()));
        screen->repaint();
        // Delivers the events queued by setSearch and repaint inside the timed region.
        QCoreApplication::processEvents();
    }
    delete screen;
    settleEvents();
}
BENCHMARK(BM_LedgerCreditBookKeystroke)->Unit(benchmark::kMillisecond);

// The account of the customer with 2,000 entries.
void BM_LedgerCustomerOpen(benchmark::State& state) {
    // The reference is kept to read busyCustomer, the account with 2,000 entries.
    const LedgerShop& shop = activeShop();
    for (auto _ : state) {
        auto* screen =
            new kestrava::CustomerDetailScreen(shop.busyCustomer, true, 1, &hostWindow());
        screen->loadData();
        showAndPaint(*screen);
        state.PauseTiming();
        benchmark::DoNotOptimize(screen->entries().size());
        delete screen;
        settleEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LedgerCustomerOpen)->Unit(benchmark::kMillisecond);

// Opening the money overview: the screen built, loaded and first painted per iteration, with
// teardown outside the timing as in the benchmarks above.
void BM_LedgerMoneyOverviewOpen(benchmark::State& state) {
    activeShop();
    for (auto _ : state) {
        auto* screen = new kestrava::MoneyOverviewScreen(1, &hostWindow());
        screen->loadData();
        showAndPaint(*screen);
        state.PauseTiming();
        // Reads the debtor list so its loading cannot be optimised away.
        benchmark::DoNotOptimize(screen->debtors().size());
        delete screen;
        settleEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LedgerMoneyOverviewOpen)->Unit(benchmark::kMillisecond);

}  // namespace
