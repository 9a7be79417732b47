#pragma once

#include <QWidget>

class QLabel;

namespace kestrava {

// The administrator's home lines about backups: red when the last backup of this database
// failed, amber when none has reached another disk for 7 days. Hidden while all is well;
// refreshed when shown and after each automatic backup.
class BackupBanners : public QWidget {
    Q_OBJECT
  public:
    explicit BackupBanners(QWidget* parent = nullptr);
    void refresh();
    QLabel* failedLine() const { return failed_; }
    QLabel* otherDiskLine() const { return otherDisk_; }

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    QLabel* failed_;
    QLabel* otherDisk_;
};

}  // namespace kestrava
