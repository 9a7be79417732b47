#include "cli/cli.h"

#include "app/db/database_helper.h"

namespace kestrava::cli {
namespace {

// Opens (creating or upgrading) the database and prints its schema version.
int runInit(Context&) {
    auto& store = DatabaseHelper::instance();
    auto stmt = store.database().prepare("PRAGMA user_version");
    stmt.step();
    out(QString::number(stmt.int64(0)));
    return kExitOk;
}

const Registration reg{"init", "init                      create or upgrade the database", &runInit,
                       DatabaseUse::Creates};

}  // namespace
}  // namespace kestrava::cli
