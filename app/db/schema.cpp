/*
 * Defines the tables of a new file, the steps that bring older files up to them, and the two texts
 * sale lines are hashed over. createSchema builds a fresh file and seeds two users and two rates.
 * upgradeSchema runs every step above the file's version in turn; its first step rebuilds
 * version-1 sales and chains them with legacySaleMapText. saleChainText is the text insertSale
 * hashes for each new line, so its keys, order and number format decide every stored hash. The
 * index helpers add or report lookup indexes only where their tables exist.
 */
#include "app/db/schema.h"

#include "app/db/sqlite.h"
#include "app/utils/crypto.h"
#include "app/utils/json_text.h"

#include <QUuid>

namespace kestrava::db {

namespace {

// Table declarations exactly as files of this version hold them.
constexpr const char* kCreateProducts =
    "CREATE TABLE products (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
    "cost_price_usd REAL, retail_price_usd REAL NOT NULL, qty_stock INTEGER NOT NULL, "
    "barcode TEXT, low_stock_threshold INTEGER, expiry_date INTEGER)";
// Has the same columns as products under another name. The version-7 step builds it, copies every
// row into it and renames it over products.
constexpr const char* kCreateProductsNew =
    "CREATE TABLE products_new (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
    "cost_price_usd REAL, retail_price_usd REAL NOT NULL, qty_stock INTEGER NOT NULL, "
    "barcode TEXT, low_stock_threshold INTEGER, expiry_date INTEGER)";
constexpr const char* kCreateBusinessSettings =
    "CREATE TABLE business_settings (id INTEGER PRIMARY KEY, "
    "business_name TEXT NOT NULL DEFAULT 'Kestrava', address TEXT NOT NULL DEFAULT '', "
    "phone TEXT NOT NULL DEFAULT '', contact TEXT NOT NULL DEFAULT '', logo_path TEXT)";
// Columns are in the order of KESTRAVA_SALE_COLUMNS, which insertSale binds by position.
constexpr const char* kCreateSales =
    "CREATE TABLE sales (sale_uuid TEXT PRIMARY KEY, product_id INTEGER NOT NULL, "
    "qty INTEGER NOT NULL, currency_used TEXT NOT NULL, rate_at_sale REAL NOT NULL, "
    "total_usd_equiv REAL NOT NULL, ecocash_code TEXT NOT NULL, timestamp INTEGER NOT NULL, "
    "cashier_id INTEGER NOT NULL, prev_hash TEXT, synced INTEGER NOT NULL DEFAULT 0, "
    "voided INTEGER NOT NULL DEFAULT 0, void_reason TEXT, voided_at INTEGER, "
    "sale_group_id TEXT, FOREIGN KEY (product_id) REFERENCES products (id))";
constexpr const char* kCreateRates =
    "CREATE TABLE rates (currency TEXT PRIMARY KEY, rate REAL NOT NULL, set_at INTEGER NOT NULL)";
constexpr const char* kCreateExpenses =
    "CREATE TABLE expenses (id INTEGER PRIMARY KEY AUTOINCREMENT, description TEXT NOT NULL, "
    "category TEXT, currency_used TEXT NOT NULL, rate_at_entry REAL NOT NULL, "
    "amount_usd_equiv REAL NOT NULL, timestamp INTEGER NOT NULL)";
constexpr const char* kCreateUsers =
    "CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, pin_hash TEXT NOT NULL, "
    "role TEXT NOT NULL, name TEXT NOT NULL DEFAULT '', active INTEGER NOT NULL DEFAULT 1)";
constexpr const char* kCreateLedgerTables =
    "CREATE TABLE customers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
    "phone TEXT NOT NULL DEFAULT '', notes TEXT NOT NULL DEFAULT '', "
    "created_at INTEGER NOT NULL);"
    "CREATE TABLE credit_entries (id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "customer_id INTEGER NOT NULL, type TEXT NOT NULL, amount_usd REAL NOT NULL, "
    "currency_used TEXT NOT NULL, rate REAL NOT NULL, description TEXT NOT NULL DEFAULT '', "
    "sale_group_id TEXT, user_id INTEGER, due_date INTEGER, timestamp INTEGER NOT NULL, "
    "FOREIGN KEY (customer_id) REFERENCES customers (id));"
    "CREATE TABLE suppliers (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
    "phone TEXT NOT NULL DEFAULT '', notes TEXT NOT NULL DEFAULT '', "
    "created_at INTEGER NOT NULL);"
    "CREATE TABLE supplier_entries (id INTEGER PRIMARY KEY AUTOINCREMENT, "
    "supplier_id INTEGER NOT NULL, type TEXT NOT NULL, amount_usd REAL NOT NULL, "
    "currency_used TEXT NOT NULL, rate REAL NOT NULL, description TEXT NOT NULL DEFAULT '', "
    "expense_id INTEGER, timestamp INTEGER NOT NULL, "
    "FOREIGN KEY (supplier_id) REFERENCES suppliers (id));";
// The shape of sales right after the version-1 rebuild. The void and group columns are added by
// the later steps.
constexpr const char* kCreateSalesV2 =
    "CREATE TABLE sales_new (sale_uuid TEXT PRIMARY KEY, product_id INTEGER NOT NULL, "
    "qty INTEGER NOT NULL, currency_used TEXT NOT NULL, rate_at_sale REAL NOT NULL, "
    "total_usd_equiv REAL NOT NULL, ecocash_code TEXT NOT NULL, timestamp INTEGER NOT NULL, "
    "cashier_id INTEGER NOT NULL, prev_hash TEXT, synced INTEGER NOT NULL DEFAULT 0, "
    "FOREIGN KEY (product_id) REFERENCES products (id))";
// Checked by name in hasSalesTimestampIndex; ensureSalesTimestampIndex spells the same name in its
// SQL.
constexpr const char* kSalesTimestampIndex = "idx_sales_timestamp";

void insertUser(Connection& conn, const QString& pinHash, const char* role, const char* name) {
    conn.prepare("INSERT INTO users (pin_hash, role, name) VALUES (?, ?, ?)")
        .bind(1, pinHash)
        .bind(2, role)
        .bind(3, name)
        .run();
}

// Every seeded rate starts at 1.0, stamped with setAt.
void insertRate(Connection& conn, const char* currency, std::int64_t setAt) {
    conn.prepare("INSERT INTO rates (currency, rate, set_at) VALUES (?, 1.0, ?)")
        .bind(1, currency)
        .bind(2, setAt)
        .run();
}

// A version-1 sales table had an integer id and no UUIDs or chain; rebuild it and chain every
// row in (timestamp, id) order over its map text.
void rebuildVersion1Sales(Connection& conn) {
    // Rows are read in (timestamp, id) order, and that order fixes the chain.
    conn.exec(kCreateSalesV2);
    auto read = conn.prepare(
        "SELECT product_id, qty, currency_used, rate_at_sale, total_usd_equiv, ecocash_code, "
        "timestamp, cashier_id, synced, id FROM sales ORDER BY timestamp ASC, id ASC");
    // Names of read columns 0 to 7, by index, used in the error message below.
    static constexpr const char* kRequired[] = {"product_id",      "qty",          "currency_used",
                                                "rate_at_sale",    "total_usd_equiv",
                                                "ecocash_code",    "timestamp",    "cashier_id"};
    auto insert = conn.prepare(
        "INSERT INTO sales_new (sale_uuid, product_id, qty, currency_used, rate_at_sale, "
        "total_usd_equiv, ecocash_code, timestamp, cashier_id, prev_hash, synced) "
        "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    // Empty before the first row, so that row stores NULL, yet its hash still becomes the previous
    // value for the second row. For rows R1 and R2, R1 stores NULL and R2 stores
    // sha256Hex(sha256Hex(map1) + map2).
    QByteArray previous;
    while (read.step()) {
        // The new table requires these values; a silent 0 or "" would be hashed into the chain
        // as if it had been sold that way.
        for (int col = 0; col < 8; ++col)
            if (read.isNull(col))
                throw DbError(SQLITE_CONSTRAINT_NOTNULL,
                              QStringLiteral("the sales row with id %1 has no %2, which every "
                                             "sale needs; the file was left as it was")
                                  .arg(read.isNull(9) ? QStringLiteral("NULL")
                                                      : QString::number(read.int64(9)))
                                  .arg(QString::fromLatin1(kRequired[col]))
                                  .toStdString());
        // Thrown before sales is dropped, so the old table is untouched. A row with id 12 and no
        // qty reports "the sales row with id 12 has no qty".
        const LegacySaleRow row{read.int64(0), read.int64(1), read.text(2),  read.real(3),
                                read.real(4),  read.text(5),  read.int64(6), read.int64(7),
                                read.isNull(8) ? 0 : read.int64(8)};
        const QString hash = sha256Hex(previous + legacySaleMapText(row));
        insert.reset();
        insert.bind(1, QUuid::createUuid().toString(QUuid::WithoutBraces))
            .bind(2, row.productId)
            .bind(3, row.qty)
            .bind(4, row.currencyUsed)
            .bind(5, row.rateAtSale)
            .bind(6, row.totalUsdEquiv)
            .bind(7, row.ecocashCode)
            .bind(8, row.timestamp)
            .bind(9, row.cashierId);
        if (previous.isEmpty())
            insert.bindNull(10);
        else
            insert.bind(10, hash);
        insert.bind(11, row.synced);
        insert.run();
        previous = hash.toLatin1();
    }
    // Runs only after every row is copied, so an exception above leaves sales in place.
    conn.exec("DROP TABLE sales; ALTER TABLE sales_new RENAME TO sales;");
}

}  // namespace

// The nine members a sale line is hashed over, as compact JSON.
QByteArray saleChainText(std::int64_t productId, std::int64_t qty, const QString& currency,
                         double rate, double total, const QString& code, std::int64_t timestamp,
                         std::int64_t cashierId, bool synced) {
    // Keys come in this fixed order, with synced written as 1 or 0. Any change to the keys, their
    // order or how JsonWriter prints numbers changes every hash, and stored lines would no longer
    // match.
    JsonWriter w;
    w.beginObject()
        .key("product_id").value(productId)
        .key("qty").value(qty)
        .key("currency_used").value(currency)
        .key("rate_at_sale").value(rate)
        .key("total_usd_equiv").value(total)
        .key("ecocash_code").value(code)
        .key("timestamp").value(timestamp)
        .key("cashier_id").value(cashierId)
        .key("synced").value(synced ? 1 : 0)
        .endObject();
    return w.take();
}

QByteArray legacySaleMapText(const LegacySaleRow& row) {
    // Keys are unquoted and values are written raw, strings included. productId 5, qty 2 and
    // currency USD start the text as "{product_id: 5, qty: 2, currency_used: USD, ..."; the reals
    // go through formatReal.
    QByteArray text = "{product_id: ";
    text += QByteArray::number(static_cast<qlonglong>(row.productId));
    text += ", qty: " + QByteArray::number(static_cast<qlonglong>(row.qty));
    text += ", currency_used: " + row.currencyUsed.toUtf8();
    text += ", rate_at_sale: " + formatReal(row.rateAtSale);
    text += ", total_usd_equiv: " + formatReal(row.totalUsdEquiv);
    text += ", ecocash_code: " + row.ecocashCode.toUtf8();
    text += ", timestamp: " + QByteArray::number(static_cast<qlonglong>(row.timestamp));
    text += ", cashier_id: " + QByteArray::number(static_cast<qlonglong>(row.cashierId));
    text += ", synced: " + QByteArray::number(static_cast<qlonglong>(row.synced));
    text += "}";
    return text;
}

void createSchema(Connection& conn, const QString& adminPinHash, const QString& cashierPinHash,
                  const std::function<std::int64_t()>& now) {
    // Builds all tables in this order, then the seed rows. business_settings gets no row.
    for (const char* sql : {kCreateProducts, kCreateBusinessSettings, kCreateSales, kCreateRates,
                            kCreateExpenses, kCreateUsers, kCreateLedgerTables})
        conn.exec(sql);
    // Adds two users, one per role, with the given PIN hashes.
    insertUser(conn, adminPinHash, "ADMIN", "Admin");
    insertUser(conn, cashierPinHash, "CASHIER", "Cashier");
    // now() is called once per rate, so the two stamps can differ.
    insertRate(conn, "ZAR", now());
    insertRate(conn, "ZiG", now());
}

void upgradeSchema(Connection& conn, int v) {
    // Each step checks v alone, so a file at version 5 runs the steps for 6, 7, 8 and 9 in that
    // order. The rebuild comes first so the version-3 columns land on the rebuilt sales table.
    if (v < 2) rebuildVersion1Sales(conn);
    if (v < 3)
        conn.exec(
            "ALTER TABLE products ADD COLUMN barcode TEXT;"
            "ALTER TABLE sales ADD COLUMN voided INTEGER NOT NULL DEFAULT 0;"
            "ALTER TABLE sales ADD COLUMN void_reason TEXT;"
            "ALTER TABLE sales ADD COLUMN voided_at INTEGER;");
    if (v < 4) {
        conn.exec("ALTER TABLE products ADD COLUMN low_stock_threshold INTEGER;");
        conn.exec(kCreateBusinessSettings);
    }
    if (v < 5) conn.exec("ALTER TABLE products ADD COLUMN expiry_date INTEGER;");
    if (v < 6) conn.exec("ALTER TABLE sales ADD COLUMN sale_group_id TEXT;");
    if (v < 7) {
        // Rebuilds products by copying every row, ids included, into products_new and renaming it
        // over the old table.
        conn.exec(kCreateProductsNew);
        conn.exec(
            "INSERT INTO products_new (id, name, cost_price_usd, retail_price_usd, qty_stock, "
            "barcode, low_stock_threshold, expiry_date) SELECT id, name, cost_price_usd, "
            "retail_price_usd, qty_stock, barcode, low_stock_threshold, expiry_date FROM products;"
            "DROP TABLE products; ALTER TABLE products_new RENAME TO products;");
        conn.exec(kCreateExpenses);
    }
    // Names are filled by role after the columns exist; a user of any other role keeps the empty
    // default.
    if (v < 8)
        conn.exec(
            "ALTER TABLE users ADD COLUMN name TEXT NOT NULL DEFAULT '';"
            "ALTER TABLE users ADD COLUMN active INTEGER NOT NULL DEFAULT 1;"
            "UPDATE users SET name = 'Admin' WHERE role = 'ADMIN';"
            "UPDATE users SET name = 'Cashier' WHERE role = 'CASHIER';");
    if (v < 9) conn.exec(kCreateLedgerTables);
}

void ensureSalesTimestampIndex(Connection& conn) {
    // A file from a later version may have reshaped its sales: it keeps its tables, with or
    // without the index.
    auto column = conn.prepare(
        "SELECT 1 FROM pragma_table_info('sales') WHERE name = 'timestamp'");
    // A sales table without a timestamp column gets no index and no error.
    if (!column.step()) return;
    // Ends the lookup before the index is created.
    column.reset();
    conn.exec("CREATE INDEX IF NOT EXISTS idx_sales_timestamp ON sales (timestamp)");
}

// The ledger screens look rows up by customer, supplier, linked expense and time. A file that
// lacks one of the tables (marked newer than this build) keeps its shape.
void ensureLedgerIndexes(Connection& conn) {
    struct Index {
        const char* table;
        const char* sql;
    };
    static const Index kIndexes[] = {
        {"credit_entries",
         "CREATE INDEX IF NOT EXISTS idx_credit_entries_customer ON credit_entries (customer_id, timestamp)"},
        {"supplier_entries",
         "CREATE INDEX IF NOT EXISTS idx_supplier_entries_supplier ON supplier_entries (supplier_id, timestamp)"},
        {"supplier_entries",
         "CREATE INDEX IF NOT EXISTS idx_supplier_entries_expense ON supplier_entries (expense_id)"},
        {"expenses", "CREATE INDEX IF NOT EXISTS idx_expenses_timestamp ON expenses (timestamp)"},
    };
    // Each index is created only when its own table exists, so a file missing one table still gets
    // the other indexes.
    for (const Index& index : kIndexes) {
        auto table = conn.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
        table.bind(1, index.table);
        if (table.step()) conn.exec(index.sql);
    }
}

bool hasLedgerIndexes(Connection& conn) {
    auto stmt = conn.prepare(
        "SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name IN ("
        "'idx_credit_entries_customer', 'idx_supplier_entries_supplier', "
        "'idx_supplier_entries_expense', 'idx_expenses_timestamp')");
    // True only when all four names are present; three of four counts as missing.
    return stmt.step() && stmt.int64(0) == 4;
}

bool hasSalesTimestampIndex(Connection& conn) {
    auto stmt = conn.prepare("SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?");
    stmt.bind(1, kSalesTimestampIndex);
    // True when a row with that index name exists.
    return stmt.step();
}

}  // namespace kestrava::db
