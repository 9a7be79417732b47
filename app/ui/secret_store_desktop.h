#pragma once

#include "app/platform/platform.h"

#include <memory>

namespace kestrava {

// The per-user protected store of the desktop: the system keyring, or, where none answers,
// memory for this run only (the sync service then tells the user once).
std::shared_ptr<SecretStore> makeDesktopSecretStore();

// Registers it in the platform registry unless a secret store is already there.
void registerDesktopSecretStore();

}  // namespace kestrava
