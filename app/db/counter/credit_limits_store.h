#pragma once

#include <QHash>

#include <cstdint>
#include <optional>

namespace kestrava {

class DatabaseHelper;

// Customers' credit limits in US dollars (credit_limits, this device only). A customer
// without a row has no limit.
namespace credit_limits {

std::optional<double> limitOf(DatabaseHelper& store, std::int64_t customerId);
// Every customer's limit that is set, by customer id (one read, for the credit book).
QHash<std::int64_t, double> allLimits(DatabaseHelper& store);
// Sets the limit (0 or more) or removes it (none). Throws std::invalid_argument for a
// negative or non-finite amount.
void setLimit(DatabaseHelper& store, std::int64_t customerId, std::optional<double> limitUsd,
              std::int64_t nowMs);

// The balance one customer owes, as the credit book sums it.
double balanceOf(DatabaseHelper& store, std::int64_t customerId);

}  // namespace credit_limits
}  // namespace kestrava
