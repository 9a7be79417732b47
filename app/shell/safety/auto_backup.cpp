/*
 * Runs automatic backups one at a time on a dedicated single-thread pool. startAutoBackup decides
 * on the calling thread whether anything is to be done, then hands only the path, folder and two
 * flags to a task on safetyThread(). gRunning holds that task, so a second call while it runs
 * returns at once, and waitForAutoBackup can block on it. When a backup was due, the task posts
 * finished() to the notifier through a queued call. gEnabled gates everything and stays false
 * until setAutoBackupsEnabled(true).
 */
#include "app/shell/safety/auto_backup.h"
#include "app/db/database_files.h"

#include "app/db/database_helper.h"
#include "app/platform/platform.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFuture>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>

namespace kestrava {

namespace {
bool gEnabled = false;
QFuture<void> gRunning;

}  // namespace

// Created on first use and never deleted; an expiry timeout of -1 keeps its one thread alive
// between jobs, and jobs queued on it run strictly one after another.
QThreadPool* safetyThread() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return pool;
}

// Made once; when an application exists the notifier is moved to its thread, so queued finished()
// calls are delivered there.
AutoBackupNotifier* AutoBackupNotifier::instance() {
    static auto* notifier = [] {
        auto* n = new AutoBackupNotifier;
        if (auto* app = QCoreApplication::instance()) n->moveToThread(app->thread());
        return n;
    }();
    return notifier;
}

void setAutoBackupsEnabled(bool enabled) {
    gEnabled = enabled;
}

void startAutoBackup(BackupTrigger trigger) {
    // A default QFuture, before the first backup, is not running, so the first call goes on.
    if (!gEnabled || gRunning.isRunning()) return;
    auto& store = DatabaseHelper::instance();
    // On the window's thread: the identity as last read, the store's lock only when never read.
    const auto known = lastKnownIdentity(store);
    const std::int32_t identity = known ? *known : databaseIdentity(store);
    const bool due = BackupService::autoBackupDue(trigger, clockNowMs(), identity);
    const bool start = trigger == BackupTrigger::Start;
    // At Start the task runs even when no backup is due, only to clear leftovers.
    if (!due && !start) return;
    const QString dbPath = store.path();
    const QString folder = BackupService::folder();
    // Makes the notifier, and moves it to the application's thread, before the task that posts to
    // it can run.
    AutoBackupNotifier::instance();
    gRunning = QtConcurrent::run(safetyThread(), [dbPath, folder, due, start] {
        try {
            BackupService service(dbPath);
            // Half copies of killed backups are tens of megabytes each.
            if (start) service.clearLeftovers(folder);
            // The result, good or bad, is kept for the BACKUPS card and the home.
            if (due) service.backup(folder);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "kestrava: automatic backup: %s\n", e.what());
        }
        // A start-only cleanup posts nothing, and nothing is posted once no application exists.
        if (due && QCoreApplication::instance())
            QMetaObject::invokeMethod(AutoBackupNotifier::instance(),
                                      &AutoBackupNotifier::finished, Qt::QueuedConnection);
    });
}

void waitForAutoBackup() {
    gRunning.waitForFinished();
}

}  // namespace kestrava
