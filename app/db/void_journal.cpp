/*
 * Builds, hashes and appends the void journal's events. voidEventText turns an event into its
 * chain text, voidEventHash chains that text onto the previous event's hash, and appendVoidEvent
 * fills an event from the journal's last row and the sale line before inserting it. carryOverVoids
 * calls appendVoidEvent once for each line already voided. Both writers use the caller's
 * connection and read the journal's last row before each insert, so seq and prev_hash follow on
 * from the event just written.
 */
#include "app/db/void_journal.h"

#include "app/db/sale_rows.h"
#include "app/db/sqlite.h"
#include "app/utils/crypto.h"
#include "app/utils/json_text.h"

#include <QStringList>

#include <algorithm>

namespace kestrava::db {

// The stored hash is taken over this text, so any change to a key, its order or a value's form
// gives hashes that differ from those already stored. Absent optionals are written as JSON null,
// and carriedOver is written as the number 1 or 0.
QByteArray voidEventText(const VoidEvent& e) {
    JsonWriter w;
    w.beginObject().key("seq").value(e.seq).key("sale_uuid").value(e.saleUuid).key("voided_at");
    if (e.voidedAt)
        w.value(*e.voidedAt);
    else
        w.null();
    w.key("void_reason");
    if (e.voidReason)
        w.value(*e.voidReason);
    else
        w.null();
    w.key("voided_by")
        .value(e.voidedBy)
        .key("approved_by")
        .value(e.approvedBy)
        .key("recorded_at")
        .value(e.recordedAt)
        .key("carried_over")
        .value(e.carriedOver ? 1 : 0)
        .endObject();
    return w.take();
}

// The hex digits of a hash are plain ASCII, so toLatin1 loses nothing. For the first event
// prevHash is empty and only the text is hashed.
QString voidEventHash(const QString& prevHash, const QByteArray& text) {
    return sha256Hex(prevHash.toLatin1() + text);
}

void appendVoidEvent(Connection& conn, const QString& saleUuid, const QString& voidedBy,
                     const QString& approvedBy, std::int64_t now, bool carriedOver) {
    VoidEvent e;
    e.saleUuid = saleUuid;
    e.voidedBy = voidedBy;
    e.approvedBy = approvedBy;
    e.carriedOver = carriedOver;
    // These are the first event's values: seq 1, an empty prevHash and recordedAt equal to now.
    // They stay only if the journal has no rows yet.
    e.seq = 1;
    e.recordedAt = now;
    {
        auto last = conn.cached(
            "SELECT seq, hash, recorded_at FROM void_journal ORDER BY seq DESC LIMIT 1");
        if (last.step()) {
            // The highest seq plus one. For example, a last seq of 41 gives 42, and that event's
            // hash becomes this one's prevHash. If the last event was recorded at 1000 and now is
            // 900, recordedAt stays 1000.
            e.seq = last.int64(0) + 1;
            e.prevHash = last.text(1);
            // A clock set back never makes an event look older than the one before it.
            e.recordedAt = std::max(now, last.int64(2));
        }
    }
    {
        auto line = conn.cached("SELECT voided_at, void_reason FROM sales WHERE sale_uuid = ?");
        line.bind(1, saleUuid);
        // If no line has this sale_uuid, the throw happens before anything is inserted.
        if (!line.step())
            throw DbError(SQLITE_ERROR, "no sale line " + saleUuid.toStdString() + " to journal");
        e.voidedAt = line.optInt64(0);
        e.voidReason = line.optText(1);
    }
    // prevHash is not part of the chain text but it is part of the hash input, so the hash ties
    // this event to the one before it.
    e.hash = voidEventHash(e.prevHash, voidEventText(e));
    conn.cached("INSERT INTO void_journal (seq, sale_uuid, voided_at, void_reason, voided_by, "
                "approved_by, recorded_at, carried_over, prev_hash, hash) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
        .bind(1, e.seq)
        .bind(2, e.saleUuid)
        .bind(3, e.voidedAt)
        .bind(4, e.voidReason)
        .bind(5, e.voidedBy)
        .bind(6, e.approvedBy)
        .bind(7, e.recordedAt)
        .bind(8, e.carriedOver ? 1 : 0)
        .bind(9, e.prevHash)
        .bind(10, e.hash)
        .run();
}

// Each event takes its own now() value. The max in appendVoidEvent still keeps recordedAt from
// falling below the previous event's.
void carryOverVoids(Connection& conn, const std::function<std::int64_t()>& now) {
    // A later version's file, opened with its tables as they are, may keep its lines otherwise:
    // there is nothing to carry over that this version could read.
    QStringList columns;
    {
        auto info = conn.prepare("PRAGMA table_info(sales)");
        while (info.step()) columns << info.text(1);
    }
    // If any of these columns is missing, nothing is written.
    for (const char* needed : {"sale_uuid", "voided", "void_reason", "voided_at"})
        if (!columns.contains(QLatin1String(needed))) return;
    // Who voided them is not known: the lines only say when and why.
    QStringList voided;
    {
        auto lines = conn.prepare("SELECT sale_uuid FROM sales WHERE " KESTRAVA_SALE_VOIDED
                                  " AND sale_uuid IS NOT NULL ORDER BY voided_at, rowid");
        while (lines.step()) voided << lines.text(0);
    }
    // voidedBy and approvedBy are empty and carriedOver is true. Each append reads the event
    // inserted just before it, so the chain follows the voided_at, rowid order of the query.
    for (const QString& uuid : voided) appendVoidEvent(conn, uuid, QString(), QString(), now(), true);
}

}  // namespace kestrava::db
