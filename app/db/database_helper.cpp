#include "app/db/database_helper.h"
#include "app/db/unsynced_sales.h"

#include "app/db/database_files.h"

#include "app/db/schema.h"
#include "app/platform/platform.h"
#include "app/utils/crypto.h"
#include "app/utils/json_text.h"
#include "app/utils/ledger_format.h"
#include "build_config.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUuid>

#include <map>
#include <mutex>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kestrava {

using db::Connection;
using db::DbError;
using db::Statement;

namespace {

std::unique_ptr<DatabaseHelper>& instanceSlot() {
    static std::unique_ptr<DatabaseHelper> slot;
    return slot;
}

std::int64_t platformNow() {
    if (const auto& clock = platform().clock) return clock->nowMs();
    return QDateTime::currentMSecsSinceEpoch();
}

[[noreturn]] void failOpen(const QString& path, int code, const QString& reason) {
    throw DbError(code, QStringLiteral("Cannot open the database \"%1\": %2")
                            .arg(path, reason)
                            .toStdString());
}

// Columns every sale read selects, in SaleRecord order.
#define SALE_COLUMNS                                                                          \
    "sale_uuid, product_id, qty, currency_used, rate_at_sale, total_usd_equiv, ecocash_code, " \
    "timestamp, cashier_id, prev_hash, synced, voided, void_reason, voided_at, sale_group_id"

// Currency and payment codes repeat on every line: share one string for each instead of
// decoding a fresh copy per row.
QString sharedCode(const Statement& s, int col) {
    static const QString known[] = {QStringLiteral("USD"), QStringLiteral("ZAR"),
                                    QStringLiteral("ZiG"), QStringLiteral("CASH"),
                                    QStringLiteral("CREDIT")};
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(s.handle(), col));
    const int len = sqlite3_column_bytes(s.handle(), col);
    for (const QString& code : known)
        if (code.size() == len && bytes && QLatin1StringView(bytes, len) == code) return code;
    return s.text(col);
}

SaleRecord readSale(const Statement& s) {
    SaleRecord r;
    r.saleUuid = s.optText(0);
    r.productId = s.int64(1);
    r.qty = s.int64(2);
    r.currencyUsed = sharedCode(s, 3);
    r.rateAtSale = s.real(4);
    r.totalUsdEquiv = s.real(5);
    r.ecocashCode = sharedCode(s, 6);
    r.timestamp = s.int64(7);
    r.cashierId = s.int64(8);
    r.prevHash = s.optText(9);
    r.synced = !s.isNull(10) && s.int64(10) == 1;
    r.voided = !s.isNull(11) && s.int64(11) == 1;
    r.voidReason = s.optText(12);
    r.voidedAt = s.optInt64(13);
    r.saleGroupId = s.optText(14);
    return r;
}

QList<SaleRecord> readSales(Statement& s) {
    QList<SaleRecord> result;
    while (s.step()) result.append(readSale(s));
    return result;
}




AppUser readUser(const Statement& s) {
    return AppUser{s.int64(0), s.isNull(1) ? QString() : s.text(1), s.isNull(2) || s.int64(2) == 1};
}

#define PRODUCT_COLUMNS                                                                   \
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

QString pinHash(const QString& pin) { return sha256Hex(pin.toUtf8()); }

// --- the process-wide store and the connection ---

DatabaseHelper& DatabaseHelper::instance() {
    auto& slot = instanceSlot();
    if (!slot) throw std::logic_error("the store has no database file configured");
    return *slot;
}

void DatabaseHelper::configureInstance(const QString& path) {
    instanceSlot() = std::make_unique<DatabaseHelper>(path);
}

DatabaseHelper::DatabaseHelper(QString path, std::function<std::int64_t()> clock)
    : path_(std::move(path)), clock_(clock ? std::move(clock) : platformNow) {}

DatabaseHelper::~DatabaseHelper() = default;

