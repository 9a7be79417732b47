#pragma once

#include "app/services/journal_check.h"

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
    std::int64_t sizeBytes = 0;
    std::optional<std::int64_t> sales;  // sale lines, when the file could be read
};

// The verdict on a file offered as a backup.
struct BackupCheck {
    bool ok = false;
    QString reason;  // why it is not a good backup
    std::int64_t sales = 0;
    std::optional<JournalReport> journal;
};

struct BackupResult {
    bool ok = false;
    QString path;     // the backup written (empty on failure)
    QString message;  // what happened, in words for the shopkeeper
    std::int64_t atMs = 0;
    std::int64_t sales = 0;
    int rotatedAway = 0;
};

// What the last backup attempt left in the preferences (for the settings card).
struct LastBackup {
    std::int64_t atMs = 0;
    bool ok = false;
    QString message;
};

enum class BackupTrigger { Start, Close };

// Progress over a whole backup or restore, in thousandths.
using BackupProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Verified copies of the live database into a folder of the user's choice, their rotation,
// and restoring one in place. Safe to call from a worker thread; one backup runs at a time
// per process.
class BackupService {
  public:
    static constexpr const char* kFolderKey = "backup_folder";
    static constexpr const char* kLastAtKey = "backup_last_at_ms";
    static constexpr const char* kLastOkKey = "backup_last_ok";
    static constexpr const char* kLastMessageKey = "backup_last_message";
    static constexpr int kDailyKept = 7;
    static constexpr int kWeeklyKept = 8;

    // Documents/Kestrava Backups.
    static QString defaultFolder();
    // The chosen folder, or the default one.
    static QString folder();
    static void setFolder(const QString& path);
    static std::optional<LastBackup> lastBackup();

    explicit BackupService(QString databasePath);

    // Copies the database (consistently, while it is in use) under a temporary name in
    // `folder`, checks the copy, renames it into place and rotates older backups. A copy that
    // fails its check is removed and nothing else is touched. Never throws for a failure of
    // the folder or the copy: the result says what went wrong.
    BackupResult backup(const QString& folder, const BackupProgress& progress = {});

    // Checks a file as a backup of this program: a database of this program's version,
    // "ok" from integrity_check, an intact sales journal and, when given, these row counts.
    static BackupCheck checkFile(
        const QString& path,
        const std::optional<QMap<QString, std::int64_t>>& counts = std::nullopt,
        const BackupProgress& progress = {});

    // Backups in the folder, newest first (only files named as this program names them).
    static QList<BackupFile> list(const QString& folder, bool countSales = false);

    // The regular backups rotation removes: everything but the newest, the newest of each of
    // the last 7 days and of each of the last 8 weeks that have backups. Input newest first.
    static QStringList rotationVictims(const QList<BackupFile>& backups);

    // Replaces the store's data with a good backup: checks `file`, saves the current data as a
    // backup in `folder`, then copies the file into the open database in one transaction.
    // Nothing changes when any step before the copy fails.
    BackupResult restore(DatabaseHelper& store, const QString& file, const QString& folder,
                         const BackupProgress& progress = {});

    // Whether an automatic backup is due: at the first start of a day, and at closing or
    // sign-out when the last attempt was an hour ago or more.
    static bool autoBackupDue(BackupTrigger trigger, std::int64_t nowMs);

  private:
    BackupResult copyAndCheck(const QString& folder, bool beforeRestore,
                              const BackupProgress& progress);
    QString dbPath_;
};

}  // namespace kestrava
