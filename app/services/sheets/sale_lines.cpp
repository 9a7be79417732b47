#include "app/services/sheets/sale_lines.h"

#include "app/db/database_helper.h"
#include "app/db/sale_rows.h"

namespace kestrava {

namespace {
// A year of lines passes through once: a larger cache would only hold pages never read again.
constexpr int kLinesCacheKiB = 4 * 1024;
}  // namespace

void forEachSaleLine(DatabaseHelper& store, std::int64_t fromMs, std::int64_t toMs,
                     const std::function<void(const SaleRecord&)>& line) {
    DatabaseHelper::ReadSnapshot snapshot(store);
    db::Connection& conn = snapshot.connection();
    const db::CacheLimit cache(conn, kLinesCacheKiB);
    auto s = conn.prepare("SELECT " KESTRAVA_SALE_COLUMNS
                          " FROM sales WHERE timestamp >= ? AND timestamp < ? "
                          "ORDER BY timestamp, rowid");
    s.bind(1, fromMs).bind(2, toMs);
    while (s.step()) line(db::readSaleRow(s));
}

}  // namespace kestrava
