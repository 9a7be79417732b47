// The store's catalogue, exchange rates and business settings. Part of DatabaseHelper, kept
// apart by area.
#include "app/db/database_helper.h"
#include "app/utils/ledger/ledger_format.h"

namespace kestrava {

using db::Statement;

namespace {

#define PRODUCT_COLUMNS                                                                     \
    "id, name, cost_price_usd, retail_price_usd, qty_stock, barcode, low_stock_threshold, " \
    "expiry_date"

Product readProduct(const Statement& s) {
    Product p;
    p.id = s.int64(0);
    p.name = s.text(1);
    p.costPriceUsd = s.optReal(2);
    p.retailPriceUsd = s.real(3);
    p.qtyStock = s.int64(4);
    p.barcode = s.optText(5);
    p.lowStockThreshold = s.optInt64(6);
    p.expiryDate = s.optInt64(7);
    return p;
}

Statement& bindProductFields(Statement& s, const Product& p) {
    return s.bind(1, p.name)
        .bind(2, p.costPriceUsd)
        .bind(3, p.retailPriceUsd)
        .bind(4, p.qtyStock)
        .bind(5, p.barcode)
        .bind(6, p.lowStockThreshold)
        .bind(7, p.expiryDate);
}

}  // namespace

QList<Product> DatabaseHelper::getProducts() {
    std::lock_guard lock(mutex_);
    auto s = database().cached("SELECT " PRODUCT_COLUMNS " FROM products ORDER BY name ASC");
    QList<Product> result;
    while (s.step()) result.append(readProduct(s));
    return result;
}

std::int64_t DatabaseHelper::insertProduct(const Product& product) {
    std::lock_guard lock(mutex_);
    auto& conn = database();
    auto s = conn.cached(
        "INSERT INTO products (name, cost_price_usd, retail_price_usd, qty_stock, barcode, "
        "low_stock_threshold, expiry_date) VALUES (?, ?, ?, ?, ?, ?, ?)");
    bindProductFields(s, product).run();
    return conn.lastInsertRowId();
}

void DatabaseHelper::updateProduct(const Product& product) {
    std::lock_guard lock(mutex_);
    auto s = database().cached(
        "UPDATE products SET name = ?, cost_price_usd = ?, retail_price_usd = ?, qty_stock = ?, "
        "barcode = ?, low_stock_threshold = ?, expiry_date = ? WHERE id = ?");
    bindProductFields(s, product).bind(8, product.id.value_or(-1)).run();
}

void DatabaseHelper::deleteProduct(std::int64_t id) {
    std::lock_guard lock(mutex_);
    database().cached("DELETE FROM products WHERE id = ?").bind(1, id).run();
}

std::optional<Product> DatabaseHelper::getProductByBarcode(const QString& barcode) {
    std::lock_guard lock(mutex_);
    auto s =
        database().cached("SELECT " PRODUCT_COLUMNS " FROM products WHERE barcode = ? LIMIT 1");
    s.bind(1, barcode);
    if (!s.step()) return std::nullopt;
    return readProduct(s);
}

void DatabaseHelper::decrementStock(std::int64_t productId, std::int64_t qty) {
    std::lock_guard lock(mutex_);
    database()
        .cached("UPDATE products SET qty_stock = qty_stock - ? WHERE id = ?")
        .bind(1, qty)
        .bind(2, productId)
        .run();
}

QList<ExchangeRate> DatabaseHelper::getRates() {
    std::lock_guard lock(mutex_);
    auto s = database().cached("SELECT currency, rate, set_at FROM rates");
    QList<ExchangeRate> result;
    while (s.step()) result.append(ExchangeRate{s.text(0), s.real(1), s.int64(2)});
    return result;
}

RatesMap DatabaseHelper::ratesMap() {
    return ratesFromRows(getRates());
}

void DatabaseHelper::setRate(const QString& currency, double rate) {
    std::lock_guard lock(mutex_);
    database()
        .cached("INSERT OR REPLACE INTO rates (currency, rate, set_at) VALUES (?, ?, ?)")
        .bind(1, currency)
        .bind(2, rate)
        .bind(3, now())
        .run();
}

BusinessSettings DatabaseHelper::getBusinessSettings() {
    std::lock_guard lock(mutex_);
    auto s = database().cached(
        "SELECT business_name, address, phone, contact, logo_path FROM business_settings "
        "WHERE id = 1");
    BusinessSettings settings;
    if (!s.step()) return settings;
    if (!s.isNull(0)) settings.businessName = s.text(0);
    settings.address = s.text(1);
    settings.phone = s.text(2);
    settings.contact = s.text(3);
    settings.logoPath = s.optText(4);
    return settings;
}

void DatabaseHelper::saveBusinessSettings(const BusinessSettings& settings) {
    std::lock_guard lock(mutex_);
    database()
        .cached(
            "INSERT OR REPLACE INTO business_settings (id, business_name, address, phone, contact, "
            "logo_path) VALUES (1, ?, ?, ?, ?, ?)")
        .bind(1, settings.businessName)
        .bind(2, settings.address)
        .bind(3, settings.phone)
        .bind(4, settings.contact)
        .bind(5, settings.logoPath)
        .run();
}

bool DatabaseHelper::productHasSales(std::int64_t productId) {
    std::lock_guard lock(mutex_);
    auto s = database().cached("SELECT 1 FROM sales WHERE product_id = ? LIMIT 1");
    s.bind(1, productId);
    return s.step();
}

}  // namespace kestrava
