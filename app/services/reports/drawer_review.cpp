/*
 * Sets each cashier's declared drawer counts for a day against the cash their own cash-up expects,
 * and words the difference. reviewDrawers reads all the day's counts under one snapshot and skips
 * the whole-day drawer. It builds one cash-up per cashier, reuses it for that cashier's other
 * currencies, and uses changedAfter to flag counts that later sales or voids have overtaken.
 */
#include "app/services/reports/drawer_review.h"

#include "app/db/database_helper.h"
#include "app/db/sale_rows.h"
#include "app/services/reports/cashup_service.h"
#include "app/utils/money.h"

#include <QHash>

namespace kestrava {

namespace {

// True when the cashier has a line sold, or voided, after `since` and before `toMs`.
bool changedAfter(db::Connection& conn, std::int64_t cashierId, std::int64_t since,
                  std::int64_t toMs) {
    // With LIMIT 1, step is true at the first match. Both bounds are strict, so a line stamped
    // exactly at the count time is not a change.
    auto s = conn.prepare(
        "SELECT 1 FROM sales WHERE cashier_id = ?1 AND ((timestamp > ?2 AND timestamp < ?3) OR "
        "(" KESTRAVA_SALE_VOIDED " AND voided_at > ?2 AND voided_at < ?3)) LIMIT 1");
    s.bind(1, cashierId).bind(2, since).bind(3, toMs);
    return s.step();
}

}  // namespace

QList<DrawerReview> reviewDrawers(DatabaseHelper& store, const QDate& day) {
    // The declarations and the figures they are held against from one moment.
    const DatabaseHelper::ReadSnapshot snapshot(store);
    QList<DrawerReview> result;
    QHash<std::int64_t, Cashup> cashups;
    for (const DrawerCount& d : store.getDrawerCountsOfDay(day)) {
        // The cache means a cashier with counts in three currencies gets only one buildCashup.
        if (d.cashierId == kWholeDayDrawer) continue;
        auto at = cashups.find(d.cashierId);
        // The cashier's own cash-up, which reads the float they kept.
        if (at == cashups.end()) at = cashups.insert(d.cashierId, buildCashup(store, day, d.cashierId));
        const Cashup& own = *at;
        DrawerReview r;
        r.cashierId = d.cashierId;
        r.cashierName = own.cashierName;
        r.currency = d.currency;
        r.floatCents = d.floatCents;
        r.countedCents = d.countedCents;
        r.countedAtMs = d.countedAtMs;
        r.expectedCents = own.currency(d.currency).expectedCashCents();
        // A count with no time leaves changedSinceCount false.
        if (d.countedAtMs)
            r.changedSinceCount =
                changedAfter(snapshot.connection(), d.cashierId, *d.countedAtMs, own.toMs);
        result.append(r);
    }
    return result;
}

QString drawerVerdict(const QString& currency, std::int64_t differenceCents) {
    if (differenceCents == 0) return QStringLiteral("Drawer matches");
    const QString amount =
        currency + QLatin1Char(' ') + centsText(differenceCents < 0 ? -differenceCents : differenceCents);
    return (differenceCents > 0 ? QStringLiteral("Over by ") : QStringLiteral("Short by ")) + amount;
}

}  // namespace kestrava
