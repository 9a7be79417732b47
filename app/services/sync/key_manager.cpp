/*
 * Keeps the sync key as hex text in a secret store under kEntry. setPassphrase derives a key with
 * PBKDF2-HMAC-SHA256 and stores its hex. getKey parses the entry back and rejects anything not
 * exactly kKeyBytes long. The store used is the injected one, or the platform's when none was
 * injected.
 */
#include "app/services/sync/key_manager.h"

#include <openssl/evp.h>

#include <cstring>

namespace kestrava {

namespace {
const char* const kNoKey =
    "No sync key is set yet. Add the shared sync passphrase before importing or exporting files.";
const char* const kMissingKey = "Stored sync key is missing or empty.";
}  // namespace

KeyManager::KeyManager(SecretStore* store) : store_(store) {}

SecretStore& KeyManager::store() const {
    // An injected store takes precedence over the platform's; when neither exists, SyncKeyError is
    // thrown.
    SecretStore* s = store_ ? store_ : platform().secrets.get();
    if (!s) throw SyncKeyError("no secret store is available");
    return *s;
}

bool KeyManager::hasKey() {
    const auto v = store().read(kEntry);
    return v && !v->isEmpty();
}

QByteArray KeyManager::getKey() {
    // hasKey reads the entry once and it is read again here; the second check covers an entry that
    // vanishes between the two reads.
    if (!hasKey()) throw SyncKeyError(kNoKey);
    const auto v = store().read(kEntry);
    if (!v || v->isEmpty()) throw SyncKeyError(kMissingKey);
    QByteArray key = parseKeyHex(*v);
    // A damaged entry must not reach the cipher as a short key.
    if (key.size() != kKeyBytes) throw SyncKeyError(kMissingKey);
    return key;
}

bool KeyManager::setPassphrase(const QString& passphrase) {
    const QString trimmed = passphrase.trimmed();
    if (trimmed.isEmpty()) throw std::invalid_argument("Sync passphrase cannot be empty.");
    // The passphrase is trimmed both here and in deriveKey, so " secret " and "secret" derive the
    // same key.
    const QByteArray key = deriveKey(trimmed);
    // The stored text is 2 × kKeyBytes hex digits, and the store's write result is returned as is.
    return store().write(kEntry, QString::fromLatin1(key.toHex()));
}

void KeyManager::clearPassphrase() { store().remove(kEntry); }

QByteArray KeyManager::deriveKey(const QString& passphrase) {
    const QByteArray password = passphrase.trimmed().toUtf8();
    QByteArray key(kKeyBytes, '\0');
    // The salt and iteration count are fixed, so every device given the same passphrase derives
    // the same key.
    const int ok = PKCS5_PBKDF2_HMAC(password.constData(), static_cast<int>(password.size()),
                                     reinterpret_cast<const unsigned char*>(kSalt),
                                     static_cast<int>(std::strlen(kSalt)), kIterations, EVP_sha256(),
                                     kKeyBytes, reinterpret_cast<unsigned char*>(key.data()));
    if (ok != 1) throw std::runtime_error("key derivation failed");
    return key;
}

// Whitespace is skipped anywhere in the text. Any other non-hex character, including non-Latin-1
// characters that toLatin1 turns into 0, or an odd digit count, returns an empty array, which
// getKey rejects on size.
QByteArray KeyManager::parseKeyHex(const QString& text) {
    QByteArray digits;
    digits.reserve(text.size());
    for (QChar c : text) {
        if (c.isSpace()) continue;
        const char ch = c.toLatin1();
        const bool hex = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
        if (!hex) return {};
        digits.append(ch);
    }
    if (digits.size() % 2 != 0) return {};
    return QByteArray::fromHex(digits);
}

}  // namespace kestrava
