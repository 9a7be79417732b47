/*
 * Writes a sale line's map form with the keys in the order its header lists. Booleans are written
 * as 1 or 0 and 64-bit integers as qint64. sale_uuid, prev_hash, void_reason, voided_at and
 * sale_group_id become NULL when absent.
 */
#include "app/models/sale_record.h"

namespace kestrava {

RecordMap SaleRecord::toMap() const {
    // Entries are added in list order, so the map keeps exactly this sequence of keys.
    return {{"sale_uuid", optionalToVariant(saleUuid)},
            {"product_id", int64Variant(productId)},
            {"qty", int64Variant(qty)},
            {"currency_used", currencyUsed},
            {"rate_at_sale", rateAtSale},
            {"total_usd_equiv", totalUsdEquiv},
            {"ecocash_code", ecocashCode},
            {"timestamp", int64Variant(timestamp)},
            {"cashier_id", int64Variant(cashierId)},
            {"prev_hash", optionalToVariant(prevHash)},
            {"synced", synced ? 1 : 0},
            {"voided", voided ? 1 : 0},
            {"void_reason", optionalToVariant(voidReason)},
            {"voided_at", optionalToVariant(voidedAt)},
            {"sale_group_id", optionalToVariant(saleGroupId)}};
}

}  // namespace kestrava
