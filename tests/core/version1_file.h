/*
 * Creates a starting SQLite file in the first schema layout, marked with user_version 1.
 * writeVersion1File opens a raw handle, builds the users, products, rates and sales tables with no
 * uuid or chain columns, then runs the given insert text. The default rows add product 7 and three
 * sales of it, and only the earliest sale has synced = 1.
 */
#pragma once

#include "app/db/sqlite.h"

#include <gtest/gtest.h>

#include <QString>

namespace kestrava::testing {

// Bread and three of its sales, one of them already synced.
inline constexpr const char* kVersion1BreadSales =
    "INSERT INTO products VALUES (7, 'Bread', 0.8, 1.25, 10);"
    "INSERT INTO sales (product_id, qty, currency_used, rate_at_sale, total_usd_equiv, "
    "ecocash_code, timestamp, cashier_id, synced) VALUES "
    "(7, 1, 'USD', 1.0, 1.25, 'CASH', 2000, 2, 1), (7, 2, 'USD', 1.0, 2.5, 'CASH', 3000, 2, 0),"
    "(7, 3, 'USD', 1.0, 3.75, 'CASH', 4000, 2, 0);";

// A version-1 file as the first tills wrote it (no uuids, no chain), holding `rows`.
inline void writeVersion1File(const QString& path, const char* rows = kVersion1BreadSales) {
    sqlite3* raw = nullptr;
    // ASSERT_EQ returns from this void function on failure, so no tables are written if the open
    // fails.
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &raw), SQLITE_OK);
    db::Connection c(raw);
    c.exec(
        "CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, pin_hash TEXT NOT NULL, "
        "role TEXT NOT NULL);"
        "CREATE TABLE products (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
        "cost_price_usd REAL NOT NULL, retail_price_usd REAL NOT NULL, qty_stock INTEGER NOT "
        "NULL);"
        "CREATE TABLE rates (currency TEXT PRIMARY KEY, rate REAL NOT NULL, set_at INTEGER NOT "
        "NULL);"
        "CREATE TABLE sales (id INTEGER PRIMARY KEY AUTOINCREMENT, product_id INTEGER NOT NULL, "
        "qty INTEGER NOT NULL, currency_used TEXT NOT NULL, rate_at_sale REAL NOT NULL, "
        "total_usd_equiv REAL NOT NULL, ecocash_code TEXT NOT NULL, timestamp INTEGER NOT NULL, "
        "cashier_id INTEGER NOT NULL, synced INTEGER);"
        "PRAGMA user_version = 1;");
    c.exec(rows);
}

}  // namespace kestrava::testing
