#include "app/ui/desktop/secret_store_desktop.h"

#include "app/services/sync/sync_secret_store.h"
#include "app/ui/guard.h"

namespace kestrava {

std::shared_ptr<SecretStore> makeDesktopSecretStore() {
    // A wait for the keyring (an unlock prompt can take a while) is busy work: the window shows
    // "Please wait" and no screen can go away under it.
    return std::make_shared<KeyringSecretStore>(
        QStringLiteral("Kestrava"), [](const std::function<void()>& wait) {
            runBusyWait(nullptr, QStringLiteral("Waiting for the system keyring\u2026"), wait);
        });
}

void registerDesktopSecretStore() {
    if (!platform().secrets) platform().secrets = makeDesktopSecretStore();
}

}  // namespace kestrava
