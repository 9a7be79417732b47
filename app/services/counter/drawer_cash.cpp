/*
 * Turns what the cashier entered for cash going into or out of the drawer into a DrawerMove,
 * builds an expense for outs that carry a category, and hands both to recordDrawerMove, which
 * stores them.
 */
#include "app/services/counter/drawer_cash.h"

#include "app/db/database_helper.h"
#include "app/utils/money.h"

#include <stdexcept>

namespace kestrava {

QStringList drawerMoveReasons() {
    return {QStringLiteral("Bread delivery"), QStringLiteral("Change from the bank"),
            QStringLiteral("Owner took cash")};
}

DrawerMove recordDrawerCash(DatabaseHelper& store, const DrawerCashRequest& r, std::int64_t nowMs) {
    DrawerMove move;
    move.movedAt = nowMs;
    move.userId = r.userId;
    move.userName = r.userName;
    move.currency = r.currency;
    move.amountCents = r.amountCents;
    move.direction = r.direction;
    // The trimmed reason is also the expense's description, so the two always read the same.
    move.reason = r.reason.trimmed();
    std::optional<Expense> expense;
    // A category on an In is ignored, and no expense is made.
    if (r.expenseCategory && r.direction == DrawerMove::Out) {
        const auto rate = usableRate(store.ratesMap(), r.currency);
        // Thrown before anything is stored, so a missing rate records neither the move nor the
        // expense.
        if (!rate) throw std::invalid_argument(setRateFirstMessage(r.currency).toStdString());
        Expense e;
        e.description = move.reason;
        e.category = *r.expenseCategory;
        e.currencyUsed = r.currency;
        e.rateAtEntry = *rate;
        // Cents to units, then divided by the rate. For example, 1850 cents at a rate of 18.45
        // gives 18.50 / 18.45, about 1.0027 dollars.
        e.amountUsdEquiv = static_cast<double>(r.amountCents) / 100.0 / *rate;
        e.timestamp = nowMs;
        expense = e;
    }
    return recordDrawerMove(store, move, expense);
}

}  // namespace kestrava
