/*
 * Runs automatic backups one at a time on a worker thread, only after setAutoBackupsEnabled(true)
 * and only when the backup service says one is due. The running job's future is kept, so a second
 * start is refused and waitForAutoBackup can block on it.
 */
#include "app/shell/auto_backup.h"

#include "app/db/database_helper.h"
#include "app/platform/platform.h"

#include <QDateTime>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>

namespace kestrava {

namespace {
bool gEnabled = false;
QFuture<void> gRunning;

std::int64_t nowMs() {
    // A registered platform clock takes precedence over the system time.
    if (const auto& clock = platform().clock) return clock->nowMs();
    return QDateTime::currentMSecsSinceEpoch();
}
}  // namespace

void setAutoBackupsEnabled(bool enabled) {
    gEnabled = enabled;
}

void startAutoBackup(BackupTrigger trigger) {
    if (!gEnabled || gRunning.isRunning()) return;
    if (!BackupService::autoBackupDue(trigger, nowMs())) return;
    const QString dbPath = DatabaseHelper::instance().path();
    const QString folder = BackupService::folder();
    // The path and folder are read here on the calling thread and captured by value.
    gRunning = QtConcurrent::run([dbPath, folder] {
        try {
            // The result, good or bad, is kept for the BACKUPS card.
            BackupService(dbPath).backup(folder);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kestrava: automatic backup: %s\n", e.what());
        }
    });
}

void waitForAutoBackup() {
    gRunning.waitForFinished();
}

}  // namespace kestrava
