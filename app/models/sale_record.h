#pragma once

#include "app/models/record_map.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kestrava {

inline constexpr const char* kPaymentCash = "CASH";
inline constexpr const char* kPaymentEcoCash = "ECOCASH";
inline constexpr const char* kPaymentCredit = "CREDIT";

// One product line of a completed sale.
struct SaleRecord {
    std::optional<QString> saleUuid;
    std::int64_t productId = 0;
    std::int64_t qty = 0;
    QString currencyUsed;
    double rateAtSale = 1.0;
    double totalUsdEquiv = 0.0;
    // "CASH", "CREDIT" or the EcoCash approval code.
    QString ecocashCode;
    std::int64_t timestamp = 0;
    std::int64_t cashierId = 0;
    std::optional<QString> prevHash;
    bool synced = false;
    bool voided = false;
    std::optional<QString> voidReason;
    std::optional<std::int64_t> voidedAt;
    std::optional<QString> saleGroupId;

    // Keys in the stored and synced order: sale_uuid, product_id, qty, currency_used,
    // rate_at_sale, total_usd_equiv, ecocash_code, timestamp, cashier_id, prev_hash,
    // synced, voided, void_reason, voided_at, sale_group_id.
    RecordMap toMap() const;
    bool operator==(const SaleRecord&) const = default;
};

}  // namespace kestrava

// Lists of a million lines grow by moving bytes, not by copying each record.
Q_DECLARE_TYPEINFO(kestrava::SaleRecord, Q_RELOCATABLE_TYPE);
