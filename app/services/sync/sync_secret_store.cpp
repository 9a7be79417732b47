#include "app/services/sync/sync_secret_store.h"

#include <qt6keychain/keychain.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <memory>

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
    return false;  // gone when the process ends
}

void MemorySecretStore::remove(const QString& key) {
    std::lock_guard lock(mutex_);
    values_.remove(key);
}

namespace {

using Status = KeyringAnswer::Status;

Status statusOf(QKeychain::Error e) {
    switch (e) {
        case QKeychain::NoError:
            return Status::Ok;
        case QKeychain::EntryNotFound:
            return Status::NotFound;
        case QKeychain::NoBackendAvailable:
        case QKeychain::NotImplemented:
            return Status::NoKeyring;
        case QKeychain::AccessDenied:
        case QKeychain::AccessDeniedByUser:
            return Status::Denied;
        case QKeychain::CouldNotDeleteEntry:
        case QKeychain::OtherError:
            break;
    }
    return Status::Failed;
}

// Runs one keyring job. Jobs answer through the event loop; a locked keyring may first show its
// own unlock prompt, hence the generous limit. The job deletes itself once it has finished, so
// one that answers after the limit finds nothing gone under it.
KeyringAnswer runJob(QKeychain::Job* job, const KeyringSecretStore::Waiter& waiter) {
    if (!QCoreApplication::instance()) {
        delete job;
        return {Status::NoKeyring, {}, {}};
    }
    struct Outcome {
        bool done = false;
        KeyringAnswer answer;
    };
    const auto outcome = std::make_shared<Outcome>();
    QEventLoop loop;
    const QPointer<QEventLoop> waiting(&loop);
    job->setAutoDelete(true);
    job->setInsecureFallback(false);
    QObject::connect(job, &QKeychain::Job::finished, job,
                     [outcome, waiting](QKeychain::Job* finished) {
                         outcome->done = true;
                         outcome->answer.status = statusOf(finished->error());
                         outcome->answer.detail = finished->errorString();
                         if (auto* reader = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
                             outcome->answer.text = reader->textData();
                         if (waiting) waiting->quit();
                     });
    QTimer::singleShot(KeyringSecretStore::kTimeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // The window takes no input meanwhile: no sign-out or second sync can start under the wait.
    const auto wait = [&] {
        if (!outcome->done) loop.exec(QEventLoop::ExcludeUserInputEvents);
    };
    if (waiter)
        waiter(wait);
    else
        wait();
    if (!outcome->done) return {Status::TimedOut, {}, {}};
    return outcome->answer;
}

KeyringCall keychainCall(const QString& service, const KeyringSecretStore::Waiter& waiter) {
    return [service, waiter](KeyringOp op, const QString& key, const QString& value) {
        switch (op) {
            case KeyringOp::Read: {
                auto* job = new QKeychain::ReadPasswordJob(service);
                job->setKey(key);
                return runJob(job, waiter);
            }
            case KeyringOp::Write: {
                auto* job = new QKeychain::WritePasswordJob(service);
                job->setKey(key);
                job->setTextData(value);
                return runJob(job, waiter);
            }
            case KeyringOp::Remove: {
                auto* job = new QKeychain::DeletePasswordJob(service);
                job->setKey(key);
                return runJob(job, waiter);
            }
        }
        return KeyringAnswer{};
    };
}

}  // namespace

QString keyringProblem(const QString& what, const KeyringAnswer& answer) {
    QString why;
    switch (answer.status) {
        case Status::Denied:
            why = QStringLiteral(
                "the system keyring is locked or refused access. Unlock it (or allow Kestrava) "
                "and try again.");
            break;
        case Status::TimedOut:
            why = QStringLiteral(
                "the system keyring did not answer within 2 minutes. Unlock it and try again.");
            break;
        default:
            why = answer.detail.isEmpty()
                      ? QStringLiteral("the system keyring reported an error. Try again.")
                      : QStringLiteral("the system keyring reported an error (%1). Try again.")
                            .arg(answer.detail);
            break;
    }
    return what + QStringLiteral(": ") + why;
}

KeyringSecretStore::KeyringSecretStore(QString service, Waiter waiter)
    : call_(keychainCall(service, std::move(waiter))) {}

KeyringSecretStore::KeyringSecretStore(KeyringCall call) : call_(std::move(call)) {}

KeyringAnswer KeyringSecretStore::call(KeyringOp op, const QString& key, const QString& value) {
    KeyringAnswer answer = call_(op, key, value);
    // No keyring on this system: that will not change within the run.
    if (answer.status == Status::NoKeyring) noKeyring_ = true;
    return answer;
}

std::optional<QString> KeyringSecretStore::read(const QString& key) {
    if (!noKeyring_) {
        const KeyringAnswer answer = call(KeyringOp::Read, key);
        switch (answer.status) {
            case Status::Ok:
                return answer.text;
            case Status::Denied:
            case Status::TimedOut:
                // The key may well be in there: reading it as "no key" would lead to a new
                // passphrase replacing it.
                throw SecretStoreError(
                    keyringProblem(QStringLiteral("The sync key could not be read"), answer)
                        .toStdString());
            case Status::NotFound:
            case Status::NoKeyring:
            case Status::Failed:
                break;  // unavailable now: a key kept for this run, if any
        }
    }
    return memory_.read(key);
}

bool KeyringSecretStore::write(const QString& key, const QString& value) {
    if (!noKeyring_) {
        const KeyringAnswer answer = call(KeyringOp::Write, key, value);
        if (answer.status == Status::Ok) {
            memory_.remove(key);
            return true;
        }
        if (answer.status == Status::Denied || answer.status == Status::TimedOut)
            throw SecretStoreError(
                keyringProblem(QStringLiteral("The sync key was not saved"), answer).toStdString());
    }
    // No keyring, or one that is unavailable right now (asked again next time).
    memory_.write(key, value);
    return false;
}

void KeyringSecretStore::remove(const QString& key) {
    if (!noKeyring_) {
        const KeyringAnswer answer = call(KeyringOp::Remove, key);
        // Only a keyring that answered can vouch that no key is left in it.
        if (answer.status != Status::Ok && answer.status != Status::NotFound &&
            answer.status != Status::NoKeyring)
            throw SecretStoreError(
                keyringProblem(QStringLiteral("The sync passphrase was not reset"), answer)
                    .toStdString());
    }
    memory_.remove(key);
}

}  // namespace kestrava
