#pragma once

#include "app/models/record_map.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kestrava {

// A catalogue item. Prices are US dollars.
struct Product {
    std::optional<std::int64_t> id;
    QString name;
    std::optional<double> costPriceUsd;
    double retailPriceUsd = 0.0;
    std::int64_t qtyStock = 0;
    std::optional<QString> barcode;
    std::optional<std::int64_t> lowStockThreshold;
    std::optional<std::int64_t> expiryDate;

    // Keys: id, name, cost_price_usd, retail_price_usd, qty_stock, barcode,
    // low_stock_threshold, expiry_date.
    RecordMap toMap() const;
    // Reads the map form; integers stored where reals belong read as reals.
    static Product fromMap(const RecordMap& map);
    bool operator==(const Product&) const = default;
};

// Units of a currency per 1 US dollar. US dollars have no row and always count as 1.0.
struct ExchangeRate {
    QString currency;
    double rate = 1.0;
    std::int64_t setAt = 0;

    RecordMap toMap() const {
        return {{"currency", currency}, {"rate", rate}, {"set_at", int64Variant(setAt)}};
    }
    bool operator==(const ExchangeRate&) const = default;
};

// The business details printed on receipts and reports.
struct BusinessSettings {
    QString businessName = QStringLiteral("Kestrava");
    QString address;
    QString phone;
    QString contact;
    std::optional<QString> logoPath;

    struct Changes {
        std::optional<QString> businessName = std::nullopt;
        std::optional<QString> address = std::nullopt;
        std::optional<QString> phone = std::nullopt;
        std::optional<QString> contact = std::nullopt;
        std::optional<QString> logoPath = std::nullopt;
    };
    // Values given replace the old ones; values not given are kept (so the logo cannot be
    // cleared this way).
    BusinessSettings copyWith(const Changes& changes) const;

    RecordMap toMap() const;
    bool operator==(const BusinessSettings&) const = default;
};

}  // namespace kestrava
