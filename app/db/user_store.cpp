// The store's user accounts: sign-in by PIN, cashier accounts and the administrator's PIN rules.
// Part of DatabaseHelper, kept apart by area.
#include "app/db/database_helper.h"
#include "app/utils/crypto.h"

namespace kestrava {

using db::Statement;

namespace {

// Reads the id, name, active columns that every SELECT here returns, in that order. A NULL name
// becomes an empty string. An account is active when active is NULL or exactly 1; 0 or any other
// value reads as inactive.
AppUser readUser(const Statement& s) {
    return AppUser{s.int64(0), s.isNull(1) ? QString() : s.text(1), s.isNull(2) || s.int64(2) == 1};
}

}  // namespace

// Rows keep only this SHA-256 hex of the PIN, so every lookup and uniqueness check binds the hash.
// Equal PINs always give equal hashes, which is what lets them match.
QString pinHash(const QString& pin) {
    return sha256Hex(pin.toUtf8());
}

// Holds mutex_ for the whole lookup, lets the caller bind the parameters, and reads only the first
// row. No row gives nullopt.
std::optional<AppUser> DatabaseHelper::findUser(const char* sql,
                                                const std::function<void(Statement&)>& bind) {
    std::lock_guard lock(mutex_);
    auto s = database().cached(sql);
    bind(s);
    if (!s.step()) return std::nullopt;
    return readUser(s);
}

// Only an active ADMIN account matches, so a cashier's PIN gives nullopt here.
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

// There is no active filter, so deactivated accounts are returned as well.
std::optional<AppUser> DatabaseHelper::getUserById(std::int64_t id) {
    return findUser("SELECT id, name, active FROM users WHERE id = ?",
                    [&](Statement& s) { s.bind(1, id); });
}

// Every role and every active state, in the order the database returns them, since the query has
// no ORDER BY.
QList<AppUser> DatabaseHelper::getAllUsers() {
    std::lock_guard lock(mutex_);
    auto s = database().cached("SELECT id, name, active FROM users");
    QList<AppUser> result;
    while (s.step()) result.append(readUser(s));
    return result;
}

// Inactive cashiers are included. Admin accounts are not.
QList<AppUser> DatabaseHelper::getAllCashiers() {
    std::lock_guard lock(mutex_);
    auto s = database().cached(
        "SELECT id, name, active FROM users WHERE role = 'CASHIER' ORDER BY name ASC");
    QList<AppUser> result;
    while (s.step()) result.append(readUser(s));
    return result;
}

// True when no active account other than ignoreUserId holds the PIN's hash. Inactive accounts
// never block a PIN here.
bool DatabaseHelper::isPinAvailable(const QString& pin, std::int64_t ignoreUserId) {
    std::lock_guard lock(mutex_);
    auto s = database().cached(
        "SELECT 1 FROM users WHERE pin_hash = ? AND active = 1 AND id <> ? LIMIT 1");
    s.bind(1, pinHash(pin)).bind(2, ignoreUserId);
    return !s.step();
}

std::optional<AppUser> DatabaseHelper::createCashier(const QString& name, const QString& pin) {
    // The check and the insert both happen under this one lock, so no other locked call on this
    // helper can take the PIN in between.
    std::lock_guard lock(mutex_);
    auto& conn = database();
    {
        auto taken = conn.cached("SELECT 1 FROM users WHERE pin_hash = ? AND active = 1 LIMIT 1");
        taken.bind(1, pinHash(pin));
        // Returns nullopt without inserting when an active account already holds the PIN.
        if (taken.step()) return std::nullopt;
    }
    conn.cached("INSERT INTO users (pin_hash, role, name, active) VALUES (?, 'CASHIER', ?, 1)")
        .bind(1, pinHash(pin))
        .bind(2, name)
        .run();
    // The new row's id is read right after the insert, under the same lock.
    return AppUser{conn.lastInsertRowId(), name, true};
}

// Returns false and changes nothing when another active account holds the new PIN. The user's own
// row is ignored, so setting the same PIN again succeeds.
bool DatabaseHelper::updatePinHash(std::int64_t userId, const QString& newPin) {
    std::lock_guard lock(mutex_);
    if (!isPinAvailable(newPin, userId)) return false;
    database()
        .cached("UPDATE users SET pin_hash = ? WHERE id = ?")
        .bind(1, pinHash(newPin))
        .bind(2, userId)
        .run();
    return true;
}

// The update does not check the role, so it applies to whatever account has this id. Active is
// stored as 1 or 0.
void DatabaseHelper::setCashierActive(std::int64_t userId, bool active) {
    std::lock_guard lock(mutex_);
    database()
        .cached("UPDATE users SET active = ? WHERE id = ?")
        .bind(1, active ? 1 : 0)
        .bind(2, userId)
        .run();
}

void DatabaseHelper::renameCashier(std::int64_t userId, const QString& name) {
    std::lock_guard lock(mutex_);
    database().cached("UPDATE users SET name = ? WHERE id = ?").bind(1, name).bind(2, userId).run();
}

// The ADMIN with the lowest id, whether it is active or not.
std::optional<AppUser> DatabaseHelper::getAdminUser() {
    return findUser("SELECT id, name, active FROM users WHERE role = 'ADMIN' ORDER BY id LIMIT 1",
                    [](Statement&) {});
}

// Unlike isPinAvailable, this counts inactive accounts too. With no ignoreUserId, ?2 is NULL and
// every account is checked. For example, ignoring id 5 when only account 5 holds the hash gives
// false.
bool DatabaseHelper::isPinHeldByAnotherAccount(const QString& pin,
                                               std::optional<std::int64_t> ignoreUserId) {
    std::lock_guard lock(mutex_);
    auto s = database().cached(
        "SELECT 1 FROM users WHERE pin_hash = ?1 AND (?2 IS NULL OR id <> ?2) LIMIT 1");
    s.bind(1, pinHash(pin)).bind(2, ignoreUserId);
    return s.step();
}

// Joins users to itself on pin_hash. True when another active account has the same hash as userId,
// whatever userId's own state. An unknown userId gives false.
bool DatabaseHelper::sharesPinWithActiveAccount(std::int64_t userId) {
    std::lock_guard lock(mutex_);
    auto s = database().cached(
        "SELECT 1 FROM users AS other JOIN users AS me ON other.pin_hash = me.pin_hash "
        "WHERE me.id = ? AND other.id <> me.id AND other.active = 1 LIMIT 1");
    s.bind(1, userId);
    return s.step();
}

}  // namespace kestrava
