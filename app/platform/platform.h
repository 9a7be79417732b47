#pragma once

#include <QByteArray>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

class QPainter;

namespace kestrava {

// What the application needs from the system. Each is an interface: the desktop host registers
// real implementations, tests register fakes. Core code never opens a window; the UI-facing
// services (picker, share, print) are implemented above the core.

class Clock {
public:
    virtual ~Clock() = default;
    virtual std::int64_t nowMs() const = 0;
};

class Folders {
public:
    virtual ~Folders() = default;
    // Per-user application data folder, created if missing.
    virtual QString appDataDir() const = 0;
    virtual QString documentsDir() const = 0;
    virtual QString tempDir() const = 0;
};

// Key-value preferences (plain settings; never secrets).
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;
    virtual QVariant value(const QString& key) const = 0;  // invalid when absent
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
};

// Per-user protected store for secrets (the sync key).
class SecretStore {
public:
    virtual ~SecretStore() = default;
    virtual std::optional<QString> read(const QString& key) = 0;
    // False when the secret could not be kept beyond this run.
    virtual bool write(const QString& key, const QString& value) = 0;
    virtual void remove(const QString& key) = 0;
};

class FilePicker {
public:
    virtual ~FilePicker() = default;
    // A file the user chose, or none when cancelled. Filters as Qt name filters.
    virtual std::optional<QString> pickFile(const QString& title, const QStringList& filters) = 0;
};

class FileManager {
public:
    virtual ~FileManager() = default;
    // Opens the folder in the system's file manager.
    virtual bool openFolder(const QString& path) = 0;
};

class ShareService {
public:
    virtual ~ShareService() = default;
    virtual bool shareFile(const QString& path, const QString& mimeType) = 0;
    virtual bool shareImage(const QString& path) = 0;
    virtual bool shareText(const QString& text, const QString& subject) = 0;
    virtual bool sharePdf(const QByteArray& pdf, const QString& fileName) = 0;
};

// Sends one page to the system print dialog; true when the user confirmed printing.
class PrintService {
public:
    virtual ~PrintService() = default;
    using PaintPage = std::function<void(QPainter& painter, const QSizeF& pageMm)>;
    virtual bool printPage(const QSizeF& pageMm, const QString& jobName, const PaintPage& paint) = 0;
};

// The registry the host fills at start-up. Missing services are null.
struct Platform {
    std::shared_ptr<Clock> clock;
    std::shared_ptr<Folders> folders;
    std::shared_ptr<KeyValueStore> preferences;
    std::shared_ptr<SecretStore> secrets;
    std::shared_ptr<FilePicker> filePicker;
    std::shared_ptr<FileManager> fileManager;
    std::shared_ptr<ShareService> share;
    std::shared_ptr<PrintService> print;
    QString version;
};

Platform& platform();
void setPlatform(Platform value);

// Now by the registered clock, or the system's while none is registered (early start, tools).
std::int64_t clockNowMs();

// --- implementations that need no user interface ---

class SystemClock final : public Clock {
public:
    std::int64_t nowMs() const override;
};

class FakeClock final : public Clock {
public:
    explicit FakeClock(std::int64_t nowMs = 0) : now_(nowMs) {}
    std::int64_t nowMs() const override { return now_; }
    void set(std::int64_t nowMs) { now_ = nowMs; }
    void advance(std::int64_t ms) { now_ += ms; }

private:
    std::int64_t now_;
};

// QStandardPaths folders; the application data folder is created on first request.
class StandardFolders final : public Folders {
public:
    QString appDataDir() const override;
    QString documentsDir() const override;
    QString tempDir() const override;
};

// Folders under one root, for tests.
class FixedFolders final : public Folders {
public:
    explicit FixedFolders(QString root) : root_(std::move(root)) {}
    QString appDataDir() const override;
    QString documentsDir() const override;
    QString tempDir() const override;

private:
    QString root_;
};

// The platform's settings store (QSettings with the application's organisation and name).
class SettingsStore final : public KeyValueStore {
public:
    QVariant value(const QString& key) const override;
    void setValue(const QString& key, const QVariant& value) override;
    void remove(const QString& key) override;
};

class MemoryStore final : public KeyValueStore {
public:
    QVariant value(const QString& key) const override { return values_.value(key); }
    void setValue(const QString& key, const QVariant& value) override { values_[key] = value; }
    void remove(const QString& key) override { values_.remove(key); }

private:
    QVariantMap values_;
};

}  // namespace kestrava
