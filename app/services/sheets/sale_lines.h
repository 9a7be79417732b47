#pragma once

#include "app/models/sale_record.h"

#include <cstdint>
#include <functional>

namespace kestrava {

class DatabaseHelper;

// Calls `line` for each sale line with fromMs <= timestamp < toMs, oldest first (stored order
// among lines stamped alike), read in the store's snapshot (the caller's, when one is open)
// with a small page cache, so a year of lines costs no more memory than a day.
void forEachSaleLine(DatabaseHelper& store, std::int64_t fromMs, std::int64_t toMs,
                     const std::function<void(const SaleRecord&)>& line);

}  // namespace kestrava
