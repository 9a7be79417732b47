// The void journal: one event per voided sale line, append-only and hash-chained by its
// sequence number. The sales chain covers what was sold, not whether a line was voided; this
// journal covers the voids, so a line voided behind the program's back has no event.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace kestrava::db {

class Connection;

// Who voided a line when no one signed in did it.
inline constexpr const char* kVoidedByCommandLine = "command line";
inline constexpr const char* kVoidedByImport = "import";

// One event as stored in `void_journal`.
struct VoidEvent {
    std::int64_t seq = 0;  // 1, 2, 3, ... in the order recorded
    QString saleUuid;
    std::optional<std::int64_t> voidedAt;  // exactly as on the line
    std::optional<QString> voidReason;     // exactly as on the line
    QString voidedBy;                      // the name recorded at the time
    QString approvedBy;                    // empty until voids are approved
    std::int64_t recordedAt = 0;           // this device's clock, never before the event before
    bool carriedOver = false;  // written for a line voided before the journal existed
    QString prevHash;          // the previous event's hash; empty for the first
    QString hash;
};

// The event's chain text: compact JSON with exactly these members in this order: "seq",
// "sale_uuid", "voided_at" (integer or null), "void_reason" (string or null), "voided_by",
// "approved_by", "recorded_at", "carried_over" (1 or 0); numbers and strings written as in the
// sales chain text.
QByteArray voidEventText(const VoidEvent& event);
// Lower-case hex SHA-256 of the previous event's hash (empty for the first) followed by the
// event's chain text.
QString voidEventHash(const QString& prevHash, const QByteArray& text);

// Appends the event for the void of the line `saleUuid`, taking its voided_at and void_reason
// from the line as it now reads. Runs inside the caller's transaction, after the line was marked.
void appendVoidEvent(Connection& conn, const QString& saleUuid, const QString& voidedBy,
                     const QString& approvedBy, std::int64_t now, bool carriedOver = false);

// Writes one event, marked as carried over, for each line already voided when the journal is
// first created in a file, in voided_at order. Runs inside the opening transaction.
void carryOverVoids(Connection& conn, const std::function<std::int64_t()>& now);

}  // namespace kestrava::db
