#pragma once

#include <cstdint>
#include <functional>

namespace kestrava::db {

class Connection;

// Tables of the program's own, beside the fixed tables of version 9: the void journal, the
// drawer's float and count, and what later features keep on this device. None of them travels
// in sync files; backups and restores carry them like the rest. Their version is kept in
// `own_meta` (key "own_version"), never in user_version.
//
// Versions:
//   1  own_meta, void_journal (events carried over for lines already voided)
//   2  drawer_counts
//   3  return_lines
//   4  drawer_moves, day_closes, day_close_figures
//   5  own_settings, credit_limits
//   6  stocktakes, stocktake_lines, stock_patch_imports
inline constexpr int kOwnSchemaVersion = 6;

// 0 for a file without them.
int ownSchemaVersion(Connection& conn);
// Creates or brings the program's own tables up to date (to `toVersion`: the form an older
// version had, for checks of a backup's schema). Runs inside the caller's exclusive transaction
// (the one that opens the store), so a file gains all of them or none.
void upgradeOwnTables(Connection& conn, int fromVersion, const std::function<std::int64_t()>& now,
                      int toVersion = kOwnSchemaVersion);
// The names of the program's own tables at the current version, for checks of a file's schema.
const char* const* ownTableNames();

}  // namespace kestrava::db
