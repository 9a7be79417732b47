// Backups and the sales journal check from the command line.
#include "cli/cli.h"
#include "cli/terminal.h"

#include "app/db/database_helper.h"
#include "app/services/backup_service.h"
#include "app/services/journal_check.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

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

int runVerify(Context& ctx) {
    if (unexpected(ctx, "verify")) return 2;
    if (!openExisting(ctx, "verify")) return 2;
    const JournalReport report =
        checkSalesJournalFile(ctx.dbPath, terminalProgress("Checking the sales journal"));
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

int runRestore(Context& ctx) {
    const QString dir = ctx.takeOption("--dir").value_or(BackupService::folder());
    if (ctx.args.size() != 1) {
        err(QStringLiteral("usage: kestrava-cli [--db PATH] restore [--dir DIR] FILE"));
        return 2;
    }
    const QString file = ctx.args.first();
    if (!openExisting(ctx, "restore")) return 2;
    const BackupResult r =
        BackupService(ctx.dbPath)
            .restore(DatabaseHelper::instance(), file, dir, terminalProgress("Restoring"));
    if (!r.ok) {
        err(QStringLiteral("restore: %1").arg(r.message));
        return 1;
    }
    out(r.message);
    return 0;
}

int runBackups(Context& ctx) {
    const QString dir = ctx.takeOption("--dir").value_or(BackupService::folder());
    if (unexpected(ctx, "backups")) return 2;
    const QList<BackupFile> files = BackupService::list(dir, true);
    if (files.isEmpty()) {
        out(QStringLiteral("No backups in %1").arg(QDir::toNativeSeparators(dir)));
        return 0;
    }
    const QLocale c = QLocale::c();
    for (const BackupFile& f : files) {
        out(QStringLiteral("%1  %2  %3  %4%5")
                .arg(f.takenAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                .arg(c.formattedDataSize(f.sizeBytes, 1, QLocale::DataSizeTraditionalFormat), 9)
                .arg(f.sales ? QStringLiteral("%1 sales").arg(*f.sales)
                             : QStringLiteral("unreadable"),
                     14)
                .arg(QDir::toNativeSeparators(f.path))
                .arg(f.beforeRestore ? QStringLiteral("  (replaced by a restore)") : QString()));
    }
    return 0;
}

const Registration verifyReg{
    "verify", "verify                    check the sales journal (exit 0 intact, 1 broken)",
    &runVerify};
const Registration backupReg{"backup", "backup [--dir DIR]        take a verified backup now",
                             &runBackup};
const Registration restoreReg{
    "restore", "restore [--dir DIR] FILE  replace the data with a good backup", &runRestore};
const Registration backupsReg{"backups", "backups [--dir DIR]       list the backups", &runBackups,
                              DatabaseUse::None};

}  // namespace
}  // namespace kestrava::cli
