// What a command asks of the set-up while it runs: its arguments, its error lines and the
// database file read without being written.
#include "cli/cli.h"

#include "app/db/database_files.h"
#include "app/db/database_helper.h"
#include "app/db/sqlite.h"

#include <QFile>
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

std::optional<QString> Context::currentVersionFile() {
    const db::FileHeader header = db::readFileHeader(dbPath);
    if (!header.isDatabase || header.userVersion < 1 || header.userVersion >= kSchemaVersion)
        return dbPath;
    scratch_ = std::make_shared<QTemporaryDir>();
    const QString copy = scratch_->filePath(QStringLiteral("verify.db"));
    const QString wal = dbPath + QStringLiteral("-wal");
    if (!scratch_->isValid() || !QFile::copy(dbPath, copy) ||
        (QFile::exists(wal) && !QFile::copy(wal, copy + QStringLiteral("-wal")))) {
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
