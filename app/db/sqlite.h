#pragma once

#include <sqlite3.h>

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <unordered_map>

namespace kestrava::db {

// A database error, carrying SQLite's result code. Raised to callers unchanged.
class DbError : public std::runtime_error {
public:
    DbError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }
    // The file is damaged or is not a database (SQLITE_CORRUPT, SQLITE_NOTADB).
    bool isCorruption() const;

private:
    int code_;
};

// The error for a failed call on db: SQLite's own words, except that a damaged file is said
// plainly, with its name, so the user knows which file to restore.
DbError errorFor(sqlite3* db, int code, const std::string& sqliteMessage);
// What the user is told about a damaged database file.
std::string damagedFileMessage(const std::string& path, const std::string& detail);

class Statement;

// Owns one sqlite3 connection.
class Connection {
public:
    Connection() = default;
    explicit Connection(sqlite3* handle) : db_(handle) {}
    ~Connection();
    Connection(Connection&& other) noexcept
        : db_(std::exchange(other.db_, nullptr)), cache_(std::exchange(other.cache_, {})) {}
    Connection& operator=(Connection&& other) noexcept;
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const { return db_; }
    explicit operator bool() const { return db_ != nullptr; }

    // Runs one or more statements that take no parameters.
    void exec(const char* sql);
    // A statement used once.
    Statement prepare(const char* sql);
    // A statement kept prepared for the life of the connection, keyed by the text's address
    // (pass string literals); it is reset and its bindings cleared when the handle goes away.
    Statement cached(const char* sql);
    std::int64_t lastInsertRowId() const { return sqlite3_last_insert_rowid(db_); }
    int changes() const { return sqlite3_changes(db_); }
    [[noreturn]] void fail(int code) const;

private:
    void finalizeCache();
    sqlite3* db_ = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> cache_;
};

// Holds a connection's page cache to `kib` while it lives, then sets it back and gives the
// pages back: for work that reads many pages once.
class CacheLimit {
public:
    CacheLimit(Connection& conn, int kib);
    ~CacheLimit();
    CacheLimit(const CacheLimit&) = delete;
    CacheLimit& operator=(const CacheLimit&) = delete;

private:
    Connection& conn_;
    std::int64_t old_ = 0;
};

// A prepared statement; parameters are bound by 1-based index and values read by column.
// The statement resets itself when it goes out of scope or is stepped again from the start.
class Statement {
public:
    Statement(sqlite3* db, sqlite3_stmt* stmt, bool owned = true)
        : db_(db), stmt_(stmt), owned_(owned) {}
    ~Statement();
    Statement(Statement&& other) noexcept
        : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)), owned_(other.owned_) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    Statement& operator=(Statement&&) = delete;

    Statement& bind(int index, std::int64_t value);
    Statement& bind(int index, int value) { return bind(index, static_cast<std::int64_t>(value)); }
    Statement& bind(int index, double value);
    Statement& bind(int index, const QString& value);
    Statement& bind(int index, const char* value);
    Statement& bindNull(int index);
    template <typename T>
    Statement& bind(int index, const std::optional<T>& value) {
        return value ? bind(index, *value) : bindNull(index);
    }
    // Binds a QVariant: invalid/null as NULL, integers, reals and text by type.
    Statement& bindVariant(int index, const QVariant& value);

    // Advances to the next row; false when done. Errors throw DbError.
    bool step();
    // Steps a statement that returns no rows.
    void run();
    void reset();

    int columnCount() const { return sqlite3_column_count(stmt_); }
    bool isNull(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
    std::int64_t int64(int col) const { return sqlite3_column_int64(stmt_, col); }
    double real(int col) const { return sqlite3_column_double(stmt_, col); }
    QString text(int col) const;
    std::optional<std::int64_t> optInt64(int col) const;
    std::optional<double> optReal(int col) const;
    std::optional<QString> optText(int col) const;
    QVariant value(int col) const;
    QString columnName(int col) const { return QString::fromUtf8(sqlite3_column_name(stmt_, col)); }
    int columnType(int col) const { return sqlite3_column_type(stmt_, col); }
    sqlite3_stmt* handle() const { return stmt_; }

private:
    void check(int rc) const;
    sqlite3* db_;
    sqlite3_stmt* stmt_;
    bool owned_;
};

}  // namespace kestrava::db
