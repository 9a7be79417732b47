#pragma once

#include <cstdint>
#include <functional>

namespace kestrava::db {

class Connection;

// Writes one event, marked as carried over, for each line already voided when the journal is
// first created in a file, in voided_at order. Runs inside the opening transaction.
void carryOverVoids(Connection& conn, const std::function<std::int64_t()>& now);

}  // namespace kestrava::db
