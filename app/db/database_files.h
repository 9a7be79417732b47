// The database as a file: reading it without writing beside it, its header, its identity, its
// checks and bringing a copy up to date. Kept apart from the store's header, which most of the
// program includes.
#pragma once

#include "app/db/sqlite.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace kestrava {
class DatabaseHelper;
}

namespace kestrava::db {

// Opens a database file only to read it, so that nothing is written or created beside it:
// read-only, and immutable when the file is in WAL mode with no -wal beside it (read-only alone
// would create the -wal and -shm files there). Errors name the file.
Connection openForReading(const QString& path);

// A file opened for reading through SQLite's own file layer, never through a descriptor of our
// own. Closing any descriptor of a file drops every POSIX lock this process holds on it, SQLite's
// included; SQLite's layer knows the locks its connections hold and keeps such a descriptor open
// until they are let go. So this is how the program reads the bytes of a database file that one
// of its connections may have open (and of any file that might be one).
class SqliteFile {
public:
    explicit SqliteFile(const QString& path);
    ~SqliteFile();
    SqliteFile(const SqliteFile&) = delete;
    SqliteFile& operator=(const SqliteFile&) = delete;

    bool isOpen() const { return open_; }
    std::optional<std::int64_t> size();
    // Up to `bytes` from `offset`; fewer at the end of the file; none when the read fails.
    std::optional<QByteArray> read(std::int64_t offset, int bytes);
    // Why the open or the last read failed, in the system's words.
    const QString& error() const { return error_; }

private:
    void noteError();
    QString error_;
    std::vector<char> buffer_;  // SQLite's file object
    sqlite3_filename name_ = nullptr;
    bool open_ = false;
};

// What the first 100 bytes of a file say, read through SQLite's file layer without opening a
// database (so a file whose pages are damaged can still be told apart). For a file in WAL mode
// these are the main file's bytes: its -wal may hold newer values.
struct FileHeader {
    bool isDatabase = false;  // starts with SQLite's magic text
    bool wal = false;         // in WAL mode
    std::int32_t applicationId = 0;
    std::int32_t userVersion = 0;
};
FileHeader readFileHeader(const QString& path);
// The same as SQLite reads it (PRAGMA application_id and user_version on a read-only connection
// of its own, the -wal included): for the live database, whose newest header may be in its -wal.
// A file too damaged for SQLite to read gives its raw header.
FileHeader readDatabaseHeader(const QString& path);

// Whether `path` names the database file at `databasePath` or its -wal, -shm or -journal (the
// same file, whatever the spelling). Such a file is never read with a descriptor of our own:
// for files a user picks to read.
bool namesDatabaseFile(const QString& path, const QString& databasePath);
// The same for every database a store of this process has open.
bool namesOpenStoreFile(const QString& path);

// A table or column name as a quoted SQL identifier.
QByteArray quotedName(const QString& identifier);

}  // namespace kestrava::db

namespace kestrava {

// SQLite's quick check of any database file, read-only and creating nothing beside it: what is
// wrong, as a message naming the file, or nothing.
std::optional<QString> checkFileIntegrity(const QString& path);

// SQLite's full integrity check of these tables and their indexes, on a connection of its own:
// an index that disagrees with its table (which the quick check passes) lets a duplicate in.
// For the tables an import is about to write. Opens the store.
std::optional<QString> checkTablesIntegrity(DatabaseHelper& store, const QStringList& tables);

// The file's own number, kept in SQLite's application_id header field: set when the file is
// created or first opened by this version, and carried by its backups. Opens the store.
std::int32_t databaseIdentity(DatabaseHelper& store);

// The identity the store read when it last opened its file or was asked for it, read without
// waiting for the store's lock: for the window's thread, which must never wait behind long work
// holding the store. None before the store opened, and after whileClosed until it reopens.
std::optional<std::int32_t> lastKnownIdentity(const DatabaseHelper& store);

// True once after another connection replaced the store's contents (a restore by another
// program rewrites the schema cookie); false for other programs' ordinary writes. Cheap: for a
// timer on the UI thread while no busy work runs.
bool replacedSinceLastLook(DatabaseHelper& store);
// Takes the store's current versions as seen (after its own open or restore).
void rememberVersions(const DatabaseHelper& store, db::Connection& conn);

// Brings an open file of `version` to the current schema, as opening does (one exclusive
// transaction; the indexes). Used on a private copy of a backup before it is checked.
void bringUpToDate(db::Connection& conn, int version,
                   const std::function<std::int64_t()>& clock = {});
std::int32_t readIdentity(db::Connection& conn);
std::int32_t newIdentity();

}  // namespace kestrava
