// Shared by the backup, check and restore sources; not part of the service's interface.
#pragma once

#include "app/db/sqlite.h"
#include "app/services/safety/backup_service.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <mutex>
#include <optional>

namespace kestrava::backup_detail {

// One backup or restore at a time in this process.
std::mutex& backupMutex();

// A database file opened to be written, never created.
db::Connection openWritable(const QString& path);
// The live file opened to be read while others write it (SQLite's own read-only mode).
db::Connection openLiveForReading(const QString& path);

// Rows of every table, read in the connection's current transaction.
QMap<QString, std::int64_t> tableCounts(db::Connection& conn);

// The checks of a backup on an open connection. `full` adds integrity and the journal.
BackupCheck checkOpen(db::Connection& conn,
                      const std::optional<QMap<QString, std::int64_t>>& counts, bool full,
                      const BackupProgress& progress, std::int64_t from, std::int64_t span);

// Why a file offered as a backup cannot even be read (a folder, gone, a device, no permission),
// in a shopkeeper's words and as found; nothing when it can. Never for the live database.
struct FileProblem {
    QString reason;
    QString detail;
};
std::optional<FileProblem> unreadableFile(const QString& path);

// What in a file's schema is not what this program makes for its version.
struct SchemaFindings {
    QStringList different;  // tables, columns, keys and indexes not as they are made
    QStringList foreign;    // triggers, views, tables and indexes it never makes
    bool newerOwnTables = false;  // its own tables are of a later version than this program's
    bool any() const;
    // Everything found, named, for the command line.
    QString detail() const;
};
// The fixed tables with their columns, keys and indexes, the program's own tables at the version
// the file says (or none), and nothing else. A file of an older `userVersion` is only checked for
// triggers and views: its tables are judged once a private copy is brought up to date.
SchemaFindings checkSchema(db::Connection& conn, int userVersion);
// The refusal of a file whose schema is not its version's, in a shopkeeper's words; nothing when
// it is.
std::optional<BackupCheck> schemaRefusal(db::Connection& conn, int userVersion);

// Reads a listed backup for its identity, sales and shop name, or why it cannot be used.
void inspectBackup(BackupFile& f);

// Copies the database open on `source` into the one open on `dest`, consistently.
void copyDatabase(sqlite3* dest, sqlite3* source, const BackupProgress& progress, std::int64_t span,
                  const QString& destPath = {});

// A plain byte copy put on the disk before it returns; readable by this user only. False with
// the reason when any read, write or flush fails (the half copy is removed).
bool copyFileDurably(const QString& from, const QString& to, QString* error);
void syncFolder(const QString& folder);
// The file and its journal, -wal and -shm.
void removeCopy(const QString& path);

// "kestrava-backup-<identity>-<stamp>[-N]<suffix>.db", unused in `folder`.
QString freeBackupPath(const QString& folder, std::int32_t identity, std::int64_t atMs,
                       const QString& suffix);

// Keeps the outcome for the card and the home, per database.
void recordResult(std::int32_t identity, const BackupResult& r, bool offDisk);

}  // namespace kestrava::backup_detail
