#pragma once

#include <QDialog>
#include <QFrame>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

class QLabel;
class QListView;
class QPushButton;
class QStandardItemModel;

namespace kestrava {

struct BackupFile;

// Asks whether to replace all current data with `fileName` (Cancel, then Restore); a backup of
// another shop's database (`otherShop` names it) is said plainly.
bool confirmRestore(QWidget* parent, const QString& fileName, const QString& otherShop);

// The settings card "BACKUPS": where backups go, "Back up now", the last result and
// "Restore from backup…". Works on the store's own file; needs nothing but a parent.
class BackupCard : public QFrame {
    Q_OBJECT
  public:
    explicit BackupCard(QWidget* parent = nullptr);

    // The folder chooser; the system's folder dialog unless replaced (tests).
    using FolderPicker =
        std::function<std::optional<QString>(QWidget* parent, const QString& current)>;
    void setFolderPicker(FolderPicker picker) { pickFolder_ = std::move(picker); }
    // Picks the backup to restore from a list; the list dialog unless replaced (tests).
    using BackupPicker =
        std::function<std::optional<QString>(QWidget* parent, const QList<BackupFile>& backups)>;
    void setBackupPicker(BackupPicker picker) { pickBackup_ = std::move(picker); }
    // Asks before the data is replaced; a question dialog unless replaced (tests). `otherShop`
    // names the shop when the backup is another database's.
    using Confirm = std::function<bool(QWidget* parent, const QString& fileName,
                                       const QString& otherShop)>;
    void setConfirm(Confirm confirm) { confirm_ = std::move(confirm); }

    void refresh();

  private:
    void chooseFolder();
    void backUpNow();
    void restoreFromBackup();

    QLabel* folder_;
    QLabel* last_;
    QLabel* failed_;
    QLabel* ahead_;
    FolderPicker pickFolder_;
    BackupPicker pickBackup_;
    Confirm confirm_;
};

// The list of backups to restore from: date, size and number of sales of each, what is wrong
// with those that cannot be used (they cannot be chosen). This database's regular backups come
// first, newest taken first, and the newest usable one is chosen; the copies restores kept and
// other databases' backups (with their shop's name) are listed apart. `ownIdentity` 0: every
// backup counts as this database's.
class RestoreBackupDialog : public QDialog {
    Q_OBJECT
  public:
    RestoreBackupDialog(const QList<BackupFile>& backups, std::int32_t ownIdentity = 0,
                        QWidget* parent = nullptr);
    // The chosen file; none when cancelled.
    std::optional<QString> chosen() const { return chosen_; }
    QListView* list() const { return list_; }

  private:
    void accept() override;
    QListView* list_;
    QStandardItemModel* model_;
    QLabel* error_;
    std::optional<QString> chosen_;
};

// The settings card "SALES JOURNAL": "Check now" replays the sales hash chain and shows the
// result, which is kept for the next visit.
class JournalCard : public QFrame {
    Q_OBJECT
  public:
    static constexpr const char* kLastAtKey = "journal_last_check_at_ms";
    static constexpr const char* kLastOkKey = "journal_last_check_ok";
    static constexpr const char* kLastTextKey = "journal_last_check_text";

    explicit JournalCard(QWidget* parent = nullptr);
    void refresh();

  private:
    void checkNow();
    QLabel* last_;
};

}  // namespace kestrava
