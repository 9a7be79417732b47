/*
 * Reads and sets customers' credit limits and works out one customer's balance from
 * credit_entries. Each read opens a DatabaseHelper::ReadSnapshot and uses its connection. The one
 * write runs inside a DatabaseHelper::Transaction and commits only after its statement has run.
 */
#include "app/db/counter/credit_limits_store.h"

#include "app/db/database_helper.h"
#include "app/db/sqlite.h"

#include <cmath>
#include <stdexcept>

namespace kestrava::credit_limits {

std::optional<double> limitOf(DatabaseHelper& store, std::int64_t customerId) {
    DatabaseHelper::ReadSnapshot snapshot(store);
    auto s = snapshot.connection().cached(
        "SELECT limit_usd FROM credit_limits WHERE customer_id = ?");
    s.bind(1, customerId);
    if (!s.step()) return std::nullopt;
    return s.real(0);
}

QHash<std::int64_t, double> allLimits(DatabaseHelper& store) {
    DatabaseHelper::ReadSnapshot snapshot(store);
    QHash<std::int64_t, double> limits;
    auto s = snapshot.connection().cached("SELECT customer_id, limit_usd FROM credit_limits");
    while (s.step()) limits.insert(s.int64(0), s.real(1));
    return limits;
}

void setLimit(DatabaseHelper& store, std::int64_t customerId, std::optional<double> limitUsd,
              std::int64_t nowMs) {
    // The amount is checked before the transaction opens, so a refused amount runs no SQL. NaN and
    // infinity fail isfinite. Zero passes and is stored as a real limit of 0, which is not the
    // same as having no limit.
    if (limitUsd && (!std::isfinite(*limitUsd) || *limitUsd < 0))
        throw std::invalid_argument("a credit limit is 0 or more");
    DatabaseHelper::Transaction tx(store);
    auto& conn = store.database();
    // A present amount upserts on customer_id, so each customer keeps at most one row and its time
    // moves to nowMs. An absent amount deletes the row, and the customer then has no limit.
    if (limitUsd) {
        conn.cached("INSERT INTO credit_limits (customer_id, limit_usd, updated_at) "
                    "VALUES (?, ?, ?) ON CONFLICT(customer_id) DO UPDATE SET "
                    "limit_usd = excluded.limit_usd, updated_at = excluded.updated_at")
            .bind(1, customerId)
            .bind(2, *limitUsd)
            .bind(3, nowMs)
            .run();
    } else {
        conn.cached("DELETE FROM credit_limits WHERE customer_id = ?").bind(1, customerId).run();
    }
    tx.commit();
}

double balanceOf(DatabaseHelper& store, std::int64_t customerId) {
    DatabaseHelper::ReadSnapshot snapshot(store);
    // Summed in stored order, as the credit book sums it, so both show the same cents.
    auto s = snapshot.connection().cached(
        "SELECT type = 'SALE', amount_usd FROM credit_entries WHERE customer_id = ? ORDER BY id");
    s.bind(1, customerId);
    double balance = 0.0;
    while (s.step()) balance += s.int64(0) == 1 ? s.real(1) : -s.real(1);
    return balance;
}

}  // namespace kestrava::credit_limits
