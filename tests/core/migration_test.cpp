/*
 * Upgrade tests for the store's schema. writeFixture builds a file shaped like one older schema
 * version, with a few rows, through a raw connection. DatabaseHelper then opens and upgrades it,
 * and shapeOf compares every table column by column with a file the current code made from
 * scratch. Further tests check that version 1 sales are rebuilt with a hash chain, that a failing
 * step leaves the file's bytes unchanged and is retried on the next open, and that versions above
 * 9 are only relabelled. Unreadable files or folders must fail with the path in the error and
 * leave nothing written.
 */
#include "store_fixture.h"

#include "app/db/schema.h"

#include <QDir>
#include <QFile>

namespace kestrava {
namespace {

using testing::referenceSha256Hex;

// A plain connection to a fixture file, outside the store.
db::Connection openRaw(const QString& path) {
    // The handle is wrapped before the result code is checked, so the Connection owns whatever
    // sqlite3_open returned even when the open failed.
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open(path.toUtf8().constData(), &raw);
    db::Connection c(raw);
    if (rc != SQLITE_OK) c.fail(rc);
    return c;
}

// Builds a file as an older version of the application left it, with a few rows.
void writeFixture(const QString& path, int version) {
    db::Connection c = openRaw(path);
    // v(n) is true for version n and every later version, so each addition to the schema appears
    // from the version that brought it in.
    const auto v = [&](int from) { return version >= from; };

    QByteArray users = "CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "pin_hash TEXT NOT NULL, role TEXT NOT NULL";
    // Name and active columns exist from version 8. In older files the upgrade has to fill them,
    // and the test later expects names taken from the roles.
    if (v(8)) users += ", name TEXT NOT NULL DEFAULT '', active INTEGER NOT NULL DEFAULT 1";
    c.exec(users + ")");
    c.exec("INSERT INTO users (pin_hash, role) VALUES ('a', 'ADMIN'), ('c', 'CASHIER'), "
           "('d', 'CASHIER')");

    QByteArray products;
    // From version 7, cost_price_usd may be null and all optional columns are there. Earlier files
    // gain barcode at 3, threshold at 4 and expiry at 5.
    if (v(7)) {
        products = "CREATE TABLE products (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT "
                   "NULL, cost_price_usd REAL, retail_price_usd REAL NOT NULL, qty_stock INTEGER "
                   "NOT NULL, barcode TEXT, low_stock_threshold INTEGER, expiry_date INTEGER)";
    } else {
        products = "CREATE TABLE products (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT "
                   "NULL, cost_price_usd REAL NOT NULL, retail_price_usd REAL NOT NULL, "
                   "qty_stock INTEGER NOT NULL";
        if (v(3)) products += ", barcode TEXT";
        if (v(4)) products += ", low_stock_threshold INTEGER";
        if (v(5)) products += ", expiry_date INTEGER";
        products += ")";
    }
    c.exec(products);
    // The explicit id 7 lets the test check that a table rebuild keeps product ids.
    c.exec("INSERT INTO products (id, name, cost_price_usd, retail_price_usd, qty_stock) "
           "VALUES (7, 'Bread', 0.8, 1.25, 10)");
    // Real values in the optional columns a version has, so an upgrade that drops them shows.
    if (v(3)) c.exec("UPDATE products SET barcode = '6001234500017'");
    if (v(4)) c.exec("UPDATE products SET low_stock_threshold = 3");
    if (v(5)) c.exec("UPDATE products SET expiry_date = 1767225600000");

    // From version 2, sales are keyed by a text uuid and carry prev_hash. Version 1 has an integer
    // id and no chain, which the upgrade must rebuild.
    if (v(2)) {
        QByteArray sales =
            "CREATE TABLE sales (sale_uuid TEXT PRIMARY KEY, product_id INTEGER NOT NULL, qty "
            "INTEGER NOT NULL, currency_used TEXT NOT NULL, rate_at_sale REAL NOT NULL, "
            "total_usd_equiv REAL NOT NULL, ecocash_code TEXT NOT NULL, timestamp INTEGER NOT "
            "NULL, cashier_id INTEGER NOT NULL, prev_hash TEXT, synced INTEGER NOT NULL DEFAULT 0";
        if (v(3)) sales += ", voided INTEGER NOT NULL DEFAULT 0, void_reason TEXT, voided_at INTEGER";
        if (v(6)) sales += ", sale_group_id TEXT";
        c.exec(sales + ", FOREIGN KEY (product_id) REFERENCES products (id))");
        c.exec("INSERT INTO sales (sale_uuid, product_id, qty, currency_used, rate_at_sale, "
               "total_usd_equiv, ecocash_code, timestamp, cashier_id, prev_hash) VALUES "
               "('s1', 7, 1, 'USD', 1.0, 1.25, 'CASH', 100, 2, NULL)");
    } else {
        // The version 1 sales table starts empty. The version 1 chain test inserts its own rows
        // into it.
        c.exec("CREATE TABLE sales (id INTEGER PRIMARY KEY AUTOINCREMENT, product_id INTEGER NOT "
               "NULL, qty INTEGER NOT NULL, currency_used TEXT NOT NULL, rate_at_sale REAL NOT "
               "NULL, total_usd_equiv REAL NOT NULL, ecocash_code TEXT NOT NULL, timestamp "
               "INTEGER NOT NULL, cashier_id INTEGER NOT NULL, synced INTEGER)");
    }
    // Every version gets the one ZAR rate row, which is checked as 18.5 after the upgrade.
    c.exec("CREATE TABLE rates (currency TEXT PRIMARY KEY, rate REAL NOT NULL, set_at INTEGER "
           "NOT NULL); INSERT INTO rates VALUES ('ZAR', 18.5, 5)");
    if (v(4))
        c.exec("CREATE TABLE business_settings (id INTEGER PRIMARY KEY, business_name TEXT NOT "
               "NULL DEFAULT 'Kestrava', address TEXT NOT NULL DEFAULT '', phone TEXT NOT NULL "
               "DEFAULT '', contact TEXT NOT NULL DEFAULT '', logo_path TEXT)");
    if (v(7))
        c.exec("CREATE TABLE expenses (id INTEGER PRIMARY KEY AUTOINCREMENT, description TEXT NOT "
               "NULL, category TEXT, currency_used TEXT NOT NULL, rate_at_entry REAL NOT NULL, "
               "amount_usd_equiv REAL NOT NULL, timestamp INTEGER NOT NULL)");
    // The store reads user_version to decide which upgrade steps to run.
    c.exec(QByteArray("PRAGMA user_version = " + QByteArray::number(version)).constData());
}

// Column name, declared type, NOT NULL, default and key position of every table.
QStringList shapeOf(db::Connection& c) {
    // Tables are sorted by name and columns come in declared order, so two equal lists mean the
    // same columns, types, nullability, defaults and key positions. Indexes are not included,
    // which is why hasSalesTimestampIndex is checked separately.
    QStringList shape;
    auto tables = c.prepare(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' "
        "ORDER BY name");
    while (tables.step()) {
        const QString table = tables.text(0);
        auto cols = c.prepare(QString("PRAGMA table_info(%1)").arg(table).toUtf8().constData());
        while (cols.step())
            shape << QString("%1.%2 %3 nn=%4 d=%5 pk=%6")
                         .arg(table, cols.text(1), cols.text(2))
                         .arg(cols.int64(3))
                         .arg(cols.text(4))
                         .arg(cols.int64(5));
    }
    return shape;
}

class UpgradeTest : public ::testing::TestWithParam<int> {
protected:
    // Each parameter gets its own temporary folder, which is removed after the test.
    QTemporaryDir dir;
};

TEST_P(UpgradeTest, EveryOldVersionEndsWithTheCurrentTablesAndKeepsItsRows) {
    const QString path = dir.filePath("old.db");
    writeFixture(path, GetParam());
    DatabaseHelper store(path);
    // A file made by the current code serves as the reference shape.
    DatabaseHelper fresh(dir.filePath("fresh.db"));
    EXPECT_EQ(shapeOf(store.database()), shapeOf(fresh.database()));

    auto version = store.database().prepare("PRAGMA user_version");
    version.step();
    // 9 is the current schema version.
    EXPECT_EQ(version.int64(0), 9);

    const auto products = store.getProducts();
    ASSERT_EQ(products.size(), 1);
    EXPECT_EQ(products[0].id, 7) << "product ids are kept";
    EXPECT_EQ(products[0].costPriceUsd, 0.8);
    const int from = GetParam();
    // Optional columns keep their values only when the fixture's version had them. Otherwise they
    // come back empty.
    EXPECT_EQ(products[0].barcode, from >= 3 ? std::optional<QString>("6001234500017") : std::nullopt);
    EXPECT_EQ(products[0].lowStockThreshold, from >= 4 ? std::optional<std::int64_t>(3) : std::nullopt);
    EXPECT_EQ(products[0].expiryDate,
              from >= 5 ? std::optional<std::int64_t>(1767225600000) : std::nullopt);

    const auto users = store.getAllUsers();
    ASSERT_EQ(users.size(), 3);
    // From version 8 the rows were inserted with the name column's default, so names are only
    // checked for older files.
    if (GetParam() < 8) {
        EXPECT_EQ(users[0].name, "Admin");
        EXPECT_EQ(users[1].name, "Cashier");
        EXPECT_EQ(users[2].name, "Cashier");
    }
    for (const auto& u : users) EXPECT_TRUE(u.active);
    EXPECT_EQ(store.getRates().first().rate, 18.5);
    // The version 1 fixture holds no sales rows, and every later version holds one.
    EXPECT_EQ(store.getSales().size(), GetParam() >= 2 ? 1 : 0);
    EXPECT_TRUE(db::hasSalesTimestampIndex(store.database()));

    // The upgraded file takes new lines and ledger rows.
    store.insertCustomer(Customer{{std::nullopt, "A", "", "", 1}});
    SaleRecord r;
    r.productId = 7;
    r.qty = 1;
    r.currencyUsed = "USD";
    r.ecocashCode = "CASH";
    r.timestamp = 200;
    store.insertSale(r);
}

// Range(1, 9) yields 1 through 8, and each test is named after the version it starts from, such as
// FromVersion3.
INSTANTIATE_TEST_SUITE_P(Versions, UpgradeTest, ::testing::Range(1, 9),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return "FromVersion" + std::to_string(info.param);
                         });

TEST(Upgrade, Version8GainsTheFourLedgerTablesAndNothingElse) {
    QTemporaryDir dir;
    const QString path = dir.filePath("v8.db");
    writeFixture(path, 8);
    QStringList before;
    {
        db::Connection c = openRaw(path);
        // The schema is read before the store opens the file. Removing each of these lines once
        // from the later list leaves only columns that were added.
        before = shapeOf(c);
    }
    DatabaseHelper store(path);
    QStringList added = shapeOf(store.database());
    for (const auto& column : before) added.removeOne(column);
    QStringList tables;
    for (const auto& column : added) {
        const QString table = column.section('.', 0, 0);
        if (!tables.contains(table)) tables << table;
    }
    // Exactly these four tables, in shapeOf's sorted order, may hold new lines. A changed column
    // in an existing table would also show up as a new line and fail this check.
    EXPECT_EQ(tables, QStringList({"credit_entries", "customers", "supplier_entries", "suppliers"}));
}

TEST(Upgrade, Version1SalesAreRebuiltWithAChainOverTheirMapText) {
    QTemporaryDir dir;
    const QString path = dir.filePath("v1.db");
    writeFixture(path, 1);
    {
        db::Connection c = openRaw(path);
        // Ids out of time order, two rows sharing a timestamp, and a NULL synced.
        c.exec("INSERT INTO sales (id, product_id, qty, currency_used, rate_at_sale, "
               "total_usd_equiv, ecocash_code, timestamp, cashier_id, synced) VALUES "
               "(10, 7, 1, 'USD', 1.0, 1.25, 'CASH', 2000, 2, 1),"
               "(4, 7, 2, 'ZAR', 18.5, 2.5, 'CASH', 2000, 2, NULL),"
               "(12, 7, 3, 'USD', 1.0, 3.75, 'MP1.2', 1000, 3, 0)");
    }
    DatabaseHelper store(path);
    const auto lines = store.getSalesBetween(0, 10'000);
    ASSERT_EQ(lines.size(), 3);

    // t1 to t3 are the texts the three rows are turned into, with the NULL synced written as 0.
    // Each hash covers the previous hash followed by the row text: h1 = sha(t1), h2 = sha(h1 +
    // t2), h3 = sha(h2 + t3).
    const QByteArray t1 = "{product_id: 7, qty: 3, currency_used: USD, rate_at_sale: 1.0, "
                          "total_usd_equiv: 3.75, ecocash_code: MP1.2, timestamp: 1000, "
                          "cashier_id: 3, synced: 0}";
    const QByteArray t2 = "{product_id: 7, qty: 2, currency_used: ZAR, rate_at_sale: 18.5, "
                          "total_usd_equiv: 2.5, ecocash_code: CASH, timestamp: 2000, "
                          "cashier_id: 2, synced: 0}";
    const QByteArray t3 = "{product_id: 7, qty: 1, currency_used: USD, rate_at_sale: 1.0, "
                          "total_usd_equiv: 1.25, ecocash_code: CASH, timestamp: 2000, "
                          "cashier_id: 2, synced: 1}";
    const QByteArray h1 = referenceSha256Hex(t1);
    const QByteArray h2 = referenceSha256Hex(h1 + t2);
    const QByteArray h3 = referenceSha256Hex(h2 + t3);

    EXPECT_EQ(lines[0].qty, 3);
    // The first row in time has no prevHash. Each later row stores the chain hash that ends with
    // its own text.
    EXPECT_FALSE(lines[0].prevHash) << "the oldest row starts the chain";
    EXPECT_EQ(lines[1].qty, 2) << "equal timestamps are taken in id order";
    EXPECT_EQ(lines[1].prevHash.value_or("").toLatin1(), h2);
    EXPECT_FALSE(lines[1].synced) << "a NULL synced becomes 0";
    EXPECT_EQ(lines[2].prevHash.value_or("").toLatin1(), h3);
    EXPECT_TRUE(lines[2].synced);
    QSet<QString> uuids;
    // Each rebuilt row gets its own 36-character uuid text.
    for (const auto& l : lines) uuids.insert(l.saleUuid.value_or(""));
    EXPECT_EQ(uuids.size(), 3);
    for (const auto& u : uuids) EXPECT_EQ(u.size(), 36);
}

TEST(Upgrade, AFailingStepRollsEverythingBackAndTheNextOpenTriesAgain) {
    QTemporaryDir dir;
    const QString path = dir.filePath("v5.db");
    writeFixture(path, 5);
    {
        // A table the upgrade will try to create already exists: creation fails midway.
        db::Connection c = openRaw(path);
        // The upgrade from version 5 creates a suppliers table, so an existing one makes that step
        // fail partway through.
        c.exec("CREATE TABLE suppliers (x INTEGER)");
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The raw bytes are kept so the file can be compared byte for byte after the failed upgrade.
    const QByteArray before = file.readAll();
    file.close();

    DatabaseHelper store(path);
    // Constructing the store does not throw. The open and the upgrade happen on the first call to
    // database(), which throws here and leaves the store closed.
    EXPECT_THROW(store.database(), db::DbError);
    EXPECT_FALSE(store.isOpen());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), before) << "the file is exactly as it was";
    file.close();

    {
        db::Connection c = openRaw(path);
        c.exec("DROP TABLE suppliers");
    }
    // The same store object tries the upgrade again on its next database() call, and it succeeds
    // once the conflicting table is gone.
    EXPECT_NO_THROW(store.database());
    EXPECT_EQ(store.getProducts().size(), 1);
}

TEST(Upgrade, AVersionAbove9IsOnlyMarked9) {
    QTemporaryDir dir;
    const QString path = dir.filePath("v12.db");
    // A version 8 file is relabelled 12. Opening it must only set the version to 9 and run no
    // steps, so no customers table appears.
    writeFixture(path, 8);
    {
        db::Connection c = openRaw(path);
        c.exec("PRAGMA user_version = 12");
    }
    DatabaseHelper store(path);
    auto v = store.database().prepare("PRAGMA user_version");
    v.step();
    EXPECT_EQ(v.int64(0), 9);
    auto t = store.database().prepare("SELECT count(*) FROM sqlite_master WHERE name = 'customers'");
    t.step();
    EXPECT_EQ(t.int64(0), 0) << "tables are left as they are";
}

// --- files the store must refuse without touching ---

struct BadFile {
    const char* name;
    QByteArray contents;
};
// Test names and failure messages show the case, not its bytes.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class BadFileTest : public ::testing::TestWithParam<BadFile> {};

TEST_P(BadFileTest, OpenFailsNamingTheFileAndLeavesItUntouched) {
    QTemporaryDir dir;
    const QString path = dir.filePath("kestrava.db");
    QByteArray contents = GetParam().contents;
    // The "corrupt" entry is a marker: it is replaced by a real store file with every byte after
    // the first 100 overwritten, 100 being the size of the SQLite file header.
    if (contents == "corrupt") {
        // A real database whose pages were overwritten after the header.
        {
            DatabaseHelper store(path);
            store.database();
        }
        QFile f(path);
        f.open(QIODevice::ReadOnly);
        contents = f.readAll();
        f.close();
        for (qsizetype i = 100; i < contents.size(); ++i) contents[i] = char(0xA5);
    }
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contents);
    }
    DatabaseHelper store(path);
    try {
        store.database();
        FAIL() << "the open must fail";
    } catch (const db::DbError& e) {
        // The error message must name the file's path.
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(path)) << e.what();
    }
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), contents);
    // The failed open must leave no journal or other extra file beside the database.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"kestrava.db"}));
}

