#include "app/services/safety/backup_service.h"

#include "app/db/database_files.h"
#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/services/safety/internal/backup_internal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStorageInfo>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kestrava {

using namespace backup_detail;

namespace {

const QRegularExpression& backupName() {
    static const QRegularExpression re(QStringLiteral(
        R"(^kestrava-backup-(?:([0-9a-f]{8})-)?(\d{4}-\d{2}-\d{2}-\d{6})(?:-(\d+))?)"
        R"((-before-restore)?(-damaged)?(?:-journal-broken-at-(\d+))?\.db$)"));
    return re;
}

constexpr const char* kPartialPrefix = ".kestrava-backup-";
constexpr const char* kPartialSuffix = ".partial";

// Preference keys, one set per database (its identity appended).
constexpr const char* kGoodAtKey = "backup_good_at_ms_";
constexpr const char* kGoodMessageKey = "backup_good_message_";
constexpr const char* kFailedAtKey = "backup_failed_at_ms_";
constexpr const char* kFailedMessageKey = "backup_failed_message_";
// Set by a failure and cleared by the next good backup: which came last is known by order, not
// by the times, which a clock set back would swap.
constexpr const char* kFailedLastKey = "backup_failed_last_";
constexpr const char* kOffDiskAtKey = "backup_other_disk_at_ms_";
constexpr const char* kWatchedSinceKey = "backup_other_disk_watched_since_ms_";
constexpr const char* kAheadKey = "backup_ahead_of_clock_";

QString key(const char* name, std::int32_t identity) {
    return QString::fromLatin1(name) + BackupService::identityTag(identity);
}

bool newerFirst(const BackupFile& a, const BackupFile& b) {
    if (a.takenAt != b.takenAt) return a.takenAt > b.takenAt;
    return a.sequence > b.sequence;
}

BackupResult failed(std::int64_t at, const QString& message) {
    BackupResult r;
    r.atMs = at;
    r.message = message;
    return r;
}

// Whether `folder` is on another device than the file at `dbPath`: a backup there survives the
// database's disk.
bool onOtherDisk(const QString& folder, const QString& dbPath) {
#ifndef Q_OS_WIN
    struct stat a {};
    struct stat b {};
    if (::stat(QFile::encodeName(folder).constData(), &a) != 0) return false;
    if (::stat(QFile::encodeName(QFileInfo(dbPath).absolutePath()).constData(), &b) != 0)
        return false;
    return a.st_dev != b.st_dev;
#else
    return QStorageInfo(folder).rootPath() !=
           QStorageInfo(QFileInfo(dbPath).absolutePath()).rootPath();
#endif
}

// A file named after a process id whose process is gone.
bool ownerGone([[maybe_unused]] const QString& name, [[maybe_unused]] const QFileInfo& info,
               [[maybe_unused]] std::int64_t now) {
#ifndef Q_OS_WIN
    static const QRegularExpression pid(QStringLiteral(R"(-(\d+)\.(?:partial|tmp))"));
    const auto m = pid.match(name);
    if (m.hasMatch()) {
        const auto id = static_cast<pid_t>(m.captured(1).toLongLong());
        if (id > 0 && id != ::getpid()) return ::kill(id, 0) != 0 && errno == ESRCH;
        if (id == ::getpid()) return false;
    }
#endif
    return info.lastModified().toMSecsSinceEpoch() < now - 3'600'000;
}

// Hidden work files of killed backups or restores, with their journals.
void removeLeftoversIn(const QDir& dir, const QStringList& patterns, std::int64_t now) {
    for (const QString& name : dir.entryList(patterns, QDir::Files | QDir::Hidden)) {
        const QFileInfo info(dir.filePath(name));
        QString base = name;
        for (const char* extra : {"-journal", "-wal", "-shm"})
            if (base.endsWith(QLatin1String(extra))) base.chop(int(qstrlen(extra)));
        if (ownerGone(base, info, now)) QFile::remove(info.filePath());
    }
}

}  // namespace

// --- shared helpers ---

