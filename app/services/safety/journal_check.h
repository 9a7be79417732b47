#pragma once

#include <QString>

#include <sqlite3.h>

#include <cstdint>
#include <functional>
#include <optional>

namespace kestrava {

// The first sale line whose stored chain hash does not follow from the lines stored before it.
struct JournalBreak {
    std::int64_t position = 0;  // 1-based, in the order the lines were stored
    QString saleUuid;
    std::int64_t timestamp = 0;
    std::int64_t productId = 0;
    QString productName;  // empty when the product no longer exists
    QString expected;     // the chain hash the line should carry; empty: none (first line)
    QString found;        // what it carries; empty: none
    std::int64_t linesAfter = 0;
};

struct JournalReport {
    std::int64_t lines = 0;
    std::optional<JournalBreak> firstBreak;

    bool intact() const { return !firstBreak; }
    // "Sales journal intact: N lines", or where and how it breaks (several lines of text).
    QString text() const;
    // One line for cards and backup results.
    QString summary() const;
};

// Called now and then with lines checked so far and the total.
using JournalProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Replays the sales hash chain over `db` exactly as lines were linked when stored: each line's
// predecessor is the line with the greatest timestamp stored before it (the one stored last
// among equals). Rows are streamed inside one read transaction, so a database being written
// meanwhile is checked as one consistent snapshot. Throws db::DbError when it cannot read.
JournalReport checkSalesJournal(sqlite3* db, const JournalProgress& progress = {});

// The same check on a database file, through a read-only connection of its own (the store's
// connection stays free for the till).
JournalReport checkSalesJournalFile(const QString& path, const JournalProgress& progress = {});

}  // namespace kestrava
