/*
 * Builds and checks the fingerprint printed on a cash-up slip: the counts of sale lines and void
 * events, plus 16 hex digits taken from the sales chain hash at line N and the void chain hash at
 * event V. journalFingerprint reads the counts and hashes under one read transaction.
 * checkJournalFingerprint recomputes the digest at the slip's own counts, not the current ones,
 * and accepts any hash a line may have had. It then runs the full sales and void checks to tell
 * breaks inside the slip's part from breaks after it. The file variants open a read-only
 * connection and pass its handle to the same code.
 */
#include "app/services/safety/journal_fingerprint.h"

#include "app/db/database_files.h"
#include "app/db/database_helper.h"
#include "app/db/schema.h"
#include "app/db/sqlite.h"
#include "app/services/safety/internal/raw_read.h"
#include "app/services/safety/journal_check.h"
#include "app/services/safety/void_journal_check.h"
#include "app/utils/count_text.h"
#include "app/utils/crypto.h"

#include <QRegularExpression>
#include <QStringList>

#include <vector>

namespace kestrava {

using safety_detail::HandleReadTransaction;
using safety_detail::prepareOn;

namespace {

// Length of the printed digest, and the number of zeros written when there is nothing to take it
// from.
constexpr int kHexDigits = 16;

std::int64_t lineCount(sqlite3* db) {
    auto count = prepareOn(db, "SELECT count(*) FROM sales");
    count.step();
    return count.int64(0);
}

// The chain hashes the line at 1-based `position` (in stored order) may carry: its stored
// hash, or for a line stored without one the hash of its own chain text, with the synced flag
// as stored and, when that is 1, as it was before the line was marked synced.
QStringList chainHashesAt(sqlite3* db, std::int64_t position) {
    auto row = prepareOn(db,
                         "SELECT prev_hash, product_id, qty, currency_used, rate_at_sale, "
                         "total_usd_equiv, ecocash_code, timestamp, cashier_id, synced FROM sales "
                         "ORDER BY rowid LIMIT 1 OFFSET ?");
    row.bind(1, position - 1);
    // Past the last line: no candidates, which leaves fingerprintsAt with an empty list.
    if (!row.step()) return {};
    if (!row.isNull(0)) return {row.text(0)};
    QStringList hashes;
    // A NULL flag counts as 0 and gives one variant; a 1 puts true first, so the first hash is the
    // one the line carries now.
    const bool synced = !row.isNull(9) && row.int64(9) == 1;
    const std::vector<bool> flags =
        synced ? std::vector<bool>{true, false} : std::vector<bool>{false};
    for (const bool flag : flags) {
        hashes << sha256Hex(db::saleChainText(row.int64(1), row.int64(2), row.text(3), row.real(4),
                                              row.real(5), row.text(6), row.int64(7),
                                              row.int64(8), flag));
    }
    return hashes;
}

// The hex digits a slip printed at these positions may carry: one per hash line N may have
// had (see chainHashesAt). Empty when line N is not there.
QStringList fingerprintsAt(sqlite3* db, std::int64_t lines, std::optional<std::int64_t> voids) {
    // With no lines the list holds one empty text, so each loop below runs once: the older form
    // gives 16 zeros, and the newer form hashes the void hash alone (no bytes at all when there
    // are no voids either).
    const QStringList lineHashes = lines > 0 ? chainHashesAt(db, lines) : QStringList{QString()};
    QStringList out;
    if (!voids) {
        for (const QString& h : lineHashes)
            out << (lines > 0 ? h.left(kHexDigits) : QString(kHexDigits, QLatin1Char('0')));
        return out;
    }
    const QString voidHash = *voids > 0 ? voidChainHashAt(db, *voids) : QString();
    for (const QString& h : lineHashes)
        out << sha256Hex((h + voidHash).toLatin1()).left(kHexDigits);
    return out;
}

// Both flags false: the slip's part itself does not match.
FingerprintCheck differs(const QString& why) {
    return {false, false, why};
}

}  // namespace

QString JournalFingerprint::text() const {
    // For example, 120 lines and 3 voids give "120.3:" and the hex; with no void count, "120:" and
    // the hex.
    if (!voids) return QStringLiteral("%1:%2").arg(lines).arg(hex);
    return QStringLiteral("%1.%2:%3").arg(lines).arg(*voids).arg(hex);
}

QString JournalFingerprint::slipLine() const {
    if (!voids)
        return QStringLiteral("Journal: %1, fingerprint %2")
            .arg(countOf(lines, "line", "lines"), text());
    return QStringLiteral("Journal: %1, %2, fingerprint %3")
        .arg(countOf(lines, "line", "lines"), countOf(*voids, "void", "voids"), text());
}

std::optional<JournalFingerprint> JournalFingerprint::parse(const QString& text) {
    // Counts are limited to 18 digits, so toLongLong cannot overflow; surrounding spaces are
    // trimmed first.
    static const QRegularExpression form(
        QStringLiteral("^(\\d{1,18})(?:\\.(\\d{1,18}))?:([0-9A-Fa-f]{16})$"));
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    JournalFingerprint f;
    f.lines = m.captured(1).toLongLong();
    if (m.hasCaptured(2)) f.voids = m.captured(2).toLongLong();
    // Lowered so it compares equal to the lower-case digits fingerprintsAt produces.
    f.hex = m.captured(3).toLower();
    return f;
}

JournalFingerprint journalFingerprint(sqlite3* db) {
    const HandleReadTransaction snapshot(db);
    JournalFingerprint f;
    f.lines = lineCount(db);
    // Always set, 0 when the file has no void journal, so a fresh fingerprint is always in the
    // newer form.
    f.voids = voidEventCount(db);
    const QStringList hex = fingerprintsAt(db, f.lines, f.voids);
    // The first is the hash as the line now carries it.
    f.hex = hex.isEmpty() ? QString(kHexDigits, QLatin1Char('0')) : hex.first();
    return f;
}

JournalFingerprint journalFingerprint(DatabaseHelper& store) {
    // The counts and the hashes from one moment.
    DatabaseHelper::ReadSnapshot snapshot(store);
    return journalFingerprint(snapshot.connection().handle());
}

QString journalFingerprintLine(DatabaseHelper& store) {
    return journalFingerprint(store).slipLine();
}

FingerprintCheck checkJournalFingerprint(sqlite3* db, const JournalFingerprint& printed) {
    // Each count, the digest and both replays below read one snapshot.
    const HandleReadTransaction snapshot(db);
    const std::int64_t lines = lineCount(db);
    const bool journaled = hasVoidJournal(db);
    const std::int64_t voids = voidEventCount(db);
    // Fewer lines or voids than printed means removal, reported before any hashing.
    if (lines < printed.lines)
        return differs(QStringLiteral("The journal holds %1, but the slip was printed when it "
                                      "held %2: lines were removed.")
                           .arg(countOf(lines, "line", "lines"),
                                countOf(printed.lines, "line", "lines")));
    if (printed.voids && *printed.voids > 0 && !journaled)
        return differs(QStringLiteral("This file has no void journal, but the slip counted %1.")
                           .arg(countOf(*printed.voids, "void", "voids")));
    if (printed.voids && voids < *printed.voids)
        return differs(QStringLiteral("The void journal holds %1, but the slip was printed when "
                                      "it held %2: voids were removed.")
                           .arg(countOf(voids, "void", "voids"),
                                countOf(*printed.voids, "void", "voids")));

    // Computed at the printed counts, so lines and voids added later do not change it; contains()
    // accepts any synced variant, because the slip may predate the line being marked synced.
    const QStringList now = fingerprintsAt(db, printed.lines, printed.voids);
    if (!now.contains(printed.hex)) {
        JournalFingerprint found = printed;
        // Shows the digest as the line now carries it.
        found.hex = now.isEmpty() ? QString(kHexDigits, QLatin1Char('0')) : now.first();
        const QString where =
            printed.voids ? QStringLiteral("at or before line %1 or void %2")
                                .arg(printed.lines)
                                .arg(*printed.voids)
                          : QStringLiteral("at or before line %1").arg(printed.lines);
        return differs(QStringLiteral("The journal now has fingerprint %1 where the slip says %2: "
                                      "the journal was changed %3.")
                           .arg(found.text(), printed.text(), where));
    }

    // The slip's part replays unbroken; what came after it is reported apart.
    QStringList later;
    const JournalReport lineReport = checkSalesJournal(db);
    if (lineReport.firstBreak) {
        // A break at or before the slip's last line fails the match; a later one only clears
        // restIntact.
        if (lineReport.firstBreak->position <= printed.lines) return differs(lineReport.text());
        later << lineReport.text();
    }
    if (printed.voids && journaled) {
        const VoidJournalReport voidReport = checkVoidJournal(db);
        if (voidReport.firstBreak && voidReport.firstBreak->position <= *printed.voids)
            return differs(voidReport.text());
        // Mismatches with no event number (a voided line without an event) never set
        // firstMismatchedSeq, so they can only land in the later part through intact().
        if (voidReport.firstMismatchedSeq && *voidReport.firstMismatchedSeq <= *printed.voids)
            return differs(QStringLiteral("A void the slip counted no longer agrees with its "
                                          "sale line.\n") +
                           voidReport.text());
        if (!voidReport.intact()) later << voidReport.text();
    }

    const QString part =
        printed.voids
            ? QStringLiteral("fingerprint %1, and the lines up to line %2 and the voids up to "
                             "void %3 verify unbroken (%4 and %5 now)")
                  .arg(printed.text())
                  .arg(printed.lines)
                  .arg(*printed.voids)
                  .arg(countOf(lines, "line", "lines"), countOf(voids, "void", "voids"))
            : QStringLiteral("line %1 has fingerprint %2 and the lines up to it verify "
                             "unbroken (%3 now)")
                  .arg(printed.lines)
                  .arg(printed.text(), countOf(lines, "line", "lines"));
    if (later.isEmpty())
        return {true, true, QStringLiteral("The journal matches the slip: %1.").arg(part)};
    // The slip's part matches but restIntact is false, so ok() is false.
    return {true, false,
            QStringLiteral("The journal matches the slip, and the slip's part of it is intact: "
                           "%1. But what was recorded after the slip does not verify:\n%2")
                .arg(part, later.join('\n'))};
}

FingerprintCheck checkJournalFingerprintFile(const QString& path,
                                             const JournalFingerprint& printed) {
    db::Connection conn = db::openForReading(path);
    return checkJournalFingerprint(conn.handle(), printed);
}

}  // namespace kestrava
