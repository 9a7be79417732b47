/*
 * Writes and lists cash moved into or out of the drawer without a sale. recordDrawerMove validates
 * the move, then inside one transaction optionally inserts the expense and stores the move with
 * that expense's id. drawerMovesBetween reads a time window through a read snapshot, optionally
 * for one user.
 */
#include "app/db/counter/drawer_moves.h"

#include "app/db/database_helper.h"

#include <stdexcept>

namespace kestrava {

namespace {

// Stored as the text "in" or "out". When reading back, anything other than "out" is taken as In.
const char* directionText(DrawerMove::Direction d) { return d == DrawerMove::In ? "in" : "out"; }

}  // namespace

DrawerMove recordDrawerMove(DatabaseHelper& store, DrawerMove move,
                            const std::optional<Expense>& expense) {
    // The currency must match one of these three spellings exactly: "zig" or "usd" is refused.
    if (move.currency != QLatin1String("USD") && move.currency != QLatin1String("ZAR") &&
        move.currency != QLatin1String("ZiG"))
        throw std::invalid_argument("cash in or out is in USD, ZAR or ZiG");
    if (move.amountCents <= 0) throw std::invalid_argument("cash in or out needs an amount above 0");
    // The reason is stored trimmed, so a reason of only spaces counts as empty and is refused.
    move.reason = move.reason.trimmed();
    if (move.reason.isEmpty()) throw std::invalid_argument("cash in or out needs a reason");
    if (expense && move.direction != DrawerMove::Out)
        throw std::invalid_argument("only cash taken out can be an expense");
    DatabaseHelper::Transaction tx(store);
    // The expense is inserted first so its id can be stored on the move. Both writes share this
    // transaction, which commits only after both.
    if (expense) move.expenseId = store.insertExpense(*expense);
    db::Connection& conn = store.database();
    conn.cached("INSERT INTO drawer_moves (moved_at, user_id, user_name, currency, amount_cents, "
                "direction, reason, expense_id) VALUES (?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, move.movedAt)
        .bind(2, move.userId)
        .bind(3, move.userName)
        .bind(4, move.currency)
        .bind(5, move.amountCents)
        .bind(6, QString::fromLatin1(directionText(move.direction)))
        .bind(7, move.reason)
        .bind(8, move.expenseId)
        .run();
    // Read before commit on the same connection, so it is this insert's id.
    move.id = conn.lastInsertRowId();
    tx.commit();
    return move;
}

QList<DrawerMove> drawerMovesBetween(DatabaseHelper& store, std::int64_t fromMs, std::int64_t toMs,
                                     std::optional<std::int64_t> userId) {
    const DatabaseHelper::ReadSnapshot snapshot(store);
    auto s = snapshot.connection().cached(
        "SELECT id, moved_at, user_id, user_name, currency, amount_cents, direction, reason, "
        "expense_id FROM drawer_moves WHERE moved_at >= ?1 AND moved_at < ?2 "
        "AND (?4 = 0 OR user_id = ?3) ORDER BY moved_at, id");
    // ?4 is 1 only when a user is given. Otherwise the user filter is switched off, and the -1
    // bound to ?3 is never compared. The window includes fromMs and excludes toMs.
    s.bind(1, fromMs).bind(2, toMs).bind(3, userId.value_or(-1)).bind(4, userId ? 1 : 0);
    QList<DrawerMove> moves;
    while (s.step()) {
        DrawerMove m;
        m.id = s.int64(0);
        m.movedAt = s.int64(1);
        m.userId = s.optInt64(2);
        m.userName = s.text(3);
        m.currency = s.text(4);
        m.amountCents = s.int64(5);
        m.direction = s.text(6) == QLatin1String("out") ? DrawerMove::Out : DrawerMove::In;
        m.reason = s.text(7);
        m.expenseId = s.optInt64(8);
        moves.append(m);
    }
    return moves;
}

}  // namespace kestrava
