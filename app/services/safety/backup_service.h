#pragma once

#include "app/services/safety/journal_check.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

namespace kestrava {

class DatabaseHelper;

// One backup file in the backup folder.
struct BackupFile {
    QString path;
    QString fileName;
    QDateTime takenAt;           // local time, from the file's name
    int sequence = 1;            // 2, 3, ... for further backups within the same second
    bool beforeRestore = false;  // the data a restore replaced; never rotated away
    bool damagedCopy = false;    // a copy of data that did not pass its check when it was taken
    std::optional<std::int64_t> journalBrokenAt;  // kept although its sales journal breaks here
    std::int32_t identity = 0;  // the database it was taken from; 0 when unknown (older names)
    std::int64_t sizeBytes = 0;
    // Filled when the list is read with `inspect`:
    std::optional<std::int64_t> sales;  // sale lines, when the file could be read
    QString shopName;                   // business name in the file
    QString problem;  // why it cannot be restored, in a shopkeeper's words; empty when it can
};

// The verdict on a file offered as a backup.
struct BackupCheck {
    bool ok = false;
    QString reason;  // what is wrong and what to do, in a shopkeeper's words
    QString detail;  // what the check found, for the command line
    std::int64_t sales = 0;
    std::int32_t identity = 0;
    bool newerVersion = false;
    std::optional<JournalReport> journal;
    // The checks passed except the sales journal: the copy is kept, marked.
    bool onlyJournalBroken() const { return journal && !journal->intact() && reason.isEmpty(); }
};

struct BackupResult {
    bool ok = false;
    QString path;     // the backup written (empty on failure); also a kept, marked copy
    QString message;  // what happened, in words for the shopkeeper
    std::int64_t atMs = 0;
    std::int64_t sales = 0;
    int rotatedAway = 0;
    bool otherShop = false;  // refused: the backup is another database's
    // A backup of this database named more than a day after the clock: rotation removed nothing.
    QString aheadOfClock;
};

// What the backups of one database left in the preferences (for the card and the home).
struct LastBackup {
    std::optional<std::int64_t> goodAtMs;
    QString goodMessage;
    std::optional<std::int64_t> failedAtMs;  // only when it came after the last good one
    QString failedMessage;
    // A backup named more than a day after the clock when the last backup was written: until it
    // is moved away (or the clock is put right) nothing is rotated away.
    QString aheadOfClock;
    std::int64_t lastAttemptMs() const {
        return std::max(goodAtMs.value_or(0), failedAtMs.value_or(0));
    }
};

enum class BackupTrigger { Start, Close };

// Progress over a whole backup or restore, in thousandths.
using BackupProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Verified copies of the live database into a folder of the user's choice, their rotation,
// and restoring one in place. Safe to call from a worker thread; one backup or restore runs at
// a time per process.
class BackupService {
  public:
    static constexpr const char* kFolderKey = "backup_folder";
    static constexpr int kDailyKept = 7;
    static constexpr int kWeeklyKept = 8;
    static constexpr int kNewestKept = 10;
    static constexpr std::int64_t kAllKeptMs = 24 * 3'600'000LL;
    static constexpr std::int64_t kAheadOfClockMs = 24 * 3'600'000LL;
    static constexpr std::int64_t kOffDiskWarnMs = 7 * 86'400'000LL;

    // Documents/Kestrava Backups.
    static QString defaultFolder();
    // The chosen folder, or the default one.
    static QString folder();
    static void setFolder(const QString& path);
    // Per database: a backup of another --db never moves this one's times.
    static LastBackup lastBackup(std::int32_t identity);
    // The amber line of the administrator's home: no backup on another disk than the
    // database's for 7 days (counted from the first time this was asked on this computer).
    static std::optional<QString> offDiskWarning(std::int32_t identity, std::int64_t nowMs);

