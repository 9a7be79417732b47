#include "app/db/database_helper.h"
#include "app/db/database_files.h"

#include "app/db/own_schema.h"
#include "app/db/schema.h"
#include "app/platform/platform.h"
#include "build_config.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <map>
#include <mutex>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kestrava {

using db::Connection;
using db::DbError;
using db::Statement;

namespace {

// The files of the stores this process has open, for namesOpenStoreFile. Never destroyed: the
// process-wide store goes away among the static objects at exit, in no order with these.
std::mutex& openStoresMutex() {
    static auto* m = new std::mutex;
    return *m;
}
QStringList& openStores() {
    static auto* paths = new QStringList;
    return *paths;
}

std::unique_ptr<DatabaseHelper>& instanceSlot() {
    static std::unique_ptr<DatabaseHelper> slot;
    return slot;
}

[[noreturn]] void failOpen(const QString& path, int code, const QString& reason) {
    throw DbError(code, QStringLiteral("Cannot open the database \"%1\": %2")
                            .arg(path, reason)
                            .toStdString());
}

}  // namespace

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
    : path_(std::move(path)), clock_(clock ? std::move(clock) : clockNowMs) {}

namespace {
void forgetVersions(const DatabaseHelper& store);
}  // namespace

// A later store may be made at the same address: it must not inherit this one's file.
DatabaseHelper::~DatabaseHelper() {
    forgetVersions(*this);
    if (!conn_) return;
    std::lock_guard lock(openStoresMutex());
    openStores().removeOne(path_);
}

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
    const auto now = clock ? clock : std::function<std::int64_t()>(clockNowMs);
    try {
        if (version != kSchemaVersion || db::ownSchemaVersion(conn) < db::kOwnSchemaVersion) {
            // One exclusive transaction: the fixed tables and the program's own come up together.
            conn.exec("BEGIN EXCLUSIVE");
            if (version == 0)
                db::createSchema(conn, pinHash(build::kDefaultAdminPin),
                                 pinHash(build::kDefaultCashierPin), now);
            else if (version < kSchemaVersion)
                db::upgradeSchema(conn, version);
            if (version < kSchemaVersion) {
                db::ensureSalesTimestampIndex(conn);
            } else if (version > kSchemaVersion) {
                // A later version's file is only marked; the index is a nicety there.
                try {
                    db::ensureSalesTimestampIndex(conn);
                } catch (const DbError& e) {
                    if (e.isCorruption()) throw;
                }
            } else if (!db::hasSalesTimestampIndex(conn)) {
                db::ensureSalesTimestampIndex(conn);
            }
            // Read again under the lock: another program may have added them meanwhile.
            const int own = db::ownSchemaVersion(conn);
            if (own < db::kOwnSchemaVersion) db::upgradeOwnTables(conn, own, now);
            if (version != kSchemaVersion) conn.exec("PRAGMA user_version = 9");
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
        // A damaged file's message already names it.
        if (e.isCorruption()) throw;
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
    chainTip_.reset();
    rememberVersions(*this, conn_);
    {
        std::lock_guard registry(openStoresMutex());
        openStores().append(path_);
    }
    return conn_;
}

namespace db {

bool namesDatabaseFile(const QString& path, const QString& databasePath) {
#ifdef Q_OS_UNIX
    struct stat picked {};
    if (::stat(QFile::encodeName(path).constData(), &picked) != 0) return false;
    for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
        struct stat db {};
        const QByteArray name = QFile::encodeName(databasePath + QString::fromLatin1(suffix));
        if (::stat(name.constData(), &db) == 0 && db.st_dev == picked.st_dev &&
            db.st_ino == picked.st_ino)
            return true;
    }
    return false;
#else
    // Only POSIX locks go with any descriptor's close.
    (void)path;
    (void)databasePath;
    return false;
#endif
}

bool namesOpenStoreFile(const QString& path) {
    QStringList open;
    {
        std::lock_guard lock(openStoresMutex());
        open = openStores();
    }
    for (const QString& databasePath : open)
        if (namesDatabaseFile(path, databasePath)) return true;
    return false;
}

}  // namespace db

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

