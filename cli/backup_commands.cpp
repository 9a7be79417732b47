// Backups and the sales journal check from the command line.
#include "cli/cli.h"
#include "app/db/database_files.h"
#include "cli/terminal.h"

#include "app/db/database_helper.h"
#include "app/db/sqlite.h"
#include "app/services/backup_service.h"
#include "app/services/journal_check.h"
#include "app/services/journal_fingerprint.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

#include <cstdio>

namespace kestrava::cli {
namespace {

// A percentage on the terminal while long work runs; nothing when stderr is not a terminal.
BackupProgress terminalProgress(const char* label) {
    if (!stderrIsTerminal()) return {};
    return [label, last = -1](std::int64_t done, std::int64_t total) mutable {
        const int pct = total > 0 ? static_cast<int>(done * 100 / total) : 0;
        if (pct == last) return;
        last = pct;
        std::fprintf(stderr, "\r%s %d%%%s", label, pct, pct >= 100 ? "\n" : "");
        std::fflush(stderr);
    };
}

bool unexpected(Context& ctx, const char* command) {
    if (ctx.args.isEmpty()) return false;
    err(QStringLiteral("%1: unexpected argument '%2'")
            .arg(QString::fromLatin1(command), ctx.args.first()));
    return true;
}

// The database must exist: these commands never create one. Opening it through the store
// brings an older file up to the current version first.
bool openExisting(const Context& ctx, const char* command) {
    if (!QFileInfo(ctx.dbPath).isFile()) {
        err(QStringLiteral("%1: there is no database at %2")
                .arg(QString::fromLatin1(command), ctx.dbPath));
        return false;
    }
    DatabaseHelper::instance().database();
    return true;
}

// Holds the journal against the fingerprint a cash-up slip printed.
int verifyFingerprint(const QString& dbPath, const QString& text) {
    const auto printed = JournalFingerprint::parse(text);
    if (!printed) {
        err(QStringLiteral("verify: --fingerprint takes LINES:HEX as the cash-up slip prints it "
                           "(16 hex digits), not '%1'").arg(text));
        return 2;
    }
    const FingerprintCheck check = checkJournalFingerprintFile(dbPath, *printed);
    out(check.text);
    return check.matches ? 0 : 1;
}

bool mustExist(const Context& ctx, const char* command) {
    if (QFileInfo(ctx.dbPath).isFile()) return true;
    err(QStringLiteral("%1: there is no database at %2")
            .arg(QString::fromLatin1(command), ctx.dbPath));
    return false;
}

// Checks the file read-only: nothing is written or created beside it, so a backup's checksum
// stays. An older version is checked on an upgraded private copy.
int runVerify(Context& ctx) {
    const auto fingerprint = ctx.takeOption("--fingerprint");
    if (unexpected(ctx, "verify")) return 2;
    if (!mustExist(ctx, "verify")) return 2;
    QString path = ctx.dbPath;
    QTemporaryDir scratch;
    const db::FileHeader header = db::readFileHeader(path);
    if (header.isDatabase && header.userVersion >= 1 && header.userVersion < kSchemaVersion) {
        const QString copy = scratch.filePath(QStringLiteral("verify.db"));
        const QString wal = path + QStringLiteral("-wal");
        if (!scratch.isValid() || !QFile::copy(path, copy) ||
            (QFile::exists(wal) && !QFile::copy(wal, copy + QStringLiteral("-wal")))) {
            err(QStringLiteral("verify: cannot make a private copy of %1 to bring it up to date")
                    .arg(path));
            return 2;
        }
        sqlite3* handle = nullptr;
        const int rc =
            sqlite3_open_v2(copy.toUtf8().constData(), &handle, SQLITE_OPEN_READWRITE, nullptr);
        db::Connection conn(handle);
        if (rc != SQLITE_OK) conn.fail(rc);
        bringUpToDate(conn, header.userVersion);
        path = copy;
    }
    // The sale_uuid index keeps a sale from being stored twice: a damaged one is a broken
    // journal in the making, which the chain alone does not show.
    try {
        db::Connection conn = db::openForReading(path);
        auto s = conn.prepare("PRAGMA integrity_check(sales)");
        QStringList problems;
        while (s.step() && problems.size() < 5) problems << s.text(0);
        if (problems != QStringList{QStringLiteral("ok")}) {
            err(QString::fromStdString(db::damagedFileMessage(
                ctx.dbPath.toStdString(), problems.join(QStringLiteral("; ")).toStdString())));
            return 1;
        }
    } catch (const db::DbError& e) {
        err(QString::fromUtf8(e.what()));
        return 1;
    }
    if (fingerprint) return verifyFingerprint(path, *fingerprint);
    const JournalReport report =
        checkSalesJournalFile(path, terminalProgress("Checking the sales journal"));
    out(report.text());
    return report.intact() ? 0 : 1;
}

int runBackup(Context& ctx) {
    const QString dir = ctx.takeOption("--dir").value_or(BackupService::folder());
    if (unexpected(ctx, "backup")) return 2;
    if (!openExisting(ctx, "backup")) return 2;
    const BackupResult r = BackupService(ctx.dbPath).backup(dir, terminalProgress("Backing up"));
    if (!r.ok) {
        err(QStringLiteral("backup: %1").arg(r.message));
        return 1;
    }
    out(r.message);
    out(QDir::toNativeSeparators(r.path));
    return 0;
}

// Never opens the current file through the store: restoring is how a damaged one is mended.
int runRestore(Context& ctx) {
    const QString dir = ctx.takeOption("--dir").value_or(BackupService::folder());
    const bool otherShop = ctx.takeFlag("--other-shop");
    if (ctx.args.size() != 1) {
        err(QStringLiteral("usage: kestrava-cli [--db PATH] restore [--dir DIR] [--other-shop] FILE"));
        return 2;
    }
    const QString file = ctx.args.first();
    if (!mustExist(ctx, "restore")) return 2;
    const BackupResult r =
        BackupService(ctx.dbPath).restore(file, dir, otherShop, terminalProgress("Restoring"));
    if (!r.ok) {
        err(QStringLiteral("restore: %1").arg(r.message));
        if (r.otherShop)
            err(QStringLiteral("restore: to replace this database with it anyway, add --other-shop"));
        return 1;
    }
    out(r.message);
    return 0;
}

QString backupRow(const BackupFile& f) {
    const QLocale c = QLocale::c();
    QStringList marks;
    if (f.beforeRestore) marks << QStringLiteral("replaced by a restore");
    if (f.journalBrokenAt) marks << QStringLiteral("journal broken at line %1").arg(*f.journalBrokenAt);
    if (!f.problem.isEmpty()) marks << f.problem;
    return QStringLiteral("%1  %2  %3  %4%5")
        .arg(f.takenAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
        .arg(c.formattedDataSize(f.sizeBytes, 1, QLocale::DataSizeTraditionalFormat), 9)
        .arg(f.sales ? QStringLiteral("%1 sales").arg(*f.sales) : QStringLiteral("unreadable"), 14)
        .arg(QDir::toNativeSeparators(f.path))
        .arg(marks.isEmpty() ? QString() : QStringLiteral("  (%1)").arg(marks.join(QStringLiteral("; "))));
}

int runBackups(Context& ctx) {
    const QString dir = ctx.takeOption("--dir").value_or(BackupService::folder());
    if (unexpected(ctx, "backups")) return 2;
    const QList<BackupFile> files = BackupService::list(dir, true);
    if (files.isEmpty()) {
        out(QStringLiteral("No backups in %1").arg(QDir::toNativeSeparators(dir)));
        return 0;
    }
    // This database's own first; other databases' (a second device syncing the same folder)
    // apart, by shop.
    const db::FileHeader header = db::readFileHeader(ctx.dbPath);
    const std::int32_t own = header.isDatabase ? header.applicationId : 0;
    QList<BackupFile> others;
    for (const BackupFile& f : files) {
        if (own && f.identity && f.identity != own)
            others << f;
        else
            out(backupRow(f));
    }
    if (!others.isEmpty()) {
        out(QString());
        out(QStringLiteral("Backups of other databases (restoring one needs --other-shop):"));
        for (const BackupFile& f : others)
            out(QStringLiteral("%1  [%2]").arg(backupRow(f), f.shopName.isEmpty() ? QStringLiteral("shop unknown") : f.shopName));
    }
    return 0;
}

const Registration verifyReg{
    "verify",
    "verify [--fingerprint N:HEX]  check the sales journal (exit 0 intact, 1 broken); with a "
    "cash-up slip's fingerprint, that the journal still holds that line",
    &runVerify};
const Registration backupReg{"backup", "backup [--dir DIR]        take a verified backup now",
                             &runBackup};
const Registration restoreReg{
    "restore", "restore [--dir DIR] [--other-shop] FILE  replace the data with a good backup",
    &runRestore};
const Registration backupsReg{"backups", "backups [--dir DIR]       list the backups", &runBackups,
                              DatabaseUse::None};

}  // namespace
}  // namespace kestrava::cli
