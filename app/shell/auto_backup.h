#pragma once

#include "app/services/backup_service.h"

namespace kestrava {

// Automatic backups of the running program: off unless the program turns them on (tests and
// tools build the shell without them).
void setAutoBackupsEnabled(bool enabled);

// Starts a backup of the store on a worker thread when one is due for `trigger`, and returns
// at once; the till stays usable meanwhile. Does nothing while one is running.
void startAutoBackup(BackupTrigger trigger);

// Waits for a running automatic backup (before the program exits).
void waitForAutoBackup();

}  // namespace kestrava
