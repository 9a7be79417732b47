#include "cli/cli.h"

#include "app/db/database_files.h"
#include "app/db/sqlite.h"
#include "app/services/safety/backup_service.h"

namespace kestrava::cli {
namespace {

// Reads the whole file with SQLite's quick check, then its schema: a planted trigger or a
// reshaped table reads as sound. Exit 0 when both are sound, 1 with what is wrong.
int runCheck(Context& ctx) {
    try {
        // Read-only: checking a file (a backup, say) leaves it as it was.
        if (const auto problem = checkFileIntegrity(ctx.dbPath)) {
            err(*problem);
            return kExitFailed;
        }
        // An older file is judged on a private copy brought up to date, as a restore would.
        const auto current = ctx.currentVersionFile();
        if (!current) return kExitFailed;
        if (const auto problem = BackupService::schemaProblem(*current))
            return ctx.failure(QStringLiteral("%1 is not a database as Kestrava makes it: %2")
                                   .arg(ctx.dbPath, *problem));
    } catch (const db::DbError& e) {
        // SQLite's own words do not say which file.
        return ctx.failure(
            QStringLiteral("%1 cannot be read: %2").arg(ctx.dbPath, QString::fromUtf8(e.what())));
    }
    out(QStringLiteral("ok"));
    return kExitOk;
}

const Registration reg{"check",
                       "check                     check the database file for damage and for "
                       "tables, triggers or views Kestrava does not make",
                       &runCheck, DatabaseUse::Unopened};

}  // namespace
}  // namespace kestrava::cli
