#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <stdexcept>

namespace kestrava {

// A received file could not be opened; the message is meant for the user.
class SyncReadException : public std::runtime_error {
public:
    explicit SyncReadException(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}
    const QString& message() const { return message_; }

private:
    QString message_;
};

// A sealed text could not be opened (not Base64, wrong length, bad padding).
class SyncOpenError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

inline constexpr const char* kSyncFolderName = "Kestrava Sync";
inline constexpr const char* kSyncNotSyncFile =
    "That doesn't look like a sync file \u2014 pick the .ksv file the other device shared.";
inline constexpr const char* kSyncCannotRead =
    "Could not read this file. Make sure both devices used the exact same sync passphrase, and "
    "that you picked the right file.";

// The first counter block of every sync file.
inline constexpr const char* kSyncIvHex = "7c3e91a05bd2f468e2a07c95d13b6f48";

// AES-256-CTR over the PKCS#7-padded text, as one line of standard Base64.
QByteArray sealPayload(QByteArray plain, const QByteArray& key);
// The reverse; throws SyncOpenError when the text is not Base64 or the padding does not check.
QByteArray openPayload(const QByteArray& base64, const QByteArray& key);
// The bytes of a received file as text; throws SyncReadException (first message) when they are
// not UTF-8.
QString strictUtf8(const QByteArray& bytes);

// "Kestrava_" kind "_" yyyy-MM-dd_HHmm ["_" user] ".ksv".
QString friendlyFilename(const QString& kind, const QString& userName, const QDateTime& localTime);

}  // namespace kestrava