namespace {
struct SeenVersions {
    std::int64_t data = -1;
    std::int64_t schema = -1;
    std::optional<std::int32_t> identity;
};
// Never destroyed, like the registry of open stores: the process-wide store forgets itself here
// when it goes away among the static objects at exit.
std::mutex& seenMutex() {
    static auto* m = new std::mutex;
    return *m;
}
std::map<const DatabaseHelper*, SeenVersions>& seen() {
    static auto* map = new std::map<const DatabaseHelper*, SeenVersions>;
    return *map;
}
SeenVersions readVersions(Connection& conn) {
    auto read = [&conn](const char* sql) {
        auto s = conn.prepare(sql);
        return s.step() ? s.int64(0) : std::int64_t{-1};
    };
    return {read("PRAGMA data_version"), read("PRAGMA schema_version"), readIdentity(conn)};
}
void forgetVersions(const DatabaseHelper& store) {
    std::lock_guard lock(seenMutex());
    seen().erase(&store);
}
}  // namespace

void rememberVersions(const DatabaseHelper& store, Connection& conn) {
    const SeenVersions now = readVersions(conn);
    std::lock_guard lock(seenMutex());
    seen()[&store] = now;
}

std::int32_t databaseIdentity(DatabaseHelper& store) {
    std::int32_t id = 0;
    store.withExclusiveConnection([&id](Connection& conn) { id = readIdentity(conn); });
    std::lock_guard lock(seenMutex());
    seen()[&store].identity = id;
    return id;
}

std::optional<std::int32_t> lastKnownIdentity(const DatabaseHelper& store) {
    std::lock_guard lock(seenMutex());
    const auto it = seen().find(&store);
    if (it == seen().end()) return std::nullopt;
    return it->second.identity;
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
    if (store_.readSnapshotOpen_)
        throw std::logic_error("a write cannot start inside a read snapshot");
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
    store_.chainTip_.reset();
    const QByteArray sql = outer_ ? QByteArray("ROLLBACK")
                                  : "ROLLBACK TO " + name_ + "; RELEASE " + name_;
    sqlite3_exec(store_.conn_.handle(), sql.constData(), nullptr, nullptr, nullptr);
}

void DatabaseHelper::Transaction::commit() {
    store_.conn_.exec(outer_ ? "COMMIT" : ("RELEASE " + name_).constData());
    --store_.savepointDepth_;
    done_ = true;
}

DatabaseHelper::ReadSnapshot::ReadSnapshot(DatabaseHelper& store)
    : store_(store), lock_(store.mutex_) {
    auto& conn = store_.database();
    outer_ = sqlite3_get_autocommit(conn.handle()) != 0;
    if (!outer_) return;
    conn.exec("BEGIN");
    try {
        // A deferred transaction takes its snapshot at its first read, not at BEGIN: read now,
        // so what a caller reads first is no older than what it reads last.
        auto first = conn.cached("SELECT 1 FROM sqlite_master LIMIT 1");
        first.step();
    } catch (...) {
        sqlite3_exec(conn.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    store_.readSnapshotOpen_ = true;
}

DatabaseHelper::ReadSnapshot::~ReadSnapshot() {
    if (!outer_) return;
    store_.readSnapshotOpen_ = false;
    sqlite3* handle = store_.conn_.handle();
    if (sqlite3_exec(handle, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
        sqlite3_exec(handle, "ROLLBACK", nullptr, nullptr, nullptr);
}

// --- restoring in place ---

void DatabaseHelper::withExclusiveConnection(const std::function<void(Connection&)>& work) {
    std::lock_guard lock(mutex_);
    auto& conn = database();
    if (savepointDepth_ > 0 || readSnapshotOpen_)
        throw std::logic_error("the store is inside a transaction");
    // The work may replace the file's pages wholesale, which no change count shows.
    chainTip_.reset();
    work(conn);
    chainTip_.reset();
}

void DatabaseHelper::whileClosed(const std::function<void()>& work) {
    std::lock_guard lock(mutex_);
    if (savepointDepth_ > 0 || readSnapshotOpen_)
        throw std::logic_error("the store is inside a transaction");
    conn_ = Connection();
    chainTip_.reset();
    // What was seen of the old file says nothing of the next one.
    forgetVersions(*this);
    work();
}

}  // namespace kestrava
