#pragma once

#include "app/models/app_user.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace kestrava {

class DatabaseHelper;

// A new database opens with PINs printed in the README and no shop name. These rules find what
// is still in that state, so the shell can guide the owner through changing it.

// True for the two initial PINs of a new database: anyone who read the README knows them.
bool isInitialPin(const QString& pin);

// The administrator still signs in with the initial PIN: the set-up guide is not done, however
// much else was saved (the demo shop has details and rates, and still needs a PIN of its own).
bool needsShopSetup(DatabaseHelper& store);

struct InitialPinAccount {
    AppUser user;
    bool admin = false;
};

// Active accounts that still open with one of the initial PINs, the administrator first.
QList<InitialPinAccount> accountsOnInitialPin(DatabaseHelper& store);

// True when this active account still opens with one of the initial PINs.
bool isOnInitialPin(DatabaseHelper& store, std::int64_t userId);

// Which of the set-up guide's steps are already done, read from what they write.
struct SetupProgress {
    bool shopDetails = false;  // business details other than the defaults were saved
    bool rates = false;        // a ZAR or ZiG rate was set
    bool adminPin = false;     // the administrator no longer opens with an initial PIN
    // The first active cashier still on an initial PIN: the guide's last step is for it.
    std::optional<AppUser> cashierOnInitialPin;
};
SetupProgress setupProgress(DatabaseHelper& store, std::int64_t adminId);

// "The initial PIN of Admin and Cashier is still in use — change it in Settings"; empty for no
// accounts.
QString initialPinWarning(const QList<InitialPinAccount>& accounts);

}  // namespace kestrava
