/*
 * Converts products to and from their map form and applies partial changes to business settings.
 * Product::fromMap reads each optional column through optionalFrom, so a missing key or a NULL
 * becomes nullopt. Required columns fall back to QVariant's zero or empty conversions.
 */
#include "app/models/product.h"

namespace kestrava {

namespace {
// A key missing from the map gives an invalid QVariant and a stored NULL gives a null one; both
// return nullopt. Any other value is converted by value<T>, so an integer in cost_price_usd reads
// as a double.
template <typename T>
std::optional<T> optionalFrom(const QVariant& value) {
    if (!value.isValid() || value.isNull()) return std::nullopt;
    return value.value<T>();
}
}  // namespace

RecordMap Product::toMap() const {
    return {{"id", optionalToVariant(id)},
            {"name", name},
            {"cost_price_usd", optionalToVariant(costPriceUsd)},
            {"retail_price_usd", retailPriceUsd},
            {"qty_stock", int64Variant(qtyStock)},
            {"barcode", optionalToVariant(barcode)},
            {"low_stock_threshold", optionalToVariant(lowStockThreshold)},
            {"expiry_date", optionalToVariant(expiryDate)}};
}

Product Product::fromMap(const RecordMap& map) {
    Product p;
    p.id = optionalFrom<qint64>(map.value("id"));
    p.name = map.value("name").toString();
    p.costPriceUsd = optionalFrom<double>(map.value("cost_price_usd"));
    // A missing or NULL retail price reads as 0.0, and a missing qty_stock reads as 0.
    p.retailPriceUsd = map.value("retail_price_usd").toDouble();
    p.qtyStock = map.value("qty_stock").toLongLong();
    p.barcode = optionalFrom<QString>(map.value("barcode"));
    p.lowStockThreshold = optionalFrom<qint64>(map.value("low_stock_threshold"));
    p.expiryDate = optionalFrom<qint64>(map.value("expiry_date"));
    return p;
}

BusinessSettings BusinessSettings::copyWith(const Changes& changes) const {
    BusinessSettings result = *this;
    if (changes.businessName) result.businessName = *changes.businessName;
    if (changes.address) result.address = *changes.address;
    if (changes.phone) result.phone = *changes.phone;
    if (changes.contact) result.contact = *changes.contact;
    // Assigned only when a value is given, so an existing logo path is never cleared here.
    if (changes.logoPath) result.logoPath = changes.logoPath;
    return result;
}

RecordMap BusinessSettings::toMap() const {
    // Always writes id 1, so every settings map names the same row.
    return {{"id", 1},
            {"business_name", businessName},
            {"address", address},
            {"phone", phone},
            {"contact", contact},
            {"logo_path", optionalToVariant(logoPath)}};
}

}  // namespace kestrava
