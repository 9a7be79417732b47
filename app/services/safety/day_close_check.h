// Checks of the day's closes: their chain, and the closes this device printed that the
// database no longer holds.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

namespace kestrava {

class KeyValueStore;

namespace db {
class Connection;
}

struct DayCloseBreak {
    std::int64_t position = 0;  // 1-based, in number order
    std::int64_t number = 0;
    QString what;  // why, in words
};

struct DayCloseReport {
    bool present = true;  // false: the file has no closes' tables
    std::int64_t closes = 0;
    std::int64_t highest = 0;  // the highest number held
    std::optional<DayCloseBreak> firstBreak;
    std::int64_t strayFigures = 0;  // figures naming no close
    std::optional<QString> missing;  // closes printed here that the database lacks, and why

    bool intact() const { return !firstBreak && strayFigures == 0 && !missing; }
    // "Day closes intact: N closes" or what is wrong.
    QString text() const;
};

// Replays the closes in number order (1, 2, 3 ...; each naming the hash of the one before it;
// closed no earlier than it; its hash following from its text and figures) and, given the
// highest number this device printed, names the closes missing from the end. Throws
// db::DbError when it cannot read.
DayCloseReport checkDayCloses(db::Connection& conn, std::optional<std::int64_t> highestPrinted);

// The highest close number this device printed for the database `identity`, kept in the
// preferences so that a database restored from an earlier backup shows the closes it lost.
std::optional<std::int64_t> highestPrintedClose(const KeyValueStore& prefs, std::int32_t identity);
void notePrintedClose(KeyValueStore& prefs, std::int32_t identity, std::int64_t number);
// Which numbers are missing and why, when the database holds closes only up to `held` but the
// device printed up to `printed`; none when nothing is missing.
std::optional<QString> missingClosesText(std::int64_t held, std::optional<std::int64_t> printed);

}  // namespace kestrava