    // `store`: this process's store when it may hold the file open (the window); a restore
    // closes it while the file is replaced, and it opens the restored file on its next use.
    explicit BackupService(QString databasePath, DatabaseHelper* store = nullptr);

    // Copies the database (consistently, while it is in use) under a temporary name in
    // `folder`, checks the copy, renames it into place and rotates older backups of the same
    // database. A damaged copy is removed; a copy that only fails the sales journal check is
    // kept, marked with the broken line. Never throws: the result says what went wrong.
    BackupResult backup(const QString& folder, const BackupProgress& progress = {});

    // Checks a file as a backup, without writing anything beside it: a database of this
    // program, no newer than this version, with the schema of its version and nothing else
    // (no triggers, views or other tables), "ok" from
    // integrity_check and, when given, these row counts. The sales journal is checked too
    // (see BackupCheck::onlyJournalBroken).
    static BackupCheck checkFile(
        const QString& path,
        const std::optional<QMap<QString, std::int64_t>>& counts = std::nullopt,
        const BackupProgress& progress = {});

    // What in a database file's schema is not what this program makes for its version (a
    // trigger, a view, another table, a reshaped table), each named; nothing when it is its
    // version's. Read-only. A file of an older version is judged on its triggers and views.
    static std::optional<QString> schemaProblem(const QString& path);

    // Backups in the folder, newest first (only files named as this program names them).
    // With `inspect`, each is opened read-only for its sales, shop name and whether it reads.
    static QList<BackupFile> list(const QString& folder, bool inspect = false);

    // The regular backups of one database that rotation removes: everything but the 10 newest
    // by name, those of the last 24 hours, the newest of each of the last 7 days and of each of
    // the last 8 weeks, and the newest good one. Files of other databases and files without an
    // identity are never named. Nothing while a backup of the database is named ahead of the
    // clock: the clock cannot be trusted then.
    static QStringList rotationVictims(const QList<BackupFile>& backups, std::int32_t identity,
                                       std::int64_t nowMs);
    // The latest-named backup of this database (of any kind) named more than a day after
    // `nowMs`: a wrong clock, now or when it was taken.
    static std::optional<BackupFile> namedAheadOfClock(const QList<BackupFile>& backups,
                                                       std::int32_t identity, std::int64_t nowMs);
    // What the card and the command line say about such a backup: what to do.
    static QString aheadOfClockWords(const QString& path);
    // How a copy a restore kept is shown in lists ("The data replaced by the restore of 14 Dec,
    // 22:34", "The damaged file, kept aside"); empty for a regular backup.
    static QString keptAsideWords(const BackupFile& f);

    // Replaces the data with a good backup. The backup is copied to a private file, that copy
    // is checked (an older version is brought up to date first), and then, under one write
    // lock on the database, the current file and its -wal are copied aside into `folder`
    // (kept; marked damaged when they do not check) and the checked copy replaces the data.
    // Works when the current file is damaged. Nothing changes when any step before the
    // replacement fails, including the copy aside. A backup of another database is refused
    // unless `otherShop`. The restored data keeps the backup's identity when it is this shop's
    // or nothing was here; another shop's data over this one gets an identity of its own.
    BackupResult restore(const QString& file, const QString& folder, bool otherShop = false,
                         const BackupProgress& progress = {});

    // Whether an automatic backup of this database is due: at the first start of a day, and at
    // closing or sign-out when the last attempt was an hour ago or more.
    static bool autoBackupDue(BackupTrigger trigger, std::int64_t nowMs, std::int32_t identity);

    // Removes what killed backups and restores left in `folder` and beside the database.
    void clearLeftovers(const QString& folder) const;

    // The name part that ties a backup to its database.
    static QString identityTag(std::int32_t identity);

  private:
    BackupResult copyAndCheck(const QString& folder, const BackupProgress& progress);
    QString dbPath_;
    DatabaseHelper* store_ = nullptr;
};

}  // namespace kestrava
