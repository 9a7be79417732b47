#pragma once

#include <QString>

#include <cstdint>

namespace kestrava {

class DatabaseHelper;

enum class AdminPinResult { Saved, NotFourDigits, InUse };

// Sets the administrator's PIN. Refused unless it is four digits and no other account, active
// or deactivated, holds it: a deactivated cashier's PIN could otherwise open the
// administrator's home, and reactivating that cashier would make two accounts share it.
AdminPinResult setAdministratorPin(DatabaseHelper& store, std::int64_t adminId, const QString& pin);

}  // namespace kestrava
