#pragma once

#include "app/platform/platform.h"

#include <QHash>
#include <QString>

#include <functional>
#include <mutex>
#include <stdexcept>

namespace kestrava {

// The keyring could not do what was asked (locked, access refused, no answer, its own error).
// The text is for the user; nothing was changed by the failed call, and the next operation
// asks the keyring again.
class SecretStoreError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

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

// One call to the system keyring and what came back.
enum class KeyringOp { Read, Write, Remove };
struct KeyringAnswer {
    enum class Status { Ok, NotFound, NoKeyring, Denied, Failed, TimedOut };
    Status status = Status::Failed;
    QString text;    // the secret, for a read
    QString detail;  // the keyring's own words, for Failed
};
using KeyringCall =
    std::function<KeyringAnswer(KeyringOp op, const QString& key, const QString& value)>;

// The operating system's keyring for the current user (Secret Service on Linux, Credential
// Manager on Windows). Where the system has no keyring, or it is unavailable (its service not
// running), the secret is kept in memory for this run only and write() says so. A keyring that
// is locked, refuses or does not answer raises SecretStoreError, and so does any removal the
// keyring did not confirm. Every call asks the keyring again, except on a system that has none.
// Nothing is ever written anywhere in the clear.
class KeyringSecretStore final : public SecretStore {
  public:
    // Runs a wait for the keyring (the desktop shows it and blocks input meanwhile).
    using Waiter = std::function<void(const std::function<void()>& wait)>;
    static constexpr int kTimeoutMs = 120000;

    explicit KeyringSecretStore(QString service = QStringLiteral("Kestrava"), Waiter waiter = {});
    // Over a given keyring, for tests.
    explicit KeyringSecretStore(KeyringCall call);

    std::optional<QString> read(const QString& key) override;
    bool write(const QString& key, const QString& value) override;
    void remove(const QString& key) override;

    // The system has no keyring; secrets live in memory for this run.
    bool memoryOnly() const { return noKeyring_; }

  private:
    KeyringAnswer call(KeyringOp op, const QString& key, const QString& value = {});

    KeyringCall call_;
    bool noKeyring_ = false;
    MemorySecretStore memory_;
};

// The user's words for a failed keyring answer, after `what` ("The sync key was not saved").
QString keyringProblem(const QString& what, const KeyringAnswer& answer);

}  // namespace kestrava
