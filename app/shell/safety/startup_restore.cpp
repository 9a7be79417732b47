/*
 * Runs the dialog that restores a damaged database at start, and the watcher that signs the window
 * out when another program replaced the database. In the dialog, restoreFromBackup reads the
 * backups under a busy dialog and asks pick_ for one, then asks confirm_. Both are replaceable
 * through setters and default to a file or backup list dialog and confirmRestore. It then restores
 * under busy work. Success keeps the restore's message and accepts. Failure shows the message in
 * red and leaves the dialog open for another try. watchForRestores polls signOutIfReplaced every
 * kWatchMs milliseconds.
 */
#include "app/shell/safety/startup_restore.h"
#include "app/db/database_files.h"

#include "app/db/database_helper.h"
#include "app/db/sqlite.h"
#include "app/screens/settings/settings_backup_cards.h"
#include "app/services/safety/backup_service.h"
#include "app/shell/kestrava_app.h"
#include "app/ui/guard.h"
#include "app/ui/snackbar.h"
#include "app/ui/widgets/widgets.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace kestrava {

namespace {
// Milliseconds between two looks for a replaced database.
constexpr int kWatchMs = 2000;
// How long, in milliseconds, the snack about a replaced database stays up.
constexpr int kReplacedMessageMs = 10000;

// The process's store when it works on `dbPath`: damage found after start leaves it open.
DatabaseHelper* storeOf(const QString& dbPath) {
    // Returns the process's store only when it works on this same path; otherwise nullptr is
    // handed to BackupService.
    try {
        DatabaseHelper& store = DatabaseHelper::instance();
        return store.path() == dbPath ? &store : nullptr;
    } catch (const std::logic_error&) {
        return nullptr;  // no store configured
    }
}
}  // namespace

