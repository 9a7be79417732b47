// Sync import and export at scale: 100,000 sales into a store holding 1,000,000 lines, against
// a plain prepared INSERT of the same rows; and sealing 100,000 unsynced sales.
#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/services/sync/sync_container.h"
#include "app/services/sync/sync_payloads.h"
#include "app/services/sync/sync_secret_store.h"
#include "app/services/sync/sync_service.h"
#include "bench/kept_fixture.h"

#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

using namespace kestrava;

namespace {

constexpr int kExisting = 1'000'000;
constexpr int kImported = 100'000;

// Answers sync prompts without a person. The passphrase is always "bench", pickFile returns
// whatever `file` holds (nothing by default), and the other callbacks do nothing.
class QuietUi final : public SyncUi {
public:
    std::optional<QByteArray> file;
    std::optional<QString> askPassphrase() override { return QStringLiteral("bench"); }
    std::optional<QByteArray> pickFile() override { return file; }
    void fileReady(const QString&, const QString&) override {}
    void keyKeptForThisRunOnly() override {}
};

// When i % 3 is not zero the sale is in USD at rate 1.0; otherwise it is in ZAR at 18.5. For
// example, i = 7 gives qty 3, USD and 3.75. The timestamp offset is i ms, so distinct values of i
// give distinct timestamps, and every call makes fresh UUIDs.
SaleRecord makeSale(int i, std::int64_t productId, bool synced) {
    SaleRecord s;
    s.saleUuid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    s.productId = productId;
    s.qty = 1 + i % 5;
    s.currencyUsed = i % 3 ? "USD" : "ZAR";
    s.rateAtSale = i % 3 ? 1.0 : 18.5;
    s.totalUsdEquiv = 1.25 * s.qty;
    s.ecocashCode = "CASH";
    s.timestamp = 1'700'000'000'000 + i;
    s.cashierId = 2;
    s.synced = synced;
    s.saleGroupId = QUuid::createUuid().toString(QUuid::WithoutBraces);
    return s;
}

// A store with one product and `lines` sales rows, written with plain inserts (no chain).
void seed(DatabaseHelper& store, int lines, bool synced) {
    Product p;
    p.name = "Bread";
    p.retailPriceUsd = 1.25;
    // The product is inserted before the transaction begins, and its id is used for every line.
    const std::int64_t id = store.insertProduct(p);
    auto tx = store.transaction();
    auto& db = store.database();
    for (int i = 0; i < lines; ++i) {
        const SaleRecord s = makeSale(i, id, synced);
        auto st = db.cached("INSERT INTO sales (sale_uuid, product_id, qty, currency_used, rate_at_sale, "
                            "total_usd_equiv, ecocash_code, timestamp, cashier_id, prev_hash, synced, voided, "
                            "void_reason, voided_at, sale_group_id) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
        // Voided is bound to 0, the void reason and time to NULL, and synced follows the `synced`
        // argument.
        st.bind(1, *s.saleUuid).bind(2, s.productId).bind(3, s.qty).bind(4, s.currencyUsed)
            .bind(5, s.rateAtSale).bind(6, s.totalUsdEquiv).bind(7, s.ecocashCode).bind(8, s.timestamp)
            .bind(9, s.cashierId).bind(10, QStringLiteral("x")).bind(11, s.synced ? 1 : 0).bind(12, 0)
            .bindNull(13).bindNull(14).bind(15, *s.saleGroupId);
        st.run();
    }
    // One commit covers all the rows, so seeding a million lines costs a single commit.
    tx.commit();
}

QList<SaleRecord> incoming() {
    QList<SaleRecord> sales;
    sales.reserve(kImported);
    // Indices start at kExisting, so these timestamps follow the existing million. All lines name
    // product 1, which relies on seed's single product taking id 1 in a fresh store.
    for (int i = 0; i < kImported; ++i) sales.append(makeSale(kExisting + i, 1, false));
    return sales;
}

// The million synced lines an import meets, on a fresh copy for every round.
void keptExisting(const QString& path) {
    // The fixture is seeded once with synced = true. Each caller gets its own copy at `path`.
    kestrava::bench::keptFixture(path, QStringLiteral("sync-existing-1m-v1"), [](const QString& at) {
        DatabaseHelper seeded(at);
        seed(seeded, kExisting, true);
    });
}

void BM_ImportSalesFile(benchmark::State& state) {
    MemorySecretStore secrets;
    // The payload is sealed once, outside the timing, with a key derived from the same passphrase
    // that QuietUi gives.
    const QByteArray sealed = sealPayload(salesPayloadJson(incoming()), KeyManager::deriveKey("bench"));
    for (auto _ : state) {
        // Each round sets up, untimed, a fresh copy of the fixture, so every import meets exactly
        // a million existing lines.
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = dir.filePath("kestrava.db");
        keptExisting(path);
        DatabaseHelper store(path);
        QuietUi ui;
        SyncService sync(ui, &store, &secrets);
        // The key is made before the clock resumes, so only the import itself is timed.
        sync.ensureKey();
        state.ResumeTiming();
        const SalesImportResult r = sync.importSalesFromBytes(sealed);
        // The case is marked failed unless all 100,000 incoming sales are reported imported.
        if (r.importedCount != kImported) state.SkipWithError("not all imported");
    }
}

// This is the baseline: the same 100,000 rows inserted straight into a fresh copy of the fixture,
// with no unsealing. The shorter column list leaves prev_hash, voided and the other columns to the
// table's defaults.
void BM_PlainInsertOfImportRows(benchmark::State& state) {
    const QList<SaleRecord> sales = incoming();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = dir.filePath("kestrava.db");
        keptExisting(path);
        DatabaseHelper store(path);
        state.ResumeTiming();
        auto tx = store.transaction();
        auto& db = store.database();
        for (const SaleRecord& s : sales) {
            auto st = db.cached("INSERT INTO sales (sale_uuid, product_id, qty, currency_used, rate_at_sale, "
                                "total_usd_equiv, ecocash_code, timestamp, cashier_id, synced) "
                                "VALUES (?,?,?,?,?,?,?,?,?,?)");
            st.bind(1, *s.saleUuid).bind(2, s.productId).bind(3, s.qty).bind(4, s.currencyUsed)
                .bind(5, s.rateAtSale).bind(6, s.totalUsdEquiv).bind(7, s.ecocashCode).bind(8, s.timestamp)
                .bind(9, s.cashierId).bind(10, 0);
            st.run();
        }
        tx.commit();
    }
}

void BM_ExportUnsyncedSales(benchmark::State& state) {
    QTemporaryDir dir;
    DatabaseHelper store(dir.filePath("kestrava.db"));
    // All setup happens once, before the rounds: 100,000 unsynced sales, a key, and an output
    // folder inside the temporary directory.
    seed(store, kImported, false);
    MemorySecretStore secrets;
    QuietUi ui;
    SyncService sync(ui, &store, &secrets);
    sync.setSaveFolder(dir.filePath("out"));
    sync.ensureKey();
    // Each round runs a full export of the unsynced sales over the same store.
    for (auto _ : state) benchmark::DoNotOptimize(sync.exportUnsyncedSales("Bench"));
}

}  // namespace

// One round each is enough, since a single round already moves 100,000 rows.
BENCHMARK(BM_ImportSalesFile)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlainInsertOfImportRows)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ExportUnsyncedSales)->Unit(benchmark::kMillisecond)->Iterations(3);
