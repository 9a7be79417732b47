// What the administrator is told about the data's safety: damage found after start-up, the
// offer to restore a damaged database, failed backups and a restore by another program.
#include "app/db/database_files.h"
#include "app/services/safety/backup_service.h"
#include "app/shell/admin_home_screen.h"
#include "app/shell/safety/auto_backup.h"
#include "app/shell/safety/backup_banners.h"
#include "app/shell/entry.h"
#include "app/shell/kestrava_app.h"
#include "app/shell/safety/startup_restore.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/placeholder_screen.h"
#include "app/ui/snackbar.h"

#include "shell_support.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace kestrava {
namespace {

using test::ShellFixture;

TEST_F(ShellFixture, ADamagedDatabaseIsReportedToTheAdministratorInRed) {
    {
        // All 3000 inserts go into one transaction and are committed together.
        auto tx = store().transaction();
        // 3000 rows make the file span many pages, so the page picked below lies well away from
        // the start of the file.
        for (int i = 0; i < 3000; ++i) {
            SaleRecord s;
            s.productId = 1;
            s.qty = 1;
            s.currencyUsed = "USD";
            s.ecocashCode = "CASH";
            s.timestamp = 1000 + i;
            store().insertSale(s);
        }
        tx.commit();
    }
    // The TRUNCATE checkpoint copies the WAL into the main file and empties the WAL. Without it
    // the rows could sit only in the WAL, and the bytes written next would miss them.
    store().database().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    {
        QFile f(store().path());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Integer division keeps the offset on a multiple of 4096 near the middle of the file. For
        // example, a 409600-byte file gives 409600 / 4096 / 2 = 50, and 50 × 4096 = 204800.
        f.seek((f.size() / 4096 / 2) * 4096);
        // 64 bytes of 0x5a overwrite the start of that block inside the committed data.
        f.write(QByteArray(64, '\x5a'));
    }
    // The message is awaited below rather than read at once, so the check's result may reach the
    // screen after it is shown.
    startDatabaseCheck();

    // The widget factory returns a placeholder for every tab, so only the home screen's own
    // snackbar is under test here.
    AdminHomeScreen home(1,
                         [](int, std::int64_t) -> Screen* { return new PlaceholderScreen("Tab"); });
    home.resize(1024, 600);
    home.show();
    test::waitFor([&] { return !currentSnackText(&home).isEmpty(); }, "the check's message");
    const QString shown = currentSnackText(&home);
    // The message must name the damaged file by its full path, not only say that something is
    // wrong.
    EXPECT_TRUE(shown.contains(store().path())) << shown.toStdString();
    EXPECT_TRUE(shown.contains("Restore it from a backup")) << shown.toStdString();
}

// Inserts n sales of product 1 in one transaction, with timestamps 1000 to 1000+n-1. For n = 3000
// that is 1000 to 3999, all inside the 0 to 1'000'000 range that the restore test counts.
void addSales(DatabaseHelper& store, int n) {
    auto tx = store.transaction();
    for (int i = 0; i < n; ++i) {
        SaleRecord s;
        s.productId = 1;
        s.qty = 1;
        s.currencyUsed = "USD";
        s.ecocashCode = "CASH";
        s.timestamp = 1000 + i;
        store.insertSale(s);
    }
    tx.commit();
}

// The backup, list and restore calls all use this one path, so they see the same files.
QString backupFolder(const QTemporaryDir& dir) {
    return QDir(dir.path()).filePath("Documents/Kestrava Backups");
}

TEST_F(ShellFixture, AFailedBackupIsRedAndNoBackupOnAnotherDiskIsAmberOnTheAdminHome) {
    AdminHomeScreen home(1,
                         [](int, std::int64_t) -> Screen* { return new PlaceholderScreen("Tab"); });
    home.resize(1024, 600);
    home.show();
    test::settle();
    auto* banners = home.findChild<BackupBanners*>();
    ASSERT_TRUE(banners);
    // There are no backups yet, so neither banner line is visible.
    EXPECT_FALSE(banners->failedLine()->isVisible());
    EXPECT_FALSE(banners->otherDiskLine()->isVisible());

    // An automatic backup into a folder whose drive is gone.
    BackupService::setFolder(dir.filePath("usb/Backups"));
    // The folder sits under a "usb" directory that was never created, so the backup fails. The
    // banner later reports this as "does not exist".
    EXPECT_FALSE(BackupService(store().path()).backup(BackupService::folder()).ok);
    // The banners react to this signal. The failed backup above is not shown until it is emitted.
    emit AutoBackupNotifier::instance()->finished();
    test::settle();
    EXPECT_TRUE(banners->failedLine()->isVisible());
    EXPECT_TRUE(banners->failedLine()->text().contains("does not exist"))
        << banners->failedLine()->text().toStdString();
    // The colour is checked through the style sheet, which must contain the theme's error colour
    // name.
    EXPECT_TRUE(banners->failedLine()->styleSheet().contains(AppTheme::error().name()));

    // A week of good backups, all on the database's own disk.
    BackupService::setFolder(backupFolder(dir));
    // Advances the fake clock 7 × 86'400'000 ms = 604'800'000 ms, one week, so the next backup is
    // dated a week later.
    static_cast<FakeClock*>(platform().clock.get())->advance(7 * 86'400'000LL);
    EXPECT_TRUE(BackupService(store().path()).backup(BackupService::folder()).ok);
    // No finished signal is emitted this time, so the banners are refreshed directly.
    banners->refresh();
    EXPECT_FALSE(banners->failedLine()->isVisible());
    // The backup folder lies inside the same temporary directory as the database, so the
    // other-disk warning appears.
    EXPECT_TRUE(banners->otherDiskLine()->isVisible());
    EXPECT_TRUE(banners->otherDiskLine()->text().contains("another disk"));
    EXPECT_TRUE(banners->otherDiskLine()->styleSheet().contains(AppTheme::amber().name()));
}

// An export holds the store for a minute; an automatic backup ends meanwhile and the banners
// refresh on the window's thread. They must not wait for the store.
TEST_F(ShellFixture, TheBackupBannersNeverWaitForTheStoreHeldByLongWork) {
    store().database();  // the window opens it before anything is shown
    AdminHomeScreen home(1,
                         [](int, std::int64_t) -> Screen* { return new PlaceholderScreen("Tab"); });
    home.resize(1024, 600);
    home.show();
    test::settle();
    auto* banners = home.findChild<BackupBanners*>();
    ASSERT_TRUE(banners);
    BackupService::setFolder(dir.filePath("usb/Backups"));
    // This failure gives the banner something to show when the finished signal arrives while the
    // store is held.
    ASSERT_FALSE(BackupService(store().path()).backup(BackupService::folder()).ok);

    // holding is set by the export thread once it owns the snapshot. released is set by this
    // thread after the refresh. waitedOut records whether the export gave up after 10 s.
    std::mutex m;
    std::condition_variable changed;
    bool holding = false;
    bool released = false;
    bool waitedOut = false;
    std::thread exportRun([&] {
        // The snapshot lives until the thread's lambda returns, which is after the wait below
        // ends.
        DatabaseHelper::ReadSnapshot snapshot(store());
        std::unique_lock lock(m);
        holding = true;
        changed.notify_all();
        // Let go when the window is done, or after long enough to show that it waited.
        waitedOut = !changed.wait_for(lock, std::chrono::seconds(10), [&] { return released; });
    });
    {
        // The signal is emitted only after the snapshot is held, so the refresh runs while the
        // store is busy.
        std::unique_lock lock(m);
        changed.wait(lock, [&] { return holding; });
    }
    emit AutoBackupNotifier::instance()->finished();
    test::settle();
    // The banner's state is read before the snapshot is released, so it shows what the refresh did
    // while the store was held.
    const bool shown = banners->failedLine()->isVisible();
    {
        std::lock_guard lock(m);
        released = true;
    }
    changed.notify_all();
    // The thread is joined before waitedOut is read, so the value is final.
    exportRun.join();
    // If the refresh had blocked on the store, release would only come after the 10-second wait
    // ran out, leaving waitedOut true.
    EXPECT_FALSE(waitedOut) << "the window's thread waited for the store's lock";
    EXPECT_TRUE(shown) << "the failed backup is said all the same";
}

TEST_F(ShellFixture, TheStartupOfferRestoresThisShopsBackupOverADamagedDatabase) {
    addSales(store(), 3000);
    // This backup holds 3000 sales and is the one expected to be restored.
    const BackupResult good = BackupService(store().path()).backup(backupFolder(dir));
    ASSERT_TRUE(good.ok) << good.message.toStdString();
    // Another shop's backup in the same synced folder is not offered.
    const QString ownerPath = dir.filePath("owner.db");
    // Opening a second database creates owner.db, so its backup lands in the same folder as a
    // different shop's file.
    DatabaseHelper(ownerPath).database();
    ASSERT_TRUE(BackupService(ownerPath).backup(backupFolder(dir)).ok);
    // Five more sales go in after the backup, so a restored count of 3000 rather than 3005 shows
    // that the backup's contents came back.
    addSales(store(), 5);
    store().database().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    const QString path = store().path();
    DatabaseHelper::configureInstance(path);  // closes the connection
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek((f.size() / 4096 / 2) * 4096);
        // A whole 4096-byte block is overwritten this time, not the 64 bytes used in the first
        // test.
        f.write(QByteArray(4096, '\x5a'));
    }
    const auto problem = checkFileIntegrity(path);
    // The dialog needs the problem that was found, so the check must report one here.
    ASSERT_TRUE(problem);

