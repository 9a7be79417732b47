#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace kestrava {

// A money amount as written into an input field: four decimals with the trailing zeros
// dropped, but never fewer than two (0.5 -> 0.50, 0.125 -> 0.125, 1/3 -> 0.3333).
QString formatMoneyInput(double amount);

// The text that puts a stored amount back into a field so that reading the field again gives
// the very same number: two decimals when they are exact (2 -> 2.00, 1.5 -> 1.50), otherwise
// the shortest text that reads back to it (0.125, 0.0333). Saving an untouched field then
// never changes a price.
QString exactMoneyInput(double amount);

// The markups the calculator offers, in per cent, in this order.
inline constexpr int kPackMarkups[] = {25, 50, 100};

// What the pack calculator derives from its three fields, as typed.
struct PackCalculation {
    std::optional<double> packPrice;
    std::optional<std::int64_t> units;
    std::optional<std::int64_t> packs;

    static PackCalculation fromTexts(const QString& packPrice, const QString& units,
                                     const QString& packs);

    // Pack price / units, when both are present and above zero.
    std::optional<double> unitCost() const;
    // Units x packs, when both are present and above zero.
    std::optional<std::int64_t> startingStock() const;
    // The unit cost marked up by `percent`, in whole cents; none without a unit cost.
    std::optional<double> markedUpPrice(int percent) const;
};

// The price at `percent` above `unitCost`, in whole cents (half a cent up).
double markedUpPrice(double unitCost, int percent);

}  // namespace kestrava
