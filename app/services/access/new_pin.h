#pragma once

#include "app/models/app_user.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace kestrava {

class DatabaseHelper;

// One rule for every PIN a person chooses (the set-up guide, Settings, a reactivation, the
// command line): four digits, held by no other account, active or deactivated, and not one of
// the initial PINs. A deactivated account's PIN would otherwise come back shared when it is
// switched on again, and the initial PINs are printed for anyone to read.
enum class NewPinCheck { Ok, NotFourDigits, InUse, Initial };

// What the rule says of `pin` for the account `accountId` (none: an account not made yet). The
// account's own PIN does not count as in use.
NewPinCheck checkNewPin(DatabaseHelper& store, const QString& pin,
                        std::optional<std::int64_t> accountId);

// The words for a refusal: "Enter exactly 4 digits", "That PIN is already in use by another
// account", "Choose a PIN other than the initial one"; empty for Ok.
QString newPinRefusal(NewPinCheck check);

// Checks and sets the account's PIN in one transaction; nothing is written unless Ok.
NewPinCheck setAccountPin(DatabaseHelper& store, std::int64_t accountId, const QString& pin);

// Checks the PIN and sets it with the account switched on again, in one transaction.
NewPinCheck reactivateWithPin(DatabaseHelper& store, std::int64_t accountId, const QString& pin);

struct NewCashier {
    NewPinCheck check = NewPinCheck::Ok;
    std::optional<AppUser> account;  // set when the cashier was added
};
// Adds an active cashier under the rule, in one transaction.
NewCashier addCashier(DatabaseHelper& store, const QString& name, const QString& pin);

}  // namespace kestrava