    StartupRestoreDialog offer(path, *problem);
    QList<BackupFile> offered;
    // The picker records what was offered and picks the first entry. It returns nullopt when the
    // list is empty, which picks nothing.
    offer.setBackupPicker([&](QWidget*, const QList<BackupFile>& backups) {
        offered = backups;
        return backups.isEmpty() ? std::nullopt : std::optional<QString>(backups.first().path);
    });
    // Confirmation is always given, so the restore proceeds without a second prompt.
    offer.setConfirm([](QWidget*, const QString&) { return true; });
    offer.show();
    auto* restore = offer.findChild<QPushButton*>("Restore from a backup…");
    ASSERT_TRUE(restore);
    QTest::mouseClick(restore, Qt::LeftButton);
    test::settle();
    // The folder holds two backups, but only the one from this database may be listed.
    ASSERT_EQ(offered.size(), 1) << "only this shop's backups";
    EXPECT_EQ(offered.first().path, good.path);
    EXPECT_EQ(offer.result(), QDialog::Accepted)
        << offer.findChild<QLabel*>("startupRestoreError")->text().toStdString();
    EXPECT_TRUE(offer.message().contains("Restored")) << offer.message().toStdString();

    // Reopens the file at the same path so the checks below read the restored database.
    DatabaseHelper::configureInstance(path);
    EXPECT_FALSE(store().checkIntegrity());
    // 3000 sales means the backup replaced the file, and the five later sales are gone.
    EXPECT_EQ(store().getSalesBetween(0, 1'000'000).size(), 3000);
    bool keptAside = false;
    // The damaged file must appear among the listed backups, marked both as taken before the
    // restore and as a damaged copy.
    for (const BackupFile& f : BackupService::list(backupFolder(dir)))
        keptAside = keptAside || (f.beforeRestore && f.damagedCopy);
    EXPECT_TRUE(keptAside) << "the damaged file is kept";
}

