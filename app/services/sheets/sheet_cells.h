#pragma once

#include "app/services/sheets/sheet_table.h"

#include <cstdint>
#include <limits>
#include <optional>

namespace kestrava {

// An instant's local calendar date and clock time.
struct LocalStamp {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
};

// Local time of many instants in a row. Asking the time zone is costly and a busy year has a
// million lines, so the offset from UTC is kept per quarter hour (every clock change in use
// falls on one) and reused while the instants stay in it.
class LocalClock {
  public:
    LocalStamp at(std::int64_t ms);

  private:
    std::int64_t bucket_ = std::numeric_limits<std::int64_t>::min();
    std::int64_t offsetMs_ = 0;
};

// The cell as CSV text (before quoting): money at the cent with a point, instants as local
// "2025-07-04 14:03:09" or "2025-07-04", Yes/No. Empty for an empty cell and for money that is
// not a finite number.
QString csvCellText(const SheetCell& cell, CellKind kind, LocalClock& clock);

// Whole cents of a money cell as a real, the way every screen rounds; none when not finite.
std::optional<double> moneyAtCents(double amount);

// Throws std::runtime_error when `path` exists and is not a regular file (after links): a
// device node or a pipe given as an export's target is never replaced with a file.
void refuseUnlessRegularFile(const QString& path);

}  // namespace kestrava
