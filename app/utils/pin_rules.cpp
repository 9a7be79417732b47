/*
 * Tests whether a PIN string is exactly four ASCII digits, checking each character's code.
 */
#include "app/utils/pin_rules.h"

namespace kestrava {

bool isFourDigitPin(const QString& pin) {
    if (pin.size() != 4) return false;
    for (QChar c : pin)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

}  // namespace kestrava
