#pragma once

#include "app/models/sale_record.h"

#include <functional>

namespace kestrava {

class DatabaseHelper;

// The sales getUnsyncedSales answers, handed over one at a time: a sync file of any size is
// written without holding them.
void forEachUnsyncedSale(DatabaseHelper& store,
                         const std::function<void(const SaleRecord&)>& onSale);

}  // namespace kestrava
