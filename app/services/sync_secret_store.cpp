/*
 * Two SecretStore implementations: one keeps secrets in a hash guarded by a mutex, the other uses
 * the system keyring through QtKeychain jobs that runJob waits on. KeyringSecretStore holds a
 * MemorySecretStore as a fallback. Once the keyring proves unusable it sets keyringMissing_, stops
 * asking the keyring, and keeps writes in memory, where read looks first.
 */
#include "app/services/sync_secret_store.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace kestrava {

std::optional<QString> MemorySecretStore::read(const QString& key) {
    std::lock_guard lock(mutex_);
    const auto it = values_.constFind(key);
    if (it == values_.constEnd()) return std::nullopt;
    return *it;
}

bool MemorySecretStore::write(const QString& key, const QString& value) {
    std::lock_guard lock(mutex_);
    values_.insert(key, value);
    // false tells the caller that the secret was not persisted.
    return false;  // gone when the process ends
}

void MemorySecretStore::remove(const QString& key) {
    std::lock_guard lock(mutex_);
    values_.remove(key);
}

namespace {

// Keyring jobs answer through the event loop; wait for one (a locked keyring may show its own
// unlock prompt, hence the generous limit).
QKeychain::Error runJob(QKeychain::Job& job) {
    if (!QCoreApplication::instance()) return QKeychain::NoBackendAvailable;
    // The job lives on the caller's stack, so it must not delete itself.
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    QEventLoop loop;
    bool done = false;
    QObject::connect(&job, &QKeychain::Job::finished, &loop, [&] {
        done = true;
        loop.quit();
    });
    // Waits two minutes; if the timer fires first the result is OtherError.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    job.start();
    // A job that finished during start has already set done, so the loop is skipped.
    if (!done) loop.exec();
    return done ? job.error() : QKeychain::OtherError;
}

// These errors mark the keyring missing for the rest of the run; other errors do not.
bool unreachable(QKeychain::Error e) {
    return e == QKeychain::NoBackendAvailable || e == QKeychain::NotImplemented ||
           e == QKeychain::OtherError || e == QKeychain::AccessDenied;
}

}  // namespace

KeyringSecretStore::KeyringSecretStore(QString service) : service_(std::move(service)) {}

std::optional<QString> KeyringSecretStore::read(const QString& key) {
    if (auto kept = memory_.read(key)) return kept;
    if (keyringMissing_) return std::nullopt;
    QKeychain::ReadPasswordJob job(service_);
    job.setKey(key);
    const auto e = runJob(job);
    if (e == QKeychain::NoError) return job.textData();
    if (unreachable(e)) keyringMissing_ = true;
    return std::nullopt;
}

bool KeyringSecretStore::write(const QString& key, const QString& value) {
    if (!keyringMissing_) {
        QKeychain::WritePasswordJob job(service_);
        job.setKey(key);
        job.setTextData(value);
        if (runJob(job) == QKeychain::NoError) {
            // Drops any memory copy that would otherwise shadow the keyring value in read.
            memory_.remove(key);
            return true;
        }
        // Any failed write, not only the unreachable kinds, switches to memory for the rest of the
        // run.
        keyringMissing_ = true;
    }
    memory_.write(key, value);
    return false;
}

void KeyringSecretStore::remove(const QString& key) {
    memory_.remove(key);
    if (keyringMissing_) return;
    QKeychain::DeletePasswordJob job(service_);
    job.setKey(key);
    // The job's result is ignored.
    runJob(job);
}

}  // namespace kestrava
