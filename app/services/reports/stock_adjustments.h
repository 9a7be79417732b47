#pragma once

#include "app/models/stocktake.h"

#include <QStringList>

namespace kestrava {

// The period report's "Stock adjustments": what the stocktakes applied in the period took away
// and added, in units and at cost, one line each (one line when none was applied).
QStringList stockAdjustmentLines(const StockAdjustments& adjustments);

}  // namespace kestrava
