/*
 * Turns a period's stocktake sums into the report's lines: how many were applied, missing and
 * found units each with their value at cost, the net at cost, and a line for unvalued products
 * only when there are any.
 */
#include "app/services/reports/stock_adjustments.h"

#include "app/utils/count_text.h"
#include "app/utils/money.h"

namespace kestrava {

QStringList stockAdjustmentLines(const StockAdjustments& a) {
    // With no stocktake counted this single line stands alone and the totals are never read.
    if (a.counts == 0) return {QStringLiteral("No stocktake applied in this period.")};
    const StocktakeTotals& t = a.totals;
    QStringList lines;
    lines << QStringLiteral("Stocktakes applied: %1").arg(a.counts);
    lines << QStringLiteral("Missing: ") + countOf(t.missingUnits, "unit", "units") +
                 QStringLiteral(", ") + usd(t.missingAtCost) + QStringLiteral(" at cost");
    lines << QStringLiteral("Found: ") + countOf(t.foundUnits, "unit", "units") +
                 QStringLiteral(", ") + usd(t.foundAtCost) + QStringLiteral(" at cost");
    lines << QStringLiteral("Net adjustment at cost: ") + usd(t.netAtCost());
    if (t.withoutCost > 0)
        lines << countOf(t.withoutCost, "product", "products") +
                     QStringLiteral(" without a cost price not valued");
    return lines;
}

}  // namespace kestrava
