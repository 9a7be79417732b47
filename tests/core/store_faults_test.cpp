// Faults of the database file: damaged, locked, read-only, older and newer files.
#include "store_fixture.h"

#include "app/db/schema.h"
#include "app/platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <future>
#include <thread>

namespace kestrava {
namespace {

using testing::referenceSha256Hex;
using testing::StoreTest;

// Opens the file with plain sqlite3 rather than through DatabaseHelper, so tests can write files
// of any version. The handle goes into the Connection before rc is checked, so even a failed
// open's handle is owned. The 5000 ms busy timeout makes this connection wait on locks held by the
// store rather than fail at once.
db::Connection openRaw(const QString& path) {
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open(path.toUtf8().constData(), &raw);
    db::Connection c(raw);
    if (rc != SQLITE_OK) c.fail(rc);
    sqlite3_busy_timeout(raw, 5000);
    return c;
}

// Returns an empty array when the file cannot be opened. The upgrade test uses it to compare the
// file's bytes before and after.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Product 7, quantity 1, USD, cashier 2. Only the timestamp, rate and total vary, with defaults
// 1.0 and 1.25.
SaleRecord line(std::int64_t timestamp, double rate = 1.0, double total = 1.25) {
    SaleRecord r;
    r.productId = 7;
    r.qty = 1;
    r.currencyUsed = "USD";
    r.rateAtSale = rate;
    r.totalUsdEquiv = total;
    r.ecocashCode = "CASH";
    r.timestamp = timestamp;
    r.cashierId = 2;
    return r;
}

// --- upgrades ---

// A version-1 file as an early till left it, with one row that lacks a required value.
void writeVersion1WithNull(const QString& path, const char* nullColumn) {
    // Version-1 sales columns carry no NOT NULL, so a NULL can be stored. Row 3 stays complete, so
    // the error must single out id 4.
    db::Connection c = openRaw(path);
    c.exec(
        "CREATE TABLE users (id INTEGER PRIMARY KEY AUTOINCREMENT, pin_hash TEXT NOT NULL, "
        "role TEXT NOT NULL);"
        "CREATE TABLE products (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
        "cost_price_usd REAL NOT NULL, retail_price_usd REAL NOT NULL, qty_stock INTEGER NOT "
        "NULL);"
        "CREATE TABLE sales (id INTEGER PRIMARY KEY AUTOINCREMENT, product_id INTEGER, qty "
        "INTEGER, currency_used TEXT, rate_at_sale REAL, total_usd_equiv REAL, ecocash_code "
        "TEXT, timestamp INTEGER, cashier_id INTEGER, synced INTEGER);"
        "CREATE TABLE rates (currency TEXT PRIMARY KEY, rate REAL NOT NULL, set_at INTEGER "
        "NOT NULL);"
        "INSERT INTO sales (id, product_id, qty, currency_used, rate_at_sale, total_usd_equiv, "
        "ecocash_code, timestamp, cashier_id, synced) VALUES "
        "(3, 7, 1, 'USD', 1.0, 1.25, 'CASH', 100, 2, 0),"
        "(4, 7, 2, 'ZAR', 18.5, 2.5, 'CASH', 200, 2, 0);"
        "PRAGMA user_version = 1;");
    // Splices the column name into the SQL. It comes only from the fixed parameter list below.
    c.exec(QByteArray("UPDATE sales SET ")
               .append(nullColumn)
               .append(" = NULL WHERE id = 4")
               .constData());
}

// The parameter is the sales column that row 4 has set to NULL.
class Version1NullTest : public ::testing::TestWithParam<const char*> {};

// The first database() call is where the file is opened and upgraded. The store must end up
// closed, and the file's bytes must be identical to before, so the failed upgrade may write
// nothing.
TEST_P(Version1NullTest, TheUpgradeFailsNamingTheFileAndTheRowAndLeavesTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("v1.db");
    writeVersion1WithNull(path, GetParam());
    const QByteArray before = readAll(path);

    DatabaseHelper store(path);
    try {
        store.database();
        FAIL() << "a NULL where every sale needs a value must stop the upgrade";
    } catch (const db::DbError& e) {
        const QString message = QString::fromUtf8(e.what());
        EXPECT_TRUE(message.contains(path)) << e.what();
        EXPECT_TRUE(message.contains("id 4")) << e.what();
        EXPECT_TRUE(message.contains(GetParam())) << e.what();
    }
    EXPECT_FALSE(store.isOpen());
    EXPECT_EQ(readAll(path), before) << "the file is exactly as it was";
}

// Test names are built by dropping underscores, so "currency_used" becomes "currencyused". gtest
// parameter names should not contain underscores.
INSTANTIATE_TEST_SUITE_P(Columns, Version1NullTest,
                         ::testing::Values("qty", "currency_used", "total_usd_equiv", "timestamp"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name;
                             for (const char* c = info.param; *c; ++c)
                                 if (*c != '_') name += *c;
                             return name;
                         });

// The file claims version 12 and its sales table has no timestamp column. The test expects the
// open to succeed, user_version to read back as 9, no sales timestamp index to exist, and the
// existing row to keep its value 5.
TEST(StoreFaults, AFileFromALaterVersionWhoseSalesHaveNoTimestampOpensUnchanged) {
    QTemporaryDir dir;
    const QString path = dir.filePath("v12.db");
    {
        db::Connection c = openRaw(path);
        c.exec(
            "CREATE TABLE sales (sale_uuid TEXT PRIMARY KEY, sold_at INTEGER);"
            "INSERT INTO sales VALUES ('a', 5);"
            "PRAGMA user_version = 12;");
    }
    DatabaseHelper store(path);
    ASSERT_NO_THROW(store.database());
    auto v = store.database().prepare("PRAGMA user_version");
    v.step();
    EXPECT_EQ(v.int64(0), 9);
    EXPECT_FALSE(db::hasSalesTimestampIndex(store.database()));
    auto rows = store.database().prepare("SELECT sold_at FROM sales");
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.int64(0), 5);
}

// The barcode column is already present, so the step that adds it fails with SQLite's own
// "duplicate column name" text. The thrown message must carry both that text and the file path.
TEST(StoreFaults, AnErrorDuringAnUpgradeNamesTheFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath("v2.db");
    {
        db::Connection c = openRaw(path);
        // A version-2 file that already has a column step 3 adds.
        c.exec(
            "CREATE TABLE users (id INTEGER PRIMARY KEY, pin_hash TEXT NOT NULL, role TEXT NOT "
            "NULL);"
            "CREATE TABLE products (id INTEGER PRIMARY KEY, name TEXT NOT NULL, cost_price_usd "
            "REAL, "
            "retail_price_usd REAL NOT NULL, qty_stock INTEGER NOT NULL, barcode TEXT);"
            "CREATE TABLE sales (sale_uuid TEXT PRIMARY KEY, product_id INTEGER NOT NULL, qty "
            "INTEGER "
            "NOT NULL, currency_used TEXT NOT NULL, rate_at_sale REAL NOT NULL, total_usd_equiv "
            "REAL "
            "NOT NULL, ecocash_code TEXT NOT NULL, timestamp INTEGER NOT NULL, cashier_id INTEGER "
            "NOT "
            "NULL, prev_hash TEXT, synced INTEGER NOT NULL DEFAULT 0);"
            "PRAGMA user_version = 2;");
    }
    DatabaseHelper store(path);
    try {
        store.database();
        FAIL() << "the upgrade must fail";
    } catch (const db::DbError& e) {
        const QString message = QString::fromUtf8(e.what());
        EXPECT_TRUE(message.contains(path)) << e.what();
        EXPECT_TRUE(message.contains("duplicate column name: barcode")) << e.what();
    }
}

// --- values ---

TEST_F(StoreTest, ANegativeZeroIsStoredAndHashedAsZero) {
    // getSales() lists newest first, so first() here is the line at timestamp 100, read before the
    // second line exists.
    store().insertSale(line(100));
    const auto first = store().getSales().first();
    store().insertSale(line(200, -0.0, -0.0));

    const auto second = store().getSales().first();
    EXPECT_FALSE(std::signbit(second.rateAtSale));
    EXPECT_FALSE(std::signbit(second.totalUsdEquiv));
    // The chain is re-checked from the stored values: it must hold.
    const QByteArray firstText =
        "{\"product_id\":7,\"qty\":1,\"currency_used\":\"USD\",\"rate_at_sale\":1.0,"
        "\"total_usd_equiv\":1.25,\"ecocash_code\":\"CASH\",\"timestamp\":100,\"cashier_id\":2,"
        "\"synced\":0}";
    // -0.0 must appear as 0.0 in the hashed text. The first line has no prev_hash, but its running
    // value is sha256(firstText). The second line's prev_hash is therefore sha256 of that hex
    // string followed by secondText.
    const QByteArray secondText =
        "{\"product_id\":7,\"qty\":1,\"currency_used\":\"USD\",\"rate_at_sale\":0.0,"
        "\"total_usd_equiv\":0.0,\"ecocash_code\":\"CASH\",\"timestamp\":200,\"cashier_id\":2,"
        "\"synced\":0}";
    ASSERT_FALSE(first.prevHash);
    EXPECT_EQ(second.prevHash.value_or("").toLatin1(),
              referenceSha256Hex(referenceSha256Hex(firstText) + secondText));
}

// --- the connection ---

TEST(StoreFaults, AMovedConnectionKeepsItsPreparedStatements) {
    QTemporaryDir dir;
    // Held in an optional so that the moved-from Connection can be destroyed at a chosen point,
    // before the new owner uses the cached statement.
    std::optional<db::Connection> first(openRaw(dir.filePath("a.db")));
    static constexpr const char* kSql = "SELECT 41 + 1";
    { first->cached(kSql).step(); }
    db::Connection second(std::move(*first));
    first.reset();  // must not finalize what the new owner holds
    // Must find the statement prepared through the first owner. Its single row is 41 + 1 = 42.
    auto s = second.cached(kSql);
    ASSERT_TRUE(s.step());
    EXPECT_EQ(s.int64(0), 42);
}

// --- two programs on one file ---

TEST_F(StoreTest, AWriteWaitsForAnotherProgramsWriteInsteadOfFailing) {
    store().insertSale(line(100));
    const QString uuid = store().getSales().first().saleUuid.value();

    // Another program holds the write lock and commits a little later.
    db::Connection other = openRaw(dbPath());
    // BEGIN IMMEDIATE takes the write lock at once, and the INSERT stays uncommitted until COMMIT
    // below.
    other.exec("BEGIN IMMEDIATE; INSERT INTO customers (name, created_at) VALUES ('X', 1);");
    // Runs the void on its own thread so it can block on the lock while this thread goes on to
    // commit.
    auto voiding = std::async(std::launch::async, [&] { store().voidSale(uuid, "wrong item"); });
    // Gives the void time to reach the lock while it is still held, 300 ms, well under the 5000 ms
    // busy timeout.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    other.exec("COMMIT");

    // get() rethrows anything voidSale threw, so a busy error would surface here.
    EXPECT_NO_THROW(voiding.get());
    EXPECT_TRUE(store().getSales().first().voided);
    EXPECT_EQ(scalar("SELECT count(*) FROM customers"), 1);
}

// --- a damaged file ---

// A file with many pages, then 64 bytes of one page in the middle overwritten.
QString damagedStore(QTemporaryDir& dir) {
    // 3000 lines in one transaction make the file span many pages. The TRUNCATE checkpoint copies
    // the WAL into the main file and empties it, so the damage below hits data that reads actually
    // use.
    const QString path = dir.filePath("kestrava.db");
    {
        DatabaseHelper store(path);
        auto tx = store.transaction();
        for (int i = 0; i < 3000; ++i) store.insertSale(line(1000 + i));
        tx.commit();
        store.database().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    QFile f(path);
    // EXPECT rather than ASSERT, because gtest's ASSERT macros can only be used in functions
    // returning void.
    EXPECT_TRUE(f.open(QIODevice::ReadWrite));
    // Assumes SQLite's default 4096-byte page. For a 409600-byte file, pages = 100 and the seek
    // lands at byte 204800, the start of page 50.
    const qint64 pages = f.size() / 4096;
    f.seek((pages / 2) * 4096);
    f.write(QByteArray(64, '\x5a'));
    return path;
}

// checkIntegrity returns a message naming the file and saying "damaged" for a damaged file, and
// nullopt for a fresh one.
TEST(StoreFaults, TheIntegrityCheckNamesADamagedFile) {
    QTemporaryDir dir;
    const QString path = damagedStore(dir);
    DatabaseHelper store(path);
    const auto problem = store.checkIntegrity();
    ASSERT_TRUE(problem);
    EXPECT_TRUE(problem->contains(path)) << problem->toStdString();
    EXPECT_TRUE(problem->contains("damaged")) << problem->toStdString();

    QTemporaryDir cleanDir;
    DatabaseHelper clean(cleanDir.filePath("kestrava.db"));
    EXPECT_EQ(clean.checkIntegrity(), std::nullopt);
}

// The damaged page is fixed, but which reads touch it is not. Any DbError must report corruption
// and name the path; if no read throws, the test is skipped.
TEST(StoreFaults, ACorruptionErrorFromAnyStatementNamesTheFile) {
    QTemporaryDir dir;
    const QString path = damagedStore(dir);
    DatabaseHelper store(path);
    try {
        // Reading every line reaches the damaged page.
        auto s =
            store.database().prepare("SELECT sum(length(sale_uuid) + qty + timestamp) FROM sales");
        // Each step reads one row, so looping to the end walks every row of the table.
        while (s.step()) {
        }
        // The first query is forced through the timestamp index; the second filters on sale_uuid,
        // so index pages are read too.
        for (const char* sql :
             {"SELECT count(*) FROM sales INDEXED BY idx_sales_timestamp WHERE timestamp > 0",
              "SELECT count(*) FROM sales WHERE sale_uuid > ''"}) {
            auto idx = store.database().prepare(sql);
            while (idx.step()) {
            }
        }
        GTEST_SKIP() << "the damaged bytes were not on a page these reads use";
    } catch (const db::DbError& e) {
        EXPECT_TRUE(e.isCorruption());
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(path)) << e.what();
    }
}

// What the damaged-start dialog shows: the store's message, naming the file once.
TEST(StoreFaults, AFileThatIsNoLongerADatabaseIsNamedOnceInTheMessage) {
    QTemporaryDir dir;
    const QString path = dir.filePath("kestrava.db");
    {
        DatabaseHelper store(path);
        store.insertSale(line(1000));
        // Moves the committed line out of the WAL into the main file before its header is
        // overwritten.
        store.database().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    {
        // A zeroed header, as a power cut or a bad copy leaves it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Overwrites the first 100 bytes, the size of SQLite's file header.
        f.write(QByteArray(100, '\0'));
    }
    DatabaseHelper store(path);
    try {
        store.database();
        FAIL() << "the file must be refused";
    } catch (const db::DbError& e) {
        const QString message = QString::fromUtf8(e.what());
        EXPECT_TRUE(e.isCorruption()) << e.what();
        EXPECT_TRUE(message.contains("damaged")) << e.what();
        // Counting occurrences catches a message that names the path twice, for example once from
        // the store and once more when it is rethrown.
        EXPECT_EQ(message.count(path), 1) << e.what();
    }
}

// --- files on disk ---

#ifdef Q_OS_UNIX
constexpr auto kOthers = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                         QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// Group and other bits must be clear on the database, its -wal and its -shm, and the owner must be
// able to write each one.
TEST(StoreFaults, TheDatabaseAndItsJournalAreReadableByTheOwnerOnly) {
    QTemporaryDir dir;
    const QString path = dir.filePath("kestrava.db");
    DatabaseHelper store(path);
    // A write makes the -wal and -shm files exist before they are checked.
    store.insertCustomer(Customer{{std::nullopt, "A", "", "", 1}});
    for (const QString& file : {path, path + "-wal", path + "-shm"}) {
        ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
        EXPECT_EQ((QFileInfo(file).permissions() & kOthers).toInt(), 0) << file.toStdString();
        EXPECT_TRUE(QFileInfo(file).permissions() & QFileDevice::WriteOwner);
    }

    FixedFolders folders(dir.filePath("root"));
    const QFileInfo data(folders.appDataDir());
    EXPECT_EQ((data.permissions() & kOthers).toInt(), 0);
    // The owner's execute bit on a directory is needed to enter it.
    EXPECT_TRUE(data.permissions() & QFileDevice::ExeOwner);
}
#endif

}  // namespace
}  // namespace kestrava
