/*
 * Rejects a PIN that is not four digits, then lets the store write the hash only if no other
 * account holds it, and reports which of the two held.
 */
#include "app/services/access/admin_pin.h"

#include "app/db/database_helper.h"
#include "app/utils/pin_rules.h"

namespace kestrava {

AdminPinResult setAdministratorPin(DatabaseHelper& store, std::int64_t adminId,
                                   const QString& pin) {
    if (!isFourDigitPin(pin)) return AdminPinResult::NotFourDigits;
    return store.updatePinHashIfUnused(adminId, pin) ? AdminPinResult::Saved
                                                     : AdminPinResult::InUse;
}

}  // namespace kestrava
