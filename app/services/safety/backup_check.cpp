// Whether a file is a backup this program can restore.
#include "app/db/database_files.h"
#include "app/db/database_helper.h"
#include "app/db/schema.h"
#include "app/services/safety/internal/backup_internal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kestrava {

using backup_detail::tableCounts;

namespace {

// Reads the shop name from the settings row with id 1 and returns it untrimmed, since trimming
// only decides whether it is blank; no row, a blank name or a database error gives the program's
// own name.
QString shopName(db::Connection& conn) {
    try {
        auto s = conn.prepare("SELECT business_name FROM business_settings WHERE id = 1");
        if (s.step() && !s.text(0).trimmed().isEmpty()) return s.text(0);
    } catch (const db::DbError&) {
    }
    return QStringLiteral("Kestrava");
}

// A progress callback for one stretch [from, from + span) of the thousand.
JournalProgress stretch(const BackupProgress& progress, std::int64_t from, std::int64_t span) {
    if (!progress) return {};
    return [progress, from, span](std::int64_t done, std::int64_t total) {
        // Maps a part's done/total onto its stretch of the thousand: with from 200 and span 800,
        // half done reports 200 + 400 = 600. A zero total reports only the start.
        progress(from + (total > 0 ? done * span / total : 0), 1000);
    };
}

const QString& damagedWords() {
    static const QString words =
        QStringLiteral("This backup is damaged and cannot be used. Choose an older backup.");
    return words;
}

const QString& newerWords() {
    static const QString words = QStringLiteral(
        "This backup was made by a newer version of Kestrava. Update Kestrava on this computer, "
        "then restore it.");
    return words;
}

}  // namespace

