/*
 * Wraps the SQLite C API for the store, turning errors into DbError with a restore-from-backup
 * message when the file is corrupt. SqliteFile reads raw bytes through the default VFS without a
 * connection; readFileHeader uses it to look at a file before openForReading opens it read-only. A
 * Connection keeps persistent prepared statements cached by SQL and hands out Statement objects
 * over them, which reset instead of finalizing when they go out of scope, while prepare gives a
 * fresh statement each time. CacheLimit lowers the page cache for its lifetime and then restores
 * the old size.
 */
#include "app/db/sqlite.h"

#include "app/db/database_files.h"

#include <QFile>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

namespace kestrava::db {

bool DbError::isCorruption() const {
    // Extended codes keep the primary code in their low 8 bits, so every SQLITE_CORRUPT or
    // SQLITE_NOTADB variant counts.
    const int primary = code_ & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

std::string damagedFileMessage(const std::string& path, const std::string& detail) {
    return "The database file \"" + path + "\" is damaged (" + detail +
           "). Restore it from a backup copy.";
}

DbError errorFor(sqlite3* db, int code, const std::string& sqliteMessage) {
    DbError error(code, sqliteMessage);
    // Other errors, and errors with no connection, keep SQLite's own message.
    if (!error.isCorruption() || !db) return error;
    const char* file = sqlite3_db_filename(db, "main");
    // A NULL or empty filename is named "(in memory)".
    return DbError(code, damagedFileMessage(file && *file ? file : "(in memory)", sqliteMessage));
}

SqliteFile::SqliteFile(const QString& path) {
    sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr);
    if (!vfs) return;
    const QByteArray utf8 = path.toUtf8();
    // The name as SQLite hands it to its file layer, with the journal names it expects after it.
    name_ = sqlite3_create_filename(utf8.constData(), (utf8 + "-journal").constData(),
                                    (utf8 + "-wal").constData(), 0, nullptr);
    // Only the VFS knows the size of its file object (szOsFile), so the storage is a byte buffer
    // of that size cast to sqlite3_file.
    buffer_.resize(static_cast<size_t>(vfs->szOsFile));
    auto* file = reinterpret_cast<sqlite3_file*>(buffer_.data());
    int outFlags = 0;
    // errno is cleared so noteError reports only an errno set by this open.
    errno = 0;
    const int rc = name_ ? vfs->xOpen(vfs, name_, file, SQLITE_OPEN_READONLY | SQLITE_OPEN_MAIN_DB,
                                      &outFlags)
                         : SQLITE_NOMEM;
    open_ = rc == SQLITE_OK;
    if (!open_) noteError();
    // A layer that set its methods wants its close called even after a failed open.
    if (!open_ && file->pMethods) file->pMethods->xClose(file);
    // Cleared so a failed open leaves no methods behind; the destructor and the readers check
    // open_ first.
    if (!open_) file->pMethods = nullptr;
}

void SqliteFile::noteError() {
    const int code = errno;
    // Uses errno's text when errno is set; with errno 0 it falls back to a generic message.
    error_ = code != 0 ? QString::fromLocal8Bit(std::strerror(code))
                       : QStringLiteral("the file cannot be read");
}

SqliteFile::~SqliteFile() {
    // Closes only a file that opened; the created filename is freed either way.
    if (open_) {
        auto* file = reinterpret_cast<sqlite3_file*>(buffer_.data());
        file->pMethods->xClose(file);
    }
    sqlite3_free_filename(name_);
}

std::optional<std::int64_t> SqliteFile::size() {
    if (!open_) return std::nullopt;
    auto* file = reinterpret_cast<sqlite3_file*>(buffer_.data());
    sqlite3_int64 bytes = 0;
    errno = 0;
    if (file->pMethods->xFileSize(file, &bytes) != SQLITE_OK) {
        noteError();
        return std::nullopt;
    }
    return bytes;
}

std::optional<QByteArray> SqliteFile::read(std::int64_t offset, int bytes) {
    // A closed file or a negative byte count gives nullopt.
    if (!open_ || bytes < 0) return std::nullopt;
    auto* file = reinterpret_cast<sqlite3_file*>(buffer_.data());
    QByteArray out(bytes, '\0');
    errno = 0;
    const int rc = file->pMethods->xRead(file, out.data(), bytes, offset);
    if (rc == SQLITE_OK) return out;
    if (rc != SQLITE_IOERR_SHORT_READ) {
        noteError();
        return std::nullopt;
    }
    // A short read fills the rest with zeros: keep what the file holds.
    const auto total = size();
    if (!total) return std::nullopt;
    // Keeps only the bytes that exist past offset, clamped to 0..bytes. A 60-byte file read at 0
    // for 100 yields 60 bytes, and an offset past the end yields none.
    out.truncate(static_cast<qsizetype>(std::clamp<std::int64_t>(*total - offset, 0, bytes)));
    return out;
}

FileHeader readFileHeader(const QString& path) {
    FileHeader h;
    SqliteFile f(path);
    const std::optional<QByteArray> read = f.read(0, 100);
    if (!read) return h;
    const QByteArray& b = *read;
    // Fewer than 100 bytes or another magic string means the file is not a database, and the
    // header stays default.
    if (b.size() < 100 || !b.startsWith(QByteArrayLiteral("SQLite format 3\0"))) return h;
    // Reads a big-endian 32-bit value at a byte offset, the form the SQLite header stores.
    auto be32 = [&b](int at) {
        return static_cast<std::int32_t>((static_cast<std::uint32_t>(static_cast<unsigned char>(b[at])) << 24) |
                                         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16) |
                                         (static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8) |
                                         static_cast<std::uint32_t>(static_cast<unsigned char>(b[at + 3])));
    };
    h.isDatabase = true;
    // Bytes 18 and 19 are the write and read format versions; 2 means WAL mode.
    h.wal = b[18] == 2 || b[19] == 2;
    // Offsets 60 and 68 hold user_version and application_id.
    h.userVersion = be32(60);
    h.applicationId = be32(68);
    return h;
}

