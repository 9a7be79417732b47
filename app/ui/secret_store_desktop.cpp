/*
 * Creates the keyring-backed store under the application's name, and registers it only where the
 * platform has no secret store yet.
 */
#include "app/ui/secret_store_desktop.h"

#include "app/services/sync_secret_store.h"

namespace kestrava {

std::shared_ptr<SecretStore> makeDesktopSecretStore() {
    return std::make_shared<KeyringSecretStore>(QStringLiteral("Kestrava"));
}

void registerDesktopSecretStore() {
    if (!platform().secrets) platform().secrets = makeDesktopSecretStore();
}

}  // namespace kestrava