namespace backup_detail {

// Counts the rows of each table except SQLite's own, keyed by name; all the names are read in
// their own block before any count is prepared, and each is quoted into its query.
QMap<QString, std::int64_t> tableCounts(db::Connection& conn) {
    QStringList tables;
    {
        auto s = conn.prepare(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
        while (s.step()) tables << s.text(0);
    }
    QMap<QString, std::int64_t> counts;
    for (const QString& t : tables) {
        auto s = conn.prepare(("SELECT count(*) FROM " + db::quotedName(t)).constData());
        s.step();
        counts.insert(t, s.int64(0));
    }
    return counts;
}

// Nothing when the schema check finds nothing. Own tables of a later version read as a newer file;
// otherwise the wording tells differing tables apart from anything else found, with the findings'
// own detail.
std::optional<BackupCheck> schemaRefusal(db::Connection& conn, int version) {
    const SchemaFindings schema = checkSchema(conn, version);
    if (!schema.any()) return std::nullopt;
    BackupCheck c;
    c.identity = readIdentity(conn);
    if (schema.newerOwnTables) {
        c.newerVersion = true;
        c.reason = newerWords();
        c.detail = QStringLiteral("its own tables are of a later version than this program's");
        return c;
    }
    c.reason = !schema.different.isEmpty()
                   ? QStringLiteral("This file does not hold the tables of a Kestrava backup, so "
                                    "it cannot be restored.")
                   : QStringLiteral("This file holds something a Kestrava backup never holds, "
                                    "so it cannot be restored.");
    c.detail = schema.detail();
    return c;
}

// Checks an open file in order and stops at the first failure with a reason and detail: that it
// reads, its version, its schema, integrity when full, row counts when counts are given, the sales
// count, then the sales journal when full and current. Progress stays within [from, from + span),
// a fifth of it by the integrity check and the rest through the journal.
BackupCheck checkOpen(db::Connection& conn,
                      const std::optional<QMap<QString, std::int64_t>>& counts, bool full,
                      const BackupProgress& progress, std::int64_t from, std::int64_t span) {
    BackupCheck c;
    try {
        try {
            conn.exec("SELECT count(*) FROM sqlite_master");
        } catch (const db::DbError& e) {
            // Damage only when the primary code, the low byte, is SQLITE_CORRUPT; any other
            // failure of this first read, even one flagged as corruption, says the file is not a
            // backup.
            c.reason = e.isCorruption() && (e.code() & 0xff) == SQLITE_CORRUPT
                           ? damagedWords()
                           : QStringLiteral("This file is not a Kestrava backup.");
            c.detail = QString::fromUtf8(e.what());
            return c;
        }
        c.identity = readIdentity(conn);
        std::int64_t version = 0;
        {
            auto v = conn.prepare("PRAGMA user_version");
            v.step();
            version = v.int64(0);
        }
        // A version above kSchemaVersion is refused as newer before the schema is read; below 1,
        // such as SQLite's default of 0, the file carries no version.
        if (version > kSchemaVersion) {
            c.newerVersion = true;
            c.reason = newerWords();
            c.detail = QStringLiteral("database version %1; this program reads up to %2")
                           .arg(version)
                           .arg(kSchemaVersion);
            return c;
        }
        if (version < 1) {
            c.reason = QStringLiteral("This file is not a Kestrava backup.");
            c.detail = QStringLiteral("it has no database version");
            return c;
        }
        // An older version is brought up to date before a restore checks it; here only what
        // does not depend on the version is checked.
        const bool current = version == kSchemaVersion;
        if (auto refused = schemaRefusal(conn, static_cast<int>(version))) return *refused;
        // The reads up to COMMIT share one transaction, so the integrity check, the row counts and
        // the sales count look at one state of the file.
        conn.exec("BEGIN");
        if (full) {
            auto ic = conn.prepare("PRAGMA integrity_check(1)");
            const QString verdict = ic.step() ? ic.text(0) : QString();
            // No row from the check also counts as damaged, since the empty verdict is not ok.
            if (verdict != QLatin1String("ok")) {
                c.reason = damagedWords();
                c.detail = QStringLiteral("integrity check: %1").arg(verdict);
                return c;
            }
            // With from 0 and span 1000 this reports 200 once integrity is proved.
            if (progress) progress(from + span / 5, 1000);
        }
        if (counts) {
            const auto copied = tableCounts(conn);
            for (auto it = counts->begin(); it != counts->end(); ++it) {
                // A table absent from the copy reads as -1 so it can never match; the detail shows
                // it as 0 rows.
                if (copied.value(it.key(), -1) != it.value()) {
                    c.reason = QStringLiteral("The copy does not hold all the data.");
                    c.detail = QStringLiteral("%1: %2 of %3 rows")
                                   .arg(it.key())
                                   .arg(copied.value(it.key(), 0))
                                   .arg(it.value());
                    return c;
                }
            }
        }
        {
            auto s = conn.prepare("SELECT count(*) FROM sales");
            s.step();
            c.sales = s.int64(0);
        }
        conn.exec("COMMIT");
        if (full && current) {
            // The journal gets what is left of the span: from 200 up to 1000 when from is 0 and
            // span 1000.
            c.journal = checkSalesJournal(conn.handle(),
                                          stretch(progress, from + span / 5, span - span / 5));
            // A broken journal leaves ok false, with c.journal kept so callers can tell this case
            // from the others.
            if (!c.journal->intact()) {
                c.detail = c.journal->summary();
                return c;  // reason stays empty: only the journal is broken
            }
        }
        c.ok = true;
    } catch (const db::DbError& e) {
        // Errors after the first read: any flagged as corruption means damage here, whatever its
        // primary code.
        c.reason = e.isCorruption() ? damagedWords()
                                    : QStringLiteral("This file cannot be read as a backup.");
        c.detail = QString::fromUtf8(e.what());
    }
    return c;
}

}  // namespace backup_detail

// Checks a file from the outside in: whether it can be read, whether its header is a database's,
// then the full open check over the whole thousand. Failing to open it reads as unreadable, not as
// damaged.
BackupCheck BackupService::checkFile(const QString& path,
                                     const std::optional<QMap<QString, std::int64_t>>& counts,
                                     const BackupProgress& progress) {
    BackupCheck c;
    if (const auto problem = backup_detail::unreadableFile(path)) {
        c.reason = problem->reason;
        c.detail = problem->detail;
        return c;
    }
    if (!db::readFileHeader(path).isDatabase) {
        c.reason = QStringLiteral("This file is not a Kestrava backup.");
        c.detail = QStringLiteral("it is not a database");
        return c;
    }
    try {
        db::Connection conn = db::openForReading(path);
        return backup_detail::checkOpen(conn, counts, true, progress, 0, 1000);
    } catch (const db::DbError& e) {
        c.reason = QStringLiteral("This file cannot be read as a backup.");
        c.detail = QString::fromUtf8(e.what());
    }
    return c;
}

std::optional<QString> BackupService::schemaProblem(const QString& path) {
    db::Connection conn = db::openForReading(path);
    auto v = conn.prepare("PRAGMA user_version");
    // No row from user_version is taken as version 0. Unlike checkFile, database errors here reach
    // the caller.
    const int version = v.step() ? static_cast<int>(v.int64(0)) : 0;
    v.reset();
    const backup_detail::SchemaFindings found = backup_detail::checkSchema(conn, version);
    if (found.newerOwnTables)
        return QStringLiteral("its own tables are of a later version than this program's");
    if (!found.any()) return std::nullopt;
    return found.detail();
}

namespace backup_detail {

// Checks in order: not a folder, exists, a regular file, opens for reading; the first failure
// gives a reason for the user and a short detail. Folders come first since exists() holds for one
// and isFile() would give it the device message.
std::optional<FileProblem> unreadableFile(const QString& path) {
    const QFileInfo info(path);
    if (info.isDir())
        return FileProblem{QStringLiteral("%1 is a folder, not a backup file.")
                               .arg(QDir::toNativeSeparators(path)),
                           QStringLiteral("it is a folder")};
    if (!info.exists())
        return FileProblem{QStringLiteral("The file is no longer there."),
                           QStringLiteral("the file does not exist")};
    if (!info.isFile())
        return FileProblem{QStringLiteral("%1 is not a file that holds data (a device or a pipe).")
                               .arg(QDir::toNativeSeparators(path)),
                           QStringLiteral("it is not a regular file")};
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return FileProblem{QStringLiteral("%1 cannot be read: %2.")
                               .arg(QDir::toNativeSeparators(path), f.errorString()),
                           f.errorString()};
    return std::nullopt;
}

// For the list: reads a backup the way the check does, without the long parts.
void inspectBackup(BackupFile& f) {
    const db::FileHeader header = db::readFileHeader(f.path);
    // An identity already set on f is kept; only zero is filled from the header.
    if (f.identity == 0) f.identity = header.applicationId;
    if (!header.isDatabase) {
        // Named as this program names its backups: its first page is what was lost.
        f.problem = QStringLiteral("Damaged, cannot be used");
        return;
    }
    if (header.userVersion > kSchemaVersion) {
        f.problem = QStringLiteral("Made by a newer version of Kestrava");
        return;
    }
    try {
        db::Connection conn = db::openForReading(f.path);
        auto s = conn.prepare("SELECT count(*) FROM sales");
        if (s.step()) f.sales = s.int64(0);
        f.shopName = shopName(conn);
    } catch (const db::DbError& e) {
        f.problem = e.isCorruption() ? QStringLiteral("Damaged, cannot be used")
                                     : QStringLiteral("Cannot be read");
    }
}

}  // namespace backup_detail

}  // namespace kestrava
