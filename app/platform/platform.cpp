#include "app/platform/platform.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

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

constexpr QFileDevice::Permissions kOwnerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Creates `dir` and every folder missing above it readable by this user only: the mode is given
// at creation, so no umask widens it, not even for a moment.
void makePrivatePath(const QString& dir) {
#ifdef Q_OS_UNIX
    QStringList missing;
    for (QString at = QDir::cleanPath(QDir(dir).absolutePath()); !QFileInfo::exists(at);) {
        missing.prepend(at);
        const QString parent = QFileInfo(at).path();
        if (parent == at) break;
        at = parent;
    }
    for (const QString& folder : missing) ::mkdir(QFile::encodeName(folder).constData(), 0700);
#else
    QDir().mkpath(dir);
#endif
}

// The program's own folders hold the books and their settings: open to this user only. The
// folder named after the organisation above it (~/.local/share/Kestrava, ~/.config/Kestrava)
// is the program's too.
QString ensuredPrivate(const QString& dir) {
    makePrivatePath(dir);
    QFile::setPermissions(dir, kOwnerOnly);
    const QFileInfo parent(QFileInfo(QDir::cleanPath(dir)).path());
    const QString organisation = QCoreApplication::organizationName();
    if (!organisation.isEmpty() && parent.fileName() == organisation && parent.isDir())
        QFile::setPermissions(parent.filePath(), kOwnerOnly);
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
// The preferences file and its folder are this user's alone, whatever the umask (on Windows they
// live in the registry, which is per user already).
void keepPrivate(QSettings& settings) {
#ifdef Q_OS_UNIX
    // Made before the first write creates it with the default mode.
    const QString folder = QFileInfo(settings.fileName()).absolutePath();
    const QString organisation = QCoreApplication::organizationName();
    makePrivatePath(folder);
    if (!organisation.isEmpty() && QFileInfo(folder).fileName() == organisation)
        QFile::setPermissions(folder, kOwnerOnly);
#endif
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