INSTANTIATE_TEST_SUITE_P(Files, BadFileTest,
                         ::testing::Values(BadFile{"Text", "hello, this is not a database\n"},
                                           BadFile{"Picture", QByteArray("\x89PNG\r\n\x1a\n", 8) +
                                                                  QByteArray(4000, 'x')},
                                           BadFile{"Corrupt", "corrupt"}),
                         [](const ::testing::TestParamInfo<BadFile>& info) {
                             return std::string(info.param.name);
                         });

TEST(BadFile, AFolderThatCannotHoldTheFileFailsClearly) {
    QTemporaryDir dir;
    // The parent folder does not exist, so the open has to fail without creating the file.
    const QString path = dir.filePath("missing-folder/kestrava.db");
    DatabaseHelper store(path);
    try {
        store.database();
        FAIL() << "the open must fail";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(path));
    }
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
}  // namespace kestrava

namespace kestrava {
namespace {

// A current-version file whose timestamp index was dropped gets the index back on reopen, and its
// rows are kept.
TEST(Upgrade, AVersion9FileWithoutTheTimestampIndexGainsItAndKeepsItsRows) {
    QTemporaryDir dir;
    const QString path = dir.filePath("v9.db");
    {
        DatabaseHelper store(path);
        store.insertProduct(Product{std::nullopt, "Salt", {}, 1.0, 1, {}, {}, {}});
        store.database().exec("DROP INDEX idx_sales_timestamp");
    }
    DatabaseHelper store(path);
    EXPECT_TRUE(db::hasSalesTimestampIndex(store.database()));
    EXPECT_EQ(store.getProducts().size(), 1);
}

}  // namespace
}  // namespace kestrava
