#pragma once

#include "app/models/sale_record.h"

#include <QString>

#include <cstdint>

class QWidget;

namespace kestrava {

// The sale as the return window heads it: "Cash · 2025-03-07 09:05 · Ref 1A2B-3C4D".
QString saleHeading(const SaleRecord& line);

// "Return items" on the checkout of `anyLine`: reads the checkout whole, asks what comes back,
// records the return as `userId` (approvedBy '' until approvals are asked), opens the drawer
// for a cash refund and offers the return's receipt. True when a return was recorded.
bool returnItemsOf(QWidget* anchor, const SaleRecord& anyLine, std::int64_t userId);

// "Find a sale": a checkout of any day or reference, then returnItemsOf. True when a return
// was recorded.
bool findSaleAndReturn(QWidget* anchor, std::int64_t userId);

}  // namespace kestrava
