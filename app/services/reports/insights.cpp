/*
 * Turns per-product sales totals into per-product stats and ranks them. loadInsights reads the
 * breakdown and the catalogue under one snapshot and passes them to computeInsights. The ranking
 * functions each work on a copy of the stats and sort it stably, so ties keep the order the
 * products were first sold in, and they cut it to the requested count.
 */
#include "app/services/reports/insights.h"

#include "app/db/database_helper.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace kestrava {

std::optional<double> ProductStat::margin() const {
    // Zero or negative revenue gives no margin instead of a division: a profit of 25 on revenue of
    // 100 gives 25.
    if (!profit || revenue <= 0.0) return std::nullopt;
    return *profit / revenue * 100.0;
}

Insights computeInsights(const QList<ProductTotal>& totals, const QList<DayRevenue>& days,
                         const QList<Product>& catalogue) {
    Insights out;
    out.trend = days;
    out.catalogue = catalogue;
    // These are pointers into the catalogue argument and are used only during this call. Products
    // without an id are never matched.
    QHash<std::int64_t, const Product*> byId;
    for (const Product& p : catalogue)
        if (p.id) byId.insert(*p.id, &p);
    for (const ProductTotal& t : totals) {
        out.total += t.revenue;
        const Product* product = byId.value(t.productId);
        if (!product) continue;  // deleted since: counts in the total and trend only
        ProductStat stat{*product, t.qty, t.revenue, std::nullopt};
        if (product->costPriceUsd)
            stat.profit = t.revenue - *product->costPriceUsd * static_cast<double>(t.qty);
        out.stats.append(stat);
    }
    return out;
}

Insights loadInsights(DatabaseHelper& store, const DateRange& range) {
    const DatabaseHelper::ReadSnapshot snapshot(store);
    SalesBreakdown sales = store.getSalesBreakdownBetween(range.startMs, range.endMs);
    return computeInsights(sales.products, sales.days, store.getProducts());
}

namespace {
template <typename Less>
QList<ProductStat> firstBy(QList<ProductStat> stats, int count, Less less) {
    std::stable_sort(stats.begin(), stats.end(), less);
    if (stats.size() > count) stats.resize(count);
    return stats;
}
}  // namespace

QList<ProductStat> topByRevenue(const QList<ProductStat>& stats, int count) {
    return firstBy(stats, count, [](const ProductStat& a, const ProductStat& b) {
        return a.revenue > b.revenue;
    });
}

QList<ProductStat> topByQuantity(const QList<ProductStat>& stats, int count) {
    return firstBy(stats, count,
                   [](const ProductStat& a, const ProductStat& b) { return a.qty > b.qty; });
}

QList<Product> slowMovers(const Insights& insights, int count) {
    QSet<std::int64_t> sold;
    for (const ProductStat& s : insights.stats)
        if (s.product.id) sold.insert(*s.product.id);
    QList<Product> slow;
    for (const Product& p : insights.catalogue)
        if (p.qtyStock >= 1 && (!p.id || !sold.contains(*p.id))) slow.append(p);
    for (const ProductStat& s : insights.stats)
        if (s.qty < 2) slow.append(s.product);
    std::stable_sort(slow.begin(), slow.end(),
                     [](const Product& a, const Product& b) { return a.qtyStock > b.qtyStock; });
    if (slow.size() > count) slow.resize(count);
    return slow;
}

QList<ProductStat> marginLeaders(const QList<ProductStat>& stats, int count) {
    QList<ProductStat> known;
    for (const ProductStat& s : stats)
        if (s.margin()) known.append(s);
    return firstBy(known, count, [](const ProductStat& a, const ProductStat& b) {
        return *a.margin() > *b.margin();
    });
}

QString barLabel(const QString& name) {
    if (name.size() <= 8) return name;
    // A 10-character name keeps its first 8 characters and gains the ellipsis character. size
    // counts UTF-16 units.
    return name.left(8) + QStringLiteral("\u2026");
}

}  // namespace kestrava