FileHeader readDatabaseHeader(const QString& path) {
    FileHeader h = readFileHeader(path);
    if (!h.isDatabase) return h;
    try {
        Connection conn = openForReading(path);
        auto pragma = [&conn](const char* sql) {
            auto s = conn.prepare(sql);
            return s.step() ? static_cast<std::int32_t>(s.int64(0)) : 0;
        };
        h.applicationId = pragma("PRAGMA application_id");
        h.userVersion = pragma("PRAGMA user_version");
    } catch (const DbError&) {
        // Too damaged for SQLite to read: the file's own header bytes are all there is.
    }
    return h;
}

QByteArray quotedName(const QString& identifier) {
    QString q = identifier;
    // Doubles each quote and wraps the name, so a"b becomes "a""b".
    q.replace('"', QStringLiteral("\"\""));
    return ('"' + q + '"').toUtf8();
}

Connection openForReading(const QString& path) {
    const FileHeader header = readFileHeader(path);
    // Percent-encodes the path except '/', so a '?' or '#' in the path does not end the file part
    // of the URI.
    QByteArray uri = "file:" + QUrl::toPercentEncoding(path, "/") + "?mode=ro";
    // A WAL-mode file with no -wal beside it is opened immutable, so SQLite reads the main file as
    // it stands without locking it.
    if (header.wal && !QFile::exists(path + QStringLiteral("-wal"))) uri += "&immutable=1";
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(uri.constData(), &handle,
                                   SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr);
    // Wrapped before rc is checked because sqlite3_open_v2 can hand back a handle even on failure.
    // The Connection's destructor then closes that handle when the throw unwinds.
    Connection conn(handle);
    if (rc != SQLITE_OK)
        throw DbError(rc, "Cannot open \"" + path.toStdString() + "\": " +
                              (handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc)));
    // Turns on extended codes so DbError sees them; a locked file is retried for up to 5 seconds.
    sqlite3_extended_result_codes(handle, 1);
    sqlite3_busy_timeout(handle, 5000);
    return conn;
}

Connection::~Connection() {
    // Cached statements are finalized before the close, so sqlite3_close_v2 can close at once
    // instead of deferring.
    finalizeCache();
    if (db_) sqlite3_close_v2(db_);
}

Connection& Connection::operator=(Connection&& other) noexcept {
    if (this != &other) {
        finalizeCache();
        if (db_) sqlite3_close_v2(db_);
        db_ = std::exchange(other.db_, nullptr);
        cache_ = std::exchange(other.cache_, {});
    }
    return *this;
}

void Connection::finalizeCache() {
    for (auto& [sql, stmt] : cache_) sqlite3_finalize(stmt);
    cache_.clear();
}

Statement Connection::cached(const char* sql) {
    // The first call for a given SQL prepares it as persistent and keeps it; later calls reuse the
    // same handle. Two Statements from the same SQL alive together share one sqlite3_stmt, so a
    // read must finish before the same query starts again.
    auto it = cache_.find(sql);
    if (it == cache_.end()) {
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (rc != SQLITE_OK) fail(rc);
        it = cache_.emplace(sql, stmt).first;
    }
    return Statement(db_, it->second, false);
}