namespace backup_detail {

std::mutex& backupMutex() {
    static std::mutex m;
    return m;
}

db::Connection openFile(const QString& path, int flags) {
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &handle, flags, nullptr);
    db::Connection conn(handle);
    if (rc != SQLITE_OK)
        throw db::DbError(rc, "Cannot open \"" + path.toStdString() + "\": " +
                                  (handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc)));
    sqlite3_extended_result_codes(handle, 1);
    sqlite3_busy_timeout(handle, 5000);
    return conn;
}

db::Connection openWritable(const QString& path) {
    return openFile(path, SQLITE_OPEN_READWRITE);
}

db::Connection openLiveForReading(const QString& path) {
    return openFile(path, SQLITE_OPEN_READONLY);
}

void syncFolder([[maybe_unused]] const QString& folder) {
#ifndef Q_OS_WIN
    // A rename is only durable once the folder's entry is on disk.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#endif
}

void removeCopy(const QString& path) {
    QFile::remove(path);
    for (const char* extra : {"-journal", "-wal", "-shm"})
        QFile::remove(path + QString::fromLatin1(extra));
}

bool copyFileDurably(const QString& from, const QString& to, QString* error) {
    // Read through SQLite's file layer: `from` may be the database this process has open, and
    // closing a descriptor of our own would drop SQLite's locks on it.
    db::SqliteFile in(from);
    const std::optional<std::int64_t> size = in.size();
    if (!size) {
        if (error) *error = in.error();
        return false;
    }
    QFile out(to);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        if (error) *error = out.errorString();
        return false;
    }
    out.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        out.close();
        QFile::remove(to);
        return false;
    };
    for (std::int64_t at = 0; at < *size;) {
        const std::optional<QByteArray> buffer = in.read(at, 1 << 20);
        if (!buffer) return fail(in.error());
        if (buffer->isEmpty()) break;
        if (out.write(*buffer) != buffer->size()) return fail(out.errorString());
        at += buffer->size();
    }
    if (!out.flush()) return fail(out.errorString());
#ifndef Q_OS_WIN
    if (::fsync(out.handle()) != 0) return fail(QString::fromLocal8Bit(strerror(errno)));
#endif
    out.close();
    if (out.error() != QFileDevice::NoError) return fail(out.errorString());
    return true;
}

QString freeBackupPath(const QString& folder, std::int32_t identity, std::int64_t atMs,
                       const QString& suffix) {
    const QDir dir(folder);
    const QString stamp =
        QDateTime::fromMSecsSinceEpoch(atMs).toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    // Within one second, numbers only go up: the newest backup must also sort newest.
    int sequence = 0;
    for (const BackupFile& f : BackupService::list(folder))
        if (f.identity == identity &&
            f.takenAt.toString(QStringLiteral("yyyy-MM-dd-HHmmss")) == stamp)
            sequence = std::max(sequence, f.sequence);
    const QString prefix = QStringLiteral("kestrava-backup-") +
                           (identity ? BackupService::identityTag(identity) + '-' : QString()) +
                           stamp;
    QString path;
    do {
        ++sequence;
        path = dir.filePath(sequence == 1 ? prefix + suffix
                                          : QStringLiteral("%1-%2%3").arg(prefix).arg(sequence).arg(suffix));
    } while (QFileInfo::exists(path) || QFileInfo::exists(path + QStringLiteral("-wal")));
    return path;
}

void recordResult(std::int32_t identity, const BackupResult& r, bool offDisk) {
    const auto& prefs = platform().preferences;
    if (!prefs) return;
    if (r.ok) {
        prefs->setValue(key(kGoodAtKey, identity), QVariant::fromValue<qint64>(r.atMs));
        prefs->setValue(key(kGoodMessageKey, identity), r.message);
        prefs->setValue(key(kFailedLastKey, identity), false);
        if (offDisk)
            prefs->setValue(key(kOffDiskAtKey, identity), QVariant::fromValue<qint64>(r.atMs));
    } else {
        prefs->setValue(key(kFailedAtKey, identity), QVariant::fromValue<qint64>(r.atMs));
        prefs->setValue(key(kFailedMessageKey, identity), r.message);
        prefs->setValue(key(kFailedLastKey, identity), true);
    }
    // Known only once a backup was named and rotation looked at the folder.
    if (!r.path.isEmpty()) {
        if (r.aheadOfClock.isEmpty())
            prefs->remove(key(kAheadKey, identity));
        else
            prefs->setValue(key(kAheadKey, identity), r.aheadOfClock);
    }
}

}  // namespace backup_detail

