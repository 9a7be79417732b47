// How the store reads a sale row, shared by every reader of the sales table: the column list,
// the row reader, and what "voided" means in SQL.
#pragma once

#include "app/db/sqlite.h"
#include "app/models/sale_record.h"

// Columns every sale read selects, in SaleRecord order (and the order insertSale binds).
#define KESTRAVA_SALE_COLUMNS                                                                  \
    "sale_uuid, product_id, qty, currency_used, rate_at_sale, total_usd_equiv, ecocash_code, " \
    "timestamp, cashier_id, prev_hash, synced, voided, void_reason, voided_at, sale_group_id"

// A line is voided only when its flag is 1, as SaleRecord::voided reads it: NULL, 0 or any
// other value is a completed line. Every query says it with these two, so a report's voided
// and completed parts always add up to all lines.
#define KESTRAVA_SALE_VOIDED "(voided IS 1)"
#define KESTRAVA_SALE_NOT_VOIDED "(voided IS NOT 1)"

// A line that takes goods back: the fixed tables carry no other mark, so the other device
// reads a return the same way from the lines alone. Its total is negative too.
#define KESTRAVA_SALE_RETURN "(qty < 0)"

namespace kestrava::db {

// The row a statement selecting KESTRAVA_SALE_COLUMNS (starting at column 0) stands on.
SaleRecord readSaleRow(const Statement& s);

}  // namespace kestrava::db
