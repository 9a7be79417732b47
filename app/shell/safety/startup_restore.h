#pragma once

#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QTimer;

namespace kestrava {

struct BackupFile;
class KestravaApp;

// Shown before anything else when the program starts on a database that cannot be opened or
// fails its check: "Restore from a backup…" offers this shop's backups, newest first (all of
// them when the damaged file no longer says which shop it is). The damaged file is kept in the
// backup folder by the restore. Accepted once a backup was restored.
class StartupRestoreDialog : public QDialog {
    Q_OBJECT
  public:
    StartupRestoreDialog(QString dbPath, const QString& problem, QWidget* parent = nullptr);

    // Picks a backup; the restore list unless replaced (tests). Gets this shop's backups.
    using BackupPicker =
        std::function<std::optional<QString>(QWidget* parent, const QList<BackupFile>& backups)>;
    void setBackupPicker(BackupPicker picker) { pick_ = std::move(picker); }
    using Confirm = std::function<bool(QWidget* parent, const QString& fileName)>;
    void setConfirm(Confirm confirm) { confirm_ = std::move(confirm); }

    // What the restore said (shown to the user once the window is up).
    const QString& message() const { return message_; }
    // This shop's backups in the backup folder, newest first.
    QList<BackupFile> backups() const;

  private:
    void restoreFromBackup();
    QString dbPath_;
    QLabel* error_;
    BackupPicker pick_;
    Confirm confirm_;
    QString message_;
};

// Signs the window out when another program replaced the database (a restore from the command
// line): every screen holds copies of the old data. Checked every 2 s while nothing is busy.
QTimer* watchForRestores(KestravaApp& window);
// One look, as the timer takes it; true when the window was signed out.
bool signOutIfReplaced(KestravaApp& window);

}  // namespace kestrava
