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

namespace kestrava {
class DatabaseHelper;
}

namespace kestrava::db {

// Opens a database file only to read it, so that nothing is written or created beside it:
// read-only, and immutable when the file is in WAL mode with no -wal beside it (read-only alone
// would create the -wal and -shm files there). Errors name the file.
Connection openForReading(const QString& path);

// What the first 100 bytes of a file say, read without SQLite (so a file whose pages are
// damaged can still be told apart).
struct FileHeader {
    bool isDatabase = false;  // starts with SQLite's magic text
    bool wal = false;         // in WAL mode
    std::int32_t applicationId = 0;
    std::int32_t userVersion = 0;
};
FileHeader readFileHeader(const QString& path);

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
