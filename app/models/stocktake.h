#pragma once

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>
#include <stdexcept>

namespace kestrava {

// A stocktake operation the store refuses: a second open count, a change to an applied one, a
// product that is not in the count. The message is for people.
class StocktakeRefused : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// A count of the shelves: open while it is being counted, a record once applied.
struct Stocktake {
    std::int64_t id = 0;
    std::int64_t startedAtMs = 0;
    QString startedBy;
    bool blind = true;  // the count sheet hides the expected stock
    std::optional<std::int64_t> appliedAtMs;
    QString appliedBy;

    bool applied() const { return appliedAtMs.has_value(); }
    bool operator==(const Stocktake&) const = default;
};

// One product of a count. Prices are US dollars: the product's own while the count is open,
// those of the moment it was applied afterwards.
struct StocktakeLine {
    std::int64_t productId = 0;
    QString name;
    std::optional<QString> barcode;
    std::optional<std::int64_t> counted;  // none: not counted, and left alone
    // qty_stock when the count was last entered: sales made after it lower both the stock and
    // the shelf, so the variance holds whenever it is applied.
    std::int64_t expected = 0;
    std::optional<double> costPriceUsd;  // none: the product has no cost price
    double retailPriceUsd = 0.0;

    std::int64_t variance() const { return counted ? *counted - expected : 0; }
    // The variance's worth; none at cost without a cost price (never counted as 0).
    std::optional<double> valueAtCost() const {
        if (!costPriceUsd) return std::nullopt;
        return static_cast<double>(variance()) * *costPriceUsd;
    }
    double valueAtRetail() const { return static_cast<double>(variance()) * retailPriceUsd; }
    bool operator==(const StocktakeLine&) const = default;
};

// What a count comes to. Units and values of what is missing and what was found are kept
// apart (both as positive figures); values at cost leave out the products without a cost
// price, which are counted in `withoutCost` instead.
struct StocktakeTotals {
    std::int64_t countedProducts = 0;
    std::int64_t notCounted = 0;
    std::int64_t missingUnits = 0;
    std::int64_t foundUnits = 0;
    double missingAtCost = 0.0;
    double foundAtCost = 0.0;
    double missingAtRetail = 0.0;
    double foundAtRetail = 0.0;
    std::int64_t withoutCost = 0;  // products with a variance and no cost price

    double netAtCost() const { return foundAtCost - missingAtCost; }
    double netAtRetail() const { return foundAtRetail - missingAtRetail; }
    bool operator==(const StocktakeTotals&) const = default;
};

inline StocktakeTotals totalsOf(const QList<StocktakeLine>& lines) {
    StocktakeTotals t;
    for (const StocktakeLine& l : lines) {
        if (!l.counted) {
            ++t.notCounted;
            continue;
        }
        ++t.countedProducts;
        const std::int64_t v = l.variance();
        if (v == 0) continue;
        const auto cost = l.valueAtCost();
        if (!cost) ++t.withoutCost;
        if (v < 0) {
            t.missingUnits -= v;
            t.missingAtRetail -= l.valueAtRetail();
            if (cost) t.missingAtCost -= *cost;
        } else {
            t.foundUnits += v;
            t.foundAtRetail += l.valueAtRetail();
            if (cost) t.foundAtCost += *cost;
        }
    }
    return t;
}

// An applied count with what it came to, for the list of past counts.
struct StocktakeSummary {
    Stocktake count;
    StocktakeTotals totals;
};

// The counts applied in a period, for the period report.
struct StockAdjustments {
    std::int64_t counts = 0;
    StocktakeTotals totals;
};

}  // namespace kestrava