StartupRestoreDialog::StartupRestoreDialog(QString dbPath, const QString& problem, QWidget* parent)
    : QDialog(parent), dbPath_(std::move(dbPath)) {
    setWindowTitle(QStringLiteral("The shop's data cannot be used"));
    setObjectName(QStringLiteral("startupRestore"));
    setMinimumWidth(520);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(22, 20, 22, 18);
    col->setSpacing(12);
    auto* heading = makeLabel(QStringLiteral("The shop's data is damaged"), "cardHeading", this);
    col->addWidget(heading);
    auto* text = makeLabel(
        QStringLiteral("Kestrava cannot work with its data file. Restore the most recent backup "
                       "to go on; the damaged file is kept in the backup folder, so nothing is "
                       "thrown away."),
        nullptr, this);
    text->setWordWrap(true);
    col->addWidget(text);
    auto* detail = makeLabel(problem, "muted", this);
    detail->setObjectName(QStringLiteral("startupProblem"));
    detail->setWordWrap(true);
    detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    col->addWidget(detail);
    error_ = makeLabel(QString(), "error", this);
    error_->setObjectName(QStringLiteral("startupRestoreError"));
    error_->setWordWrap(true);
    error_->hide();
    col->addWidget(error_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* quit = new QPushButton(QStringLiteral("Quit"), this);
    quit->setObjectName(QStringLiteral("Quit"));
    quit->setProperty("variant", "outlined");
    auto* restore = new QPushButton(QStringLiteral("Restore from a backup…"), this);
    restore->setObjectName(QStringLiteral("Restore from a backup…"));
    restore->setDefault(true);
    row->addWidget(quit);
    row->addWidget(restore);
    col->addLayout(row);

    // With no backups found in the folder, any file may be chosen in a file dialog; otherwise the
    // restore list is shown, given the damaged header's shop identity, or 0 when the header is not
    // a database's.
    pick_ = [this](QWidget* p, const QList<BackupFile>& backups) -> std::optional<QString> {
        if (backups.isEmpty()) {
            // Backups kept elsewhere (a USB drive): any file may be offered; it is checked.
            const QString file = QFileDialog::getOpenFileName(
                p, QStringLiteral("Choose a backup"), BackupService::folder(),
                QStringLiteral("Kestrava backups (*.db)"));
            // An empty path means the file dialog was cancelled.
            if (file.isEmpty()) return std::nullopt;
            return file;
        }
        const db::FileHeader header = db::readDatabaseHeader(dbPath_);
        RestoreBackupDialog dialog(backups, header.isDatabase ? header.applicationId : 0, p);
        if (dialog.exec() != QDialog::Accepted) return std::nullopt;
        return dialog.chosen();
    };
    confirm_ = [](QWidget* p, const QString& fileName) {
        return confirmRestore(p, fileName, QString());
    };
    connect(quit, &QPushButton::clicked, this, guarded(this, [this] { reject(); }));
    connect(restore, &QPushButton::clicked, this, guarded(this, [this] { restoreFromBackup(); }));
}

// The identity is read from the damaged file itself, each time this is called.
QList<BackupFile> StartupRestoreDialog::backups() const {
    // The damaged file's header may still say which shop it is; if not, nothing is sorted out.
    const db::FileHeader header = db::readDatabaseHeader(dbPath_);
    const std::int32_t own = header.isDatabase ? header.applicationId : 0;
    QList<BackupFile> mine;
    for (const BackupFile& f : BackupService::list(BackupService::folder(), true))
        if (own == 0 || f.identity == 0 || f.identity == own) mine << f;
    return mine;
}

void StartupRestoreDialog::restoreFromBackup() {
    QList<BackupFile> offered;
    // `offered` is captured by reference and read on the next line, so this relies on runBusyWork
    // returning only after the work is done.
    runBusyWork(this, QStringLiteral("Reading backups…"),
                [this, &offered] { offered = backups(); });
    const auto file = pick_(this, offered);
    // Cancelling either the choice or the confirmation returns with the dialog unchanged.
    if (!file || !confirm_(this, QFileInfo(*file).fileName())) return;
    BackupResult result;
    // Copies of the members, so that the work captures no `this`.
    const QString dbPath = dbPath_;
    const QString folder = BackupService::folder();
    // When the damaged file no longer says which shop it is, nothing can be asked.
    const db::FileHeader header = db::readDatabaseHeader(dbPath_);
    // True when the header is not a database's or carries identity 0; the restore gets this flag.
    const bool unknownShop = !header.isDatabase || header.applicationId == 0;
    DatabaseHelper* store = storeOf(dbPath_);
    runBusyWork(this, QStringLiteral("Restoring…"),
                [dbPath, store, folder, unknownShop, file = *file, &result](const BusyProgress& p) {
                    result = BackupService(dbPath, store).restore(file, folder, unknownShop, p);
                });
    // The dialog stays open, so another backup can be tried or Quit pressed.
    if (!result.ok) {
        error_->setText(result.message);
        error_->show();
        return;
    }
    // Kept for message(), for the caller to show once the window is up.
    message_ = result.message;
    accept();
}

bool signOutIfReplaced(KestravaApp& window) {
    // No look while busy work runs; a restore in this program is not taken for another's.
    if (busyWorkRunning()) return false;
    try {
        if (!replacedSinceLastLook(DatabaseHelper::instance())) return false;
    } catch (const std::exception&) {
        // Any failure of the check, such as no configured store, counts as not replaced.
        return false;
    }
    window.signOut();
    showSnack(&window,
              QStringLiteral("The shop's data was replaced by a restore in another program. "
                             "Sign in again."),
              SnackKind::Warning, kReplacedMessageMs);
    return true;
}

QTimer* watchForRestores(KestravaApp& window) {
    // Parented to the window, so the timer goes away with it; the guarded slot runs each look.
    auto* timer = new QTimer(&window);
    timer->setInterval(kWatchMs);
    QObject::connect(timer, &QTimer::timeout, &window,
                     guarded(&window, [&window] { signOutIfReplaced(window); }));
    timer->start();
    return timer;
}

}  // namespace kestrava
