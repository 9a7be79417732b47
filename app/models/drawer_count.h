#pragma once

#include <QDate>
#include <QString>

#include <cstdint>
#include <optional>

namespace kestrava {

// The cashier id under which the cash-up of everyone's day keeps its own float and count.
inline constexpr std::int64_t kWholeDayDrawer = 0;

// What was declared for one drawer on one local day in one currency: the opening float and the
// cash counted, in whole cents of that currency. Either may be missing.
struct DrawerCount {
    QDate day;
    std::int64_t cashierId = kWholeDayDrawer;  // users.id, or kWholeDayDrawer
    QString currency;
    std::optional<std::int64_t> floatCents;
    std::optional<std::int64_t> countedCents;
    std::optional<std::int64_t> countedAtMs;  // when the count was last given
    std::int64_t updatedAtMs = 0;

    bool isEmpty() const { return !floatCents && !countedCents; }
};

}  // namespace kestrava
