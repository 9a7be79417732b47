#pragma once

#include "app/platform/platform.h"

#include <memory>

namespace kestrava {

// The per-user protected store of the desktop: the system keyring, or, where the system has none,
// memory for this run only (the sync service then tells the user once). Keyring errors are
// raised as SecretStoreError for the screen to show.
std::shared_ptr<SecretStore> makeDesktopSecretStore();

// Registers it in the platform registry unless a secret store is already there.
void registerDesktopSecretStore();

}  // namespace kestrava
