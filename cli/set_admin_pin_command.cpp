// The owner's way back in after forgetting the administrator PIN. Whoever can run programs on
// this machine can already read and change the database file, so this opens no new door.
#include "cli/cli.h"
#include "cli/terminal.h"

#include "app/db/database_helper.h"
#include "app/services/access/new_pin.h"
#include "app/services/access/pin_lockout.h"
#include "app/utils/pin_rules.h"

namespace kestrava::cli {
namespace {

// A PIN typed with a stray space still counts.
std::optional<QString> readTrimmed(const char* prompt) {
    auto line = readHiddenLine(prompt);
    if (line) *line = line->trimmed();
    return line;
}

int runSetAdminPin(Context&) {
    QString pin;
    const QByteArray env = qgetenv("KESTRAVA_NEW_PIN");
    if (!env.isEmpty()) {
        pin = QString::fromUtf8(env).trimmed();
    } else {
        const auto first = readTrimmed("New administrator PIN (4 digits): ");
        if (!first) {
            err(QStringLiteral("kestrava-cli: no PIN given; nothing changed"));
            return kExitFailed;
        }
        if (!isFourDigitPin(*first)) {
            err(QStringLiteral("Enter exactly 4 digits"));
            return kExitFailed;
        }
        const auto second = readTrimmed("Type the new PIN again: ");
        if (!second || *second != *first) {
            err(QStringLiteral("The two PINs differ; nothing changed"));
            return kExitFailed;
        }
        pin = *first;
    }
    auto& store = DatabaseHelper::instance();
    const auto admin = store.getAdminUser();
    if (!admin || !admin->id) {
        err(QStringLiteral("kestrava-cli: the database has no administrator account"));
        return kExitFailed;
    }
    const NewPinCheck result = setAccountPin(store, *admin->id, pin);
    if (result != NewPinCheck::Ok) {
        err(newPinRefusal(result) + QStringLiteral("; nothing changed"));
        return kExitFailed;
    }
    // The owner is back in: wrong PINs tried before no longer hold the sign-in.
    PinLockout::current().clear(*admin->id);
    out(QStringLiteral("The administrator PIN was changed."));
    return kExitOk;
}

const Registration reg{
    "set-admin-pin",
    "set-admin-pin             set a new administrator PIN (KESTRAVA_NEW_PIN or asked twice)",
    &runSetAdminPin};

}  // namespace
}  // namespace kestrava::cli
