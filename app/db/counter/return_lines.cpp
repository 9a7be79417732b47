/*
 * Records and queries links between return lines and the sold lines they take back, on a
 * caller-supplied connection. returnedQuantities sums the negative qty of each original's return
 * lines in sales. checkVoidAllowed refuses voids of return lines and of sold lines that have
 * returns.
 */
#include "app/db/counter/return_lines.h"

#include "app/db/sqlite.h"

namespace kestrava::db {

void insertReturnLink(Connection& conn, const ReturnLink& link) {
    conn.cached("INSERT INTO return_lines (sale_uuid, original_uuid, original_group_id, reason, "
                "restocked, approved_by, recorded_at) VALUES (?, ?, ?, ?, ?, ?, ?)")
        .bind(1, link.saleUuid)
        .bind(2, link.originalUuid)
        .bind(3, link.originalGroupId)
        .bind(4, link.reason)
        .bind(5, std::int64_t{link.restocked ? 1 : 0})
        .bind(6, link.approvedBy)
        .bind(7, link.recordedAt)
        .run();
}

std::optional<ReturnLink> returnLinkOf(Connection& conn, const QString& saleUuid) {
    auto s = conn.cached("SELECT sale_uuid, original_uuid, original_group_id, reason, restocked, "
                         "approved_by, recorded_at FROM return_lines WHERE sale_uuid = ?");
    s.bind(1, saleUuid);
    if (!s.step()) return std::nullopt;
    // The restocked column holds 1 or 0, so only 1 reads as true. The statement is reset after
    // copying, so the cached statement is not left mid-query.
    ReturnLink link{s.text(0), s.text(1), s.optText(2), s.text(3), s.int64(4) == 1,
                    s.text(5), s.int64(6)};
    s.reset();
    return link;
}

QMap<QString, std::int64_t> returnedQuantities(Connection& conn, const QStringList& originalUuids) {
    QMap<QString, std::int64_t> returned;
    // Return lines carry a negative qty, so the sum is negated to give a positive count: lines of
    // -2 and -1 give 3.
    auto s = conn.cached("SELECT -COALESCE(SUM(s.qty), 0) FROM return_lines r "
                         "JOIN sales s ON s.sale_uuid = r.sale_uuid WHERE r.original_uuid = ?");
    for (const QString& uuid : originalUuids) {
        // The one cached statement is reused for each uuid, so it is reset before binding the next
        // one.
        s.reset();
        s.bind(1, uuid);
        // A sum of 0 is left out, so sold lines with no returns are absent from the map.
        if (s.step() && s.int64(0) != 0) returned.insert(uuid, s.int64(0));
    }
    s.reset();
    return returned;
}

void checkVoidAllowed(Connection& conn, const QString& saleUuid, std::int64_t qty) {
    // A negative qty marks a return line, which is refused before any query runs.
    if (qty < 0) throw VoidRefused("A returned item cannot be voided");
    auto s = conn.cached("SELECT 1 FROM return_lines WHERE original_uuid = ? LIMIT 1");
    s.bind(1, saleUuid);
    const bool hasReturns = s.step();
    // Reset before any throw, so the cached statement is not left stepped.
    s.reset();
    if (hasReturns)
        throw VoidRefused("Part of this item was returned: return the rest instead of voiding it");
}

}  // namespace kestrava::db
