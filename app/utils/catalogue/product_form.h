#pragma once

#include "app/models/product.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace kestrava {

// The stock's worth: at cost (a product without a cost counts 0), at retail, and its units.
// Negative quantities are summed as they are.
struct StockValuation {
    double atCost = 0.0;
    double atRetail = 0.0;
    std::int64_t totalUnits = 0;

    static StockValuation fromProducts(const QList<Product>& products);
};

// Low on stock: has a threshold and the quantity is at or below it.
bool isLowStock(const Product& product);

// The add and edit dialogs' fields as typed.
struct ProductFormFields {
    QString name;
    QString cost;
    QString retail;
    QString stock;
    QString threshold;
    QString barcode;
    std::optional<std::int64_t> expiryDate;
};

inline constexpr const char* kProductFormInvalid = "Fill all fields with valid values";

// The product the fields describe (without an id), or none when they are not valid: an empty
// name, a retail price or stock that does not read, a cost that is typed and does not read, or
// a price that is negative or not a finite number. A threshold that does not read is no
// threshold.
std::optional<Product> productFromForm(const ProductFormFields& fields);

// "That barcode is already used by "<name>"".
QString barcodeTakenMessage(const QString& otherProductName);

}  // namespace kestrava
