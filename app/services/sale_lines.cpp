/*
 * Streams the sale lines whose timestamp falls in [fromMs, toMs) to a callback, one record at a
 * time, in timestamp order. For a file-backed store it reads through a second, read-only SQLite
 * connection. An in-memory store cannot be seen by another connection, so its lines come from
 * getSalesBetween instead.
 */
#include "app/services/sale_lines.h"

#include "app/db/database_helper.h"

namespace kestrava {

void forEachSaleLine(DatabaseHelper& store, std::int64_t fromMs, std::int64_t toMs,
                     const std::function<void(const SaleRecord&)>& line) {
    if (store.path() == QLatin1String(":memory:")) {
        for (const SaleRecord& r : store.getSalesBetween(fromMs, toMs)) line(r);
        return;
    }
    store.database();  // the file exists, upgraded, before a second connection reads it
    sqlite3* handle = nullptr;
    const int rc =
        sqlite3_open_v2(store.path().toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr);
    db::Connection conn(handle);
    if (rc != SQLITE_OK) conn.fail(rc);
    sqlite3_extended_result_codes(handle, 1);
    // A writer holding the lock makes steps wait up to 5000 ms before failing, instead of failing
    // at once.
    sqlite3_busy_timeout(handle, 5000);
    // A negative cache_size is in KiB, so -4096 caps this connection's page cache at about 4 MiB.
    conn.exec("PRAGMA cache_size = -4096");
    auto s = conn.prepare(
        "SELECT sale_uuid, product_id, qty, currency_used, rate_at_sale, total_usd_equiv, "
        "ecocash_code, timestamp, cashier_id, voided, void_reason, voided_at, sale_group_id "
        "FROM sales WHERE timestamp >= ? AND timestamp < ? ORDER BY timestamp, rowid");
    // The window is half-open: a line stamped exactly toMs belongs to the next window. Rowid
    // breaks ties, so lines with equal timestamps keep insertion order.
    s.bind(1, fromMs).bind(2, toMs);
    // One record is reused for every row, and each of the thirteen selected columns is assigned on
    // every step.
    SaleRecord r;
    while (s.step()) {
        r.saleUuid = s.optText(0);
        r.productId = s.int64(1);
        r.qty = s.int64(2);
        r.currencyUsed = s.text(3);
        r.rateAtSale = s.real(4);
        r.totalUsdEquiv = s.real(5);
        r.ecocashCode = s.text(6);
        r.timestamp = s.int64(7);
        r.cashierId = s.int64(8);
        // A NULL voided column, or any value other than 1, reads as not voided.
        r.voided = !s.isNull(9) && s.int64(9) == 1;
        r.voidReason = s.optText(10);
        r.voidedAt = s.optInt64(11);
        r.saleGroupId = s.optText(12);
        line(r);
    }
}

}  // namespace kestrava
