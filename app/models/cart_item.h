#pragma once

#include "app/models/product.h"

#include <cstdint>

namespace kestrava {

// One line of the cart: the product as it was when the line was created (its price prices the
// line, its stock limits the quantity) and how many of it.
struct CartItem {
    Product product;
    std::int64_t qty = 1;

    // retail price times quantity, in US dollars, unrounded.
    double lineTotalUsd() const { return product.retailPriceUsd * static_cast<double>(qty); }
    bool operator==(const CartItem&) const = default;
};

}  // namespace kestrava
