#include "app/utils/pin_rules.h"

#include "app/db/database_helper.h"

namespace kestrava {

bool isFourDigitPin(const QString& pin) {
    if (pin.size() != 4) return false;
    for (QChar c : pin)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    return true;
}

AdminPinResult setAdministratorPin(DatabaseHelper& store, std::int64_t adminId,
                                   const QString& pin) {
    if (!isFourDigitPin(pin)) return AdminPinResult::NotFourDigits;
    return store.updatePinHashIfUnused(adminId, pin) ? AdminPinResult::Saved
                                                     : AdminPinResult::InUse;
}

}  // namespace kestrava
