// Point-of-sale timings at shop scale: a catalogue of 10,000 products and 1,000,000 sale lines.
// Build with -DKESTRAVA_BUILD_BENCH=ON and run kestrava_ui_bench.
#include "app/db/database_helper.h"
#include "app/models/sale_record.h"
#include "app/platform/platform.h"
#include "app/screens/till/cashier_pos_screen.h"
#include "app/screens/reports/sales_history_screen.h"
#include "app/services/checkout_service.h"

#include "bench/kept_fixture.h"
#include "bench/ui/ui_bench.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QListView>
#include <QPixmap>
#include <QTemporaryDir>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <random>

namespace {

using kestrava::bench::hostWindow;
using kestrava::bench::settleEvents;
using kestrava::bench::showAndPaint;
using kestrava::bench::timeKeystrokes;

using kestrava::CashierPosScreen;
using kestrava::DatabaseHelper;
using kestrava::SalesHistoryScreen;

constexpr int kProducts = 10'000;
constexpr std::int64_t kLines = 1'000'000;
constexpr std::int64_t kStart = 1'640'995'200'000;  // 2022-01-01
constexpr std::int64_t kThreeYears = 3LL * 365 * 86'400'000;
constexpr std::int64_t kAdminId = 1;
constexpr std::int64_t kCashierId = 2;

const char* const kBrands[] = {"Mazoe", "Gold Leaf", "Pearl", "Red Seal", "Olivine",
                               "Lobels", "Dairibord", "Surf", "Sunlight", "Colcom"};
const char* const kItems[] = {"Sugar", "Maize Meal", "Cooking Oil", "Rice", "Bread", "Milk",
                              "Soap", "Candles", "Matches", "Salt", "Tea", "Coffee", "Beans",
                              "Flour", "Juice", "Soft Drink", "Biscuits", "Margarine", "Eggs",
                              "Washing Powder"};
const char* const kSizes[] = {"500g", "1kg", "2kg", "5kg", "10kg", "1L", "2L", "750ml"};

// A 36-character key in the shape of a UUID, cheap to make a million of.
QString lineKey(std::int64_t i, char kind) {
    return QString::asprintf("%08llx-0000-4000-8%03x-%012llx", static_cast<long long>(i) >> 20,
                             static_cast<unsigned>(kind), static_cast<long long>(i));
}

// One shop for every benchmark: the store behind DatabaseHelper::instance(), filled with
// plain prepared INSERTs in one transaction. "Now" is a minute after the newest line, so
// today already has the day's share of sales.
struct BigShop {
    QTemporaryDir dir;
    std::int64_t now = kStart + kThreeYears + 60'000;