// --- folder and last result ---

QString BackupService::identityTag(std::int32_t identity) {
    return QStringLiteral("%1").arg(static_cast<std::uint32_t>(identity), 8, 16, QLatin1Char('0'));
}

QString BackupService::defaultFolder() {
    const QString docs = platform().folders ? platform().folders->documentsDir() : QDir::homePath();
    return QDir(docs).filePath(QStringLiteral("Kestrava Backups"));
}

QString BackupService::folder() {
    const auto& prefs = platform().preferences;
    const QString chosen = prefs ? prefs->value(kFolderKey).toString() : QString();
    return chosen.isEmpty() ? defaultFolder() : chosen;
}

void BackupService::setFolder(const QString& path) {
    if (const auto& prefs = platform().preferences) prefs->setValue(kFolderKey, path);
}

LastBackup BackupService::lastBackup(std::int32_t identity) {
    LastBackup last;
    const auto& prefs = platform().preferences;
    if (!prefs) return last;
    const QVariant good = prefs->value(key(kGoodAtKey, identity));
    if (good.isValid()) {
        last.goodAtMs = good.toLongLong();
        last.goodMessage = prefs->value(key(kGoodMessageKey, identity)).toString();
    }
    const QVariant bad = prefs->value(key(kFailedAtKey, identity));
    // Results recorded before the order was kept are told apart by their times.
    const QVariant order = prefs->value(key(kFailedLastKey, identity));
    const bool failedLast = order.isValid()
                                ? order.toBool()
                                : bad.isValid() && bad.toLongLong() > last.goodAtMs.value_or(-1);
    if (bad.isValid() && failedLast) {
        last.failedAtMs = bad.toLongLong();
        last.failedMessage = prefs->value(key(kFailedMessageKey, identity)).toString();
    }
    last.aheadOfClock = prefs->value(key(kAheadKey, identity)).toString();
    return last;
}

std::optional<QString> BackupService::offDiskWarning(std::int32_t identity, std::int64_t now) {
    const auto& prefs = platform().preferences;
    if (!prefs) return std::nullopt;
    const QString since = key(kWatchedSinceKey, identity);
    if (!prefs->value(since).isValid())
        prefs->setValue(since, QVariant::fromValue<qint64>(now));
    const std::int64_t from = std::max(prefs->value(since).toLongLong(),
                                       prefs->value(key(kOffDiskAtKey, identity)).toLongLong());
    if (now - from < kOffDiskWarnMs) return std::nullopt;
    return QStringLiteral(
        "No backup has been saved on another disk for 7 days. If this computer's disk fails "
        "or the computer is stolen, the backups go with it: choose a folder on a USB drive or "
        "another disk in Settings, BACKUPS.");
}

bool BackupService::autoBackupDue(BackupTrigger trigger, std::int64_t now, std::int32_t identity) {
    const std::int64_t last = lastBackup(identity).lastAttemptMs();
    if (last == 0) return true;
    if (trigger == BackupTrigger::Start)
        return QDateTime::fromMSecsSinceEpoch(last).date() !=
               QDateTime::fromMSecsSinceEpoch(now).date();
    return now - last >= 3'600'000;
}

void BackupService::clearLeftovers(const QString& folder) const {
    const std::int64_t now = clockNowMs();
    if (!folder.isEmpty() && QDir(folder).exists())
        removeLeftoversIn(QDir(folder), {QString::fromLatin1(kPartialPrefix) + '*'}, now);
    removeLeftoversIn(QFileInfo(dbPath_).absoluteDir(), {QStringLiteral(".kestrava-restore-*")},
                      now);
}

