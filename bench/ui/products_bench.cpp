// Catalogue screens at shop scale: 10,000 products. The products tab's load and first paint,
// a keystroke in the stock view's search, and saving an edited product with the list's reload.
// Build with -DKESTRAVA_BUILD_BENCH=ON and run kestrava_ui_bench --benchmark_filter=Catalogue.
#include "app/db/stocktake_store.h"
#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/screens/catalogue/admin_products_screen.h"
#include "app/screens/catalogue/cashier_stock_screen.h"
#include "app/screens/catalogue/stocktake/stocktake_model.h"
#include "app/screens/catalogue/stocktake/stocktake_screen.h"

#include "bench/ui/ui_bench.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QListView>
#include <QTableView>
#include <QTemporaryDir>

#include <algorithm>
#include <random>

namespace {

using kestrava::bench::hostWindow;
using kestrava::bench::settleEvents;
using kestrava::bench::showAndPaint;
using kestrava::bench::timeKeystrokes;

using kestrava::AdminProductsScreen;
using kestrava::CashierStockScreen;
using kestrava::DatabaseHelper;
using kestrava::StocktakeModel;
using kestrava::StocktakeScreen;
using kestrava::StocktakeStore;

constexpr int kProducts = 10'000;

const char* const kBrands[] = {"Mazoe",  "Gold Leaf", "Pearl", "Red Seal", "Olivine",
                               "Lobels", "Dairibord", "Surf",  "Sunlight", "Colcom"};
const char* const kItems[] = {
    "Sugar",   "Maize Meal", "Cooking Oil", "Rice",      "Bread",  "Milk",          "Soap",
    "Candles", "Matches",    "Salt",        "Tea",       "Coffee", "Beans",         "Flour",
    "Juice",   "Soft Drink", "Biscuits",    "Margarine", "Eggs",   "Washing Powder"};
const char* const kSizes[] = {"500g", "1kg", "2kg", "5kg", "10kg", "1L", "2L", "750ml"};

// Its own store file; each benchmark points the process-wide store at it first, since the
// other screen benchmarks in this program use a store of their own.
struct Catalogue {
    QTemporaryDir dir;

    Catalogue() {
        kestrava::Platform p;
        p.clock = std::make_shared<kestrava::FakeClock>(1'760'000'000'000);
        p.folders = std::make_shared<kestrava::FixedFolders>(dir.path());
        p.preferences = std::make_shared<kestrava::MemoryStore>();
        p.version = QStringLiteral("bench");
        kestrava::setPlatform(p);
        use();
        DatabaseHelper& store = DatabaseHelper::instance();
        auto& conn = store.database();
        auto tx = store.transaction();
        std::mt19937 rng(11);
        for (int i = 0; i < kProducts; ++i) {
            const QString name = QStringLiteral("%1 %2 %3 #%4")
                                     .arg(QLatin1String(kBrands[rng() % std::size(kBrands)]),
                                          QLatin1String(kItems[rng() % std::size(kItems)]),
                                          QLatin1String(kSizes[rng() % std::size(kSizes)]))
                                     .arg(i);
            conn.cached(
                    "INSERT INTO products (name, cost_price_usd, retail_price_usd, qty_stock, "
                    "barcode, low_stock_threshold, expiry_date) VALUES (?, ?, ?, ?, ?, ?, ?)")
                .bind(1, name)
                .bind(2, 0.8)
                .bind(3, 1.0 + static_cast<double>(rng() % 2000) / 100.0)
                .bind(4, static_cast<std::int64_t>(rng() % 60))
                .bind(5, QString::asprintf("700%010d", i))
                .bind(6, i % 3 == 0 ? std::optional<std::int64_t>(5) : std::nullopt)
                .bind(7, i % 7 == 0
                             ? std::optional<std::int64_t>(1'760'000'000'000 + i * 3'600'000LL)
                             : std::nullopt)
                .run();
        }
        tx.commit();
    }
    void use() { DatabaseHelper::configureInstance(dir.filePath(kestrava::kDatabaseFileName)); }

