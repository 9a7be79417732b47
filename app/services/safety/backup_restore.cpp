// Restoring a backup in place, and the page copy shared with taking one.
#include "app/db/database_files.h"
#include "app/db/database_helper.h"
#include "app/platform/native/native_file.h"
#include "app/platform/platform.h"
#include "app/services/safety/internal/backup_internal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <thread>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#endif

namespace kestrava {

using namespace backup_detail;

namespace {

// Puts a file being written on the disk a few megabytes at a time. Left to the end, a copy of
// hundreds of megabytes is flushed in one go, and a sale committed meanwhile waits behind all
// of it (its own flush of the journal cannot finish before the copy's data is out).
class WritePacer {
  public:
    explicit WritePacer(const QString& path) {
#ifndef Q_OS_WIN
        if (!path.isEmpty())
            fd_ = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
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

BackupResult refused(std::int64_t at, const QString& message, const QString& detail = {}) {
    BackupResult r;
    r.atMs = at;
    r.message = message;
    if (!detail.isEmpty()) r.message += QStringLiteral(" (%1)").arg(detail);
    return r;
}

const QString& nothingChanged() {
    static const QString s = QStringLiteral("Nothing was changed.");
    return s;
}

bool isBusy(int rc) {
    const int primary = rc & 0xff;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Replaces `target` by `source` in one step.
bool replaceFile(const QString& source, const QString& target) {
    return native::replaceFile(source.toStdU16String(), target.toStdU16String());
}

// The current file and its -wal, byte for byte, under a backup name in `folder`: whatever
// state they are in, they are what the shop had. Empty with `error` set when it failed (and
// nothing is left).
QString copyAside(const QString& dbPath, const QString& folder, std::int32_t identity,
                  std::int64_t at, QString* error) {
    const QString path = freeBackupPath(folder, identity, at, QStringLiteral("-before-restore.db"));
    if (!copyFileDurably(dbPath, path, error)) return {};
    const QString wal = dbPath + QStringLiteral("-wal");
    if (QFileInfo(wal).size() > 0 && !copyFileDurably(wal, path + QStringLiteral("-wal"), error)) {
        QFile::remove(path);
        return {};
    }
    syncFolder(folder);
    return path;
}

// Folds a copied -wal into its file (a backup is one file in rollback-journal mode) and checks
// it. A copy that does not check is renamed as damaged, with its -wal, and kept; one whose only
// fault is its sales journal is named with the broken line.
QString settleCopyAside(const QString& path, const QString& folder, std::int32_t identity,
                        std::int64_t at, bool* damaged) {
    *damaged = false;
    try {
        db::Connection conn = openWritable(path);
        conn.exec("PRAGMA journal_mode = DELETE");
    } catch (const db::DbError&) {
        *damaged = true;
    }
    std::optional<std::int64_t> brokenAt;
    if (!*damaged) {
        try {
            db::Connection conn = db::openForReading(path);
            const BackupCheck c = checkOpen(conn, std::nullopt, true, {}, 0, 0);
            *damaged = !c.ok && !c.onlyJournalBroken();
            // Data whose only fault is its journal is the shop's data, not damaged: it says
            // where its journal breaks, as a backup would.
            if (c.onlyJournalBroken()) brokenAt = c.journal->firstBreak->position;
        } catch (const db::DbError&) {
            *damaged = true;
        }
    }
    if (!*damaged && !brokenAt) return path;
    const QString marked = freeBackupPath(
        folder, identity, at,
        *damaged ? QStringLiteral("-before-restore-damaged.db")
                 : QStringLiteral("-before-restore-journal-broken-at-%1.db").arg(*brokenAt));
    if (!QFile::rename(path, marked)) return path;
    QFile::rename(path + QStringLiteral("-wal"), marked + QStringLiteral("-wal"));
    QFile::remove(path + QStringLiteral("-shm"));
    syncFolder(folder);
    return marked;
}

// The private copy a restore works on, removed whatever happens.
struct WorkCopy {
    QString path;
    ~WorkCopy() {
        if (!path.isEmpty()) removeCopy(path);
    }
};

// Why nothing can be restored at `dbPath`, in words; nothing when the data can be replaced there
// (a file, or no file yet: a new computer).
std::optional<QString> placeProblem(const QString& dbPath) {
    const QFileInfo place(dbPath);
    const QString shown = QDir::toNativeSeparators(dbPath);
    if (place.exists() && !place.isFile())
        return QStringLiteral("There is no database at %1: it is a folder.").arg(shown);
    if (!place.absoluteDir().exists())
        return QStringLiteral("The folder of the database, %1, does not exist.")
            .arg(QDir::toNativeSeparators(place.absolutePath()));
    if (place.exists() && !place.isReadable())
        return QStringLiteral("The database file %1 cannot be read by this user.").arg(shown);
    if (place.exists() && !place.isWritable())
        return QStringLiteral("The database file %1 is read-only: it cannot be replaced.")
            .arg(shown);
    if (!QFileInfo(place.absolutePath()).isWritable())
        return QStringLiteral("The folder of the database, %1, cannot be written.")
            .arg(QDir::toNativeSeparators(place.absolutePath()));
    return std::nullopt;
}

// The identity the restored data carries: the backup's own when it is this shop's, or when no
// shop's data is here to tell (a new computer); the current file's for a backup from before
// identities; a new one for another shop's data over this one, so that the two shops' backups
// and times never mix.
std::int32_t identityAfterRestore(std::int32_t offered, std::int32_t live) {
    if (offered == 0) return live ? live : newIdentity();
    if (live == 0 || offered == live) return offered;
    return newIdentity();
}

struct Replacement {
    QString aside;                        // the data replaced, kept; empty when there was none
    std::optional<BackupResult> refusal;  // why nothing was restored
};

// Puts the checked copy in place of the data. Under one write lock on the current file: its
// copy aside, then the replacement; a write by another program waits for the lock and lands in
// the restored data, never in neither. A file too damaged for SQLite to lock (or none at all) is
// copied aside and replaced by a rename.
Replacement replaceData(const QString& dbPath, const QString& workPath, const QString& folder,
                        std::int32_t liveIdentity, std::int64_t at, const BackupProgress& progress) {
    Replacement out;
    QString error;
    auto refuse = [&](const QString& message) {
        out.refusal = refused(at, message);
        return out;
    };
    if (QFileInfo(dbPath).isFile()) {
        db::Connection source = db::openForReading(workPath);
        db::Connection target = openWritable(dbPath);
        sqlite3_exec(target.handle(), "PRAGMA synchronous = FULL", nullptr, nullptr, nullptr);
        sqlite3_backup* b = sqlite3_backup_init(target.handle(), "main", source.handle(), "main");
        if (!b)
            return refuse(QStringLiteral("The restore could not start: %1. %2")
                              .arg(QString::fromUtf8(sqlite3_errmsg(target.handle())),
                                   nothingChanged()));
        // No pages yet: this only takes the write lock (and fails on a file whose first page
        // is not a database's).
        int rc = sqlite3_backup_step(b, 0);
        for (int waits = 0; isBusy(rc) && waits < 500; ++waits) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            rc = sqlite3_backup_step(b, 0);
        }
        if (rc == SQLITE_OK) {
            out.aside = copyAside(dbPath, folder, liveIdentity, at, &error);
            if (out.aside.isEmpty()) {
                sqlite3_backup_finish(b);
                return refuse(QStringLiteral("The current data could not be saved first (%1), so "
                                             "nothing was restored.")
                                  .arg(error));
            }
            if (progress) progress(850, 1000);
            rc = sqlite3_backup_step(b, -1);
            sqlite3_backup_finish(b);
            if (rc != SQLITE_DONE)
                return refuse(QStringLiteral("The restore could not be completed (%1). %2 The "
                                             "current data was also kept as %3.")
                                  .arg(QString::fromUtf8(sqlite3_errstr(rc)), nothingChanged(),
                                       QFileInfo(out.aside).fileName()));
            return out;
        }
        sqlite3_backup_finish(b);
        const int primary = rc & 0xff;
        if (isBusy(rc))
            return refuse(QStringLiteral("The database is busy (%1). Close other programs using "
                                         "it and try again. %2")
                              .arg(QString::fromUtf8(sqlite3_errstr(rc)), nothingChanged()));
        if (primary == SQLITE_READONLY)
            return refuse(QStringLiteral("The database file %1 cannot be written (%2). %3")
                              .arg(QDir::toNativeSeparators(dbPath),
                                   QString::fromUtf8(sqlite3_errstr(rc)), nothingChanged()));
        if (primary != SQLITE_CORRUPT && primary != SQLITE_NOTADB)
            return refuse(QStringLiteral("The database file %1 could not be opened for the "
                                         "restore (%2). %3")
                              .arg(QDir::toNativeSeparators(dbPath),
                                   QString::fromUtf8(sqlite3_errstr(rc)), nothingChanged()));
        // Too damaged for SQLite to lock: no other program can be using it.
    }
    if (QFileInfo(dbPath).isFile()) {
        out.aside = copyAside(dbPath, folder, liveIdentity, at, &error);
        if (out.aside.isEmpty())
            return refuse(QStringLiteral("The current data could not be saved first (%1), so "
                                         "nothing was restored.")
                              .arg(error));
    }
    // The old -wal would be replayed into the restored file.
    for (const char* extra : {"-wal", "-shm", "-journal"})
        QFile::remove(dbPath + QString::fromLatin1(extra));
    if (!replaceFile(workPath, dbPath))
        return refuse(QStringLiteral("The restored file could not be put in place. %1%2")
                          .arg(nothingChanged(),
                               out.aside.isEmpty()
                                   ? QString()
                                   : QStringLiteral(" The current data was kept as %1.")
                                         .arg(QFileInfo(out.aside).fileName())));
    QFile::setPermissions(dbPath, QFile::ReadOwner | QFile::WriteOwner);
    syncFolder(QFileInfo(dbPath).absolutePath());
    return out;
}

}  // namespace

namespace backup_detail {

void copyDatabase(sqlite3* dest, sqlite3* source, const BackupProgress& progress, std::int64_t span,
                  const QString& destPath) {
    sqlite3_backup* b = sqlite3_backup_init(dest, "main", source, "main");
    if (!b) throw db::DbError(sqlite3_errcode(dest), sqlite3_errmsg(dest));
    WritePacer pacer(destPath);
    constexpr int kStepPages = 256;
    int rc = SQLITE_OK;
    int waits = 0;
    do {
        rc = sqlite3_backup_step(b, kStepPages);
        if (rc == SQLITE_OK) pacer.copied(kStepPages);
        if (progress) {
            const int total = sqlite3_backup_pagecount(b);
            if (total > 0) progress((total - sqlite3_backup_remaining(b)) * span / total, 1000);
        }
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
            if (++waits > 250) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(b);
    if (rc != SQLITE_DONE) {
        const int code = sqlite3_errcode(dest) != SQLITE_OK ? sqlite3_errcode(dest) : rc;
        throw db::DbError(
            code, sqlite3_errcode(dest) != SQLITE_OK ? sqlite3_errmsg(dest) : sqlite3_errstr(rc));
    }
}

}  // namespace backup_detail

BackupResult BackupService::restore(const QString& file, const QString& folder, bool otherShop,
                                    const BackupProgress& progress) {
    std::lock_guard lock(backupMutex());
    const std::int64_t at = clockNowMs();
    const QString name = QFileInfo(file).fileName();
    auto notRestored = [&](const QString& why, const QString& detail = {}) {
        return refused(
            at, QStringLiteral("%1 cannot be restored: %2 %3").arg(name, why, nothingChanged()),
            detail);
    };
    if (const auto problem = unreadableFile(file)) return notRestored(problem->reason);
    if (const auto problem = placeProblem(dbPath_))
        return refused(at, QStringLiteral("%1 %2").arg(*problem, nothingChanged()));

    // The current file is never opened through the store: it may be the damaged one. Its
    // identity is known only while its header reads.
    const bool liveExists = QFileInfo(dbPath_).isFile();
    const db::FileHeader live = db::readDatabaseHeader(dbPath_);
    const std::int32_t liveIdentity = live.isDatabase ? live.applicationId : 0;
    auto otherShopRefusal = [&] {
        BackupResult r = refused(
            at, QStringLiteral("%1 is a backup of another shop's database, not of this one. %2")
                    .arg(name, nothingChanged()));
        r.otherShop = true;
        return r;
    };
    const db::FileHeader offered = db::readFileHeader(file);
    if (!otherShop && liveIdentity && offered.applicationId &&
        offered.applicationId != liveIdentity)
        return otherShopRefusal();

    if (!QDir(folder).exists() &&
        (QDir::cleanPath(folder) != QDir::cleanPath(defaultFolder()) || !QDir().mkpath(folder)))
        return refused(at, QStringLiteral("The backup folder %1 does not exist, so the current "
                                          "data cannot be saved first. %2")
                               .arg(QDir::toNativeSeparators(folder), nothingChanged()));

    // 1. A private copy: what is checked is what is restored, whatever happens to the chosen
    // file meanwhile (a syncing folder may replace it).
    WorkCopy work;
    work.path = QFileInfo(dbPath_).absoluteDir().filePath(
        QStringLiteral(".kestrava-restore-%1.tmp").arg(QCoreApplication::applicationPid()));
    removeCopy(work.path);
    QString error;
    if (!copyFileDurably(file, work.path, &error))
        return refused(at, QStringLiteral("%1 could not be copied for checking: %2. %3")
                               .arg(name, error, nothingChanged()));
    if (offered.wal && QFileInfo(file + QStringLiteral("-wal")).size() > 0 &&
        !copyFileDurably(file + QStringLiteral("-wal"), work.path + QStringLiteral("-wal"), &error))
        return refused(at, QStringLiteral("%1 could not be copied for checking: %2. %3")
                               .arg(name, error, nothingChanged()));
    if (progress) progress(100, 1000);

    // 2. One file in rollback-journal mode, at this version, carrying the identity it keeps.
    if (!db::readFileHeader(work.path).isDatabase)
        return notRestored(QStringLiteral("This file is not a Kestrava backup."));
    std::int32_t offeredIdentity = 0;
    try {
        db::Connection conn = openWritable(work.path);
        conn.exec("PRAGMA journal_mode = DELETE");
        auto v = conn.prepare("PRAGMA user_version");
        v.step();
        const auto version = static_cast<int>(v.int64(0));
        v.reset();
        if (version >= 1 && version <= kSchemaVersion) {
            // Judged before it is brought up to date, as far as its version allows: nothing
            // planted in it runs, even in the copy.
            if (const auto bad = schemaRefusal(conn, version))
                return notRestored(bad->reason, bad->detail);
            bringUpToDate(conn, version);
        }
        offeredIdentity = readIdentity(conn);
        if (!otherShop && liveIdentity && offeredIdentity && offeredIdentity != liveIdentity)
            return otherShopRefusal();
        const std::int32_t kept = identityAfterRestore(offeredIdentity, liveIdentity);
        if (kept != offeredIdentity)
            conn.exec(("PRAGMA application_id = " + QByteArray::number(kept)).constData());
    } catch (const db::DbError& e) {
        return notRestored(e.isCorruption()
                               ? QStringLiteral("This backup is damaged and cannot be used. "
                                                "Choose an older backup.")
                               : QStringLiteral("This file cannot be read as a backup."),
                           QString::fromUtf8(e.what()));
    }

    // 3. The check, on the copy.
    BackupCheck check;
    {
        db::Connection conn = db::openForReading(work.path);
        check = checkOpen(conn, std::nullopt, true, progress, 100, 600);
    }
    if (!check.ok && !check.onlyJournalBroken()) return notRestored(check.reason, check.detail);

    // 4. The replacement, with this process's own store closed: a connection left open on a
    // file replaced by a rename would go on writing sales into the old, unlinked one.
    Replacement replaced;
    const auto replace = [&] {
        try {
            replaced = replaceData(dbPath_, work.path, folder, liveIdentity, at, progress);
        } catch (const db::DbError& e) {
            replaced.refusal = refused(
                at, QStringLiteral("The database file %1 could not be opened for the restore "
                                   "(%2). %3")
                        .arg(QDir::toNativeSeparators(dbPath_), QString::fromUtf8(e.what()),
                             nothingChanged()));
        }
    };
    if (store_)
        store_->whileClosed(replace);
    else
        replace();
    if (replaced.refusal) return *replaced.refusal;

    BackupResult r;
    r.ok = true;
    r.atMs = at;
    r.path = file;
    r.sales = check.sales;
    r.message = QStringLiteral("Restored %1 (%2 items sold).").arg(name).arg(check.sales);
    if (!replaced.aside.isEmpty()) {
        bool damaged = false;
        const QString aside = settleCopyAside(replaced.aside, folder, liveIdentity, at, &damaged);
        r.message += damaged ? QStringLiteral(" The data it replaced was damaged; it was kept "
                                              "as %1.")
                                   .arg(QFileInfo(aside).fileName())
                             : QStringLiteral(" The data it replaced was kept as %1.")
                                   .arg(QFileInfo(aside).fileName());
    }
    if (check.onlyJournalBroken())
        r.message += QStringLiteral(
                         " Its sales journal is broken at line %1, as it was when the "
                         "backup was taken.")
                         .arg(check.journal->firstBreak->position);
    if (!liveExists)
        r.message += QStringLiteral(
            " This computer now carries on with that shop's data: the computer the backup came "
            "from must not go on using its own copy.");
    else if (liveIdentity && offeredIdentity && offeredIdentity != liveIdentity)
        r.message += QStringLiteral(
            " It is kept as a shop of its own: its backups stay apart from those of the shop it "
            "came from.");
    if (progress) progress(1000, 1000);
    return r;
}

}  // namespace kestrava
