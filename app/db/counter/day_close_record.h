// The day's closes: append-only, numbered 1, 2, 3 ... on each device and hash-chained like the
// void journal (each close names the hash of the one before it). Kept in the program's own
// tables day_closes and day_close_figures.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace kestrava::db {

class Connection;

// Who closed a day from a script.
inline constexpr const char* kClosedByCommandLine = "command line";

// One currency's drawer as it stood at the close, in whole cents of the currency.
struct DayCloseFigures {
    QString currency;
    std::int64_t floatCents = 0;
    std::int64_t cashCents = 0;             // cash taken
    std::int64_t cashRefundedCents = 0;     // voids paid back from the drawer
    std::int64_t returnsRefundedCents = 0;  // returns paid back from the drawer
    std::int64_t cashInCents = 0;
    std::int64_t cashOutCents = 0;
    std::int64_t expectedCents = 0;
    std::optional<std::int64_t> countedCents;     // none: not counted
    std::optional<std::int64_t> differenceCents;  // counted less expected
    std::int64_t ecocashCents = 0;
    std::int64_t creditCents = 0;
};

struct DayClose {
    std::int64_t number = 0;  // 1, 2, 3 ... in the order closed
    QString day;              // the local day closed, YYYY-MM-DD
    std::int64_t closedAt = 0;  // never before the close before it
    QString closedBy;
    std::int64_t sales = 0;  // checkouts
    std::int64_t items = 0;
    QString cashiers;     // the day by cashier, as compact JSON (see day_close.h)
    QString journalLine;  // the fingerprint line of the moment
    QList<DayCloseFigures> figures;  // USD, ZAR, ZiG
    QString prevHash;  // the previous close's hash; empty for the first
    QString hash;

    const DayCloseFigures* figuresOf(const QString& currency) const;
};

// The close's chain text: compact JSON with the members "number", "day", "closed_at",
// "closed_by", "sales", "items", "cashiers", "journal_line", then "figures": an array of one
// object per currency in stored order ("currency", "float", "cash", "cash_refunded",
// "returns_refunded", "cash_in", "cash_out", "expected", "counted" (or null), "difference" (or
// null), "ecocash", "credit").
QByteArray dayCloseText(const DayClose& close);
// Lower-case hex SHA-256 of the previous close's hash (empty for the first) and the text.
QString dayCloseHash(const QString& prevHash, const QByteArray& text);

// Stores `close` as the next one: its number, prev_hash and hash are set here, and its time is
// raised to the last close's when the clock went back. Runs inside the caller's transaction.
DayClose appendDayClose(Connection& conn, DayClose close);

// Whether the file has the closes' tables (an older one has not).
bool hasDayCloses(Connection& conn);
// The closes of days from..to (YYYY-MM-DD, either open), by number, with their figures.
QList<DayClose> readDayCloses(Connection& conn, const std::optional<QString>& fromDay = std::nullopt,
                              const std::optional<QString>& toDay = std::nullopt);

}  // namespace kestrava::db
