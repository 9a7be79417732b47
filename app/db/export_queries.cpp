// The rows the spreadsheet exports list one by one.
#include "app/db/database_helper.h"

namespace kestrava {

namespace {
// Rows per page. A page with fewer rows than this ends the scan, so a range of exactly 8192 rows
// takes a third query that comes back empty.
constexpr int kPageRows = 4096;
}

void DatabaseHelper::forEachSaleBetween(std::int64_t fromMs, std::int64_t toMs,
                                        const std::function<void(const SaleRecord&)>& line) {
    // Keyset pages along the timestamp index: each page starts after the last line handed out,
    // so a checkout stored meanwhile neither repeats nor skips a line.
    std::int64_t afterTime = fromMs;
    // With afterTime at fromMs, a cursor of -1 lets the first page take rows stamped exactly
    // fromMs whose rowid is above -1. After that, the pair names the last row handed out.
    std::int64_t afterRow = -1;
    QList<SaleRecord> page;
    page.reserve(kPageRows);
    for (;;) {
        page.clear();
        {
            // The lock covers only the reading of one page. Each page's rows go to line after it
            // is released, so other locked calls can run between pages.
            std::lock_guard lock(mutex_);
            auto s = database().cached(
                "SELECT rowid, sale_uuid, product_id, qty, currency_used, rate_at_sale, "
                "total_usd_equiv, ecocash_code, timestamp, cashier_id, voided, void_reason, "
                "voided_at, sale_group_id FROM sales "
                "WHERE timestamp >= ? AND timestamp < ? AND (timestamp, rowid) > (?, ?) "
                "ORDER BY timestamp, rowid LIMIT ?");
            s.bind(1, afterTime)
                .bind(2, toMs)
                .bind(3, afterTime)
                .bind(4, afterRow)
                .bind(5, kPageRows);
            while (s.step()) {
                SaleRecord r;
                afterRow = s.int64(0);
                r.saleUuid = s.optText(1);
                r.productId = s.int64(2);
                r.qty = s.int64(3);
                r.currencyUsed = s.text(4);
                r.rateAtSale = s.real(5);
                r.totalUsdEquiv = s.real(6);
                r.ecocashCode = s.text(7);
                r.timestamp = s.int64(8);
                r.cashierId = s.int64(9);
                // Only a non-NULL 1 counts as voided. NULL, 0 and any other value read as not
                // voided.
                r.voided = !s.isNull(10) && s.int64(10) == 1;
                r.voidReason = s.optText(11);
                r.voidedAt = s.optInt64(12);
                r.saleGroupId = s.optText(13);
                // Updating the cursor from every row leaves it on the page's last row, which is
                // what the next page's (timestamp, rowid) test continues from.
                afterTime = r.timestamp;
                page.append(std::move(r));
            }
        }
        for (const SaleRecord& r : page) line(r);
        // A full page may have more rows behind it. For 5000 rows, the first page holds 4096 and
        // the second holds 904, which stops the loop.
        if (page.size() < kPageRows) return;
    }
}

}  // namespace kestrava
