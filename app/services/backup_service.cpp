/*
 * Copies the live SQLite database into a backup folder with SQLite's online backup, checks the
 * copy before it takes a backup's name, and writes a checked backup back over the live data. A
 * backup counts every table and copies the file inside one read transaction into a hidden partial
 * file. It then reopens that file to check its version, tables, row counts and, for regular
 * backups, integrity and sales journal, renames it, syncs the folder and prunes older regular
 * backups. Backups and restores share one process-wide mutex, and each regular backup's outcome
 * goes to the preferences for lastBackup and autoBackupDue.
 */
#include "app/services/backup_service.h"

#include "app/db/database_helper.h"
#include "app/db/sqlite.h"
#include "app/platform/platform.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kestrava {

namespace {

// One backup or restore at a time in this process: the automatic ones, "Back up now" and a
// restore all go through here.
std::mutex& backupMutex() {
    // backup() and restore() hold this for their whole run; copyAndCheck takes no lock, so restore
    // can call it while holding this non-recursive mutex.
    static std::mutex m;
    return m;
}

const QRegularExpression& backupName() {
    // Group 1 is the local time stamp, group 2 the optional sequence (absent means 1), group 3
    // marks a copy taken before a restore; kestrava-backup-<stamp>-3.db is sequence 3.
    static const QRegularExpression re(QStringLiteral(
        R"(^kestrava-backup-(\d{4}-\d{2}-\d{2}-\d{6})(?:-(\d+))?(-before-restore)?\.db$)"));
    return re;
}

// The leading dot keeps unfinished copies out of list(), whose pattern starts with
// kestrava-backup-, and hides them on Unix-like systems.
constexpr const char* kPartialPrefix = ".kestrava-backup-";
constexpr const char* kPartialSuffix = ".partial";
// Tables every database of this program has.
const char* const kRequiredTables[] = {
    "products", "business_settings", "sales",          "rates",     "expenses",
    "users",    "customers",         "credit_entries", "suppliers", "supplier_entries"};

// The registered clock when there is one, so the time stamps follow it; otherwise the system time.
std::int64_t nowMs() {
    if (const auto& clock = platform().clock) return clock->nowMs();
    return QDateTime::currentMSecsSinceEpoch();
}

db::Connection openDb(const QString& path, int flags) {
    sqlite3* handle = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &handle, flags, nullptr);
    db::Connection conn(handle);
    // The error text comes from the handle when the open produced one, else from the result code
    // alone.
    if (rc != SQLITE_OK)
        throw db::DbError(
            rc,
            QString::fromUtf8(handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc)).toStdString());
    sqlite3_extended_result_codes(handle, 1);
    // A statement on a locked database waits up to 5 s before reporting busy.
    sqlite3_busy_timeout(handle, 5000);
    return conn;
}

QByteArray quoted(const QString& identifier) {
    QString q = identifier;
    // Doubles embedded quotes so any table name works as an identifier: a"b becomes "a""b".
    q.replace('"', QStringLiteral("\"\""));
    return ('"' + q + '"').toUtf8();
}

// Rows of every table, read in the connection's current transaction.
QMap<QString, std::int64_t> tableCounts(db::Connection& conn) {
    QStringList tables;
    {
        // Tables named sqlite_... are SQLite's own and are left out of the counts.
        auto s = conn.prepare(
            "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%'");
        while (s.step()) tables << s.text(0);
    }
    QMap<QString, std::int64_t> counts;
    for (const QString& t : tables) {
        auto s = conn.prepare(("SELECT count(*) FROM " + quoted(t)).constData());
        s.step();
        counts.insert(t, s.int64(0));
    }
    return counts;
}

// Opens the folder itself and fsyncs it; on Windows this does nothing.
void syncFolder([[maybe_unused]] const QString& folder) {
#ifndef Q_OS_WIN
    // The rename is only durable once the folder's entry is on disk.
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
#endif
}

void removeCopy(const QString& path) {
    QFile::remove(path);
    // The side files SQLite may keep next to a database go with it.
    for (const char* extra : {"-journal", "-wal", "-shm"})
        QFile::remove(path + QString::fromLatin1(extra));
}

