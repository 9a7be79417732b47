/*
 * Turns stocktake lines into review figures and wording. reviewOf keeps the counted lines with a
 * nonzero variance and orders them by value lost. The text helpers phrase the totals from totalsOf
 * for reports. stockPatchWarning only asks the store whether a stock patch was ever imported.
 */
#include "app/services/stocktake/stocktake_review.h"

#include "app/db/stocktake_store.h"
#include "app/db/database_helper.h"
#include "app/utils/count_text.h"
#include "app/utils/money.h"

#include <algorithm>

namespace kestrava {

namespace {

// Losses are negative, so an ascending sort puts the largest loss first: -50 comes before -6,
// which comes before +4. Lines without a cost price are ranked by their retail value instead.
double lossKey(const StocktakeLine& l) {
    const auto cost = l.valueAtCost();
    return cost ? *cost : l.valueAtRetail();
}

QString valuesText(double atCost, double atRetail, bool withRetail) {
    QString text = usd(atCost) + QStringLiteral(" at cost");
    if (withRetail) text += QStringLiteral(", ") + usd(atRetail) + QStringLiteral(" at retail");
    return text;
}

}  // namespace

StocktakeReview reviewOf(const QList<StocktakeLine>& lines) {
    StocktakeReview review;
    review.totals = totalsOf(lines);
    for (const StocktakeLine& l : lines)
        if (l.counted && l.variance() != 0) review.changes.append(l);
    // stable_sort keeps the incoming order for lines with equal keys.
    std::stable_sort(review.changes.begin(), review.changes.end(),
                     [](const StocktakeLine& a, const StocktakeLine& b) {
                         return lossKey(a) < lossKey(b);
                     });
    return review;
}

QString missingText(const StocktakeTotals& t, bool withRetail) {
    // Missing always yields a sentence; found and without-cost yield empty strings when zero, so
    // callers can skip them.
    if (t.missingUnits == 0) return QStringLiteral("Nothing missing");
    return QStringLiteral("Missing: ") + countOf(t.missingUnits, "item", "items") +
           QStringLiteral(", ") + valuesText(t.missingAtCost, t.missingAtRetail, withRetail);
}

QString foundText(const StocktakeTotals& t, bool withRetail) {
    if (t.foundUnits == 0) return {};
    return QStringLiteral("Found: ") + countOf(t.foundUnits, "item", "items") +
           QStringLiteral(", ") + valuesText(t.foundAtCost, t.foundAtRetail, withRetail);
}

QString withoutCostText(const StocktakeTotals& t) {
    if (t.withoutCost == 0) return {};
    return countOf(t.withoutCost, "product has", "products have") +
           QStringLiteral(" no cost price and no value at cost");
}

QString costValueText(const StocktakeLine& line) {
    const auto cost = line.valueAtCost();
    return cost ? centsMoney(*cost) : QStringLiteral("no cost price");
}

// Warns only when the store records a time for a stock-patch import.
QString stockPatchWarning(DatabaseHelper& store) {
    if (!StocktakeStore(store).lastStockPatchImportAt()) return {};
    return QStringLiteral(
        "This device has taken in a stock patch from the other device. The next stock patch "
        "replaces the stock here, counted stock included: count on the device whose stock "
        "you send, or send a stock patch from here after applying.");
}

}  // namespace kestrava
