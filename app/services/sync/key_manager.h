#pragma once

#include "app/platform/platform.h"

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace kestrava {

// The key is missing or unreadable when an operation needs it.
class SyncKeyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Turns the shared passphrase into the 32-byte sync key and keeps the key in the per-user
// secret store. Holds no key itself; the passphrase is never stored. Errors of the store itself
// (a locked keyring) pass through unchanged, so the user learns what happened.
class KeyManager {
public:
    static constexpr const char* kEntry = "sync_key_hex";
    static constexpr const char* kSalt = "kestrava-pair-bridgeword-v2";
    static constexpr int kIterations = 100000;
    static constexpr int kKeyBytes = 32;

    // Over the given store, or the platform's secret store when none is given.
    explicit KeyManager(SecretStore* store = nullptr);

    bool hasKey();
    // Throws SyncKeyError when no usable key is stored.
    QByteArray getKey();
    // Throws std::invalid_argument for a blank passphrase. Returns false when the store could
    // keep the key for this run only.
    bool setPassphrase(const QString& passphrase);
    void clearPassphrase();

    // PBKDF2-HMAC-SHA256 of the trimmed passphrase (no check for blank input).
    static QByteArray deriveKey(const QString& passphrase);
    // 64 hex digits of the entry, tolerant of blanks and upper case; empty when malformed.
    static QByteArray parseKeyHex(const QString& text);

private:
    SecretStore& store() const;
    SecretStore* store_;
};

}  // namespace kestrava
