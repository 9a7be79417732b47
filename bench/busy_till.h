// A busy till for report timings: a million sale lines over three years ending at `now`, 2,000
// products and 20,000 expenses. Shared by the store and the screen benchmarks.
#pragma once

#include "app/db/database_helper.h"
#include "bench/kept_fixture.h"

#include <QDateTime>

#include <cstdint>
#include <random>

namespace kestrava::bench {

constexpr std::int64_t kBusyLines = 1'000'000;
constexpr std::int64_t kBusyProducts = 2'000;
constexpr std::int64_t kBusyExpenses = 20'000;
constexpr std::int64_t kThreeYearsMs = 3LL * 365 * 86'400'000;

inline void seedBusyTill(DatabaseHelper& store, std::int64_t now) {
    auto& conn = store.database();
    auto tx = store.transaction();
    std::mt19937 rng(7);
    for (std::int64_t p = 1; p <= kBusyProducts; ++p) {
        Product product;
        product.name = QStringLiteral("Product %1").arg(p);
        product.costPriceUsd = 1.0 + static_cast<double>(p % 7);
        product.retailPriceUsd = 2.0 + static_cast<double>(p % 9);
        product.qtyStock = p % 50;
        store.insertProduct(product);
    }
    auto insert = conn.prepare(
        "INSERT INTO sales (sale_uuid, product_id, qty, currency_used, rate_at_sale, "
        "total_usd_equiv, "
        "ecocash_code, timestamp, cashier_id, prev_hash, synced, voided, void_reason, voided_at, "
        "sale_group_id) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, NULL, 0, ?, NULL, NULL, NULL)");
    const std::int64_t start = now - kThreeYearsMs;
    static const char* const kCurrencies[] = {"USD", "ZAR", "ZiG"};
    static const char* const kPayments[] = {"CASH", "CASH", "CREDIT", "MP240611.1200.A12345"};
    for (std::int64_t i = 0; i < kBusyLines; ++i) {
        insert.reset();
        insert.bind(1, QStringLiteral("line-%1").arg(i))
            .bind(2, static_cast<std::int64_t>(rng() % kBusyProducts) + 1)
            .bind(3, static_cast<std::int64_t>(rng() % 4) + 1)
            .bind(4, kCurrencies[i % 3])
            .bind(5, 1.0 + static_cast<double>(i % 3) * 12.0)
            .bind(6, 0.5 + static_cast<double>(rng() % 2000) / 100.0)
            .bind(7, kPayments[i % 4])
            .bind(8, start + i * (kThreeYearsMs / kBusyLines))
            .bind(9, static_cast<std::int64_t>(2 + i % 4))
            .bind(10, static_cast<std::int64_t>(i % 50 == 0 ? 1 : 0))
            .run();
    }
    for (std::int64_t e = 0; e < kBusyExpenses; ++e) {
        Expense expense;
        expense.description = QStringLiteral("Expense %1").arg(e);
        expense.currencyUsed = QStringLiteral("USD");
        expense.amountUsdEquiv = 3.0 + static_cast<double>(e % 40);
        expense.timestamp = start + e * (kThreeYearsMs / kBusyExpenses);
        store.insertExpense(expense);
    }
    tx.commit();
}

// Today at noon: a "now" that stays the same all day, so a kept busy till serves every run.
inline std::int64_t busyTillNow() {
    return QDateTime(QDate::currentDate(), QTime(12, 0)).toMSecsSinceEpoch();
}

// A busy till ending at `now` at `path` (seeded once per `now` when fixtures are kept).
inline void keptBusyTill(const QString& path, std::int64_t now) {
    keptFixture(path, QStringLiteral("busy-till-v1-%1").arg(now), [now](const QString& at) {
        DatabaseHelper seeded(at);
        seedBusyTill(seeded, now);
    });
}

}  // namespace kestrava::bench
