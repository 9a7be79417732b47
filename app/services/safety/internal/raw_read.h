// Reading a database on a raw handle, for the checks that also read files the store does not
// own. Shared by the journal checks; not part of the room's interface.
#pragma once

#include "app/db/sqlite.h"

namespace kestrava::safety_detail {

inline db::Statement prepareOn(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) throw db::errorFor(db, rc, sqlite3_errmsg(db));
    return db::Statement(db, stmt);
}

// One read transaction on a raw handle, so what is read under it is one snapshot whatever is
// written meanwhile. Inside a transaction already open on the handle it only reads in that one.
class HandleReadTransaction {
  public:
    explicit HandleReadTransaction(sqlite3* db) : db_(db), outer_(sqlite3_get_autocommit(db) != 0) {
        if (!outer_) return;
        const int rc = sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK) throw db::errorFor(db, rc, sqlite3_errmsg(db));
    }
    ~HandleReadTransaction() {
        if (outer_) sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
    }
    HandleReadTransaction(const HandleReadTransaction&) = delete;
    HandleReadTransaction& operator=(const HandleReadTransaction&) = delete;

  private:
    sqlite3* db_;
    bool outer_;
};

// Whether the database has a table of that name.
inline bool hasTable(sqlite3* db, const char* name) {
    auto s = prepareOn(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
    s.bind(1, name);
    return s.step();
}

}  // namespace kestrava::safety_detail
