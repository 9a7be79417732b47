#pragma once

#include "app/models/app_user.h"

#include <QList>
#include <QString>

#include <cstdint>

namespace kestrava {

class DatabaseHelper;

// A new database opens with PINs printed in the README and no shop name. These rules find what
// is still in that state, so the shell can guide the owner through changing it.

// True for the two initial PINs of a new database: anyone who read the README knows them.
bool isInitialPin(const QString& pin);

// The administrator still signs in with the initial PIN and no business details were saved:
// the shop has not been set up yet. The demo shop, which has details, counts as set up.
bool needsShopSetup(DatabaseHelper& store);

struct InitialPinAccount {
    AppUser user;
    bool admin = false;
};

// Active accounts that still open with one of the initial PINs, the administrator first.
QList<InitialPinAccount> accountsOnInitialPin(DatabaseHelper& store);

// True when this active account still opens with one of the initial PINs.
bool isOnInitialPin(DatabaseHelper& store, std::int64_t userId);

// "The initial PIN of Admin and Cashier is still in use — change it in Settings"; empty for no
// accounts.
QString initialPinWarning(const QList<InitialPinAccount>& accounts);

}  // namespace kestrava
