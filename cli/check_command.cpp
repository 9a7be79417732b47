#include "cli/cli.h"

#include "app/db/database_files.h"

namespace kestrava::cli {
namespace {

// Reads the whole file with SQLite's quick check; exit 0 when sound, 1 with what is wrong.
int runCheck(Context& ctx) {
    // Read-only: checking a file (a backup, say) leaves it as it was.
    if (const auto problem = checkFileIntegrity(ctx.dbPath)) {
        err(*problem);
        return kExitFailed;
    }
    out(QStringLiteral("ok"));
    return kExitOk;
}

const Registration reg{"check", "check                     check the database file for damage",
                       &runCheck, DatabaseUse::Unopened};

}  // namespace
}  // namespace kestrava::cli
