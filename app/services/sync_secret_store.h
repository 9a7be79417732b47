#pragma once

#include "app/platform/platform.h"

#include <QHash>
#include <QString>

#include <mutex>

namespace kestrava {

// Secrets kept in memory only: for tests, and for runs without a keyring.
class MemorySecretStore final : public SecretStore {
public:
    std::optional<QString> read(const QString& key) override;
    bool write(const QString& key, const QString& value) override;
    void remove(const QString& key) override;

private:
    std::mutex mutex_;
    QHash<QString, QString> values_;
};

// The operating system's keyring for the current user (Secret Service on Linux, Credential
// Manager on Windows). Where no keyring answers, the secret is kept in memory for this run
// only and write() says so; it is never written anywhere in the clear.
class KeyringSecretStore final : public SecretStore {
public:
    explicit KeyringSecretStore(QString service = QStringLiteral("Kestrava"));
    std::optional<QString> read(const QString& key) override;
    bool write(const QString& key, const QString& value) override;
    void remove(const QString& key) override;

private:
    QString service_;
    bool keyringMissing_ = false;
    MemorySecretStore memory_;
};

}  // namespace kestrava