// --- taking a backup ---

BackupService::BackupService(QString databasePath, DatabaseHelper* store)
    : dbPath_(std::move(databasePath)), store_(store) {}

BackupResult BackupService::backup(const QString& folder, const BackupProgress& progress) {
    std::lock_guard lock(backupMutex());
    const std::int32_t identity = db::readDatabaseHeader(dbPath_).applicationId;
    BackupResult r = copyAndCheck(folder, progress);
    recordResult(identity, r, r.ok && onOtherDisk(folder, dbPath_));
    return r;
}

namespace {

// Why backups cannot go into `folder`, or nothing once it exists. Only the default folder is
// made: a chosen one that is missing is usually a drive that is not plugged in, and a copy on
// the computer itself would not be what was asked.
std::optional<QString> folderProblem(const QString& folder) {
    if (folder.trimmed().isEmpty()) return QStringLiteral("No backup folder is set.");
    if (QDir(folder).exists()) return std::nullopt;
    const bool isDefault =
        QDir::cleanPath(folder) == QDir::cleanPath(BackupService::defaultFolder());
    if (!isDefault || !QDir().mkpath(folder))
        return QStringLiteral(
                   "The backup folder %1 does not exist. Choose another "
                   "folder or connect the drive it is on.")
            .arg(QDir::toNativeSeparators(folder));
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return std::nullopt;
}

// Creates the hidden work file the copy is written into, readable by this user only (the
// shop's books); its path, or empty with why it cannot be made.
QString createPartial(const QString& folder, std::int64_t at, QString* error) {
    const QString stamp =
        QDateTime::fromMSecsSinceEpoch(at).toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    const QString partial = QDir(folder).filePath(
        QString::fromLatin1(kPartialPrefix) + stamp + '-' +
        QString::number(QCoreApplication::applicationPid()) + QString::fromLatin1(kPartialSuffix));
    QFile f(partial);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        *error = QStringLiteral("Cannot write in the backup folder %1: %2")
                     .arg(QDir::toNativeSeparators(folder), f.errorString());
        return {};
    }
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return partial;
}

// Copies the live database into `partial` as one self-contained file; answers the rows of
// every table in the copied snapshot. Throws when a read or write fails.
QMap<QString, std::int64_t> copyLive(const QString& dbPath, const QString& partial,
                                     const BackupProgress& progress) {
    db::Connection source = openLiveForReading(dbPath);
    db::Connection dest = openWritable(partial);
    // One read transaction over the counts and the copy: both see the same snapshot.
    source.exec("BEGIN");
    QMap<QString, std::int64_t> counts = tableCounts(source);
    copyDatabase(dest.handle(), source.handle(), progress, 400, partial);
    source.exec("COMMIT");
    // The live file is in WAL mode; a backup is one self-contained file, which a check
    // opened read-only leaves as it is.
    dest.exec("PRAGMA journal_mode = DELETE");
    return counts;
}

BackupCheck checkCopy(const QString& partial, const QMap<QString, std::int64_t>& counts,
                      const BackupProgress& progress) {
    db::Connection copy = db::openForReading(partial);
    return checkOpen(copy, counts, true, progress, 400, 600);
}

// The name part after the stamp: a copy whose only fault is the journal carries the broken line.
QString backupSuffix(const BackupCheck& check, bool keepMarked) {
    return keepMarked
               ? QStringLiteral("-journal-broken-at-%1.db").arg(check.journal->firstBreak->position)
               : QStringLiteral(".db");
}

// Gives the checked copy its backup name, the rename made durable; the name, or empty with why
// after removing the copy.
QString nameBackup(const QString& partial, const QString& folder, const QString& name,
                   QString* error) {
    if (!QFile::rename(partial, name)) {
        removeCopy(partial);
        *error = QStringLiteral("Cannot name the backup %1 in %2.")
                     .arg(QFileInfo(name).fileName(), QDir::toNativeSeparators(folder));
        return {};
    }
    syncFolder(folder);
    return name;
}

