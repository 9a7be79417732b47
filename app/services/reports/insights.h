#pragma once

#include "app/models/product.h"
#include "app/models/report_totals.h"
#include "app/utils/date_range.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace kestrava {

class DatabaseHelper;

// What one catalogue product did in a period.
struct ProductStat {
    Product product;
    std::int64_t qty = 0;
    double revenue = 0.0;
    // Revenue minus the current cost price times qty; none without a cost price.
    std::optional<double> profit;
    // Profit as a percentage of revenue; none without profit or revenue.
    std::optional<double> margin() const;
};

// The insights of a period: every figure is summed by the store.
struct Insights {
    double total = 0.0;        // revenue of every completed line, also of deleted products
    QList<DayRevenue> trend;   // days with sales, ascending
    QList<ProductStat> stats;  // catalogue products sold, in the order first sold
    QList<Product> catalogue;
};

Insights computeInsights(const QList<ProductTotal>& totals, const QList<DayRevenue>& days,
                         const QList<Product>& catalogue);
Insights loadInsights(DatabaseHelper& store, const DateRange& range);

QList<ProductStat> topByRevenue(const QList<ProductStat>& stats, int count = 5);
QList<ProductStat> topByQuantity(const QList<ProductStat>& stats, int count = 5);
// In stock but not sold, then sold fewer than 2; most stock first.
QList<Product> slowMovers(const Insights& insights, int count = 6);
// Products with a known margin, best first.
QList<ProductStat> marginLeaders(const QList<ProductStat>& stats, int count = 6);
// A bar's label: the name, cut to 8 characters and "…" when longer.
QString barLabel(const QString& name);

}  // namespace kestrava