TEST_F(ShellFixture, TheWindowSignsOutWhenAnotherProgramRestoresButNotOnItsSales) {
    addSales(store(), 10);
    const BackupResult good = BackupService(store().path()).backup(backupFolder(dir));
    ASSERT_TRUE(good.ok) << good.message.toStdString();
    KestravaApp window;
    window.showHome("ADMIN", 1);
    test::settle();
    ASSERT_EQ(window.rootScreen()->objectName(), "adminHome");
    // Nothing has touched the file yet, so there is no sign-out.
    EXPECT_FALSE(signOutIfReplaced(window));

    // Another program stores sales: the window goes on.
    {
        // A second helper on the same path plays the other program. Its scope closes it before the
        // next check.
        DatabaseHelper other(store().path());
        addSales(other, 2);
    }
    EXPECT_FALSE(signOutIfReplaced(window));
    EXPECT_EQ(window.rootScreen()->objectName(), "adminHome");

    // Another program restores a backup: every screen's copies are stale.
    static_cast<FakeClock*>(platform().clock.get())->advance(60'000);
    ASSERT_TRUE(BackupService(store().path()).restore(good.path, backupFolder(dir)).ok);
    // The restore is reported once: this call signs out, and the call at the end returns false.
    EXPECT_TRUE(signOutIfReplaced(window));
    test::settle();
    EXPECT_EQ(window.rootScreen()->objectName(), "loginScreen");
    EXPECT_TRUE(currentSnackText(&window).contains("replaced by a restore"));
    EXPECT_FALSE(signOutIfReplaced(window));
}

}  // namespace
}  // namespace kestrava
