#pragma once

#include <QString>

#include <cstdint>

namespace kestrava {

// Money a person sees and decides on is whole cents. Amounts stay unrounded doubles wherever
// they are stored or summed; they become cents only to be shown or compared, so that what the
// screen shows is exactly what is checked (3 x 1.10 is 3.3000000000000003, shown and
// compared as 3.30).

// The amount in cents, rounded half away from zero; 0 for a non-finite amount.
std::int64_t toCents(double amount);

// "3.30", "-12.05": two decimals, a point, no thousands separators, never "-0.00".
QString centsText(std::int64_t cents);

// An amount as shown: centsText(toCents(amount)).
QString centsMoney(double amount);

// What a cash payment leaves, in cents of the paying currency: positive is change to give,
// negative is what is still short. Both figures are taken at cents first.
inline std::int64_t cashChangeCents(double received, double totalDue) {
    return toCents(received) - toCents(totalDue);
}

}  // namespace kestrava