// Partial copies left by a backup that was killed; another process may still be writing a
// recent one, so only old ones go.
void removeStalePartials(const QDir& dir, std::int64_t now) {
    const QStringList partials =
        dir.entryList({QString::fromLatin1(kPartialPrefix) + '*'}, QDir::Files | QDir::Hidden);
    for (const QString& name : partials) {
        const QFileInfo info(dir.filePath(name));
        // An hour in milliseconds; QDir::Hidden is needed because the names start with a dot.
        if (info.lastModified().toMSecsSinceEpoch() < now - 3'600'000)
            QFile::remove(info.filePath());
    }
}

bool newerFirst(const BackupFile& a, const BackupFile& b) {
    // Within one second the sequence decides, so <stamp>-2.db sorts before <stamp>.db.
    if (a.takenAt != b.takenAt) return a.takenAt > b.takenAt;
    return a.sequence > b.sequence;
}

void recordLast(const BackupResult& r) {
    // Written for failures too, so lastBackup reports the last attempt and autoBackupDue times
    // from it, good or not; without preferences nothing is kept.
    const auto& prefs = platform().preferences;
    if (!prefs) return;
    prefs->setValue(BackupService::kLastAtKey, QVariant::fromValue<qint64>(r.atMs));
    prefs->setValue(BackupService::kLastOkKey, r.ok);
    prefs->setValue(BackupService::kLastMessageKey, r.message);
}

BackupResult failed(std::int64_t at, const QString& message) {
    // ok stays false and path empty; only the time and the words are set.
    BackupResult r;
    r.atMs = at;
    r.message = message;
    return r;
}

// A progress callback for one stretch [from, from + span) of the thousand.
JournalProgress stretch(const BackupProgress& progress, std::int64_t from, std::int64_t span) {
    if (!progress) return {};
    return [progress, from, span](std::int64_t done, std::int64_t total) {
        // Maps the inner done/total onto the stretch: from 520 with span 480, 50 of 100 done
        // reports 760 of 1000; an unknown total reports the stretch's start.
        progress(from + (total > 0 ? done * span / total : 0), 1000);
    };
}

