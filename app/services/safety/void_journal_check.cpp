/*
 * Checks the void journal in two passes. replay walks the events in seq order and stops at the
 * first whose number, link, recording time or hash does not follow. holdAgainstLines then compares
 * the events against the sale lines and counts every disagreement. checkVoidJournal counts voided
 * lines, then runs both passes under one read transaction, returning before either pass when the
 * table is absent. voidEventCount and voidChainHashAt serve the fingerprint, giving 0 or empty
 * text when there is no journal.
 */
#include "app/services/safety/void_journal_check.h"

#include "app/db/sale_rows.h"
#include "app/db/sqlite.h"
#include "app/db/void_journal.h"
#include "app/services/safety/internal/raw_read.h"
#include "app/utils/count_text.h"

#include <QStringList>

namespace kestrava {

using safety_detail::HandleReadTransaction;
using safety_detail::prepareOn;

namespace {

// Caps only the list of mismatches kept; mismatchCount still counts every one.
constexpr int kMismatchesKept = 10;

// The first event that does not follow from those before it, or none.
std::optional<VoidJournalBreak> replay(sqlite3* db) {
    auto rows = prepareOn(db,
                          "SELECT seq, sale_uuid, voided_at, void_reason, voided_by, approved_by, "
                          "recorded_at, carried_over, prev_hash, hash FROM void_journal ORDER BY seq");
    std::int64_t position = 0;
    // Starts empty, so the first event must carry an empty prev_hash.
    QString previousHash;
    std::int64_t previousRecorded = 0;
    while (rows.step()) {
        ++position;
        db::VoidEvent e;
        e.seq = rows.int64(0);
        e.saleUuid = rows.text(1);
        e.voidedAt = rows.optInt64(2);
        e.voidReason = rows.optText(3);
        e.voidedBy = rows.text(4);
        e.approvedBy = rows.text(5);
        e.recordedAt = rows.int64(6);
        e.carriedOver = rows.int64(7) == 1;
        e.prevHash = rows.text(8);
        e.hash = rows.text(9);
        auto broken = [&](const QString& what) {
            return VoidJournalBreak{position, e.seq, e.saleUuid, what};
        };
        // Sequence numbers must run 1, 2, 3 with no gap or repeat: seqs 1, 2, 4 break at position
        // 3 with "its number is 4 where 3 should come".
        if (e.seq != position)
            return broken(QStringLiteral("its number is %1 where %2 should come: events were "
                                         "removed or added")
                              .arg(e.seq)
                              .arg(position));
        if (e.prevHash != previousHash)
            return broken(position == 1 ? QStringLiteral("the first event names an event before it")
                                        : QStringLiteral("it does not name the hash of the event "
                                                         "before it"));
        // Equal recording times pass; only going backwards breaks.
        if (position > 1 && e.recordedAt < previousRecorded)
            return broken(QStringLiteral("it is recorded as earlier than the event before it"));
        // Recomputed from the stored prev_hash and the event's own fields, so any changed field
        // shows here.
        if (e.hash != db::voidEventHash(e.prevHash, db::voidEventText(e)))
            return broken(QStringLiteral("its hash does not follow from what it says: the event "
                                         "was changed"));
        previousHash = e.hash;
        previousRecorded = e.recordedAt;
    }
    return std::nullopt;
}

// Every way the lines and the events disagree, the first few kept.
void holdAgainstLines(sqlite3* db, VoidJournalReport& report) {
    auto note = [&report](std::optional<std::int64_t> seq, const QString& uuid, const QString& what) {
        ++report.mismatchCount;
        // Keeps the smallest event number across all four queries, since each query orders only
        // its own rows.
        if (seq && (!report.firstMismatchedSeq || *seq < *report.firstMismatchedSeq))
            report.firstMismatchedSeq = seq;
        if (report.mismatches.size() < kMismatchesKept) report.mismatches.append({seq, uuid, what});
    };
    {
        // Voided sale lines that no event names.
        auto s = prepareOn(db, "SELECT sale_uuid FROM sales AS s WHERE " KESTRAVA_SALE_VOIDED
                               " AND NOT EXISTS (SELECT 1 FROM void_journal AS j "
                               "WHERE j.sale_uuid = s.sale_uuid)");
        while (s.step())
            note(std::nullopt, s.text(0),
                 QStringLiteral("sale line %1 is voided but has no void event: it was voided "
                                "outside the program")
                     .arg(s.text(0)));
    }
    {
        // A NULL rowid from the left join means no sale line has that uuid; "voided IS 1" treats a
        // NULL flag as not voided.
        auto s = prepareOn(db,
                           "SELECT j.seq, j.sale_uuid, s.rowid IS NULL FROM void_journal AS j "
                           "LEFT JOIN sales AS s ON s.sale_uuid = j.sale_uuid "
                           "WHERE s.rowid IS NULL OR NOT (s.voided IS 1) ORDER BY j.seq");
        while (s.step())
            note(s.int64(0), s.text(1),
                 s.int64(2) == 1
                     ? QStringLiteral("void event %1 names sale line %2, which is no longer there")
                           .arg(s.int64(0))
                           .arg(s.text(1))
                     : QStringLiteral("void event %1 names sale line %2, which is no longer voided")
                           .arg(s.int64(0))
                           .arg(s.text(1)));
    }
    {
        // Several events for one sale, reported under the earliest of their numbers.
        auto s = prepareOn(db,
                           "SELECT min(seq), sale_uuid, count(*) FROM void_journal "
                           "GROUP BY sale_uuid HAVING count(*) > 1 ORDER BY min(seq)");
        while (s.step())
            note(s.int64(0), s.text(1),
                 QStringLiteral("sale line %1 has %2 void events").arg(s.text(1)).arg(s.int64(2)));
    }
    {
        // IS NOT treats two NULLs as equal, so absent values on both sides agree; only lines still
        // voided are compared, since the query above reports the rest.
        auto s = prepareOn(db,
                           "SELECT j.seq, j.sale_uuid, s.voided_at IS NOT j.voided_at, "
                           "s.void_reason IS NOT j.void_reason FROM void_journal AS j "
                           "JOIN sales AS s ON s.sale_uuid = j.sale_uuid WHERE s.voided IS 1 AND "
                           "(s.voided_at IS NOT j.voided_at OR s.void_reason IS NOT j.void_reason) "
                           "ORDER BY j.seq");
        while (s.step()) {
            QStringList fields;
            if (s.int64(2) == 1) fields << QStringLiteral("when it was voided");
            if (s.int64(3) == 1) fields << QStringLiteral("the reason");
            note(s.int64(0), s.text(1),
                 QStringLiteral("sale line %1 no longer says what void event %2 recorded (%3)")
                     .arg(s.text(1))
                     .arg(s.int64(0))
                     .arg(fields.join(QStringLiteral(" and "))));
        }
    }
}

std::int64_t count(sqlite3* db, const char* sql) {
    auto s = prepareOn(db, sql);
    // No row gives 0.
    return s.step() ? s.int64(0) : 0;
}

}  // namespace

QString VoidJournalReport::text() const {
    if (!present)
        return QStringLiteral(
                   "This file has no void journal (it was last written by a version that kept "
                   "none): its %1 were not checked against one.")
            .arg(countOf(voidedLines, "voided line", "voided lines"));
    // An empty journal is reported without the "each on its voided line" wording.
    if (intact() && events == 0) return QStringLiteral("Void journal intact: 0 voids");
    if (intact())
        return QStringLiteral("Void journal intact: %1, each on its voided line")
            .arg(countOf(events, "void", "voids"));
    QStringList out;
    if (firstBreak)
        out << QStringLiteral("Void journal broken at event %1 of %2 (sale %3): %4; %5 after it.")
                   .arg(firstBreak->position)
                   .arg(events)
                   .arg(firstBreak->saleUuid, firstBreak->what,
                        countOf(events - firstBreak->position, "event", "events"));
    if (mismatchCount > 0) {
        out << QStringLiteral("The void journal and the sale lines disagree in %1:")
                   .arg(countOf(mismatchCount, "place", "places"));
        for (const VoidMismatch& m : mismatches) out << QStringLiteral("  - ") + m.what + '.';
        // For example, 14 mismatches list the 10 kept, then "... and 4 more".
        if (mismatchCount > mismatches.size())
            out << QStringLiteral("  ... and %1 more.").arg(mismatchCount - mismatches.size());
    }
    return out.join('\n');
}

bool hasVoidJournal(sqlite3* db) {
    return safety_detail::hasTable(db, "void_journal");
}

VoidJournalReport checkVoidJournal(sqlite3* db) {
    const HandleReadTransaction snapshot(db);
    VoidJournalReport report;
    // Counted before the presence check, so a file without a journal can still say how many voided
    // lines went unchecked.
    report.voidedLines = count(db, "SELECT count(*) FROM sales WHERE " KESTRAVA_SALE_VOIDED);
    report.present = hasVoidJournal(db);
    if (!report.present) return report;
    report.events = count(db, "SELECT count(*) FROM void_journal");
    report.firstBreak = replay(db);
    holdAgainstLines(db, report);
    return report;
}

std::int64_t voidEventCount(sqlite3* db) {
    // 0 without a journal, which keeps the fingerprint's void part the empty text.
    return hasVoidJournal(db) ? count(db, "SELECT count(*) FROM void_journal") : 0;
}

QString voidChainHashAt(sqlite3* db, std::int64_t position) {
    // Position 0, a negative position, no journal, or a position past the last event all give the
    // empty text.
    if (position < 1 || !hasVoidJournal(db)) return {};
    auto s = prepareOn(db, "SELECT hash FROM void_journal ORDER BY seq LIMIT 1 OFFSET ?");
    s.bind(1, position - 1);
    return s.step() ? s.text(0) : QString();
}

}  // namespace kestrava
