// Cash in and out of the drawer at the till: what the cashier typed made into a move, and the
// expense an out may also be.
#pragma once

#include "app/db/counter/drawer_moves.h"
#include "app/models/ledger.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kestrava {

class DatabaseHelper;

// The reasons offered as the cashier types one.
QStringList drawerMoveReasons();

struct DrawerCashRequest {
    DrawerMove::Direction direction = DrawerMove::In;
    QString currency;
    std::int64_t amountCents = 0;
    QString reason;
    std::optional<QString> expenseCategory;  // an out also written in the expense book
    std::optional<std::int64_t> userId;
    QString userName;
};

// Records the request at `nowMs`; the expense is in the move's currency at the rate set now
// (its dollars are the amount over the rate). Throws std::invalid_argument as
// recordDrawerMove does, and when an expense is asked in a currency whose rate is not set.
DrawerMove recordDrawerCash(DatabaseHelper& store, const DrawerCashRequest& request,
                            std::int64_t nowMs);

}  // namespace kestrava
