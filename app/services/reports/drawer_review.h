#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace kestrava {

class DatabaseHelper;

// What a cashier declared for their own drawer on a day in one currency, held against the
// cash their own cash-up expects: the owner's view of the counts.
struct DrawerReview {
    std::int64_t cashierId = 0;
    QString cashierName;  // empty when the account is gone
    QString currency;
    std::optional<std::int64_t> floatCents;
    std::optional<std::int64_t> countedCents;
    std::optional<std::int64_t> countedAtMs;
    // The cashier's float plus the cash they took, less the cash refunded for their voids.
    std::int64_t expectedCents = 0;
    // The cashier sold or had a line voided after the count: the figures moved on since.
    bool changedSinceCount = false;

    std::optional<std::int64_t> differenceCents() const {
        if (!countedCents) return std::nullopt;
        return *countedCents - expectedCents;
    }
};

// Every cashier's declarations of a local day, by cashier id, then USD, ZAR, ZiG; the cash-up
// of everyone's day is not among them.
QList<DrawerReview> reviewDrawers(DatabaseHelper& store, const QDate& day);

// What a count says against the expected cash: "Drawer matches", "Over by ZAR 0.61" or
// "Short by ZAR 1.44".
QString drawerVerdict(const QString& currency, std::int64_t differenceCents);

}  // namespace kestrava
