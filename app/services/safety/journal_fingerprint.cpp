#include "app/services/safety/journal_fingerprint.h"

#include "app/db/database_helper.h"
#include "app/db/schema.h"
#include "app/db/sqlite.h"
#include "app/services/safety/journal_check.h"
#include "app/utils/crypto.h"

#include <QRegularExpression>

#include <vector>

namespace kestrava {

namespace {

constexpr int kHexDigits = 16;

db::Statement prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    if (rc != SQLITE_OK) throw db::DbError(rc, sqlite3_errmsg(db));
    return db::Statement(db, stmt);
}

std::int64_t lineCount(sqlite3* db) {
    auto count = prepare(db, "SELECT count(*) FROM sales");
    count.step();
    return count.int64(0);
}

// The chain hashes the line at 1-based `position` (in stored order) may carry: its stored
// hash, or for a line stored without one the hash of its own chain text, with the synced flag
// as stored and, when that is 1, as it was before the line was marked synced.
QStringList chainHashesAt(sqlite3* db, std::int64_t position) {
    auto row = prepare(db,
                       "SELECT prev_hash, product_id, qty, currency_used, rate_at_sale, "
                       "total_usd_equiv, ecocash_code, timestamp, cashier_id, synced FROM sales "
                       "ORDER BY rowid LIMIT 1 OFFSET ?");
    row.bind(1, position - 1);
    if (!row.step()) return {};
    if (!row.isNull(0)) return {row.text(0)};
    QStringList hashes;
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

}  // namespace

QString JournalFingerprint::text() const {
    return QStringLiteral("%1:%2").arg(lines).arg(hex);
}

QString JournalFingerprint::slipLine() const {
    return QStringLiteral("Journal: %1 %2, fingerprint %3")
        .arg(lines)
        .arg(lines == 1 ? QStringLiteral("line") : QStringLiteral("lines"), text());
}

std::optional<JournalFingerprint> JournalFingerprint::parse(const QString& text) {
    static const QRegularExpression form(QStringLiteral("^(\\d{1,18}):([0-9A-Fa-f]{16})$"));
    const auto m = form.match(text.trimmed());
    if (!m.hasMatch()) return std::nullopt;
    return JournalFingerprint{m.captured(1).toLongLong(), m.captured(2).toLower()};
}

JournalFingerprint journalFingerprint(sqlite3* db) {
    JournalFingerprint f;
    f.lines = lineCount(db);
    const QStringList hashes = f.lines > 0 ? chainHashesAt(db, f.lines) : QStringList();
    f.hex =
        hashes.isEmpty() ? QString(kHexDigits, QLatin1Char('0')) : hashes.first().left(kHexDigits);
    return f;
}

JournalFingerprint journalFingerprint(DatabaseHelper& store) {
    // The line count and the last line's hash from one moment.
    DatabaseHelper::ReadSnapshot snapshot(store);
    return journalFingerprint(snapshot.connection().handle());
}

QString journalFingerprintLine(DatabaseHelper& store) {
    return journalFingerprint(store).slipLine();
}

FingerprintCheck checkJournalFingerprint(sqlite3* db, const JournalFingerprint& printed) {
    const std::int64_t now = lineCount(db);
    if (now < printed.lines)
        return {false,
                QStringLiteral("The journal holds %1 lines, but the slip was printed when it "
                               "held %2 lines: lines were removed.")
                    .arg(now)
                    .arg(printed.lines)};
    if (printed.lines > 0) {
        const QStringList hashes = chainHashesAt(db, printed.lines);
        bool same = false;
        for (const QString& h : hashes) same = same || h.left(kHexDigits) == printed.hex;
        if (!same) {
            const QString found = hashes.isEmpty() ? QString(kHexDigits, QLatin1Char('0'))
                                                   : hashes.first().left(kHexDigits);
            return {false,
                    QStringLiteral("Line %1 of the journal now has fingerprint %1:%2, but the slip "
                                   "says %3: the journal was changed at or before line %1.")
                        .arg(printed.lines)
                        .arg(found, printed.text())};
        }
    }
    const JournalReport report = checkSalesJournal(db);
    if (report.firstBreak && report.firstBreak->position <= printed.lines)
        return {false, report.text()};
    QString text = QStringLiteral(
                       "The journal matches the slip: line %1 has fingerprint %2 and "
                       "the lines up to it verify unbroken (%3 lines now).")
                       .arg(printed.lines)
                       .arg(printed.text())
                       .arg(now);
    if (report.firstBreak)
        text += QStringLiteral("\nLater lines do not verify: ") + report.summary();
    return {true, text};
}

FingerprintCheck checkJournalFingerprintFile(const QString& path,
                                             const JournalFingerprint& printed) {
    sqlite3* handle = nullptr;
    const int rc =
        sqlite3_open_v2(path.toUtf8().constData(), &handle, SQLITE_OPEN_READONLY, nullptr);
    db::Connection conn(handle);
    if (rc != SQLITE_OK)
        throw db::DbError(rc, QStringLiteral("Cannot open \"%1\": %2")
                                  .arg(path, QString::fromUtf8(handle ? sqlite3_errmsg(handle)
                                                                      : sqlite3_errstr(rc)))
                                  .toStdString());
    sqlite3_busy_timeout(handle, 5000);
    return checkJournalFingerprint(handle, printed);
}

}  // namespace kestrava
