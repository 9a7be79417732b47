// The owner's safety net: the BACKUPS and SALES JOURNAL cards, the restore list and the cash-up.
#include "tools/screenshots/shooter.h"
#include "app/db/database_files.h"

#include "app/db/database_helper.h"
#include "app/screens/reports/cashup_screen.h"
#include "app/screens/settings/settings_backup_cards.h"
#include "app/platform/platform.h"
#include "app/services/safety/backup_service.h"
#include "app/shell/safety/backup_banners.h"
#include "app/shell/kestrava_app.h"
#include "app/shell/safety/startup_restore.h"
#include "app/ui/navigation.h"
#include "app/ui/screen.h"
#include "app/ui/widgets/widgets.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace shots {

namespace {

// The two cards on a plain scrolling page, as the settings screen will hold them.
class CardsPage : public Screen {
  public:
    // Builds a title bar over a scroll area that takes all the remaining height (stretch 1); the
    // two cards sit in one column, and the closing stretch keeps them at the top when the page is
    // taller than they are. setWidgetResizable makes the inner page follow the scroll area's
    // width.
    CardsPage() {
        auto* root = new QVBoxLayout(this);
        root->setContentsMargins(0, 0, 0, 0);
        root->setSpacing(0);
        root->addWidget(makeTitleBar(QStringLiteral("Backups and journal"), this));
        auto* scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* page = new QWidget(scroll);
        auto* col = new QVBoxLayout(page);
        col->setContentsMargins(20, 12, 20, 20);
        col->setSpacing(12);
        backups = new BackupCard(page);
        journal = new JournalCard(page);
        col->addWidget(backups);
        col->addWidget(journal);
        col->addStretch();
        scroll->setWidget(page);
        root->addWidget(scroll, 1);
    }
    // Public so shootBackups can click the buttons inside each card by name and swap the backup
    // card's folder picker.
    BackupCard* backups;
    JournalCard* journal;
};

// A backup whose pages are gone, and one of the owner's computer syncing the same folder.
void addBadAndForeignBackups(const ShotContext& context) {
    // Copies the first listed backup under a name carrying this database's identity tag, then
    // overwrites everything after the first 4096 bytes with zeros; a 20480-byte copy gets 16384
    // zero bytes from offset 4096. If the folder holds no backup yet, no damaged copy is made,
    // which is why shootBackups clicks "Back up now" before calling this.
    const QString folder = BackupService::folder();
    const QList<BackupFile> mine = BackupService::list(folder);
    if (!mine.isEmpty()) {
        const QString bad = QDir(folder).filePath(
            QStringLiteral("kestrava-backup-%1-2026-01-05-090000.db")
                .arg(BackupService::identityTag(databaseIdentity(DatabaseHelper::instance()))));
        if (QFile::copy(mine.first().path, bad)) {
            QFile f(bad);
            if (f.open(QIODevice::ReadWrite)) {
                f.seek(4096);
                f.write(QByteArray(static_cast<int>(f.size() - 4096), '\0'));
            }
        }
    }
    // A second database in the scratch folder with its own business name, backed up into the same
    // folder, so the restore list also shows a backup of another identity. The inner scope ends
    // `books` before BackupService reads the file.
    const QString owner = QDir(context.scratch).filePath(QStringLiteral("owner.db"));
    {
        DatabaseHelper books(owner);
        BusinessSettings settings;
        settings.businessName = QStringLiteral("Moyo Wholesale (owner)");
        books.saveBusinessSettings(settings);
    }
    BackupService(owner).backup(folder);
}

// Finds a button by object name anywhere under `w`; when none matches, nothing is clicked, but the
// 100 ms settle still runs.
void click(QWidget* w, const QString& name) {
    if (auto* b = w->findChild<QPushButton*>(name)) b->click();
    settle(100);
}

// The restore list once a restore has run: the backup first and chosen, what the restore
// replaced apart, in words. The shop's data is the same before and after (a backup of this
// moment is restored), so the pictures after these are unchanged.
void shootRestoreListAfterRestore(Shooter& shooter, KestravaApp& window) {
    // Takes a backup of this moment and restores it only if that backup succeeded, so the shop's
    // data is unchanged while the list now reflects a completed restore.
    DatabaseHelper& store = DatabaseHelper::instance();
    const QString folder = BackupService::folder();
    const BackupResult now = BackupService(store.path()).backup(folder);
    if (now.ok) BackupService(store.path(), &store).restore(now.path, folder);
    const QSize original = window.size();
    // One modal shot per size, named for example "57c_restore_list_after_restore_1024x600".
    for (const QSize size : {QSize(1024, 600), QSize(1366, 768)}) {
        window.resize(size);
        settle();
        shooter.shotModal(
            QStringLiteral("57c_restore_list_after_restore_%1x%2").arg(size.width()).arg(size.height()),
            [&] {
                // The dialog is built inside the lambda, so the list is read from the folder as it
                // stands after the restore.
                RestoreBackupDialog dialog(BackupService::list(folder, true),
                                           databaseIdentity(store), &window);
                dialog.exec();
            });
    }
    // Puts back the size the window had before, so later groups start from it.
    window.resize(original);
    settle();
}

}  // namespace

