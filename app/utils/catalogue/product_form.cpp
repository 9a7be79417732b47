/*
 * Values the stock, flags low stock and turns the product dialogs' typed fields into a Product.
 * Prices go through parseMoneyInput and whole numbers through toLongLong; any field that fails
 * makes productFromForm give none, except the threshold, which is left unset.
 */
#include "app/utils/catalogue/product_form.h"

#include "app/utils/ledger/ledger_format.h"

namespace kestrava {

namespace {

std::optional<std::int64_t> parseWhole(const QString& text) {
    bool ok = false;
    const qlonglong value = text.trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

// A price is real money: finite, not below zero and not beyond the money cap.
std::optional<double> parsePrice(const QString& text) {
    const MoneyInput input = parseMoneyInput(text);
    if (!input.ok()) return std::nullopt;
    return input.value;
}

}  // namespace

StockValuation StockValuation::fromProducts(const QList<Product>& products) {
    StockValuation v;
    for (const Product& p : products) {
        const auto qty = static_cast<double>(p.qtyStock);
        // A product without a cost adds nothing at cost but still counts at retail and in units.
        v.atCost += p.costPriceUsd.value_or(0.0) * qty;
        v.atRetail += p.retailPriceUsd * qty;
        v.totalUnits += p.qtyStock;
    }
    return v;
}

bool isLowStock(const Product& product) {
    // No threshold means never low; a quantity equal to the threshold already counts as low.
    return product.lowStockThreshold && product.qtyStock <= *product.lowStockThreshold;
}

std::optional<Product> productFromForm(const ProductFormFields& fields) {
    Product p;
    p.name = fields.name.trimmed();
    if (p.name.isEmpty()) return std::nullopt;
    const QString cost = fields.cost.trimmed();
    // Cost is optional: only a cost that is typed must read as a valid price.
    if (!cost.isEmpty()) {
        p.costPriceUsd = parsePrice(cost);
        if (!p.costPriceUsd) return std::nullopt;
    }
    const auto retail = parsePrice(fields.retail);
    const auto stock = parseWhole(fields.stock);
    if (!retail || !stock) return std::nullopt;
    p.retailPriceUsd = *retail;
    p.qtyStock = *stock;
    // A threshold that fails to read leaves it unset rather than rejecting the form.
    p.lowStockThreshold = parseWhole(fields.threshold);
    const QString barcode = fields.barcode.trimmed();
    if (!barcode.isEmpty()) p.barcode = barcode;
    p.expiryDate = fields.expiryDate;
    return p;
}

QString barcodeTakenMessage(const QString& otherProductName) {
    return QStringLiteral("That barcode is already used by \"") + otherProductName +
           QLatin1Char('"');
}

}  // namespace kestrava
