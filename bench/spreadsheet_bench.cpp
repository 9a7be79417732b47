// Spreadsheet timings over a busy till (bench/busy_till.h): a year of sale lines to CSV and to
// a workbook, and a 10,000-row catalogue previewed and imported.
#include "app/db/stocktake_store.h"
#include "app/db/database_helper.h"
#include "app/services/sheets/product_import.h"
#include "app/services/sheets/spreadsheet_export.h"
#include "app/services/stocktake/counts_file.h"
#include "app/utils/ledger/ledger_format.h"
#include "bench/busy_till.h"

#include <benchmark/benchmark.h>

#include <QDateTime>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace {

using namespace kestrava;

struct ExportTill {
    QTemporaryDir dir;
    std::unique_ptr<DatabaseHelper> store;
    std::int64_t now = kestrava::bench::busyTillNow();

    ExportTill() {
        kestrava::bench::keptBusyTill(dir.filePath("kestrava.db"), now);
        store = std::make_unique<DatabaseHelper>(dir.filePath("kestrava.db"));
    }
    static ExportTill& get() {
        static ExportTill till;
        return till;
    }
    // The whole three years: the million lines of the fixture.
    ExportRequest allLines() const {
        ExportRequest r;
        r.range =
            daysRange(localDate(now - kestrava::bench::kThreeYearsMs - 86'400'000), localDate(now));
        return r;
    }
};

void BM_ExportSalesLines(benchmark::State& state) {
    auto& till = ExportTill::get();
    const auto format = state.range(0) == 0 ? SheetFormat::Csv : SheetFormat::Xlsx;
    const QString path = till.dir.filePath(format == SheetFormat::Csv ? "lines.csv" : "lines.xlsx");
    for (auto _ : state)
        benchmark::DoNotOptimize(saveExport(*till.store, till.allLines(), format, path, till.now));
    state.SetLabel((format == SheetFormat::Csv ? "csv " : "xlsx ") +
                   std::to_string(QFileInfo(path).size() / (1024 * 1024)) + " MiB");
}
BENCHMARK(BM_ExportSalesLines)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->Iterations(1);

QByteArray catalogueCsv(int rows) {
    QByteArray csv = "Name;Barcode;Cost price;Price;Stock\r\n";
    for (int i = 0; i < rows; ++i)
        csv += QStringLiteral("Imported item %1;77%2;1,%3;2,%3;%4\r\n")
                   .arg(i)
                   .arg(i, 8, 10, QLatin1Char('0'))
                   .arg(i % 90 + 10)
                   .arg(i % 40)
                   .toUtf8();
    return csv;
}

void BM_PreviewCatalogue10k(benchmark::State& state) {
    auto& till = ExportTill::get();
    const QByteArray csv = catalogueCsv(10'000);
    for (auto _ : state)
        benchmark::DoNotOptimize(planProductImport(csv, "list.csv", till.store->getProducts()));
}
BENCHMARK(BM_PreviewCatalogue10k)->Unit(benchmark::kMillisecond);

void BM_ImportCatalogue10k(benchmark::State& state) {
    const QByteArray csv = catalogueCsv(10'000);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        DatabaseHelper store(dir.filePath("kestrava.db"));
        store.getProducts();  // created and seeded before the clock runs
        state.ResumeTiming();
        benchmark::DoNotOptimize(applyProductImport(store, csv, "list.csv"));
    }
}
BENCHMARK(BM_ImportCatalogue10k)->Unit(benchmark::kMillisecond)->Iterations(3);

// Apply of an open count of the same 10,000 products, every one counted (a third of them off
// by a few): the stock corrected and the record frozen in one transaction. Compared with
// BM_ImportCatalogue10k in the same run.
void BM_StocktakeApply10k(benchmark::State& state) {
    const QByteArray csv = catalogueCsv(10'000);
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        DatabaseHelper store(dir.filePath("kestrava.db"));
        applyProductImport(store, csv, "list.csv");
        const Stocktake count = StocktakeStore(store).start("Owner", true);
        store.database().exec(
            "UPDATE stocktake_lines SET expected = (SELECT qty_stock FROM products "
            "WHERE id = product_id), counted = MAX(0, (SELECT qty_stock FROM products WHERE "
            "id = product_id) - (product_id % 3)), counted_at = 1");
        state.ResumeTiming();
        StocktakeStore(store).apply(count.id, "Owner");
    }
}
BENCHMARK(BM_StocktakeApply10k)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
