// The sums behind the reports and the insights. Each runs as one query over the timestamp
// index and keeps only sums, so a year of a busy till is never held in memory.
#include "app/db/database_helper.h"
#include "app/db/sale_rows.h"
#include "app/utils/ledger/ledger_format.h"

#include <unordered_map>

namespace kestrava {

SalesTotals DatabaseHelper::getSalesTotalsBetween(std::int64_t fromMs, std::int64_t toMs) {
    std::lock_guard lock(mutex_);
    // Return lines (negative qty) are summed with the rest, so the totals are what was sold
    // less what came back, but they are not counted as lines sold.
    auto s = database().cached(
        "SELECT "
        "  COALESCE(SUM(CASE WHEN " KESTRAVA_SALE_NOT_VOIDED " AND NOT " KESTRAVA_SALE_RETURN
        " THEN 1 ELSE 0 END), 0),"
        "  COALESCE(SUM(CASE WHEN " KESTRAVA_SALE_NOT_VOIDED
        " THEN total_usd_equiv ELSE 0 END), 0),"
        "  COALESCE(SUM(CASE WHEN " KESTRAVA_SALE_VOIDED
        " THEN 1 ELSE 0 END), 0),"
        "  COALESCE(SUM(CASE WHEN " KESTRAVA_SALE_VOIDED
        " THEN total_usd_equiv ELSE 0 END), 0),"
        "  COALESCE(SUM(CASE WHEN " KESTRAVA_SALE_NOT_VOIDED
        " AND ecocash_code = 'CREDIT' THEN 1 ELSE 0 END), 0),"
        "  COALESCE(SUM(CASE WHEN " KESTRAVA_SALE_NOT_VOIDED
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
    // A cashier's return lines lower their total but are not sales of theirs.
    auto s = database().cached(
        "SELECT cashier_id, SUM(CASE WHEN " KESTRAVA_SALE_RETURN " THEN 0 ELSE 1 END), "
        "SUM(total_usd_equiv) "
        "FROM sales WHERE timestamp >= ? AND timestamp < ? AND " KESTRAVA_SALE_NOT_VOIDED
        " "
        "GROUP BY cashier_id ORDER BY MIN(timestamp), MIN(rowid)");
    s.bind(1, fromMs).bind(2, toMs);
    QList<CashierTotal> result;
    while (s.step()) result.append({s.int64(0), s.int64(1), s.real(2)});
    return result;
}

SalesBreakdown DatabaseHelper::getSalesBreakdownBetween(std::int64_t fromMs, std::int64_t toMs) {
    std::lock_guard lock(mutex_);
    // One pass in stored order along the timestamp index, summed here: products are met in the
    // order first sold and days come ascending, so nothing is sorted. A GROUP BY per product
    // would sort every line of the period (a third of a second for a year of a busy till).
    auto s = database().cached(
        "SELECT product_id, qty, total_usd_equiv, timestamp FROM sales "
        "WHERE timestamp >= ? AND timestamp < ? AND " KESTRAVA_SALE_NOT_VOIDED " ORDER BY timestamp, rowid");
    s.bind(1, fromMs).bind(2, toMs);
    SalesBreakdown out;
    std::unordered_map<std::int64_t, qsizetype> productAt;
    std::int64_t nextMidnight = 0;
    while (s.step()) {
        const auto [at, added] = productAt.try_emplace(s.int64(0), out.products.size());
        if (added) out.products.append({s.int64(0), 0, 0.0});
        ProductTotal& product = out.products[at->second];
        const double total = s.real(2);
        product.qty += s.int64(1);
        product.revenue += total;
        const std::int64_t when = s.int64(3);
        if (out.days.isEmpty() || when >= nextMidnight) {
            const QDate day = localDate(when);
            nextMidnight = localMidnightMs(day.addDays(1));
            if (out.days.isEmpty() || out.days.last().day != day) out.days.append({day, 0.0});
        }
        out.days.last().revenue += total;
    }
    return out;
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

}  // namespace kestrava