std::int64_t DatabaseHelper::now() const { return clock_(); }

namespace {

// Refuses a file this user may not write before SQLite opens it: SQLite would fall back to
// reading it and leave empty -wal and -shm files beside a file we then refuse.
void refuseUnwritable(const QString& path) {
    const QFileInfo info(path);
    if (info.exists() && !info.isWritable())
        failOpen(path, SQLITE_READONLY, QStringLiteral("the file cannot be written"));
}

// The books hold PIN hashes and every sale: a new file is readable by its owner only. SQLite
// gives its -wal and -shm files the same permissions.
void createPrivately(const QString& path) {
#ifdef Q_OS_UNIX
    const QByteArray file = QFile::encodeName(path);
    const int fd = ::open(file.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
#else
    (void)path;
#endif
}

}  // namespace

std::int32_t readIdentity(Connection& conn) {
    auto s = conn.prepare("PRAGMA application_id");
    return s.step() ? static_cast<std::int32_t>(s.int64(0)) : 0;
}

std::int32_t newIdentity() {
    std::int32_t id = 0;
    while (id == 0) id = static_cast<std::int32_t>(QRandomGenerator::system()->generate());
    return id;
}

void bringUpToDate(Connection& conn, int version, const std::function<std::int64_t()>& clock) {
    try {
        if (version != kSchemaVersion) {
            conn.exec("BEGIN EXCLUSIVE");
            if (version == 0)
                db::createSchema(conn, pinHash(build::kDefaultAdminPin),
                                 pinHash(build::kDefaultCashierPin), clock ? clock : platformNow);
            else if (version < kSchemaVersion)
                db::upgradeSchema(conn, version);
            if (version < kSchemaVersion) {
                db::ensureSalesTimestampIndex(conn);
            } else {
                // A later version's file is only marked; the index is a nicety there.
                try {
                    db::ensureSalesTimestampIndex(conn);
                } catch (const DbError& e) {
                    if (e.isCorruption()) throw;
                }
            }
            conn.exec("PRAGMA user_version = 9");
            conn.exec("COMMIT");
        } else if (!db::hasSalesTimestampIndex(conn)) {
            db::ensureSalesTimestampIndex(conn);
        }
        if (!db::hasLedgerIndexes(conn)) db::ensureLedgerIndexes(conn);
    } catch (const DbError&) {
        sqlite3_exec(conn.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

Connection& DatabaseHelper::database() {
    std::lock_guard lock(mutex_);
    if (conn_) return conn_;

    refuseUnwritable(path_);
    createPrivately(path_);
    const QByteArray file = path_.toUtf8();
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(file.constData(), &handle,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    Connection conn(handle);
    if (rc != SQLITE_OK)
        failOpen(path_, rc, handle ? QString::fromUtf8(sqlite3_errmsg(handle))
                                   : QString::fromUtf8(sqlite3_errstr(rc)));
    sqlite3_extended_result_codes(handle, 1);
    sqlite3_busy_timeout(handle, 5000);
    // Checked before the first read, which would create the journal files beside it.
    if (sqlite3_db_readonly(handle, "main") == 1)
        failOpen(path_, SQLITE_READONLY, QStringLiteral("the file cannot be written"));

    int version = 0;
    try {
        // Reading the schema and version touches nothing and fails on a file that is not a
        // database, before any journal is created beside it.
        conn.exec("SELECT count(*) FROM sqlite_master");
        auto v = conn.prepare("PRAGMA user_version");
        v.step();
        version = static_cast<int>(v.int64(0));
    } catch (const DbError& e) {
        failOpen(path_, e.code(), QString::fromUtf8(e.what()));
    }

    try {
        bringUpToDate(conn, version, clock_);
        if (readIdentity(conn) == 0) {
            // Files from before identities, and new ones: one number for the life of the file,
            // carried by its backups and by a restore of them.
            conn.exec(("PRAGMA application_id = " + QByteArray::number(newIdentity())).constData());
        }
    } catch (const DbError& e) {
        // conn closes the file on the way out; a damaged file's message already names it.
        if (e.isCorruption()) throw;
        failOpen(path_, e.code(), QString::fromUtf8(e.what()));
    }

    // Shops lose power: every commit reaches the disk before it returns.
    conn.exec("PRAGMA journal_mode = WAL");
    conn.exec("PRAGMA synchronous = FULL");
    // Reports read tens of thousands of lines; keep the hot pages in memory (64 MiB at most).
    conn.exec("PRAGMA cache_size = -65536");
    conn_ = std::move(conn);
    rememberVersions(*this, conn_);
    return conn_;
}

namespace {
std::optional<QString> quickCheck(Connection& conn) {
    auto s = conn.prepare("PRAGMA quick_check(20)");
    QStringList problems;
    while (s.step()) problems << s.text(0);
    if (problems == QStringList{QStringLiteral("ok")}) return std::nullopt;
    return problems.join(QStringLiteral("; "));
}
}  // namespace

std::optional<QString> DatabaseHelper::checkIntegrity() {
    database();  // the file exists, upgraded, before a second connection reads it
    if (path_ == QLatin1String(":memory:")) {
        std::lock_guard lock(mutex_);
        const auto problem = quickCheck(conn_);
        if (!problem) return std::nullopt;
        return QString::fromStdString(db::damagedFileMessage(path_.toStdString(), problem->toStdString()));
    }
    // A connection of its own, so the store stays usable while a large file is read.
    return checkFileIntegrity(path_);
}

std::optional<QString> checkFileIntegrity(const QString& path) {
    std::optional<QString> problem;
    try {
        Connection conn = db::openForReading(path);
        problem = quickCheck(conn);
    } catch (const DbError& e) {
        if (e.isCorruption()) return QString::fromUtf8(e.what());
        throw;
    }
    if (!problem) return std::nullopt;
    return QString::fromStdString(db::damagedFileMessage(path.toStdString(), problem->toStdString()));
}

std::optional<QString> checkTablesIntegrity(DatabaseHelper& store, const QStringList& tables) {
    const QString path = store.path();
    auto run = [&tables](Connection& conn) -> std::optional<QString> {
        for (const QString& table : tables) {
            auto s = conn.prepare(
                ("PRAGMA integrity_check(" + db::quotedName(table) + ")").constData());
            QStringList problems;
            while (s.step() && problems.size() < 20) problems << s.text(0);
            if (problems != QStringList{QStringLiteral("ok")})
                return problems.join(QStringLiteral("; "));
        }
        return std::nullopt;
    };
    std::optional<QString> problem;
    try {
        if (path == QLatin1String(":memory:")) {
            store.withExclusiveConnection([&](Connection& conn) { problem = run(conn); });
        } else {
            store.database();  // the file exists, upgraded, before a second connection reads it
            Connection conn = db::openForReading(path);
            problem = run(conn);
        }
    } catch (const DbError& e) {
        if (e.isCorruption()) return QString::fromUtf8(e.what());
        throw;
    }
    if (!problem) return std::nullopt;
    return QString::fromStdString(
        db::damagedFileMessage(path.toStdString(), problem->toStdString()));
}

std::int32_t databaseIdentity(DatabaseHelper& store) {
    std::int32_t id = 0;
    store.withExclusiveConnection([&id](Connection& conn) { id = readIdentity(conn); });
    return id;
}

namespace {
struct SeenVersions {
    std::int64_t data = -1;
    std::int64_t schema = -1;
};
std::mutex& seenMutex() {
    static std::mutex m;
    return m;
}
std::map<const DatabaseHelper*, SeenVersions>& seen() {
    static std::map<const DatabaseHelper*, SeenVersions> map;
    return map;
}
SeenVersions readVersions(Connection& conn) {
    auto read = [&conn](const char* sql) {
        auto s = conn.prepare(sql);
        return s.step() ? s.int64(0) : std::int64_t{-1};
    };
    return {read("PRAGMA data_version"), read("PRAGMA schema_version")};
}
}  // namespace

void rememberVersions(const DatabaseHelper& store, Connection& conn) {
    const SeenVersions now = readVersions(conn);
    std::lock_guard lock(seenMutex());
    seen()[&store] = now;
}

bool replacedSinceLastLook(DatabaseHelper& store) {
    if (!store.isOpen()) return false;
    SeenVersions now;
    try {
        store.withExclusiveConnection([&now](Connection& conn) { now = readVersions(conn); });
    } catch (const std::exception&) {
        return false;  // inside a transaction, or unreadable: the next look tries again
    }
    std::lock_guard lock(seenMutex());
    SeenVersions& before = seen()[&store];
    // data_version moves when another connection commits; a restore also rewrites the schema
    // cookie, which ordinary writes leave alone.
    const bool replaced = before.data >= 0 && now.data != before.data && now.schema != before.schema;
    before = now;
    return replaced;
}

// --- transactions ---

DatabaseHelper::Transaction::Transaction(DatabaseHelper& store)
    : store_(store), lock_(store.mutex_) {
    auto& conn = store_.database();
    // The outermost level takes the write lock at once: a transaction that reads first and
    // writes later fails without waiting when another program wrote meanwhile.
    outer_ = sqlite3_get_autocommit(conn.handle()) != 0;
    if (outer_) {
        conn.exec("BEGIN IMMEDIATE");
    } else {
        name_ = "kestrava_tx_" + QByteArray::number(store_.savepointDepth_);
        conn.exec(("SAVEPOINT " + name_).constData());
    }
    ++store_.savepointDepth_;
}

DatabaseHelper::Transaction::~Transaction() {
    if (done_) return;
    --store_.savepointDepth_;
    const QByteArray sql = outer_ ? QByteArray("ROLLBACK")
                                  : "ROLLBACK TO " + name_ + "; RELEASE " + name_;
    sqlite3_exec(store_.conn_.handle(), sql.constData(), nullptr, nullptr, nullptr);
}

void DatabaseHelper::Transaction::commit() {
    store_.conn_.exec(outer_ ? "COMMIT" : ("RELEASE " + name_).constData());
    --store_.savepointDepth_;
    done_ = true;
}

// --- users and PINs ---

std::optional<AppUser> DatabaseHelper::findUser(const char* sql,
                                                const std::function<void(Statement&)>& bind) {
    std::lock_guard lock(mutex_);
    auto s = database().cached(sql);
    bind(s);
    if (!s.step()) return std::nullopt;
    return readUser(s);
}

std::optional<AppUser> DatabaseHelper::verifyPin(const QString& pin) {
    return findUser(
        "SELECT id, name, active FROM users WHERE pin_hash = ? AND role = 'ADMIN' AND active = 1 "
        "LIMIT 1",
        [&](Statement& s) { s.bind(1, pinHash(pin)); });
}

std::optional<AppUser> DatabaseHelper::verifyUserPin(std::int64_t userId, const QString& pin) {
    return findUser(
        "SELECT id, name, active FROM users WHERE id = ? AND pin_hash = ? AND active = 1 LIMIT 1",
        [&](Statement& s) { s.bind(1, userId).bind(2, pinHash(pin)); });
}

std::optional<AppUser> DatabaseHelper::getUserById(std::int64_t id) {
    return findUser("SELECT id, name, active FROM users WHERE id = ?",
                    [&](Statement& s) { s.bind(1, id); });
}

QList<AppUser> DatabaseHelper::getAllUsers() {
    std::lock_guard lock(mutex_);
    auto s = database().cached("SELECT id, name, active FROM users");
    QList<AppUser> result;
    while (s.step()) result.append(readUser(s));
    return result;
}

QList<AppUser> DatabaseHelper::getAllCashiers() {
    std::lock_guard lock(mutex_);
    auto s = database().cached(
        "SELECT id, name, active FROM users WHERE role = 'CASHIER' ORDER BY name ASC");
    QList<AppUser> result;
    while (s.step()) result.append(readUser(s));
    return result;
}

bool DatabaseHelper::isPinAvailable(const QString& pin, std::int64_t ignoreUserId) {
    std::lock_guard lock(mutex_);
    auto s = database().cached(
        "SELECT 1 FROM users WHERE pin_hash = ? AND active = 1 AND id <> ? LIMIT 1");
    s.bind(1, pinHash(pin)).bind(2, ignoreUserId);
    return !s.step();
}

std::optional<AppUser> DatabaseHelper::createCashier(const QString& name, const QString& pin) {
    std::lock_guard lock(mutex_);
    auto& conn = database();
    {
        auto taken = conn.cached("SELECT 1 FROM users WHERE pin_hash = ? AND active = 1 LIMIT 1");
        taken.bind(1, pinHash(pin));
        if (taken.step()) return std::nullopt;
    }
    conn.cached("INSERT INTO users (pin_hash, role, name, active) VALUES (?, 'CASHIER', ?, 1)")
        .bind(1, pinHash(pin))
        .bind(2, name)
        .run();
    return AppUser{conn.lastInsertRowId(), name, true};
}

bool DatabaseHelper::updatePinHash(std::int64_t userId, const QString& newPin) {
    std::lock_guard lock(mutex_);
    if (!isPinAvailable(newPin, userId)) return false;
    database().cached("UPDATE users SET pin_hash = ? WHERE id = ?")
        .bind(1, pinHash(newPin))
        .bind(2, userId)
        .run();
    return true;
}

void DatabaseHelper::setCashierActive(std::int64_t userId, bool active) {
    std::lock_guard lock(mutex_);
    database().cached("UPDATE users SET active = ? WHERE id = ?")
        .bind(1, active ? 1 : 0)
        .bind(2, userId)
        .run();
}

void DatabaseHelper::renameCashier(std::int64_t userId, const QString& name) {
    std::lock_guard lock(mutex_);
    database().cached("UPDATE users SET name = ? WHERE id = ?").bind(1, name).bind(2, userId).run();
}

// --- catalogue, rates, business settings ---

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
    auto s = database().cached("SELECT " PRODUCT_COLUMNS " FROM products WHERE barcode = ? LIMIT 1");
    s.bind(1, barcode);
    if (!s.step()) return std::nullopt;
    return readProduct(s);
}

void DatabaseHelper::decrementStock(std::int64_t productId, std::int64_t qty) {
    std::lock_guard lock(mutex_);
    database().cached("UPDATE products SET qty_stock = qty_stock - ? WHERE id = ?")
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

RatesMap DatabaseHelper::ratesMap() { return ratesFromRows(getRates()); }

void DatabaseHelper::setRate(const QString& currency, double rate) {
    std::lock_guard lock(mutex_);
    database().cached("INSERT OR REPLACE INTO rates (currency, rate, set_at) VALUES (?, ?, ?)")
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

// --- sales ---

std::int64_t DatabaseHelper::insertSale(const SaleRecord& record) {
    // A negative zero would be hashed as "-0.0" but stored by SQLite as 0.0, and the line could
    // never be checked again: store and hash it as 0.0.
    SaleRecord r = record;
    if (r.rateAtSale == 0.0) r.rateAtSale = 0.0;
    if (r.totalUsdEquiv == 0.0) r.totalUsdEquiv = 0.0;
    // Built first: a non-finite amount fails here, before anything is read or written.
    const QByteArray text = db::saleChainText(r.productId, r.qty, r.currencyUsed, r.rateAtSale,
                                      r.totalUsdEquiv, r.ecocashCode, r.timestamp, r.cashierId,
                                      r.synced);
    std::lock_guard lock(mutex_);
    auto& conn = database();

    std::optional<QString> prevHash;
    {
        // The latest line; among lines stamped alike, the one stored last.
        auto last = conn.cached(
            "SELECT prev_hash, product_id, qty, currency_used, rate_at_sale, total_usd_equiv, "
            "ecocash_code, timestamp, cashier_id, synced FROM sales "
            "ORDER BY timestamp DESC, rowid DESC LIMIT 1");
        if (last.step()) {
            QByteArray anchor;
            if (!last.isNull(0)) {
                anchor = last.text(0).toUtf8();
            } else {
                anchor = sha256Hex(db::saleChainText(last.int64(1), last.int64(2), last.text(3),
                                             last.real(4), last.real(5), last.text(6),
                                             last.int64(7), last.int64(8), last.int64(9) == 1))
                             .toLatin1();
            }
            prevHash = sha256Hex(anchor + text);
        }
    }

    auto s = conn.cached("INSERT INTO sales (" SALE_COLUMNS
                         ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
    s.bind(1, r.saleUuid.value_or(QUuid::createUuid().toString(QUuid::WithoutBraces)))
        .bind(2, r.productId)
        .bind(3, r.qty)
        .bind(4, r.currencyUsed)
        .bind(5, r.rateAtSale)
        .bind(6, r.totalUsdEquiv)
        .bind(7, r.ecocashCode)
        .bind(8, r.timestamp)
        .bind(9, r.cashierId)
        .bind(10, prevHash)
        .bind(11, r.synced ? 1 : 0)
        .bind(12, r.voided ? 1 : 0)
        .bind(13, r.voidReason)
        .bind(14, r.voidedAt)
        .bind(15, r.saleGroupId)
        .run();
    return conn.lastInsertRowId();
}

QList<SaleRecord> DatabaseHelper::getSales(std::optional<std::int64_t> cashierId) {
    std::lock_guard lock(mutex_);
    if (cashierId) {
        auto s = database().cached("SELECT " SALE_COLUMNS
                                   " FROM sales WHERE cashier_id = ? "
                                   "ORDER BY timestamp DESC, rowid DESC LIMIT 100");
        s.bind(1, *cashierId);
        return readSales(s);
    }
    auto s = database().cached("SELECT " SALE_COLUMNS
                               " FROM sales ORDER BY timestamp DESC, rowid DESC LIMIT 100");
    return readSales(s);
}

QList<SaleRecord> DatabaseHelper::getSalesBetween(std::int64_t fromMs, std::int64_t toMs) {
    std::lock_guard lock(mutex_);
    auto s = database().cached("SELECT " SALE_COLUMNS
                               " FROM sales WHERE timestamp >= ? AND timestamp < ? "
                               "ORDER BY timestamp ASC, rowid ASC");
    s.bind(1, fromMs).bind(2, toMs);
    return readSales(s);
}

QList<SaleRecord> DatabaseHelper::getUnsyncedSales() {
    std::lock_guard lock(mutex_);
    auto s = database().cached("SELECT " SALE_COLUMNS " FROM sales WHERE synced = 0");
    return readSales(s);
}

void forEachUnsyncedSale(DatabaseHelper& store, const std::function<void(const SaleRecord&)>& onSale) {
    store.withExclusiveConnection([&onSale](Connection& conn) {
        auto s = conn.prepare("SELECT " SALE_COLUMNS " FROM sales WHERE synced = 0");
        while (s.step()) onSale(readSale(s));
    });
}

void DatabaseHelper::markSalesSynced(const QStringList& saleUuids) {
    Transaction tx(*this);
    auto s = conn_.cached("UPDATE sales SET synced = 1 WHERE sale_uuid = ?");
    for (const QString& uuid : saleUuids) {
        s.reset();
        s.bind(1, uuid).run();
    }
    tx.commit();
}

void DatabaseHelper::voidSale(const QString& saleUuid, const QString& reason) {
    Transaction tx(*this);
    auto& conn = conn_;
    auto line = conn.cached(
        "SELECT product_id, qty, ecocash_code, sale_group_id, voided, total_usd_equiv, "
        "currency_used, rate_at_sale FROM sales WHERE sale_uuid = ?");
    line.bind(1, saleUuid);
    if (!line.step() || line.int64(4) == 1) return;
    const std::int64_t productId = line.int64(0);
    const std::int64_t qty = line.int64(1);
    const QString code = line.text(2);
    const std::optional<QString> group = line.optText(3);
    const double total = line.real(5);
    const QString currency = line.text(6);
    const double rate = line.real(7);
    line.reset();

    const std::int64_t at = now();
    conn.cached("UPDATE sales SET voided = 1, void_reason = ?, voided_at = ? WHERE sale_uuid = ?")
        .bind(1, reason)
        .bind(2, at)
        .bind(3, saleUuid)
        .run();
    conn.cached("UPDATE products SET qty_stock = qty_stock + ? WHERE id = ?")
        .bind(1, qty)
        .bind(2, productId)
        .run();

    if (code == kPaymentCredit && group) {
        std::optional<std::int64_t> customerId;
        {
            auto entry = conn.cached(
                "SELECT customer_id FROM credit_entries WHERE sale_group_id = ? AND type = 'SALE' "
                "LIMIT 1");
            entry.bind(1, *group);
            if (entry.step()) customerId = entry.int64(0);
        }
        if (customerId) {
            QString name = QStringLiteral("item");
            {
                auto product = conn.cached("SELECT name FROM products WHERE id = ?");
                product.bind(1, productId);
                if (product.step()) name = product.text(0);
            }
            insertCreditEntry(CreditEntry{std::nullopt, *customerId, kEntryVoid, total, currency,
                                          rate,
                                          QStringLiteral("Voided: %1 x%2").arg(name).arg(qty),
                                          group, std::nullopt, std::nullopt, at});
        }
    }
    tx.commit();
}

// --- backups ---

void DatabaseHelper::withExclusiveConnection(const std::function<void(Connection&)>& work) {
    std::lock_guard lock(mutex_);
    auto& conn = database();
    if (savepointDepth_ > 0) throw std::logic_error("the store is inside a transaction");
    work(conn);
}

// --- catalogue administration ---

std::optional<AppUser> DatabaseHelper::getAdminUser() {
    return findUser("SELECT id, name, active FROM users WHERE role = 'ADMIN' ORDER BY id LIMIT 1",
                    [](Statement&) {});
}

bool DatabaseHelper::updatePinHashIfUnused(std::int64_t userId, const QString& newPin) {
    Transaction tx(*this);
    auto& conn = database();
    {
        auto taken = conn.cached("SELECT 1 FROM users WHERE pin_hash = ? AND id <> ? LIMIT 1");
        taken.bind(1, pinHash(newPin)).bind(2, userId);
        if (taken.step()) return false;
    }
    conn.cached("UPDATE users SET pin_hash = ? WHERE id = ?").bind(1, pinHash(newPin)).bind(2, userId).run();
    tx.commit();
    return true;
}

bool DatabaseHelper::sharesPinWithActiveAccount(std::int64_t userId) {
    std::lock_guard lock(mutex_);
    auto s = database().cached(
        "SELECT 1 FROM users AS other JOIN users AS me ON other.pin_hash = me.pin_hash "
        "WHERE me.id = ? AND other.id <> me.id AND other.active = 1 LIMIT 1");
    s.bind(1, userId);
    return s.step();
}

bool DatabaseHelper::productHasSales(std::int64_t productId) {
    std::lock_guard lock(mutex_);
    auto s = database().cached("SELECT 1 FROM sales WHERE product_id = ? LIMIT 1");
    s.bind(1, productId);
    return s.step();
}

}  // namespace kestrava
