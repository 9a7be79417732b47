#pragma once

#include <QString>

#include <sqlite3.h>

#include <cstdint>
#include <optional>

namespace kestrava {

class DatabaseHelper;

// Where the sales journal stood: how many lines it held and the start of the chain hash of
// the line stored last (for a journal of one line, the hash of its chain text).
struct JournalFingerprint {
    std::int64_t lines = 0;
    QString hex;  // 16 lower-case hex digits; 16 zeros for an empty journal

    QString text() const;  // "N:hhhhhhhhhhhhhhhh"
    // "Journal: N lines, fingerprint N:hhhhhhhhhhhhhhhh", the cash-up slip's last line.
    QString slipLine() const;
    // Reads "LINES:HEX" (hex in either case); none when it is not that form.
    static std::optional<JournalFingerprint> parse(const QString& text);
};

JournalFingerprint journalFingerprint(sqlite3* db);
// Through the store's own connection, under its lock.
JournalFingerprint journalFingerprint(DatabaseHelper& store);
// The slip's line for the store's journal as it is now.
QString journalFingerprintLine(DatabaseHelper& store);

struct FingerprintCheck {
    bool matches = false;
    QString text;  // what was found, in words
};

// Whether the journal still holds exactly the printed line, with that hash at that position,
// and replays unbroken up to it. A journal rewritten afterwards (even with every hash
// recomputed) gives another hash at that position.
FingerprintCheck checkJournalFingerprint(sqlite3* db, const JournalFingerprint& printed);
FingerprintCheck checkJournalFingerprintFile(const QString& path,
                                             const JournalFingerprint& printed);

}  // namespace kestrava
