// The sums behind the reports and the insights. Each runs as one query over the timestamp
// index, so a year of a busy till is summed in the database instead of being read into memory.
#include "app/db/database_helper.h"
#include "app/utils/ledger_format.h"

namespace kestrava {

namespace {
// A line counts as voided only when its flag is 1; NULL reads as not voided.
#define COMPLETED "(voided IS NOT 1)"
#define VOIDED "(voided = 1)"
}  // namespace

SalesTotals DatabaseHelper::getSalesTotalsBetween(std::int64_t fromMs, std::int64_t toMs) {
    std::lock_guard lock(mutex_);
    auto s = database().cached(
        "SELECT "
        "  COALESCE(SUM(CASE WHEN " COMPLETED
        " THEN 1 ELSE 0 END), 0),"
        "  COALESCE(SUM(CASE WHEN " COMPLETED
        " THEN total_usd_equiv ELSE 0 END), 0),"
        "  COALESCE(SUM(CASE WHEN " VOIDED
        " THEN 1 ELSE 0 END), 0),"
        "  COALESCE(SUM(CASE WHEN " VOIDED
        " THEN total_usd_equiv ELSE 0 END), 0),"
        "  COALESCE(SUM(CASE WHEN " COMPLETED
        " AND ecocash_code = 'CREDIT' THEN 1 ELSE 0 END), 0),"
        "  COALESCE(SUM(CASE WHEN " COMPLETED
        " AND ecocash_code = 'CREDIT' THEN total_usd_equiv"
        "               ELSE 0 END), 0) "
        "FROM sales WHERE timestamp >= ? AND timestamp < ?");
    s.bind(1, fromMs).bind(2, toMs);
    SalesTotals t;
    if (s.step()) {
        t.completedCount = s.int64(0);
        t.completedTotal = s.real(1);
        t.voidedCount = s.int64(2);
        t.voidedTotal = s.real(3);
        t.creditCount = s.int64(4);
        t.creditTotal = s.real(5);
    }
    return t;
}

ExpenseTotals DatabaseHelper::getExpenseTotalsBetween(std::int64_t fromMs, std::int64_t toMs) {
    std::lock_guard lock(mutex_);
    auto s = database().cached(
        "SELECT COUNT(*), COALESCE(SUM(amount_usd_equiv), 0) FROM expenses "
        "WHERE timestamp >= ? AND timestamp < ?");
    s.bind(1, fromMs).bind(2, toMs);
    ExpenseTotals t;
    if (s.step()) {
        t.count = s.int64(0);
        t.total = s.real(1);
    }
    return t;
}

CreditTotals DatabaseHelper::getCreditTotalsBetween(std::int64_t fromMs, std::int64_t toMs) {
    std::lock_guard lock(mutex_);
    auto s = database().cached(
        "SELECT COUNT(*), COALESCE(SUM(CASE WHEN type = 'PAYMENT' THEN amount_usd ELSE 0 END), 0) "
        "FROM credit_entries WHERE timestamp >= ? AND timestamp < ?");
    s.bind(1, fromMs).bind(2, toMs);
    CreditTotals t;
    if (s.step()) {
        t.rowCount = s.int64(0);
        t.payments = s.real(1);
    }
    return t;
}

QList<CashierTotal> DatabaseHelper::getCashierTotalsBetween(std::int64_t fromMs,
                                                            std::int64_t toMs) {
    std::lock_guard lock(mutex_);
    // The first line of a cashier: the earliest timestamp, then the earliest stored.
    auto s = database().cached(
        "SELECT cashier_id, COUNT(*), SUM(total_usd_equiv) "
        "FROM sales WHERE timestamp >= ? AND timestamp < ? AND " COMPLETED
        " "
        "GROUP BY cashier_id ORDER BY MIN(timestamp), MIN(rowid)");
    s.bind(1, fromMs).bind(2, toMs);
    QList<CashierTotal> result;
    while (s.step()) result.append({s.int64(0), s.int64(1), s.real(2)});
    return result;
}

QList<CurrencyAmount> DatabaseHelper::getCollectedByCurrencyBetween(std::int64_t fromMs,
                                                                    std::int64_t toMs,
                                                                    bool voided) {
    std::lock_guard lock(mutex_);
    const char* completedSql =
        "SELECT currency_used, SUM(total_usd_equiv * rate_at_sale) FROM sales "
        "WHERE timestamp >= ? AND timestamp < ? AND " COMPLETED
        " AND ecocash_code IS NOT 'CREDIT' "
        "GROUP BY currency_used ORDER BY MIN(timestamp), MIN(rowid)";
    const char* voidedSql =
        "SELECT currency_used, SUM(total_usd_equiv * rate_at_sale) FROM sales "
        "WHERE timestamp >= ? AND timestamp < ? AND " VOIDED
        " AND ecocash_code IS NOT 'CREDIT' "
        "GROUP BY currency_used ORDER BY MIN(timestamp), MIN(rowid)";
    auto s = database().cached(voided ? voidedSql : completedSql);
    s.bind(1, fromMs).bind(2, toMs);
    QList<CurrencyAmount> result;
    while (s.step()) result.append({s.text(0), s.real(1)});
    return result;
}

QList<ProductTotal> DatabaseHelper::getProductTotalsBetween(std::int64_t fromMs,
                                                            std::int64_t toMs) {
    std::lock_guard lock(mutex_);
    auto s = database().cached(
        "SELECT product_id, SUM(qty), SUM(total_usd_equiv) FROM sales "
        "WHERE timestamp >= ? AND timestamp < ? AND " COMPLETED
        " "
        "GROUP BY product_id ORDER BY MIN(timestamp), MIN(rowid)");
    s.bind(1, fromMs).bind(2, toMs);
    QList<ProductTotal> result;
    while (s.step()) result.append({s.int64(0), s.int64(1), s.real(2)});
    return result;
}

QList<DayRevenue> DatabaseHelper::getDailyRevenueBetween(std::int64_t fromMs, std::int64_t toMs) {
    // Sums per quarter hour of UTC in the database, then quarter hours into local days here.
    // Every time zone's offset is a whole number of quarter hours, so no quarter hour
    // straddles a local midnight, and only a few thousand rows leave the database.
    constexpr std::int64_t kQuarterHourMs = 15 * 60 * 1000;
    std::lock_guard lock(mutex_);
    auto s = database().cached(
        "SELECT timestamp / 900000 AS q, SUM(total_usd_equiv) FROM sales "
        "WHERE timestamp >= ? AND timestamp < ? AND " COMPLETED " GROUP BY q ORDER BY q");
    s.bind(1, fromMs).bind(2, toMs);
    QList<DayRevenue> result;
    std::int64_t nextMidnight = 0;
    while (s.step()) {
        const std::int64_t at = s.int64(0) * kQuarterHourMs;
        if (result.isEmpty() || at >= nextMidnight) {
            const QDate day = localDate(at);
            nextMidnight = localMidnightMs(day.addDays(1));
            if (result.isEmpty() || result.last().day != day) result.append({day, 0.0});
        }
        result.last().revenue += s.real(1);
    }
    return result;
}

StockTotals DatabaseHelper::getStockTotals() {
    std::lock_guard lock(mutex_);
    auto s = database().cached(
        "SELECT COALESCE(SUM(COALESCE(cost_price_usd, 0) * qty_stock), 0),"
        "       COALESCE(SUM(retail_price_usd * qty_stock), 0), COALESCE(SUM(qty_stock), 0) "
        "FROM products");
    StockTotals t;
    if (s.step()) {
        t.atCost = s.real(0);
        t.atRetail = s.real(1);
        t.totalUnits = s.int64(2);
    }
    return t;
}

#undef COMPLETED
#undef VOIDED

}  // namespace kestrava