    BigShop() {
        kestrava::Platform p;
        p.clock = std::make_shared<kestrava::FakeClock>(now);
        p.folders = std::make_shared<kestrava::FixedFolders>(dir.path());
        p.preferences = std::make_shared<kestrava::MemoryStore>();
        p.version = QStringLiteral("bench");
        kestrava::setPlatform(p);
        const QString path = dir.filePath(kestrava::kDatabaseFileName);
        kestrava::bench::keptFixture(path, QStringLiteral("pos-1m-v1"), [this](const QString& at) {
            DatabaseHelper store(at);
            store.setRate(QStringLiteral("ZAR"), 18.5);
            store.setRate(QStringLiteral("ZiG"), 13.8);

            auto& conn = store.database();
            auto tx = store.transaction();
            std::mt19937 rng(7);
            for (int i = 0; i < kProducts; ++i) {
                const QString name = QStringLiteral("%1 %2 %3")
                                         .arg(QLatin1String(kBrands[rng() % std::size(kBrands)]),
                                              QLatin1String(kItems[rng() % std::size(kItems)]),
                                              QLatin1String(kSizes[rng() % std::size(kSizes)]));
                // Stock high enough for every checkout the benchmarks make.
                conn.cached("INSERT INTO products (name, cost_price_usd, retail_price_usd, qty_stock, "
                            "barcode, low_stock_threshold, expiry_date) VALUES (?, ?, ?, ?, ?, ?, ?)")
                    .bind(1, name)
                    .bind(2, 0.8)
                    .bind(3, 1.0 + static_cast<double>(rng() % 2000) / 100.0)
                    .bind(4, static_cast<std::int64_t>(i % 50 == 0 ? 3 : 10'000'000))
                    .bind(5, QString::asprintf("600%010d", i))
                    .bind(6, static_cast<std::int64_t>(5))
                    .bind(7, i % 97 == 0 ? std::optional<std::int64_t>(now + 3 * 86'400'000)
                                         : std::nullopt)
                    .run();
            }
            // Checkouts of one to five lines, alternating between the two users.
            const std::int64_t step = kThreeYears / kLines;
            std::int64_t i = 0;
            std::int64_t group = 0;
            while (i < kLines) {
                const std::int64_t lines = std::min<std::int64_t>(1 + group % 5, kLines - i);
                const QString groupId = lineKey(group, 'g');
                const std::int64_t ts = kStart + i * step;
                const std::int64_t cashier = group % 3 == 0 ? kAdminId : kCashierId;
                for (std::int64_t l = 0; l < lines; ++l, ++i) {
                    conn.cached("INSERT INTO sales (sale_uuid, product_id, qty, currency_used, "
                                "rate_at_sale, total_usd_equiv, ecocash_code, timestamp, cashier_id, "
                                "prev_hash, synced, voided, void_reason, voided_at, sale_group_id) "
                                "VALUES (?, ?, ?, 'USD', 1.0, ?, 'CASH', ?, ?, ?, 0, ?, ?, ?, ?)")
                        .bind(1, lineKey(i, 's'))
                        .bind(2, static_cast<std::int64_t>(rng() % kProducts + 1))
                        .bind(3, static_cast<std::int64_t>(1 + l))
                        .bind(4, 2.5 * static_cast<double>(1 + l))
                        .bind(5, ts)
                        .bind(6, cashier)
                        .bind(7, "0000000000000000000000000000000000000000000000000000000000000000")
                        .bind(8, static_cast<std::int64_t>(i % 400 == 0 ? 1 : 0))
                        .bind(9, i % 400 == 0 ? std::optional<QString>(QStringLiteral("Wrong item"))
                                              : std::nullopt)
                        .bind(10, i % 400 == 0 ? std::optional<std::int64_t>(ts + 60'000) : std::nullopt)
                        .bind(11, groupId)
                        .run();
                }
                ++group;
            }
            tx.commit();
        });
        DatabaseHelper::configureInstance(path);
    }

    static BigShop& get() {
        static BigShop shop;
        return shop;
    }
};

// With KESTRAVA_BENCH_SHOTS naming a folder, the first painted state of a screen is saved
// there as PNG, to check that the benchmark paints what a user would see.
void saveShot(QWidget& screen, const QString& name) {
    const QString folder = qEnvironmentVariable("KESTRAVA_BENCH_SHOTS");
    if (!folder.isEmpty()) screen.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// loadData and the first paint of a screen built beforehand (building it is timed apart).
void BM_PosLoadAndFirstPaint(benchmark::State& state) {
    BigShop::get();
    const bool admin = state.range(0) != 0;
    bool shot = false;
    for (auto _ : state) {
        state.PauseTiming();
        auto* screen = new CashierPosScreen(admin ? kAdminId : kCashierId, admin, &hostWindow());
        state.ResumeTiming();
        screen->loadData();
        showAndPaint(*screen);
        state.PauseTiming();
        benchmark::DoNotOptimize(screen->products().size());
        if (!shot) saveShot(*screen, admin ? QStringLiteral("pos_admin") : QStringLiteral("pos_cashier"));
        shot = true;
        delete screen;
        settleEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PosLoadAndFirstPaint)->ArgName("admin")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same with the screen's construction inside the timing.
void BM_PosOpen(benchmark::State& state) {
    BigShop::get();
    for (auto _ : state) {
        auto* screen = new CashierPosScreen(kCashierId, false, &hostWindow());
        screen->loadData();
        showAndPaint(*screen);
        state.PauseTiming();
        delete screen;
        settleEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PosOpen)->Unit(benchmark::kMillisecond);

// One keystroke: the search text one character longer (or shorter, going back), the list
// refiltered and repainted. Typing "sugar 2kg" and deleting it again covers the widest
// refilters: the first letter and the way back to the whole catalogue.
void BM_PosKeystroke(benchmark::State& state) {
    BigShop::get();
    CashierPosScreen screen(kCashierId, false, &hostWindow());
    screen.loadData();
    showAndPaint(screen);
    settleEvents();
    auto* search = screen.findChild<QLineEdit*>(QStringLiteral("productSearch"));
    auto* list = screen.findChild<QListView*>(QStringLiteral("productList"));
    if (!search || !list) {
        state.SkipWithError("search box or list not found");
        return;
    }
    const double worstMs = timeKeystrokes(state, *search, *list);
    search->setText(QStringLiteral("sugar 2"));
    list->repaint();
    saveShot(screen, QStringLiteral("pos_search"));
    state.counters["worst_ms"] = worstMs;
    state.counters["rows_all"] = static_cast<double>(screen.products().size());
}
BENCHMARK(BM_PosKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond);

// The sales history opened on the million-line store: built, loaded and painted.
void BM_SalesHistoryOpen(benchmark::State& state) {
    BigShop::get();
    const bool admin = state.range(0) != 0;
    std::size_t groups = 0;
    bool shot = false;
    for (auto _ : state) {
        auto* screen = new SalesHistoryScreen(admin ? std::nullopt
                                                    : std::optional<std::int64_t>(kCashierId),
                                              &hostWindow());
        screen->loadData();
        showAndPaint(*screen);
        state.PauseTiming();
        groups = static_cast<std::size_t>(screen->groups().size());
        if (!shot) saveShot(*screen, admin ? QStringLiteral("history_admin") : QStringLiteral("history_cashier"));
        shot = true;
        delete screen;
        settleEvents();
        state.ResumeTiming();
    }
    state.counters["cards"] = static_cast<double>(groups);
}
BENCHMARK(BM_SalesHistoryOpen)->ArgName("admin")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The store reads behind the screens above, apart from the widgets.
void BM_StoreReadsForScreens(benchmark::State& state) {
    BigShop::get();
    DatabaseHelper& store = DatabaseHelper::instance();
    for (auto _ : state) {
        switch (state.range(0)) {
        case 0: benchmark::DoNotOptimize(store.getProducts()); break;
        case 1: benchmark::DoNotOptimize(store.getSales()); break;
        case 2: benchmark::DoNotOptimize(store.getSales(kCashierId)); break;
        default: break;
        }
    }
}
// 0: getProducts (10,000), 1: getSales (latest 100), 2: getSales for one cashier.
BENCHMARK(BM_StoreReadsForScreens)->ArgName("read")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// A 30-line cash checkout through the checkout service, committed to disk, into the
// million-line store.
void BM_Checkout30Lines(benchmark::State& state) {
    auto& shop = BigShop::get();
    const QList<kestrava::Product> products = DatabaseHelper::instance().getProducts();
    kestrava::CheckoutService service(DatabaseHelper::instance());
    std::int64_t ts = shop.now;
    for (auto _ : state) {
        state.PauseTiming();
        kestrava::CheckoutRequest request;
        for (int i = 0; i < 30; ++i) {
            const auto& p = products.at((i * 331 + 1) % products.size());
            if (p.qtyStock < 1000) continue;
            request.items << kestrava::CartItem{p, 1 + i % 3};
        }
        while (request.items.size() < 30) request.items << kestrava::CartItem{products.at(1), 1};
        request.paymentMethod = QString::fromLatin1(kestrava::kPaymentCash);
        request.cashierId = kCashierId;
        request.timestamp = ++ts;
        state.ResumeTiming();
        benchmark::DoNotOptimize(service.record(request));
    }
}
BENCHMARK(BM_Checkout30Lines)->Unit(benchmark::kMillisecond);

}  // namespace
