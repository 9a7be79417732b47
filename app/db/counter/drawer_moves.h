// Cash put into or taken out of the drawer without a sale (the program's own table
// drawer_moves, this device only).
#pragma once

#include "app/models/ledger.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace kestrava {

class DatabaseHelper;

struct DrawerMove {
    enum Direction { In, Out };
    std::optional<std::int64_t> id;
    std::int64_t movedAt = 0;
    std::optional<std::int64_t> userId;
    QString userName;  // who moved it, as signed in at the time
    QString currency;  // USD, ZAR or ZiG
    std::int64_t amountCents = 0;  // whole cents of `currency`, as typed; more than 0
    Direction direction = In;
    QString reason;
    std::optional<std::int64_t> expenseId;  // the expense written with an out
};

// Records the move and, when given (only with an out), its expense in the expense book, both in
// one transaction: the move is stored with the expense's id, or neither is. Throws
// std::invalid_argument for a currency other than USD, ZAR or ZiG, an amount of 0 or less, an
// empty reason, or an expense with an in. Returns the move as stored.
DrawerMove recordDrawerMove(DatabaseHelper& store, DrawerMove move,
                            const std::optional<Expense>& expense = std::nullopt);

// The moves with fromMs <= moved_at < toMs, oldest first; only `userId`'s when given.
QList<DrawerMove> drawerMovesBetween(DatabaseHelper& store, std::int64_t fromMs, std::int64_t toMs,
                                     std::optional<std::int64_t> userId = std::nullopt);

}  // namespace kestrava
