/*
 * Finds what is left of a new database's initial state: the two build-time initial PINs, unsaved
 * shop details and unset rates. A PIN counts as initial only when the store still verifies it for
 * that user against one of the two constants; stored values are never compared directly.
 */
#include "app/services/access/first_start.h"

#include "app/db/database_helper.h"
#include "app/utils/money.h"
#include "build_config.h"

#include <QStringList>

namespace kestrava {

namespace {
QString adminInitialPin() {
    return QString::fromLatin1(build::kDefaultAdminPin);
}
QString cashierInitialPin() {
    return QString::fromLatin1(build::kDefaultCashierPin);
}
}  // namespace

bool isInitialPin(const QString& pin) {
    return pin == adminInitialPin() || pin == cashierInitialPin();
}

bool needsShopSetup(DatabaseHelper& store) {
    const auto admin = store.getAdminUser();
    return admin && admin->id && isOnInitialPin(store, *admin->id);
}

SetupProgress setupProgress(DatabaseHelper& store, std::int64_t adminId) {
    SetupProgress progress;
    // Shop details count as done once the saved settings differ in any field from a default
    // BusinessSettings.
    progress.shopDetails = !(store.getBusinessSettings() == BusinessSettings{});
    // Any currency other than USD with a set rate marks rates as done, and USD itself is never
    // counted.
    for (const ExchangeRate& r : store.getRates())
        if (r.currency != QLatin1String("USD") && rateIsSet(r.currency, r.rate))
            progress.rates = true;
    progress.adminPin = !isOnInitialPin(store, adminId);
    // The list puts the administrator first, so skipping admin entries leaves the first cashier;
    // if there is none, the optional stays empty.
    for (const InitialPinAccount& a : accountsOnInitialPin(store)) {
        if (a.admin) continue;
        progress.cashierOnInitialPin = a.user;
        break;
    }
    return progress;
}

bool isOnInitialPin(DatabaseHelper& store, std::int64_t userId) {
    return store.verifyUserPin(userId, adminInitialPin()).has_value() ||
           store.verifyUserPin(userId, cashierInitialPin()).has_value();
}

QList<InitialPinAccount> accountsOnInitialPin(DatabaseHelper& store) {
    const auto admin = store.getAdminUser();
    QList<InitialPinAccount> found;
    QList<InitialPinAccount> cashiers;
    for (const AppUser& user : store.getAllUsers()) {
        // Accounts without an id, inactive accounts and accounts no longer on an initial PIN are
        // skipped.
        if (!user.id || !user.active || !isOnInitialPin(store, *user.id)) continue;
        const bool isAdmin = admin && admin->id == user.id;
        (isAdmin ? found : cashiers).append({user, isAdmin});
    }
    // Cashiers are appended after the collected administrator entry, so the administrator always
    // leads.
    found.append(cashiers);
    return found;
}

QString initialPinWarning(const QList<InitialPinAccount>& accounts) {
    if (accounts.isEmpty()) return {};
    QStringList names;
    for (const InitialPinAccount& a : accounts) names << a.user.name;
    // The last name is joined with "and": the names Admin, Cashier and Sam give "Admin, Cashier
    // and Sam", and a single name stands alone.
    const QString last = names.takeLast();
    const QString who =
        names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
    return QStringLiteral("The initial PIN of %1 is still in use — change it in Settings").arg(who);
}

}  // namespace kestrava
