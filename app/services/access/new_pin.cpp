#include "app/services/access/new_pin.h"

#include "app/db/database_helper.h"
#include "app/services/access/first_start.h"
#include "app/utils/pin_rules.h"

namespace kestrava {

NewPinCheck checkNewPin(DatabaseHelper& store, const QString& pin,
                        std::optional<std::int64_t> accountId) {
    if (!isFourDigitPin(pin)) return NewPinCheck::NotFourDigits;
    // Taken before initial: the initial PINs are held by the seeded accounts, and "in use" is
    // the reason that stays true whatever the build's initial PINs are.
    if (store.isPinHeldByAnotherAccount(pin, accountId)) return NewPinCheck::InUse;
    if (isInitialPin(pin)) return NewPinCheck::Initial;
    return NewPinCheck::Ok;
}

QString newPinRefusal(NewPinCheck check) {
    switch (check) {
        case NewPinCheck::Ok:
            return {};
        case NewPinCheck::NotFourDigits:
            return QStringLiteral("Enter exactly 4 digits");
        case NewPinCheck::InUse:
            return QStringLiteral("That PIN is already in use by another account");
        case NewPinCheck::Initial:
            return QStringLiteral("Choose a PIN other than the initial one");
    }
    return {};
}

namespace {

NewPinCheck checkedWrite(DatabaseHelper& store, std::int64_t accountId, const QString& pin,
                         bool reactivate) {
    auto tx = store.transaction();
    const NewPinCheck check = checkNewPin(store, pin, accountId);
    if (check != NewPinCheck::Ok) return check;
    // The check above covers every other account, so the store's own (active ones only)
    // cannot refuse.
    if (!store.updatePinHash(accountId, pin)) return NewPinCheck::InUse;
    if (reactivate) store.setCashierActive(accountId, true);
    tx.commit();
    return NewPinCheck::Ok;
}

}  // namespace

NewPinCheck setAccountPin(DatabaseHelper& store, std::int64_t accountId, const QString& pin) {
    return checkedWrite(store, accountId, pin, false);
}

NewPinCheck reactivateWithPin(DatabaseHelper& store, std::int64_t accountId, const QString& pin) {
    return checkedWrite(store, accountId, pin, true);
}

NewCashier addCashier(DatabaseHelper& store, const QString& name, const QString& pin) {
    auto tx = store.transaction();
    NewCashier added;
    added.check = checkNewPin(store, pin, std::nullopt);
    if (added.check != NewPinCheck::Ok) return added;
    added.account = store.createCashier(name, pin);
    if (!added.account) {
        added.check = NewPinCheck::InUse;
        return added;
    }
    tx.commit();
    return added;
}

}  // namespace kestrava
