#include "app/db/own_schema.h"

#include "app/db/sqlite.h"
#include "app/db/void_journal.h"

namespace kestrava::db {

namespace {

constexpr const char* kOwnTables[] = {
    "own_meta",      "void_journal",    "drawer_counts",       "return_lines",
    "drawer_moves",  "day_closes",      "day_close_figures",   "own_settings",
    "credit_limits", "stocktakes",      "stocktake_lines",     "stock_patch_imports",
    nullptr};

void step1(Connection& conn, const std::function<std::int64_t()>& now) {
    conn.exec(
        "CREATE TABLE own_meta (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);"
        // One event per void, append-only, chained by seq: hash = SHA-256 of the event's text
        // with prev_hash (see void_journal.h).
        "CREATE TABLE void_journal ("
        " seq INTEGER PRIMARY KEY NOT NULL,"
        " sale_uuid TEXT NOT NULL,"
        " voided_at INTEGER,"
        " void_reason TEXT,"
        " voided_by TEXT NOT NULL,"
        " approved_by TEXT NOT NULL,"
        " recorded_at INTEGER NOT NULL,"
        " carried_over INTEGER NOT NULL,"
        " prev_hash TEXT NOT NULL,"
        " hash TEXT NOT NULL);"
        "CREATE UNIQUE INDEX void_journal_sale ON void_journal(sale_uuid);");
    carryOverVoids(conn, now);
}

void step2(Connection& conn) {
    // What was declared for a day's drawer, per currency: the opening float and the cash
    // counted, in whole cents of that currency as typed (the drawer holds notes and coins, not
    // dollars). NULL means not given. `day` is the local date as YYYY-MM-DD; `cashier_id` is
    // the cashier whose own cash-up it is, or 0 for the cash-up of everyone's day.
    conn.exec(
        "CREATE TABLE drawer_counts ("
        " day TEXT NOT NULL,"
        " cashier_id INTEGER NOT NULL,"
        " currency TEXT NOT NULL CHECK (currency IN ('USD', 'ZAR', 'ZiG')),"
        " float_cents INTEGER CHECK (float_cents >= 0),"
        " counted_cents INTEGER CHECK (counted_cents >= 0),"
        " counted_at INTEGER,"
        " updated_at INTEGER NOT NULL,"
        " PRIMARY KEY (day, cashier_id, currency));");
}

void step3(Connection& conn) {
    // What each return line (a line of negative qty in `sales`) takes back: the sold line, its
    // checkout, why, whether the stock went back and who approved ('' when no one was asked).
    conn.exec(
        "CREATE TABLE return_lines ("
        " sale_uuid TEXT PRIMARY KEY NOT NULL,"
        " original_uuid TEXT NOT NULL,"
        " original_group_id TEXT,"
        " reason TEXT NOT NULL,"
        " restocked INTEGER NOT NULL,"
        " approved_by TEXT NOT NULL,"
        " recorded_at INTEGER NOT NULL);"
        "CREATE INDEX return_lines_original ON return_lines(original_uuid);");
}

void step4(Connection& conn) {
    // Cash put into or taken out of the drawer without a sale, in whole cents of its currency
    // as typed. `expense_id` names the expense written with an out, when there is one.
    // The day's closes, append-only: numbered 1, 2, 3 ... and chained like the void journal
    // (hash = SHA-256 of prev_hash and the close's text, see app/db/counter/day_close_record.h),
    // with their figures per currency in day_close_figures (NULL: not counted).
    conn.exec(
        "CREATE TABLE drawer_moves ("
        " id INTEGER PRIMARY KEY,"
        " moved_at INTEGER NOT NULL,"
        " user_id INTEGER,"
        " user_name TEXT NOT NULL,"
        " currency TEXT NOT NULL CHECK (currency IN ('USD', 'ZAR', 'ZiG')),"
        " amount_cents INTEGER NOT NULL CHECK (amount_cents > 0),"
        " direction TEXT NOT NULL CHECK (direction IN ('in', 'out')),"
        " reason TEXT NOT NULL,"
        " expense_id INTEGER);"
        "CREATE INDEX drawer_moves_at ON drawer_moves(moved_at);"
        "CREATE TABLE day_closes ("
        " number INTEGER PRIMARY KEY NOT NULL,"
        " day TEXT NOT NULL,"
        " closed_at INTEGER NOT NULL,"
        " closed_by TEXT NOT NULL,"
        " sales INTEGER NOT NULL,"
        " items INTEGER NOT NULL,"
        " cashiers TEXT NOT NULL,"
        " journal_line TEXT NOT NULL,"
        " prev_hash TEXT NOT NULL,"
        " hash TEXT NOT NULL);"
        "CREATE TABLE day_close_figures ("
        " number INTEGER NOT NULL,"
        " currency TEXT NOT NULL,"
        " float_cents INTEGER NOT NULL,"
        " cash_cents INTEGER NOT NULL,"
        " cash_refunded_cents INTEGER NOT NULL,"
        " returns_refunded_cents INTEGER NOT NULL,"
        " cash_in_cents INTEGER NOT NULL,"
        " cash_out_cents INTEGER NOT NULL,"
        " expected_cents INTEGER NOT NULL,"
        " counted_cents INTEGER,"
        " difference_cents INTEGER,"
        " ecocash_cents INTEGER NOT NULL,"
        " credit_cents INTEGER NOT NULL,"
        " PRIMARY KEY (number, currency));");
}

void step5(Connection& conn) {
    // Settings that belong to this shop's data rather than to one computer (whether voids and
    // returns need the administrator's PIN): they go with a backup and a restore.
    // A customer's credit ceiling in US dollars; no row means no limit. The credit book stays
    // on the device where credit sales are made, so its limits do too.
    conn.exec(
        "CREATE TABLE own_settings (key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);"
        "CREATE TABLE credit_limits ("
        " customer_id INTEGER PRIMARY KEY NOT NULL,"
        " limit_usd REAL NOT NULL CHECK (limit_usd >= 0),"
        " updated_at INTEGER NOT NULL);");
}

void step6(Connection& conn) {
    // A count of the shelves. `applied_at` is NULL while it is open (one at a time, kept so by
    // the store); once set, the count and its lines are a record the store never changes.
    // (No triggers guard it: the file check counts any trigger as foreign.)
    conn.exec(
        "CREATE TABLE stocktakes ("
        " id INTEGER PRIMARY KEY NOT NULL,"
        " started_at INTEGER NOT NULL,"
        " started_by TEXT NOT NULL,"
        " blind INTEGER NOT NULL CHECK (blind IN (0, 1)),"
        " applied_at INTEGER,"
        " applied_by TEXT);"
        // One product of a count. `counted` NULL: not counted. `expected` is the product's
        // qty_stock when its count was last entered; cost and retail are filled in when the
        // count is applied (NULL cost: the product had no cost price).
        "CREATE TABLE stocktake_lines ("
        " stocktake_id INTEGER NOT NULL REFERENCES stocktakes(id),"
        " product_id INTEGER NOT NULL,"
        " name TEXT NOT NULL,"
        " barcode TEXT,"
        " counted INTEGER CHECK (counted >= 0),"
        " expected INTEGER,"
        " counted_at INTEGER,"
        " cost_price_usd REAL,"
        " retail_price_usd REAL,"
        " PRIMARY KEY (stocktake_id, product_id));"
        "CREATE INDEX stocktakes_applied ON stocktakes(applied_at);"
        // When this device took in a stock patch: the next one replaces counted stock, so a
        // count here is worth a warning.
        "CREATE TABLE stock_patch_imports ("
        " seq INTEGER PRIMARY KEY NOT NULL,"
        " imported_at INTEGER NOT NULL);");
}

}  // namespace

int ownSchemaVersion(Connection& conn) {
    auto t = conn.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'own_meta'");
    if (!t.step()) return 0;
    auto v = conn.prepare("SELECT value FROM own_meta WHERE key = 'own_version'");
    return v.step() ? static_cast<int>(v.int64(0)) : 0;
}

void upgradeOwnTables(Connection& conn, int fromVersion, const std::function<std::int64_t()>& now,
                      int toVersion) {
    if (fromVersion < 1 && toVersion >= 1) step1(conn, now);
    if (fromVersion < 2 && toVersion >= 2) step2(conn);
    if (fromVersion < 3 && toVersion >= 3) step3(conn);
    if (fromVersion < 4 && toVersion >= 4) step4(conn);
    if (fromVersion < 5 && toVersion >= 5) step5(conn);
    if (fromVersion < 6 && toVersion >= 6) step6(conn);
    auto s = conn.prepare(
        "INSERT INTO own_meta (key, value) VALUES ('own_version', ?) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    s.bind(1, static_cast<std::int64_t>(toVersion));
    s.step();
}

const char* const* ownTableNames() { return kOwnTables; }

}  // namespace kestrava::db