Statement::~Statement() {
    if (!stmt_) return;
    if (owned_) {
        sqlite3_finalize(stmt_);
    } else {
        // A cached statement is reset and its bindings cleared for the next user, not finalized.
        sqlite3_reset(stmt_);
        sqlite3_clear_bindings(stmt_);
    }
}

void Connection::fail(int code) const {
    throw errorFor(db_, code, db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code));
}

void Connection::exec(const char* sql) {
    char* err = nullptr;
    // Runs every statement in sql, split at semicolons, and copies SQLite's message before freeing
    // it.
    const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        std::string message = err ? err : sqlite3_errstr(rc);
        sqlite3_free(err);
        throw errorFor(db_, rc, message);
    }
}

Statement Connection::prepare(const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db_, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) fail(rc);
    return Statement(db_, stmt);
}

void Statement::check(int rc) const {
    if (rc != SQLITE_OK) throw errorFor(db_, rc, sqlite3_errmsg(db_));
}

Statement& Statement::bind(int index, std::int64_t value) {
    check(sqlite3_bind_int64(stmt_, index, value));
    return *this;
}

Statement& Statement::bind(int index, double value) {
    check(sqlite3_bind_double(stmt_, index, value));
    return *this;
}

Statement& Statement::bind(int index, const QString& value) {
    const QByteArray utf8 = value.toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, which is needed because utf8 is freed when
    // this returns.
    check(sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()),
                            SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bind(int index, const char* value) {
    check(sqlite3_bind_text(stmt_, index, value, -1, SQLITE_TRANSIENT));
    return *this;
}

Statement& Statement::bindNull(int index) {
    check(sqlite3_bind_null(stmt_, index));
    return *this;
}

Statement& Statement::bindVariant(int index, const QVariant& value) {
    // Invalid or null variants bind NULL and booleans bind 1 or 0. Integer types bind as int64,
    // doubles and floats as reals, and anything else as its string form.
    if (!value.isValid() || value.isNull()) return bindNull(index);
    switch (value.typeId()) {
        case QMetaType::Bool:
            return bind(index, std::int64_t{value.toBool() ? 1 : 0});
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            return bind(index, static_cast<std::int64_t>(value.toLongLong()));
        case QMetaType::Double:
        case QMetaType::Float:
            return bind(index, value.toDouble());
        default:
            return bind(index, value.toString());
    }
}

bool Statement::step() {
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The message is copied before the reset, and the reset leaves the statement ready to run
    // again after the throw.
    const std::string message = sqlite3_errmsg(db_);
    sqlite3_reset(stmt_);
    throw errorFor(db_, rc, message);
}

void Statement::run() {
    // Steps until done, dropping any rows; used for writes.
    while (step()) {
    }
}

void Statement::reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
}

QString Statement::text(int col) const {
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, col));
    if (!bytes) return QString();
    // The length is read after the text, so it counts the converted bytes. A NULL column gives an
    // empty QString.
    return QString::fromUtf8(bytes, sqlite3_column_bytes(stmt_, col));
}

std::optional<std::int64_t> Statement::optInt64(int col) const {
    if (isNull(col)) return std::nullopt;
    return int64(col);
}

std::optional<double> Statement::optReal(int col) const {
    if (isNull(col)) return std::nullopt;
    return real(col);
}

std::optional<QString> Statement::optText(int col) const {
    if (isNull(col)) return std::nullopt;
    return text(col);
}

QVariant Statement::value(int col) const {
    switch (sqlite3_column_type(stmt_, col)) {
        case SQLITE_INTEGER:
            return QVariant::fromValue<qint64>(int64(col));
        case SQLITE_FLOAT:
            return real(col);
        case SQLITE_NULL:
            return QVariant();
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt_, col)),
                              sqlite3_column_bytes(stmt_, col));
        default:
            return text(col);
    }
}

CacheLimit::CacheLimit(Connection& conn, int kib) : conn_(conn) {
    {
        auto size = conn_.prepare("PRAGMA cache_size");
        size.step();
        old_ = size.int64(0);
    }
    conn_.exec(("PRAGMA cache_size = -" + QByteArray::number(kib)).constData());
}

CacheLimit::~CacheLimit() {
    const QByteArray restore = "PRAGMA cache_size = " + QByteArray::number(static_cast<qlonglong>(old_));
    // Any error here is ignored. The old size is restored and freed memory is handed back.
    sqlite3_exec(conn_.handle(), restore.constData(), nullptr, nullptr, nullptr);
    sqlite3_db_release_memory(conn_.handle());
}

}  // namespace kestrava::db
