/*
 * Builds, stores and reads back the hash-chained day closes. appendDayClose reads the last close
 * to take the next number, the previous hash and a floor for the time. It then hashes the JSON
 * text from dayCloseText and writes one day_closes row plus one day_close_figures row per
 * currency. readDayCloses reads the closes first and indexes them by number, then attaches the
 * figures rows to them.
 */
#include "app/db/counter/day_close_record.h"

#include "app/db/sqlite.h"
#include "app/utils/crypto.h"
#include "app/utils/json_text.h"

#include <QHash>

#include <algorithm>

namespace kestrava::db {

namespace {

// Writes the value, or JSON null when it is absent. This is how an uncounted drawer shows as null
// in the chain text.
void optional(JsonWriter& w, const std::optional<std::int64_t>& v) {
    if (v)
        w.value(*v);
    else
        w.null();
}

}  // namespace

// Linear search over the few currencies. It returns a pointer into `figures`, or nullptr when the
// currency is missing, and the pointer lasts only while the list is unchanged.
const DayCloseFigures* DayClose::figuresOf(const QString& currency) const {
    for (const DayCloseFigures& f : figures)
        if (f.currency == currency) return &f;
    return nullptr;
}

// The key order and spelling here are what get hashed. Reordering, renaming or adding a member
// changes every hash computed from then on.
QByteArray dayCloseText(const DayClose& c) {
    JsonWriter w;
    w.beginObject()
        .key("number")
        .value(c.number)
        .key("day")
        .value(c.day)
        .key("closed_at")
        .value(c.closedAt)
        .key("closed_by")
        .value(c.closedBy)
        .key("sales")
        .value(c.sales)
        .key("items")
        .value(c.items)
        .key("cashiers")
        .value(c.cashiers)
        .key("journal_line")
        .value(c.journalLine)
        .key("figures")
        .beginArray();
    // Figures are written in list order, so the same close hashes the same only if its figures
    // come back in the order they were stored.
    for (const DayCloseFigures& f : c.figures) {
        w.beginObject()
            .key("currency")
            .value(f.currency)
            .key("float")
            .value(f.floatCents)
            .key("cash")
            .value(f.cashCents)
            .key("cash_refunded")
            .value(f.cashRefundedCents)
            .key("returns_refunded")
            .value(f.returnsRefundedCents)
            .key("cash_in")
            .value(f.cashInCents)
            .key("cash_out")
            .value(f.cashOutCents)
            .key("expected")
            .value(f.expectedCents)
            .key("counted");
        optional(w, f.countedCents);
        w.key("difference");
        optional(w, f.differenceCents);
        w.key("ecocash").value(f.ecocashCents).key("credit").value(f.creditCents).endObject();
    }
    w.endArray().endObject();
    return w.take();
}

// The previous hash's Latin-1 bytes come straight before the text, with no separator. For the
// first close the prefix is empty.
QString dayCloseHash(const QString& prevHash, const QByteArray& text) {
    return sha256Hex(prevHash.toLatin1() + text);
}

// Expects the caller's transaction, so the read of the last close and the inserts cannot
// interleave with another append.
DayClose appendDayClose(Connection& conn, DayClose c) {
    // The defaults for an empty table: the first close is number 1 with an empty prevHash. Any
    // values the caller set are overwritten here.
    c.number = 1;
    c.prevHash.clear();
    {
        auto last =
            conn.cached("SELECT number, hash, closed_at FROM day_closes ORDER BY number DESC LIMIT 1");
        // Only the highest-numbered close is read. If it is number 4 with hash H, this close
        // becomes 5 with prevHash H.
        if (last.step()) {
            c.number = last.int64(0) + 1;
            c.prevHash = last.text(1);
            // A clock set back never makes a close look older than the one before it.
            c.closedAt = std::max(c.closedAt, last.int64(2));
        }
    }
    // The hash is computed only after number, prevHash and closedAt are final, because all three
    // are part of the hashed text. The hash field itself is not in the text.
    c.hash = dayCloseHash(c.prevHash, dayCloseText(c));
    conn.cached("INSERT INTO day_closes (number, day, closed_at, closed_by, sales, items, "
                "cashiers, journal_line, prev_hash, hash) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, c.number)
        .bind(2, c.day)
        .bind(3, c.closedAt)
        .bind(4, c.closedBy)
        .bind(5, c.sales)
        .bind(6, c.items)
        .bind(7, c.cashiers)
        .bind(8, c.journalLine)
        .bind(9, c.prevHash)
        .bind(10, c.hash)
        .run();
    // Each figures row carries the close's number. Its rowid keeps the insertion order that
    // readDayCloses later sorts by.
    for (const DayCloseFigures& f : c.figures)
        conn.cached("INSERT INTO day_close_figures (number, currency, float_cents, cash_cents, "
                    "cash_refunded_cents, returns_refunded_cents, cash_in_cents, cash_out_cents, "
                    "expected_cents, counted_cents, difference_cents, ecocash_cents, "
                    "credit_cents) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
            .bind(1, c.number)
            .bind(2, f.currency)
            .bind(3, f.floatCents)
            .bind(4, f.cashCents)
            .bind(5, f.cashRefundedCents)
            .bind(6, f.returnsRefundedCents)
            .bind(7, f.cashInCents)
            .bind(8, f.cashOutCents)
            .bind(9, f.expectedCents)
            .bind(10, f.countedCents)
            .bind(11, f.differenceCents)
            .bind(12, f.ecocashCents)
            .bind(13, f.creditCents)
            .run();
    return c;
}

// Both tables must exist (a count of 2). A file with only one of them counts as having no closes.
bool hasDayCloses(Connection& conn) {
    auto t = conn.prepare(
        "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN ('day_closes', "
        "'day_close_figures')");
    return t.step() && t.int64(0) == 2;
}

QList<DayClose> readDayCloses(Connection& conn, const std::optional<QString>& fromDay,
                              const std::optional<QString>& toDay) {
    QList<DayClose> closes;
    // An older file without the tables gives an empty list rather than an SQL error.
    if (!hasDayCloses(conn)) return closes;
    // Maps each close number to its index in `closes`, so each figures row finds its close without
    // a search.
    QHash<std::int64_t, qsizetype> at;
    {
        auto s = conn.prepare(
            "SELECT number, day, closed_at, closed_by, sales, items, cashiers, journal_line, "
            "prev_hash, hash FROM day_closes WHERE (?1 IS NULL OR day >= ?1) AND "
            "(?2 IS NULL OR day <= ?2) ORDER BY number");
        // An absent bound binds NULL, and the `?n IS NULL` test then drops that side of the range.
        // Days compare as YYYY-MM-DD text, so text order is date order.
        s.bind(1, fromDay).bind(2, toDay);
        while (s.step()) {
            DayClose c;
            c.number = s.int64(0);
            c.day = s.text(1);
            c.closedAt = s.int64(2);
            c.closedBy = s.text(3);
            c.sales = s.int64(4);
            c.items = s.int64(5);
            c.cashiers = s.text(6);
            c.journalLine = s.text(7);
            c.prevHash = s.text(8);
            c.hash = s.text(9);
            at.insert(c.number, closes.size());
            closes.append(c);
        }
    }
    // The figures in the order they were written: USD, ZAR, ZiG.
    auto f = conn.prepare(
        "SELECT number, currency, float_cents, cash_cents, cash_refunded_cents, "
        "returns_refunded_cents, cash_in_cents, cash_out_cents, expected_cents, counted_cents, "
        "difference_cents, ecocash_cents, credit_cents FROM day_close_figures "
        "ORDER BY number, rowid");
    // Every figures row in the file is read, even when the days are narrowed. Rows whose close
    // falls outside the range are skipped by the lookup below.
    while (f.step()) {
        const auto close = at.find(f.int64(0));
        if (close == at.end()) continue;
        DayCloseFigures x;
        x.currency = f.text(1);
        x.floatCents = f.int64(2);
        x.cashCents = f.int64(3);
        x.cashRefundedCents = f.int64(4);
        x.returnsRefundedCents = f.int64(5);
        x.cashInCents = f.int64(6);
        x.cashOutCents = f.int64(7);
        x.expectedCents = f.int64(8);
        x.countedCents = f.optInt64(9);
        x.differenceCents = f.optInt64(10);
        x.ecocashCents = f.int64(11);
        x.creditCents = f.int64(12);
        closes[*close].figures.append(x);
    }
    return closes;
}

}  // namespace kestrava::db