    static Catalogue& get() {
        static Catalogue shop;
        shop.use();
        return shop;
    }
};

// loadData and the first paint of a products tab built beforehand.
void BM_CatalogueProductsLoadAndFirstPaint(benchmark::State& state) {
    Catalogue::get();
    for (auto _ : state) {
        state.PauseTiming();
        auto* screen = new AdminProductsScreen(&hostWindow());
        state.ResumeTiming();
        screen->loadData();
        showAndPaint(*screen);
        state.PauseTiming();
        benchmark::DoNotOptimize(screen->products().size());
        delete screen;
        settleEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CatalogueProductsLoadAndFirstPaint)->Unit(benchmark::kMillisecond);

// One keystroke in the stock view: typing "sugar 2kg" and deleting it again, each step
// refiltering the 10,000 rows and repainting the list.
void BM_CatalogueStockKeystroke(benchmark::State& state) {
    Catalogue::get();
    CashierStockScreen screen(&hostWindow());
    screen.loadData();
    showAndPaint(screen);
    settleEvents();
    QLineEdit* search = screen.searchField();
    QListView* list = screen.listView();
    const double worstMs = timeKeystrokes(state, *search, *list);
    state.counters["worst_ms"] = worstMs;
}
BENCHMARK(BM_CatalogueStockKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond);

// What "Save" in the edit dialog costs after the dialog closes: the update, the reload of all
// 10,000 products and the repaint of the list.
void BM_CatalogueSaveEditAndReload(benchmark::State& state) {
    Catalogue::get();
    AdminProductsScreen screen(&hostWindow());
    screen.loadData();
    showAndPaint(screen);
    settleEvents();
    int round = 0;
    for (auto _ : state) {
        kestrava::Product p = screen.products().at(round % 500);
        p.qtyStock += 1;
        ++round;
        DatabaseHelper::instance().updateProduct(p);
        screen.loadData();
        screen.listView()->repaint();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_CatalogueSaveEditAndReload)->Unit(benchmark::kMillisecond);

// The stocktake over the same 10,000 products, an open count of all of them. Compared in one
// run with BM_CatalogueProductsLoadAndFirstPaint and BM_CatalogueStockKeystroke.
void openCountOfAll() {
    DatabaseHelper& store = DatabaseHelper::instance();
    if (!StocktakeStore(store).openCount()) StocktakeStore(store).start(QStringLiteral("Owner"), true);
}

// loadData and the first paint of the count sheet built beforehand.
void BM_StocktakeSheetOpen10k(benchmark::State& state) {
    Catalogue::get();
    openCountOfAll();
    for (auto _ : state) {
        state.PauseTiming();
        auto* screen = new kestrava::StocktakeScreen(QStringLiteral("Owner"), &hostWindow());
        state.ResumeTiming();
        screen->loadData();
        showAndPaint(*screen);
        state.PauseTiming();
        benchmark::DoNotOptimize(screen->sheet()->rowCount());
        delete screen;
        settleEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StocktakeSheetOpen10k)->Unit(benchmark::kMillisecond);

// One scan (a barcode and Enter: the count written, its row updated, scrolled to and painted)
// or one typed count, alternately, across the sheet.
void BM_StocktakeScanOrTypedCount10k(benchmark::State& state) {
    Catalogue::get();
    openCountOfAll();
    kestrava::StocktakeScreen screen(QStringLiteral("Owner"), &hostWindow());
    screen.loadData();
    showAndPaint(screen);
    settleEvents();
    std::mt19937 rng(5);
    int round = 0;
    for (auto _ : state) {
        const int i = static_cast<int>(rng() % kProducts);
        if (round++ % 2 == 0) {
            screen.scanOrSearch(QString::asprintf("700%010d", i));
        } else {
            kestrava::StocktakeModel* sheet = screen.sheet();
            const int row = static_cast<int>(rng() % static_cast<unsigned>(sheet->rowCount()));
            sheet->setData(sheet->index(row, kestrava::StocktakeModel::CountedColumn),
                           QString::number(i % 50), Qt::EditRole);
        }
        screen.sheetView()->viewport()->repaint();
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_StocktakeScanOrTypedCount10k)->Unit(benchmark::kMillisecond);

}  // namespace

