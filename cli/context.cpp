// What a command asks of the set-up while it runs: its arguments, its error lines and the
// database file read without being written.
#include "cli/cli.h"

#include "app/db/database_files.h"
#include "app/db/database_helper.h"
#include "app/db/sqlite.h"

#include <QTemporaryDir>

namespace kestrava::cli {

std::optional<QString> Context::takeOption(const QString& name) {
    const qsizetype i = args.indexOf(name);
    if (i < 0 || i + 1 >= args.size()) return std::nullopt;
    const QString value = args.at(i + 1);
    args.remove(i, 2);
    return value;
}

bool Context::takeFlag(const QString& name) {
    return args.removeAll(name) > 0;
}

int Context::usageError(const QString& text) const {
    err(QStringLiteral("%1: %2").arg(command, text));
    return kExitUsage;
}

int Context::failure(const QString& text) const {
    err(QStringLiteral("%1: %2").arg(command, text));
    return kExitFailed;
}

namespace {

// Copied by SQLite from a read-only connection: one consistent moment of a file another program
// may be writing, nothing written beside it, and no descriptor of our own on it.
bool copyThroughSqlite(const QString& from, const QString& to) {
    try {
        db::Connection source = db::openForReading(from);
        sqlite3* handle = nullptr;
        const int rc = sqlite3_open_v2(to.toUtf8().constData(), &handle,
                                       SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        db::Connection target(handle);
        if (rc != SQLITE_OK) return false;
        sqlite3_backup* b = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
        if (!b) return false;
        const int step = sqlite3_backup_step(b, -1);
        return sqlite3_backup_finish(b) == SQLITE_OK && step == SQLITE_DONE;
    } catch (const db::DbError&) {
        return false;
    }
}

}  // namespace

std::optional<QString> Context::currentVersionFile() {
    const db::FileHeader header = db::readDatabaseHeader(dbPath);
    if (!header.isDatabase || header.userVersion < 1 || header.userVersion >= kSchemaVersion)
        return dbPath;
    scratch_ = std::make_shared<QTemporaryDir>();
    const QString copy = scratch_->filePath(QStringLiteral("verify.db"));
    if (!scratch_->isValid() || !copyThroughSqlite(dbPath, copy)) {
        // Not wrong usage: the copy failed (a full or unwritable temporary folder).
        failure(
            QStringLiteral("cannot make a private copy of %1 to bring it up to date").arg(dbPath));
        return std::nullopt;
    }
    sqlite3* handle = nullptr;
    const int rc =
        sqlite3_open_v2(copy.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr);
    db::Connection conn(handle);
    if (rc != SQLITE_OK) conn.fail(rc);
    bringUpToDate(conn, header.userVersion);
    return copy;
}

}  // namespace kestrava::cli
