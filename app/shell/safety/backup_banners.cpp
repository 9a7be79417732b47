#include "app/shell/safety/backup_banners.h"
#include "app/db/database_files.h"

#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/services/safety/backup_service.h"
#include "app/shell/safety/auto_backup.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/guard.h"

#include <QDateTime>
#include <QLabel>
#include <QVBoxLayout>

namespace kestrava {

namespace {

QLabel* line(const QColor& colour, const char* name, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1; background: %2; border-left: 4px solid %1; "
                                        "padding: 8px 12px; font-size: 13px;")
                             .arg(colour.name(), AppTheme::surfaceHigh().name()));
    label->hide();
    return label;
}

}  // namespace

BackupBanners::BackupBanners(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("backupBanners"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    failed_ = line(AppTheme::error(), "backupFailedLine", this);
    otherDisk_ = line(AppTheme::amber(), "backupOtherDiskLine", this);
    col->addWidget(failed_);
    col->addWidget(otherDisk_);
    connect(AutoBackupNotifier::instance(), &AutoBackupNotifier::finished, this,
            guarded(this, [this] { refresh(); }));
    refresh();
}

void BackupBanners::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    refresh();
}

void BackupBanners::refresh() {
    // Read without the store's lock: an export may hold it for a minute, and this runs on the
    // window's thread when an automatic backup ends.
    std::optional<std::int32_t> known;
    try {
        known = lastKnownIdentity(DatabaseHelper::instance());
    } catch (const std::exception&) {
        // No store configured.
    }
    if (!known) {
        // Not open (yet): the database check says so in red when it cannot open.
        failed_->hide();
        otherDisk_->hide();
        layout()->setContentsMargins(0, 0, 0, 0);
        return;
    }
    const std::int32_t identity = *known;
    const LastBackup last = BackupService::lastBackup(identity);
    if (last.failedAtMs) {
        failed_->setText(QStringLiteral("The last backup failed (%1): %2 See Settings, BACKUPS.")
                             .arg(QDateTime::fromMSecsSinceEpoch(*last.failedAtMs)
                                      .toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                                  last.failedMessage));
    }
    failed_->setVisible(last.failedAtMs.has_value());
    const auto warning = BackupService::offDiskWarning(identity, clockNowMs());
    if (warning) otherDisk_->setText(*warning);
    otherDisk_->setVisible(warning.has_value());
    // Takes no room while all is well (hiding the whole widget would stop its showEvent).
    const bool any = last.failedAtMs.has_value() || warning.has_value();
    layout()->setContentsMargins(12, any ? 8 : 0, 12, 0);
}

}  // namespace kestrava
