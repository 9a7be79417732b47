/*
 * Converts double amounts to whole cents and prints cents as fixed two-decimal text.
 */
#include "app/utils/cents.h"

#include <cmath>
#include <cstdlib>

namespace kestrava {

std::int64_t toCents(double amount) {
    if (!std::isfinite(amount)) return 0;
    // std::llround rounds halves away from zero.
    return static_cast<std::int64_t>(std::llround(amount * 100.0));
}

QString centsText(std::int64_t cents) {
    // Splitting the magnitude and adding the sign once means -1205 prints "-12.05", and zero never
    // gets a minus.
    const std::int64_t whole = std::llabs(cents) / 100;
    const std::int64_t part = std::llabs(cents) % 100;
    QString text = cents < 0 ? QStringLiteral("-") : QString();
    text += QString::number(whole) + QLatin1Char('.') +
            QStringLiteral("%1").arg(part, 2, 10, QLatin1Char('0'));
    return text;
}

QString centsMoney(double amount) {
    return centsText(toCents(amount));
}

}  // namespace kestrava