// Removes this database's backups the rotation no longer keeps, never `r.path`; notes a
// backup named ahead of the clock, which stops it.
void rotate(const QString& folder, std::int32_t identity, BackupResult& r) {
    const QList<BackupFile> backups = BackupService::list(folder);
    if (const auto ahead = BackupService::namedAheadOfClock(backups, identity, r.atMs))
        r.aheadOfClock = ahead->path;
    for (const QString& victim : BackupService::rotationVictims(backups, identity, r.atMs))
        if (QFileInfo(victim) != QFileInfo(r.path) && QFile::remove(victim)) ++r.rotatedAway;
}

QString savedMessage(const BackupResult& r, const BackupCheck& check, bool keepMarked) {
    const QString name = QFileInfo(r.path).fileName();
    QString message =
        keepMarked ? QStringLiteral("The sales journal is broken at line %1, so the backup was "
                                    "kept marked as %2. Check the journal in Settings, SALES "
                                    "JOURNAL.")
                         .arg(check.journal->firstBreak->position)
                         .arg(name)
                   : QStringLiteral("Backup saved: %1 (%2 items sold)").arg(name).arg(r.sales);
    if (!r.aheadOfClock.isEmpty())
        message += u' ' + BackupService::aheadOfClockWords(r.aheadOfClock);
    return message;
}

}  // namespace

BackupResult BackupService::copyAndCheck(const QString& folder, const BackupProgress& progress) {
    const std::int64_t at = clockNowMs();
    if (const auto problem = folderProblem(folder)) return failed(at, *problem);
    if (!QFileInfo(dbPath_).isFile())
        return failed(
            at,
            QStringLiteral("There is no database at %1.").arg(QDir::toNativeSeparators(dbPath_)));
    if (!QFileInfo(dbPath_).isReadable())
        return failed(at, QStringLiteral("The database %1 cannot be read by this user, so it "
                                         "cannot be backed up.")
                              .arg(QDir::toNativeSeparators(dbPath_)));
    removeLeftoversIn(QDir(folder), {QString::fromLatin1(kPartialPrefix) + '*'}, at);

    const std::int32_t identity = db::readDatabaseHeader(dbPath_).applicationId;
    QString why;
    const QString partial = createPartial(folder, at, &why);
    if (partial.isEmpty()) return failed(at, why);

    BackupCheck check;
    try {
        const QMap<QString, std::int64_t> counts = copyLive(dbPath_, partial, progress);
        check = checkCopy(partial, counts, progress);
    } catch (const std::exception& e) {
        removeCopy(partial);
        return failed(at, QStringLiteral("The backup could not be written to %1: %2")
                              .arg(QDir::toNativeSeparators(folder), QString::fromUtf8(e.what())));
    }
    // A copy whose only fault is the journal still holds customers, credit, expenses and
    // every intact sale: it is kept, named with the broken line.
    const bool keepMarked = !check.ok && check.onlyJournalBroken();
    if (!check.ok && !keepMarked) {
        removeCopy(partial);
        return failed(at, QStringLiteral("The backup failed its check and was removed (%1). "
                                         "Earlier backups are untouched.")
                              .arg(check.detail));
    }
    const QString finalPath =
        nameBackup(partial, folder,
                   freeBackupPath(folder, identity, at, backupSuffix(check, keepMarked)), &why);
    if (finalPath.isEmpty()) return failed(at, why);

    BackupResult r;
    r.atMs = at;
    r.path = finalPath;
    r.sales = check.sales;
    r.ok = !keepMarked;
    rotate(folder, identity, r);
    r.message = savedMessage(r, check, keepMarked);
    if (progress) progress(1000, 1000);
    return r;
}

// --- listing and rotation ---

