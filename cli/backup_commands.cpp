// Backups and the sales journal check from the command line.
#include "cli/cli.h"
#include "cli/terminal.h"

#include "app/db/database_files.h"
#include "app/db/database_helper.h"
#include "app/db/sqlite.h"
#include "app/platform/platform.h"
#include "app/services/safety/backup_service.h"
#include "app/services/safety/day_close_check.h"
#include "app/services/safety/journal_check.h"
#include "app/services/safety/journal_fingerprint.h"
#include "app/services/safety/void_journal_check.h"

#include <QDir>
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

// Holds the journal against the fingerprint a cash-up slip printed.
int verifyFingerprint(const Context& ctx, const QString& path, const QString& text) {
    const auto printed = JournalFingerprint::parse(text);
    if (!printed)
        return ctx.usageError(QStringLiteral("--fingerprint takes LINES.VOIDS:HEX as the cash-up "
                                             "slip prints it (16 hex digits; LINES:HEX from "
                                             "older slips), not '%1'")
                                  .arg(text));
    const FingerprintCheck check = checkJournalFingerprintFile(path, *printed);
    out(check.text);
    return check.ok() ? kExitOk : kExitFailed;
}

// The sale_uuid index keeps a sale from being stored twice: a damaged one is a broken
// journal in the making, which the chain alone does not show.
bool salesIndexSound(const QString& path, const QString& shownPath) {
    try {
        db::Connection conn = db::openForReading(path);
        auto s = conn.prepare("PRAGMA integrity_check(sales)");
        QStringList problems;
        while (s.step() && problems.size() < 5) problems << s.text(0);
        if (problems == QStringList{QStringLiteral("ok")}) return true;
        err(QString::fromStdString(db::damagedFileMessage(
            shownPath.toStdString(), problems.join(QStringLiteral("; ")).toStdString())));
    } catch (const db::DbError& e) {
        err(QString::fromUtf8(e.what()));
    }
    return false;
}

// Checks the file read-only: nothing is written or created beside it, so a backup's checksum
// stays.
int runVerify(Context& ctx) {
    const auto fingerprint = ctx.takeOption("--fingerprint");
    const auto path = ctx.currentVersionFile();
    if (!path) return kExitFailed;
    if (!salesIndexSound(*path, ctx.dbPath)) return kExitFailed;
    if (fingerprint) return verifyFingerprint(ctx, *path, *fingerprint);
    db::Connection conn = db::openForReading(*path);
    const JournalReport lines =
        checkSalesJournal(conn.handle(), terminalProgress("Checking the sales journal"));
    const VoidJournalReport voids = checkVoidJournal(conn.handle());
    // Closes this device printed that the file lacks count as broken: the chain alone cannot
    // show the last closes removed.
    std::optional<std::int64_t> printed;
    if (const auto& prefs = platform().preferences)
        printed = highestPrintedClose(*prefs, readIdentity(conn));
    const DayCloseReport closes = checkDayCloses(conn, printed);
    out(lines.text());
    out(voids.text());
    // A file never closed says nothing of closes, as before there were any.
    if (closes.closes > 0 || !closes.intact()) out(closes.text());
    // A file with no void journal is verified on its lines alone.
    return lines.intact() && (!voids.present || voids.intact()) && closes.intact() ? kExitOk
                                                                                   : kExitFailed;
}

int runBackup(Context& ctx) {
    const QString dir = ctx.takeOption("--dir").value_or(BackupService::folder());
    // Opening it through the store brings an older file up to the current version first.
    DatabaseHelper::instance().database();
    const BackupResult r = BackupService(ctx.dbPath).backup(dir, terminalProgress("Backing up"));
    if (!r.ok) return ctx.failure(r.message);
    out(r.message);
    out(QDir::toNativeSeparators(r.path));
    return kExitOk;
}

// Works on the file itself: restoring is how a damaged one is mended.
int runRestore(Context& ctx) {
    const QString dir = ctx.takeOption("--dir").value_or(BackupService::folder());
    const bool otherShop = ctx.takeFlag("--other-shop");
    const QString file = ctx.args.first();
    const BackupResult r =
        BackupService(ctx.dbPath).restore(file, dir, otherShop, terminalProgress("Restoring"));
    if (!r.ok) {
        err(QStringLiteral("restore: %1").arg(r.message));
        if (r.otherShop)
            err(QStringLiteral("restore: to replace this database with it anyway, add --other-shop"));
        return kExitFailed;
    }
    out(r.message);
    return kExitOk;
}

QString backupRow(const BackupFile& f) {
    const QLocale c = QLocale::c();
    QStringList marks;
    const QString kept = BackupService::keptAsideWords(f);
    if (!kept.isEmpty()) marks << kept.left(1).toLower() + kept.mid(1);
    if (f.journalBrokenAt) marks << QStringLiteral("journal broken at line %1").arg(*f.journalBrokenAt);
    if (!f.problem.isEmpty() && f.problem != kept) marks << f.problem;
    return QStringLiteral("%1  %2  %3  %4%5")
        .arg(f.takenAt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")))
        .arg(c.formattedDataSize(f.sizeBytes, 1, QLocale::DataSizeTraditionalFormat), 9)
        .arg(f.sales ? QStringLiteral("%1 items sold").arg(*f.sales) : QStringLiteral("unreadable"), 17)
        .arg(QDir::toNativeSeparators(f.path))
        .arg(marks.isEmpty() ? QString() : QStringLiteral("  (%1)").arg(marks.join(QStringLiteral("; "))));
}

int runBackups(Context& ctx) {
    const QString dir = ctx.takeOption("--dir").value_or(BackupService::folder());
    const QList<BackupFile> files = BackupService::list(dir, true);
    if (files.isEmpty()) {
        out(QStringLiteral("No backups in %1").arg(QDir::toNativeSeparators(dir)));
        return kExitOk;
    }
    // This database's own first; other databases' (a second device syncing the same folder)
    // apart, by shop.
    const db::FileHeader header = db::readDatabaseHeader(ctx.dbPath);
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
    return kExitOk;
}

const Registration verifyReg{
    "verify",
    "verify [--fingerprint N.V:HEX]  check the sales and void journals and the day closes "
    "(exit 0 intact, 1 "
    "broken); with a cash-up slip's fingerprint, that they still hold what it printed",
    &runVerify, DatabaseUse::Unopened};
const Registration backupReg{"backup", "backup [--dir DIR]        take a verified backup now",
                             &runBackup};
const Registration restoreReg{
    "restore", "restore [--dir DIR] [--other-shop] FILE  replace the data with a good backup",
    &runRestore, DatabaseUse::Replaces};
const Registration backupsReg{"backups", "backups [--dir DIR]       list the backups", &runBackups,
                              DatabaseUse::None};

}  // namespace
}  // namespace kestrava::cli
