#include "app/db/void_journal.h"

#include "app/db/sqlite.h"

namespace kestrava::db {

void carryOverVoids(Connection& conn, const std::function<std::int64_t()>& now) {
    (void)conn;
    (void)now;
}

}  // namespace kestrava::db
