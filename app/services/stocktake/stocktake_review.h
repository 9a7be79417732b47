#pragma once

#include "app/models/stocktake.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kestrava {

class DatabaseHelper;

// What a count comes to: the counted products whose stock it changes, the largest loss first,
// and the totals.
struct StocktakeReview {
    QList<StocktakeLine> changes;  // counted, with a variance
    StocktakeTotals totals;
};

// By value lost: the line's value at cost, or at retail for a product without a cost price;
// lines alike keep their name order.
StocktakeReview reviewOf(const QList<StocktakeLine>& lines);

// "Missing: 14 items, $83.20 at cost" (with ", $120.00 at retail" when `withRetail`);
// "Nothing missing" when nothing is.
QString missingText(const StocktakeTotals& totals, bool withRetail = false);
// "Found: 2 items, $4.00 at cost", or empty when nothing was found.
QString foundText(const StocktakeTotals& totals, bool withRetail = false);
// "3 products without a cost price are not in the values at cost", or empty.
QString withoutCostText(const StocktakeTotals& totals);
// The line's value at cost for people: "-6.00", or "no cost price".
QString costValueText(const StocktakeLine& line);

// The warning Apply gives on a device that has taken in a stock patch: the next one from the
// other device replaces the counted stock. Empty when this device never took one in.
QString stockPatchWarning(DatabaseHelper& store);

}  // namespace kestrava
