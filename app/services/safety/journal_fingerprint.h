#pragma once

#include <QString>

#include <sqlite3.h>

#include <cstdint>
#include <optional>

namespace kestrava {

class DatabaseHelper;

// Where the journals stood when a cash-up slip was printed: how many sale lines and voids they
// held, and a digest of both chains at those points. The hex is the first 16 hex digits of
// SHA-256 over the sales chain's hash at line N (64 hex digits) followed by the void chain's
// hash at event V (64 hex digits); either is the empty text when N or V is 0, so an empty
// journal's is that of no bytes at all. Slips printed before voids were journaled carry the
// older form "N:HEX": the first 16 hex digits of line N's chain hash, 16 zeros for none.
struct JournalFingerprint {
    std::int64_t lines = 0;
    std::optional<std::int64_t> voids;  // none: the older form, over the lines alone
    QString hex;                        // 16 lower-case hex digits

    QString text() const;  // "N.V:hhhhhhhhhhhhhhhh", or "N:hhhhhhhhhhhhhhhh"
    // "Journal: N lines, V voids, fingerprint N.V:hhhhhhhhhhhhhhhh", the cash-up slip's line.
    QString slipLine() const;
    // Reads "LINES.VOIDS:HEX" or "LINES:HEX" (hex in either case); none when it is neither.
    static std::optional<JournalFingerprint> parse(const QString& text);
};

JournalFingerprint journalFingerprint(sqlite3* db);
// Through the store's own connection, under its lock.
JournalFingerprint journalFingerprint(DatabaseHelper& store);
// The slip's line for the store's journal as it is now.
QString journalFingerprintLine(DatabaseHelper& store);

struct FingerprintCheck {
    bool matches = false;     // the slip's part of the journal is as it was printed
    bool restIntact = false;  // and everything recorded after it verifies too
    QString text;             // what was found, in words

    bool ok() const { return matches && restIntact; }
};

// Whether the journal still holds exactly what the slip printed: the same digest at those
// positions, the lines up to it (and, in the current form, the voids up to it) replaying
// unbroken and the voids it counted still on their lines. A journal rewritten afterwards (even
// with every hash recomputed) gives another digest. Then whether what came after verifies.
FingerprintCheck checkJournalFingerprint(sqlite3* db, const JournalFingerprint& printed);
// The same on a file, opened read-only without writing or creating anything beside it.
FingerprintCheck checkJournalFingerprintFile(const QString& path,
                                             const JournalFingerprint& printed);

}  // namespace kestrava