// The checks of a backup; `full` adds integrity and the journal (a copy of the current data
// taken before a restore is kept even when those fail: it is what the shop had).
BackupCheck checkCopy(const QString& path, const std::optional<QMap<QString, std::int64_t>>& counts,
                      bool full, const BackupProgress& progress, std::int64_t from,
                      std::int64_t span) {
    BackupCheck c;
    if (!QFileInfo(path).isFile()) {
        c.reason = QStringLiteral("the file does not exist");
        return c;
    }
    try {
        db::Connection conn = openDb(path, SQLITE_OPEN_READONLY);
        try {
            // Touching sqlite_master makes a file that is not a database fail here with its own
            // reason, since opening does not read the file.
            conn.exec("SELECT count(*) FROM sqlite_master");
        } catch (const db::DbError& e) {
            c.reason = QStringLiteral("it is not a database (%1)").arg(QString::fromUtf8(e.what()));
            return c;
        }
        {
            auto v = conn.prepare("PRAGMA user_version");
            v.step();
            // The version stored in the file must equal this build's kSchemaVersion exactly, older
            // or newer.
            if (v.int64(0) != kSchemaVersion) {
                c.reason =
                    QStringLiteral("it is not a Kestrava database of this version (version %1)")
                        .arg(v.int64(0));
                return c;
            }
        }
        // Each of the ten required tables must exist; the first one missing is named in the
        // reason.
        for (const char* table : kRequiredTables) {
            auto t = conn.prepare("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
            t.bind(1, table);
            if (!t.step()) {
                c.reason = QStringLiteral("it is not a Kestrava database (it has no %1 table)")
                               .arg(QString::fromLatin1(table));
                return c;
            }
        }
        // The integrity check, the row counts and the sales count run in one read transaction, so
        // all three judge the same state of the file.
        conn.exec("BEGIN");
        if (full) {
            // The argument 1 stops at the first problem; a sound file answers the single row "ok".
            auto ic = conn.prepare("PRAGMA integrity_check(1)");
            const QString verdict = ic.step() ? ic.text(0) : QString();
            if (verdict != QLatin1String("ok")) {
                c.reason = QStringLiteral("its integrity check failed (%1)").arg(verdict);
                return c;
            }
            // The integrity check counts as the first fifth of this check's span.
            if (progress) progress(from + span / 5, 1000);
        }
        if (counts) {
            const auto copied = tableCounts(conn);
            for (auto it = counts->begin(); it != counts->end(); ++it) {
                // A table missing from the copy reads as -1, never matches and is reported as 0
                // rows; 118 of 120 sales rows fails with "sales: 118 of 120 rows". Tables only in
                // the copy are not compared.
                if (copied.value(it.key(), -1) != it.value()) {
                    c.reason = QStringLiteral("it does not hold all the data (%1: %2 of %3 rows)")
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
        if (full) {
            // The journal check gets the other four fifths of the span and runs on the raw handle
            // once the transaction has ended.
            c.journal = checkSalesJournal(conn.handle(),
                                          stretch(progress, from + span / 5, span - span / 5));
            if (!c.journal->intact()) {
                c.reason =
                    QStringLiteral("its sales journal is broken: %1").arg(c.journal->summary());
                return c;
            }
        }
        // Reached only when every step above passed; an exception from any of them, the open
        // included, becomes a cannot-be-read reason.
        c.ok = true;
    } catch (const std::exception& e) {
        c.reason = QStringLiteral("it cannot be read (%1)").arg(QString::fromUtf8(e.what()));
    }
    return c;
}

// Puts a file being written on the disk a few megabytes at a time. Left to the end, a copy of
// hundreds of megabytes is flushed in one go, and a sale committed meanwhile waits behind all
// of it (its own flush of the journal cannot finish before the copy's data is out).
class WritePacer {
  public:
    explicit WritePacer(const QString& path) {
#ifndef Q_OS_WIN
        // A descriptor of its own on the file, so it can be flushed while SQLite writes through
        // another; an empty path, as in a restore, or a failed open leaves pacing off.
        if (!path.isEmpty()) fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
#else
        (void)path;
#endif
    }
    ~WritePacer() {
#ifndef Q_OS_WIN
        if (fd_ >= 0) ::close(fd_);
#endif
    }
    WritePacer(const WritePacer&) = delete;
    WritePacer& operator=(const WritePacer&) = delete;

    // Flushes once 1024 pages have gathered, which is every fourth 256-page step of copyDatabase.
    void copied(int pages) {
        pages_ += pages;
        if (pages_ < kPagesPerFlush) return;
        pages_ = 0;
#ifndef Q_OS_WIN
        if (fd_ >= 0) ::fdatasync(fd_);
#endif
    }

  private:
    static constexpr int kPagesPerFlush = 1024;  // 4 MiB of 4 KiB pages
    int fd_ = -1;
    int pages_ = 0;
};

// Copies the database file at `source` into the database open on `dest`, consistently:
// the source is read in one transaction, so lines committed meanwhile are simply not in it.
// With `destPath`, the copy is put on the disk as it goes (see WritePacer).
void copyDatabase(sqlite3* dest, sqlite3* source, const BackupProgress& progress,
                  std::int64_t span, const QString& destPath = {}) {
    // Online backup from source's main database into dest's; a null result leaves the reason on
    // dest.
    sqlite3_backup* b = sqlite3_backup_init(dest, "main", source, "main");
    if (!b) throw db::DbError(sqlite3_errcode(dest), sqlite3_errmsg(dest));
    WritePacer pacer(destPath);
    constexpr int kStepPages = 256;
    int rc = SQLITE_OK;
    int waits = 0;
    do {
        rc = sqlite3_backup_step(b, kStepPages);
        // Only steps that leave pages still to copy count towards pacing.
        if (rc == SQLITE_OK) pacer.copied(kStepPages);
        if (progress) {
            const int total = sqlite3_backup_pagecount(b);
            // Pages done over the page count, scaled to span thousandths: 300 of 1200 pages with
            // span 400 reports 100.
            if (total > 0) progress((total - sqlite3_backup_remaining(b)) * span / total, 1000);
        }
        // A busy or locked database is retried every 20 ms, up to 250 times (about 5 s), then the
        // loop stops with that code.
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++waits > 250) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(b);
    // Anything but SQLITE_DONE throws, naming dest's error when it has one, otherwise the step's
    // own result, such as SQLITE_BUSY once the retries ran out.
    if (rc != SQLITE_DONE) {
        const int code = sqlite3_errcode(dest) != SQLITE_OK ? sqlite3_errcode(dest) : rc;
        throw db::DbError(
            code, sqlite3_errcode(dest) != SQLITE_OK ? sqlite3_errmsg(dest) : sqlite3_errstr(rc));
    }
}

}  // namespace

// --- folder and last result ---

QString BackupService::defaultFolder() {
    // Without a registered folders service the home folder takes the place of the documents
    // folder.
    const QString docs = platform().folders ? platform().folders->documentsDir() : QDir::homePath();
    return QDir(docs).filePath(QStringLiteral("Kestrava Backups"));
}

QString BackupService::folder() {
    const auto& prefs = platform().preferences;
    const QString chosen = prefs ? prefs->value(kFolderKey).toString() : QString();
    // An empty preference counts as no choice.
    return chosen.isEmpty() ? defaultFolder() : chosen;
}

void BackupService::setFolder(const QString& path) {
    if (const auto& prefs = platform().preferences) prefs->setValue(kFolderKey, path);
}

std::optional<LastBackup> BackupService::lastBackup() {
    const auto& prefs = platform().preferences;
    if (!prefs) return std::nullopt;
    const QVariant at = prefs->value(kLastAtKey);
    // No recorded time means no attempt on record, whatever the other two keys hold.
    if (!at.isValid()) return std::nullopt;
    return LastBackup{at.toLongLong(), prefs->value(kLastOkKey).toBool(),
                      prefs->value(kLastMessageKey).toString()};
}

bool BackupService::autoBackupDue(BackupTrigger trigger, std::int64_t now) {
    const auto last = lastBackup();
    if (!last) return true;
    // At start, due when the last attempt fell on another local calendar day; at close, due once
    // an hour has passed, so an attempt 59 minutes earlier makes it not due.
    if (trigger == BackupTrigger::Start)
        return QDateTime::fromMSecsSinceEpoch(last->atMs).date() !=
               QDateTime::fromMSecsSinceEpoch(now).date();
    return now - last->atMs >= 3'600'000;
}

// --- taking a backup ---

BackupService::BackupService(QString databasePath) : dbPath_(std::move(databasePath)) {}

BackupResult BackupService::backup(const QString& folder, const BackupProgress& progress) {
    // Holds the lock across copy, check and rotation, then records the outcome whether it
    // succeeded or not.
    std::lock_guard lock(backupMutex());
    BackupResult r = copyAndCheck(folder, false, progress);
    recordLast(r);
    return r;
}

BackupResult BackupService::copyAndCheck(const QString& folder, bool beforeRestore,
                                         const BackupProgress& progress) {
    const std::int64_t at = nowMs();
    if (folder.trimmed().isEmpty()) return failed(at, QStringLiteral("No backup folder is set."));
    QDir dir(folder);
    if (!dir.exists()) {
        // Only the default folder is made: a chosen one that is missing is usually a drive
        // that is not plugged in, and a copy on the computer itself would not be what was asked.
        const bool isDefault = QDir::cleanPath(folder) == QDir::cleanPath(defaultFolder());
        if (!isDefault || !QDir().mkpath(folder))
            return failed(at, QStringLiteral("The backup folder %1 does not exist. Choose another "
                                             "folder or connect the drive it is on.")
                                  .arg(QDir::toNativeSeparators(folder)));
        // Only a default folder made just now gets owner-only permissions.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    if (!QFileInfo(dbPath_).isFile())
        return failed(
            at,
            QStringLiteral("There is no database at %1.").arg(QDir::toNativeSeparators(dbPath_)));
    // Clears killed backups' leftovers first, with the same time as the stamp.
    removeStalePartials(dir, at);

    const QString stamp =
        QDateTime::fromMSecsSinceEpoch(at).toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    const QString suffix =
        beforeRestore ? QStringLiteral("-before-restore.db") : QStringLiteral(".db");
    // Within one second, numbers only go up: the newest backup must also sort newest.
    int sequence = 0;
    // Existing backups with this exact stamp, regular or before-restore, raise the start: if
    // <stamp>.db exists (sequence 1), the loop tries 2 and names the file <stamp>-2.db.
    for (const BackupFile& f : list(folder))
        if (f.takenAt.toString(QStringLiteral("yyyy-MM-dd-HHmmss")) == stamp)
            sequence = std::max(sequence, f.sequence);
    QString finalPath;
    // The existence test also steps past a taken name that list() did not parse.
    do {
        ++sequence;
        finalPath = sequence == 1
                        ? dir.filePath(QStringLiteral("kestrava-backup-") + stamp + suffix)
                        : dir.filePath(QStringLiteral("kestrava-backup-%1-%2%3")
                                           .arg(stamp)
                                           .arg(sequence)
                                           .arg(suffix));
    } while (QFileInfo::exists(finalPath));
    // The process id in the name keeps two processes backing up in the same second from sharing
    // one partial file.
    const QString partial = dir.filePath(QString::fromLatin1(kPartialPrefix) + stamp + '-' +
                                         QString::number(QCoreApplication::applicationPid()) +
                                         QString::fromLatin1(kPartialSuffix));
    {
        QFile f(partial);
        // NewOnly fails rather than reuse an existing file. The empty file is made here because
        // openDb below opens it without the create flag, and SQLite takes an empty file as an
        // empty database.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return failed(at, QStringLiteral("Cannot write in the backup folder %1: %2")
                                  .arg(QDir::toNativeSeparators(folder), f.errorString()));
        // The shop's books: readable by this user only.
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }

    BackupResult r;
    r.atMs = at;
    try {
        QMap<QString, std::int64_t> counts;
        {
            db::Connection source = openDb(dbPath_, SQLITE_OPEN_READONLY);
            db::Connection dest = openDb(partial, SQLITE_OPEN_READWRITE);
            // One read transaction over the counts and the copy: both see the same snapshot.
            source.exec("BEGIN");
            counts = tableCounts(source);
            // The copy fills thousandths 0 to 400 of the progress and flushes the partial file as
            // it goes.
            copyDatabase(dest.handle(), source.handle(), progress, 400, partial);
            source.exec("COMMIT");
            // The live file is in WAL mode; a backup is one self-contained file.
            dest.exec("PRAGMA journal_mode = DELETE");
        }
        // Thousandths 400 to 1000; the counts come from the same snapshot as the data, and a copy
        // taken before a restore gets only the quick checks and reports no progress here.
        const BackupCheck check = checkCopy(partial, counts, !beforeRestore, progress, 400, 600);
        if (!check.ok) {
            removeCopy(partial);
            return failed(at, QStringLiteral("The backup failed its check and was removed: %1. "
                                             "Earlier backups are untouched.")
                                  .arg(check.reason));
        }
        // In this function a file gets a backup's name only after its check passed.
        if (!QFile::rename(partial, finalPath)) {
            removeCopy(partial);
            return failed(
                at, QStringLiteral("Cannot name the backup %1 in %2.")
                        .arg(QFileInfo(finalPath).fileName(), QDir::toNativeSeparators(folder)));
        }
        syncFolder(folder);
        r.ok = true;
        r.path = finalPath;
        r.sales = check.sales;
    } catch (const std::exception& e) {
        removeCopy(partial);
        return failed(at, QStringLiteral("The backup could not be written to %1: %2")
                              .arg(QDir::toNativeSeparators(folder), QString::fromUtf8(e.what())));
    }

    // Before-restore copies rotate nothing; a regular backup prunes the folder's regular backups,
    // never the one just written, and counts what it removed.
    if (!beforeRestore) {
        for (const QString& victim : rotationVictims(list(folder)))
            if (QFileInfo(victim) != QFileInfo(r.path) && QFile::remove(victim)) ++r.rotatedAway;
    }
    r.message = QStringLiteral("Backup saved: %1 (%2 sales)")
                    .arg(QFileInfo(r.path).fileName())
                    .arg(r.sales);
    if (progress) progress(1000, 1000);
    return r;
}

BackupCheck BackupService::checkFile(const QString& path,
                                     const std::optional<QMap<QString, std::int64_t>>& counts,
                                     const BackupProgress& progress) {
    // A file checked from outside always gets the full check over the whole thousand.
    return checkCopy(path, counts, true, progress, 0, 1000);
}

// --- listing and rotation ---

QList<BackupFile> BackupService::list(const QString& folder, bool countSales) {
    QList<BackupFile> files;
    const QDir dir(folder);
    // A missing folder lists nothing rather than failing.
    if (!dir.exists()) return files;
    for (const QFileInfo& info :
         dir.entryInfoList({QStringLiteral("kestrava-backup-*.db")}, QDir::Files)) {
        const auto m = backupName().match(info.fileName());
        if (!m.hasMatch()) continue;
        BackupFile f;
        f.path = info.filePath();
        f.fileName = info.fileName();
        f.takenAt = QDateTime::fromString(m.captured(1), QStringLiteral("yyyy-MM-dd-HHmmss"));
        // A stamp the pattern accepts but that is no real time, such as month 13, is skipped.
        if (!f.takenAt.isValid()) continue;
        f.sequence = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
        f.beforeRestore = !m.captured(3).isEmpty();
        f.sizeBytes = info.size();
        if (countSales) {
            try {
                db::Connection conn = openDb(f.path, SQLITE_OPEN_READONLY);
                auto s = conn.prepare("SELECT count(*) FROM sales");
                // A file that cannot be opened or read is still listed, with sales left empty.
                if (s.step()) f.sales = s.int64(0);
            } catch (const std::exception&) {
                // Listed without a count: the check says why when it is chosen.
            }
        }
        files.append(f);
    }
    std::sort(files.begin(), files.end(), newerFirst);
    return files;
}

QStringList BackupService::rotationVictims(const QList<BackupFile>& backups) {
    QList<BackupFile> regular;
    for (const BackupFile& b : backups)
        if (!b.beforeRestore) regular.append(b);
    // Sorted again so the rule holds whatever the caller's order; walking newest first, the first
    // backup met on a day or in a week is that day's or week's newest.
    std::sort(regular.begin(), regular.end(), newerFirst);
    QSet<QDate> days;
    QSet<int> weeks;
    QStringList victims;
    for (qsizetype i = 0; i < regular.size(); ++i) {
        const QDate day = regular[i].takenAt.date();
        int weekYear = 0;
        const int week = day.weekNumber(&weekYear);
        // ISO week year and week folded into one number: week 3 of year Y is Y*100+3, so a week
        // that straddles the turn of a year keeps a single key.
        const int weekKey = weekYear * 100 + week;
        bool keep = i == 0;  // the newest good backup is never rotated away
        // Kept when it opens a new day while fewer than seven are held, or a new week while fewer
        // than eight are. Three backups on one day and none other keep only the newest: the other
        // two share its day and week.
        if (!days.contains(day) && days.size() < kDailyKept) {
            days.insert(day);
            keep = true;
        }
        if (!weeks.contains(weekKey) && weeks.size() < kWeeklyKept) {
            weeks.insert(weekKey);
            keep = true;
        }
        if (!keep) victims << regular[i].path;
    }
    return victims;
}

// --- restore ---

BackupResult BackupService::restore(DatabaseHelper& store, const QString& file,
                                    const QString& folder, const BackupProgress& progress) {
    // Held through the check, the safety copy and the copy, so no backup runs in between;
    // copyAndCheck is called directly because it takes no lock.
    std::lock_guard lock(backupMutex());
    const std::int64_t at = nowMs();
    // Thousandths 0 to 500 check the chosen file, with no row counts to compare.
    const BackupCheck check = checkCopy(file, std::nullopt, true, progress, 0, 500);
    if (!check.ok)
        return failed(at, QStringLiteral("%1 is not a good backup: %2. Nothing was changed.")
                              .arg(QFileInfo(file).fileName(), check.reason));

    // A before-restore copy: never rotated, spared the integrity and journal checks, with no
    // progress; neither it nor the restore is recorded as the last backup.
    const BackupResult safety = copyAndCheck(folder, true, {});
    if (!safety.ok)
        return failed(at,
                      QStringLiteral("The current data could not be saved first, so nothing was "
                                     "restored. %1")
                          .arg(safety.message));
    if (progress) progress(800, 1000);

    // Reached only after the file passed its check and the current data was saved.
    store.withExclusiveConnection([&](db::Connection& live) {
        db::Connection source = openDb(file, SQLITE_OPEN_READONLY);
        // One write transaction on the live file: all of the backup or none of it.
        copyDatabase(live.handle(), source.handle(), {}, 0);
    });
    if (progress) progress(1000, 1000);
    BackupResult r;
    r.ok = true;
    r.atMs = at;
    r.path = file;
    // The sales count is the one the check read from the restored file.
    r.sales = check.sales;
    r.message = QStringLiteral("Restored %1 (%2 sales). The data it replaced was kept as %3.")
                    .arg(QFileInfo(file).fileName())
                    .arg(check.sales)
                    .arg(QFileInfo(safety.path).fileName());
    return r;
}

}  // namespace kestrava
