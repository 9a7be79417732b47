#include "app/platform/platform.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace kestrava {

Platform& platform() {
    static Platform instance;
    return instance;
}

void setPlatform(Platform value) { platform() = std::move(value); }

std::int64_t SystemClock::nowMs() const { return QDateTime::currentMSecsSinceEpoch(); }

std::int64_t clockNowMs() {
    if (const auto& clock = platform().clock) return clock->nowMs();
    return QDateTime::currentMSecsSinceEpoch();
}

namespace {
QString ensured(const QString& dir) {
    QDir().mkpath(dir);
    return dir;
}

// The program's own data folder holds the books: open to this user only.
QString ensuredPrivate(const QString& dir) {
    QDir().mkpath(dir);
    QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return dir;
}
}  // namespace

QString StandardFolders::appDataDir() const {
    return ensuredPrivate(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
}

QString StandardFolders::documentsDir() const {
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString StandardFolders::tempDir() const {
    return QStandardPaths::writableLocation(QStandardPaths::TempLocation);
}

QString FixedFolders::appDataDir() const { return ensuredPrivate(root_ + "/appdata"); }
QString FixedFolders::documentsDir() const { return ensured(root_ + "/Documents"); }
QString FixedFolders::tempDir() const { return ensured(root_ + "/tmp"); }

namespace {
// The preferences file is this user's alone, whatever the umask (on Windows they live in the
// registry, which is per user already).
void keepPrivate(QSettings& settings) {
    settings.sync();
    const QString file = settings.fileName();
    if (QFileInfo(file).isFile()) QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}
}  // namespace

QVariant SettingsStore::value(const QString& key) const { return QSettings().value(key); }
void SettingsStore::setValue(const QString& key, const QVariant& value) {
    QSettings settings;
    settings.setValue(key, value);
    keepPrivate(settings);
}
void SettingsStore::remove(const QString& key) {
    QSettings settings;
    settings.remove(key);
    keepPrivate(settings);
}

}  // namespace kestrava
