// The store's drawer declarations: the opening float and the cash counted, per local day,
// cashier and currency, in the program's own table drawer_counts. Part of DatabaseHelper.
#include "app/db/database_helper.h"

#include <stdexcept>

namespace kestrava {

using db::Connection;
using db::Statement;

namespace {

// The order here is the order readDrawer reads by index, 0 to 6; a column moved here must move
// there too.
#define DRAWER_COLUMNS \
    "day, cashier_id, currency, float_cents, counted_cents, counted_at, updated_at"
// USD, ZAR, ZiG: the order every list of currencies keeps.
#define DRAWER_CURRENCY_ORDER "CASE currency WHEN 'USD' THEN 0 WHEN 'ZAR' THEN 1 ELSE 2 END"

// Days are stored as ISO text (yyyy-MM-dd), so one calendar day always gives the same key. An
// invalid day throws here, before any transaction opens.
QString dayKey(const QDate& day) {
    if (!day.isValid()) throw std::invalid_argument("a drawer count needs a valid day");
    return day.toString(Qt::ISODate);
}

// The currency must match exactly: "zig" or "usd" is refused. An empty figure passes, and so does
// zero, since only a figure below zero is refused.
void checkDrawer(const QString& currency, std::optional<std::int64_t> cents) {
    if (currency != QLatin1String("USD") && currency != QLatin1String("ZAR") &&
        currency != QLatin1String("ZiG"))
        throw std::invalid_argument("a drawer count is in USD, ZAR or ZiG");
    if (cents && *cents < 0) throw std::invalid_argument("a drawer amount cannot be negative");
}

// Empty float, counted or counted_at columns come back as empty optionals rather than zero, so an
// undeclared figure and a declared zero stay apart.
DrawerCount readDrawer(const Statement& s) {
    DrawerCount d;
    d.day = QDate::fromString(s.text(0), Qt::ISODate);
    d.cashierId = s.int64(1);
    d.currency = s.text(2);
    d.floatCents = s.optInt64(3);
    d.countedCents = s.optInt64(4);
    d.countedAtMs = s.optInt64(5);
    d.updatedAtMs = s.int64(6);
    return d;
}

// Writes one figure of a drawer's row through `upsertSql` (?1 day, ?2 cashier, ?3 currency,
// ?4 cents, ?5 now), and drops a row left with neither figure.
void writeFigure(Connection& conn, const char* upsertSql, const QString& day,
                 std::int64_t cashierId, const QString& currency,
                 std::optional<std::int64_t> cents, std::int64_t now) {
    // The upsert and the cleanup run inside the caller's transaction. For example, a row holding
    // float 5000 and no count, cleared with an empty float, is left with both figures NULL, and
    // the DELETE then removes it.
    conn.cached(upsertSql)
        .bind(1, day)
        .bind(2, cashierId)
        .bind(3, currency)
        .bind(4, cents)
        .bind(5, now)
        .run();
    conn.cached("DELETE FROM drawer_counts WHERE day = ? AND cashier_id = ? AND currency = ? "
                "AND float_cents IS NULL AND counted_cents IS NULL")
        .bind(1, day)
        .bind(2, cashierId)
        .bind(3, currency)
        .run();
}

}  // namespace

// A missing row is not an error: the caller gets a DrawerCount carrying the asked day, cashier and
// currency with both figures empty.
DrawerCount DatabaseHelper::getDrawerCount(const QDate& day, std::int64_t cashierId,
                                           const QString& currency) {
    std::lock_guard lock(mutex_);
    auto s = database().cached("SELECT " DRAWER_COLUMNS " FROM drawer_counts "
                               "WHERE day = ? AND cashier_id = ? AND currency = ?");
    s.bind(1, dayKey(day)).bind(2, cashierId).bind(3, currency);
    if (s.step()) return readDrawer(s);
    DrawerCount none;
    none.day = day;
    none.cashierId = cashierId;
    none.currency = currency;
    return none;
}

// The sort is by cashier id first, then by currency through the fixed USD, ZAR, ZiG order.
QList<DrawerCount> DatabaseHelper::getDrawerCountsOfDay(const QDate& day) {
    std::lock_guard lock(mutex_);
    auto s = database().cached("SELECT " DRAWER_COLUMNS " FROM drawer_counts WHERE day = ? "
                               "ORDER BY cashier_id, " DRAWER_CURRENCY_ORDER);
    s.bind(1, dayKey(day));
    QList<DrawerCount> result;
    while (s.step()) result.append(readDrawer(s));
    return result;
}

void DatabaseHelper::setDrawerFloat(const QDate& day, std::int64_t cashierId,
                                    const QString& currency, std::optional<std::int64_t> cents) {
    // Arguments are checked before the Transaction is made, so a bad call never takes the store's
    // lock or begins a write.
    checkDrawer(currency, cents);
    const QString key = dayKey(day);
    Transaction tx(*this);
    // On conflict only float_cents and updated_at change, so a count already given stays as it
    // was.
    writeFigure(conn_,
                "INSERT INTO drawer_counts (day, cashier_id, currency, float_cents, updated_at) "
                "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (day, cashier_id, currency) DO UPDATE "
                "SET float_cents = excluded.float_cents, updated_at = excluded.updated_at",
                key, cashierId, currency, cents, now());
    // If either statement throws, this line is never reached, and the Transaction's destructor
    // rolls both statements back.
    tx.commit();
}

// When the count is cleared, counted_at is set to NULL along with it, while updated_at still takes
// the current time.
void DatabaseHelper::setDrawerCounted(const QDate& day, std::int64_t cashierId,
                                      const QString& currency, std::optional<std::int64_t> cents) {
    checkDrawer(currency, cents);
    const QString key = dayKey(day);
    Transaction tx(*this);
    // The count's time goes with the count: cleared with it.
    writeFigure(conn_,
                "INSERT INTO drawer_counts (day, cashier_id, currency, counted_cents, counted_at, "
                "updated_at) VALUES (?1, ?2, ?3, ?4, CASE WHEN ?4 IS NULL THEN NULL ELSE ?5 END, "
                "?5) ON CONFLICT (day, cashier_id, currency) DO UPDATE SET counted_cents = "
                "excluded.counted_cents, counted_at = excluded.counted_at, "
                "updated_at = excluded.updated_at",
                key, cashierId, currency, cents, now());
    tx.commit();
}

#undef DRAWER_COLUMNS
#undef DRAWER_CURRENCY_ORDER

}  // namespace kestrava