// Order matters: "Back up now" must run before addBadAndForeignBackups, which copies an existing
// backup, and the restore dialogs must open after that so their list holds the damaged and foreign
// files.
void shootBackups(Shooter& shooter, KestravaApp& window, const ShotContext& context) {
    auto* page = new CardsPage;
    window.pushScreen(page);
    click(page->backups, QStringLiteral("Back up now"));
    click(page->journal, QStringLiteral("Check now"));
    shooter.shot(QStringLiteral("55_backup_journal_cards"));
    addBadAndForeignBackups(context);
    shooter.shotModal(QStringLiteral("57_restore_from_backup"), [&] {
        RestoreBackupDialog dialog(BackupService::list(BackupService::folder(), true),
                                   databaseIdentity(DatabaseHelper::instance()), &window);
        dialog.exec();
    });
    shooter.shotModal(QStringLiteral("57b_startup_restore_offer"), [&] {
        StartupRestoreDialog offer(
            DatabaseHelper::instance().path(),
            QStringLiteral("The database file \"%1\" is damaged (database disk image is "
                           "malformed). Restore it from a backup copy.")
                .arg(DatabaseHelper::instance().path()),
            &window);
        offer.exec();
    });
    window.popScreen();
    settle();

    auto* cashup = new CashupScreen;
    window.pushScreen(cashup);
    settle();
    // The counted USD cash is typed 250 cents short of expected, so the cash-up shows a shortfall;
    // an expected 12000 cents is typed as "117.50". Skipped if the view has no USD field.
    if (QLineEdit* usd = cashup->view()->countedField(QStringLiteral("USD"))) {
        const std::int64_t expected =
            cashup->view()->cashup().currency(QStringLiteral("USD")).expectedCashCents();
        usd->setText(QString::number(static_cast<double>(expected - 250) / 100.0, 'f', 2));
    }
    shooter.shot(QStringLiteral("58_cashup"));
    // The 80 mm cash-up slip is rendered and saved as its own picture, with the scratch folder
    // passed alongside.
    shooter.savePdfPage(QStringLiteral("59_cashup_slip_80mm"), cashup->view()->slipPdf(80),
                        context.scratch);
    window.popScreen();
    settle();

    // Last, so its red message covers no other shot.
    page = new CardsPage;
    // The folder the backups used until now, kept so it can be set back after the failed backup.
    window.pushScreen(page);
    const QString goodFolder = BackupService::folder();
    // Stands in for the folder dialog: choosing a folder returns a path under the scratch folder
    // without asking anyone, and the backup to it is the one this shot shows as failed.
    page->backups->setFolderPicker([&](QWidget*, const QString&) {
        return std::optional<QString>(
            QDir(context.scratch).filePath(QStringLiteral("USB stick/Backups")));
    });
    click(page->backups, QStringLiteral("Choose folder…"));
    click(page->backups, QStringLiteral("Back up now"));
    shooter.shot(QStringLiteral("56_backup_card_failed"));
    // Sets the earlier folder back so later backups, including the restore at the end, use it
    // again.
    BackupService::setFolder(goodFolder);
    window.popScreen();
    settle();

    // The administrator's home after that failure, a week on without a backup on another disk.
    const std::int32_t identity = databaseIdentity(DatabaseHelper::instance());
    // Marks the other-disk check as watched since 8 days ago: 8 × 86,400,000 ms = 691,200,000 ms
    // before now. The key carries the identity tag, so it applies to this database only.
    platform().preferences->setValue(
        QStringLiteral("backup_other_disk_watched_since_ms_") + BackupService::identityTag(identity),
        QVariant::fromValue<qint64>(platform().clock->nowMs() - 8 * 86'400'000LL));
    window.showHome(QStringLiteral("ADMIN"), context.adminId);
    settle();
    // Refreshed by hand so the banners read the preference just written before the shot.
    if (auto* banners = window.rootScreen()->findChild<BackupBanners*>()) banners->refresh();
    shooter.shot(QStringLiteral("60_admin_home_backup_warnings"));

    shootRestoreListAfterRestore(shooter, window);
}

}  // namespace shots
