#pragma once

#include <QList>
#include <QString>

#include <sqlite3.h>

#include <cstdint>
#include <optional>

namespace kestrava {

// The first event of the void journal that does not follow from the events before it.
struct VoidJournalBreak {
    std::int64_t position = 0;  // 1-based, in sequence order
    std::int64_t seq = 0;
    QString saleUuid;
    QString what;  // why, in words
};

// A voided line and the journal disagreeing about it.
struct VoidMismatch {
    std::optional<std::int64_t> seq;  // the event's, when there is one
    QString saleUuid;
    QString what;  // in words
};

struct VoidJournalReport {
    bool present = true;  // false: the file has no void journal
    std::int64_t events = 0;
    std::int64_t voidedLines = 0;
    std::optional<VoidJournalBreak> firstBreak;
    std::int64_t mismatchCount = 0;
    QList<VoidMismatch> mismatches;  // the first few
    // The smallest sequence number among the events in a mismatch.
    std::optional<std::int64_t> firstMismatchedSeq;

    bool intact() const { return !firstBreak && mismatchCount == 0; }
    // "Void journal intact: V voids, ..." or what is wrong (several lines).
    QString text() const;
};

// Whether the file has a void journal: one opened read-only from before the journal has none.
bool hasVoidJournal(sqlite3* db);

// Replays the void journal in sequence order (numbers 1, 2, 3 ...; each naming the hash of the
// one before it; recorded no earlier than it; its hash following from its chain text) and holds
// it against the lines: every voided line has exactly one event, every event a voided line, and
// each line's voided_at and void_reason equal its event's. One read transaction. Throws
// db::DbError when it cannot read.
VoidJournalReport checkVoidJournal(sqlite3* db);

// The number of events (0 without a journal) and the hash of the event at a 1-based position
// in sequence order (empty when there is none).
std::int64_t voidEventCount(sqlite3* db);
QString voidChainHashAt(sqlite3* db, std::int64_t position);

}  // namespace kestrava
