#pragma once

#include "app/services/safety/backup_service.h"

#include <QObject>

class QThreadPool;

namespace kestrava {

// Automatic backups of the running program: off unless the program turns them on (tests and
// tools build the shell without them).
void setAutoBackupsEnabled(bool enabled);

// Starts a backup of the store on the safety thread when one is due for `trigger`, and returns
// at once; the till stays usable meanwhile. Does nothing while one is running. At start it
// first clears what killed backups and restores left behind.
void startAutoBackup(BackupTrigger trigger);

// Waits for a running automatic backup (before the program exits).
void waitForAutoBackup();

// The one thread of the start-up check and the automatic backups: a report or an import
// started meanwhile never waits behind them on the shared pool (two threads on a till).
QThreadPool* safetyThread();

// Emits finished() on the UI thread after each automatic backup, good or failed.
class AutoBackupNotifier : public QObject {
    Q_OBJECT
  public:
    static AutoBackupNotifier* instance();
  signals:
    void finished();
};

}  // namespace kestrava