QList<BackupFile> BackupService::list(const QString& folder, bool inspect) {
    QList<BackupFile> files;
    const QDir dir(folder);
    if (!dir.exists()) return files;
    for (const QFileInfo& info :
         dir.entryInfoList({QStringLiteral("kestrava-backup-*.db")}, QDir::Files)) {
        const auto m = backupName().match(info.fileName());
        if (!m.hasMatch()) continue;
        BackupFile f;
        f.path = info.filePath();
        f.fileName = info.fileName();
        f.takenAt = QDateTime::fromString(m.captured(2), QStringLiteral("yyyy-MM-dd-HHmmss"));
        if (!f.takenAt.isValid()) continue;
        if (!m.captured(1).isEmpty())
            f.identity = static_cast<std::int32_t>(m.captured(1).toUInt(nullptr, 16));
        f.sequence = m.captured(3).isEmpty() ? 1 : m.captured(3).toInt();
        f.beforeRestore = !m.captured(4).isEmpty();
        f.damagedCopy = !m.captured(5).isEmpty();
        if (!m.captured(6).isEmpty()) f.journalBrokenAt = m.captured(6).toLongLong();
        f.sizeBytes = info.size();
        if (f.damagedCopy) {
            // Kept for what it held, never to be restored: not read, and not called foreign.
            if (inspect) f.problem = keptAsideWords(f);
        } else if (inspect) {
            inspectBackup(f);
        }
        files.append(f);
    }
    std::sort(files.begin(), files.end(), newerFirst);
    return files;
}

std::optional<BackupFile> BackupService::namedAheadOfClock(const QList<BackupFile>& backups,
                                                           std::int32_t identity,
                                                           std::int64_t now) {
    std::optional<BackupFile> latest;
    for (const BackupFile& b : backups) {
        if (identity == 0 || b.identity != identity) continue;
        if (b.takenAt.toMSecsSinceEpoch() - now <= kAheadOfClockMs) continue;
        if (!latest || newerFirst(b, *latest)) latest = b;
    }
    return latest;
}

QString BackupService::aheadOfClockWords(const QString& path) {
    return QStringLiteral(
               "Older backups are not being thinned out: %1 is named after the date on this "
               "computer's clock. Check the computer's date and time; if they are right, move "
               "that file out of the backup folder.")
        .arg(QFileInfo(path).fileName());
}

QString BackupService::keptAsideWords(const BackupFile& f) {
    if (f.damagedCopy) return QStringLiteral("The damaged file, kept aside");
    if (f.beforeRestore)
        return QStringLiteral("The data replaced by the restore of %1")
            .arg(QLocale(QLocale::English).toString(f.takenAt, QStringLiteral("d MMM, HH:mm")));
    return {};
}

QStringList BackupService::rotationVictims(const QList<BackupFile>& backups,
                                           std::int32_t identity, std::int64_t now) {
    // A backup named in the future means the clock is wrong now or was then: "the last 24
    // hours" and "the last 7 days" mean nothing, so nothing goes.
    if (identity == 0 || namedAheadOfClock(backups, identity, now)) return {};
    QList<BackupFile> regular;
    for (const BackupFile& b : backups)
        if (b.identity == identity && !b.beforeRestore && !b.damagedCopy) regular.append(b);
    std::sort(regular.begin(), regular.end(), newerFirst);
    QSet<QDate> days;
    QSet<int> weeks;
    QStringList victims;
    bool goodKept = false;
    for (qsizetype i = 0; i < regular.size(); ++i) {
        const QDate day = regular[i].takenAt.date();
        int weekYear = 0;
        const int week = day.weekNumber(&weekYear);
        const int weekKey = weekYear * 100 + week;
        // The newest by name stay whatever the clock says; and every backup of the last day:
        // a mistake found an hour later needs the one taken just before it.
        bool keep = i < kNewestKept || now - regular[i].takenAt.toMSecsSinceEpoch() < kAllKeptMs;
        if (!regular[i].journalBrokenAt && !goodKept) {
            goodKept = true;  // the newest good backup is never rotated away
            keep = true;
        }
        if (!days.contains(day) && days.size() < kDailyKept) {
            days.insert(day);
            keep = true;
        }
        if (!weeks.contains(weekKey) && weeks.size() < kWeeklyKept) {
            weeks.insert(weekKey);
            keep = true;
        }
        if (!keep) victims << regular[i].path;
    }
    return victims;
}

}  // namespace kestrava
