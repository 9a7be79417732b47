#include "backup_fixture.h"
#include "app/db/database_files.h"

#include "app/platform/platform.h"
#include "app/services/safety/backup_service.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <atomic>
#include <thread>

namespace kestrava {
namespace {

using testing::BackupTest;

TEST_F(BackupTest, ABackupIsAVerifiedCopyNamedWithDateAndTime) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    std::int64_t lastDone = -1;
    const BackupResult r =
        service().backup(folder(), [&](std::int64_t done, std::int64_t) { lastDone = done; });
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(QFileInfo(r.path).fileName(), "kestrava-backup-" + tag() + "-2026-03-10-183000.db");
    EXPECT_EQ(r.sales, 20);
    EXPECT_EQ(lastDone, 1000);
    EXPECT_EQ(allFiles(), QStringList{QFileInfo(r.path).fileName()}) << "no temporary file is left";
    EXPECT_TRUE(BackupService::checkFile(r.path).ok);
    const LastBackup last = BackupService::lastBackup(databaseIdentity(store()));
    EXPECT_EQ(last.goodAtMs, clock_->nowMs());
    EXPECT_FALSE(last.failedAtMs);

    // A second one in the same second gets a name of its own.
    const BackupResult again = service().backup(folder());
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(QFileInfo(again.path).fileName(),
              "kestrava-backup-" + tag() + "-2026-03-10-183000-2.db");
}

TEST_F(BackupTest, TheDefaultFolderIsMadeInDocuments) {
    const BackupResult r = service().backup(BackupService::folder());
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(QFileInfo(r.path).absolutePath(),
              QDir(dir_.filePath("home/Documents/Kestrava Backups")).absolutePath());
}

TEST_F(BackupTest, ABackupTakenWhileSalesAreWrittenIsConsistent) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    // Enough pages that the copy takes several steps while lines keep arriving.
    addLines(30000);
    std::atomic<bool> stop = false;
    std::atomic<int> written = 0;
    std::thread till([&] {
        DatabaseHelper other(dbPath());
        for (int i = 0; !stop; ++i) {
            other.insertSale(line(bread_, 1, 1.25, 100'000 + i));
            ++written;
        }
    });
    while (written < 5) std::this_thread::yield();
    BackupResult r;
    for (int i = 0; i < 3; ++i) {
        r = service().backup(folder());
        if (!r.ok) break;
    }
    stop = true;
    till.join();
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_GT(written.load(), 5);
    // All three stay: they were taken within the last day.
    ASSERT_EQ(backupNames().size(), 3) << backupNames().join(" ").toStdString();
    EXPECT_EQ(backupNames().first(), QFileInfo(r.path).fileName());
    const BackupCheck check = BackupService::checkFile(r.path);
    EXPECT_TRUE(check.ok) << check.reason.toStdString();
    EXPECT_GE(check.sales, 30020);
}

TEST_F(BackupTest, ACorruptedBackupIsRefusedByTheCheckAndByRestore) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    addLines(2000);
    const BackupResult r = service().backup(folder());
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    {
        QFile f(r.path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.seek(f.size() / 2));
        ASSERT_EQ(f.write(QByteArray(4096, '\x5a')), 4096);
    }
    const BackupCheck check = BackupService::checkFile(r.path);
    EXPECT_FALSE(check.ok);
    EXPECT_FALSE(check.reason.isEmpty());

    const std::int64_t before = scalar("SELECT count(*) FROM sales");
    const BackupResult restored = service().restore(r.path, folder());
    EXPECT_FALSE(restored.ok);
    EXPECT_TRUE(restored.message.contains("Nothing was changed")) << restored.message.toStdString();
    EXPECT_EQ(scalar("SELECT count(*) FROM sales"), before);
    EXPECT_EQ(BackupService::list(folder()).size(), 1) << "no copy of the current data was needed";
}

TEST_F(BackupTest, FilesThatAreNotBackupsAreRefusedWithTheirReason) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QString notes = dir_.filePath("notes.db");
    QFile f(notes);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(8192, 'x'));
    f.close();
    EXPECT_EQ(BackupService::checkFile(notes).reason, "This file is not a Kestrava backup.");
    EXPECT_EQ(BackupService::checkFile(dir_.filePath("missing.db")).reason,
              "The file is no longer there.");

    const QString other = dir_.filePath("other.db");
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(other.toUtf8().constData(), &raw), SQLITE_OK);
        db::Connection c(raw);
        c.exec("CREATE TABLE things (id INTEGER); PRAGMA user_version = 9;");
    }
    const BackupCheck foreign = BackupService::checkFile(other);
    EXPECT_TRUE(foreign.reason.contains("does not hold the tables")) << foreign.reason.toStdString();
    EXPECT_TRUE(foreign.detail.contains("it has no business_settings table"))
        << foreign.detail.toStdString();
}

TEST_F(BackupTest, ABackupWithABrokenJournalIsKeptMarkedAndReportedAsFailed) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    tamper("UPDATE sales SET qty = 99 WHERE rowid = 5");
    const BackupResult r = service().backup(folder());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains("broken at line 5")) << r.message.toStdString();
    // Customers, credit and every intact sale stay protected.
    EXPECT_EQ(allFiles(), QStringList{"kestrava-backup-" + tag() +
                                      "-2026-03-10-183000-journal-broken-at-5.db"});
    const QList<BackupFile> listed = BackupService::list(folder(), true);
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].journalBrokenAt, 5);
    EXPECT_EQ(listed[0].sales, 20);
    const LastBackup last = BackupService::lastBackup(databaseIdentity(store()));
    EXPECT_FALSE(last.goodAtMs);
    ASSERT_TRUE(last.failedAtMs);
    EXPECT_TRUE(last.failedMessage.contains("broken at line 5"));

    // Such a copy can be restored: it is the shop's data, journal fault and all.
    const BackupResult restored = service().restore(r.path, folder());
    EXPECT_TRUE(restored.ok) << restored.message.toStdString();
    EXPECT_TRUE(restored.message.contains("broken at line 5")) << restored.message.toStdString();
}

struct FolderFault {
    const char* name;
    bool missing;  // else read-only
};

void PrintTo(const FolderFault& f, std::ostream* os) { *os << f.name; }

class BackupFolderFaults : public BackupTest, public ::testing::WithParamInterface<FolderFault> {};

TEST_P(BackupFolderFaults, IsReportedAndDeletesNothing) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    // Earlier backups that rotation would thin out if it ran.
    for (int day = 1; day <= 9; ++day) {
        clock_->set(QDateTime(QDate(2026, 3, day), QTime(9, 0)).toMSecsSinceEpoch());
        ASSERT_TRUE(service().backup(folder()).ok);
        clock_->advance(60'000);
        ASSERT_TRUE(service().backup(folder()).ok);
    }
    const QStringList before = backupNames();
    QString target = folder();
    if (GetParam().missing) {
        target = dir_.filePath("usb-drive/Backups");
    } else {
        ASSERT_TRUE(QFile::setPermissions(folder(), QFile::ReadOwner | QFile::ExeOwner));
        if (QFileInfo(folder()).isWritable())
            GTEST_SKIP() << "running as a user who can write anywhere";
    }
    clock_->set(QDateTime(QDate(2026, 3, 20), QTime(9, 0)).toMSecsSinceEpoch());
    const BackupResult r = service().backup(target);
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains(QDir::toNativeSeparators(target))) << r.message.toStdString();
    EXPECT_EQ(backupNames(), before);
    EXPECT_FALSE(QFileInfo::exists(dir_.filePath("usb-drive")));
}

INSTANTIATE_TEST_SUITE_P(Backup, BackupFolderFaults,
                         ::testing::Values(FolderFault{"Missing", true},
                                           FolderFault{"ReadOnly", false}),
                         [](const auto& info) { return std::string(info.param.name); });

constexpr std::int32_t kShop = 0x1234abcd;

BackupFile fileAt(const QDateTime& at, bool beforeRestore = false, std::int32_t identity = kShop) {
    BackupFile f;
    f.takenAt = at;
    f.identity = identity;
    f.fileName = "kestrava-backup-" + BackupService::identityTag(identity) + "-" +
                 at.toString("yyyy-MM-dd-HHmmss") + ".db";
    f.path = "/b/" + f.fileName;
    f.beforeRestore = beforeRestore;
    return f;
}

TEST(BackupRotation, KeepsSevenDaysAndEightWeeksAndTheNewest) {
    // Two backups a day for 100 days ending Tuesday 10 March 2026, newest first.
    QList<BackupFile> files;
    const QDate last(2026, 3, 10);
    for (int d = 0; d < 100; ++d)
        for (int hour : {19, 9}) files.append(fileAt(QDateTime(last.addDays(-d), QTime(hour, 0))));
    files.append(fileAt(QDateTime(last.addDays(-200), QTime(9, 0)), true));

    // A day later, so that the last 24 hours hold only the newest.
    const std::int64_t now = QDateTime(last.addDays(1), QTime(18, 0)).toMSecsSinceEpoch();
    const QStringList victims = BackupService::rotationVictims(files, kShop, now);
    QStringList kept;
    for (const BackupFile& f : files)
        if (!victims.contains(f.path)) kept << f.takenAt.toString("yyyy-MM-dd HH");
    // The newest of each of the last 7 days; then the newest of each earlier week (weeks start
    // on Monday, the 9th being the latest Monday) until 8 weeks are covered; restore copies stay.
    EXPECT_EQ(kept, QStringList({"2026-03-10 19", "2026-03-09 19", "2026-03-08 19", "2026-03-07 19",
                                 "2026-03-06 19", "2026-03-05 19", "2026-03-04 19", "2026-03-01 19",
                                 "2026-02-22 19", "2026-02-15 19", "2026-02-08 19", "2026-02-01 19",
                                 "2026-01-25 19", "2025-08-22 09"}));
}

TEST(BackupRotation, KeepsEveryBackupOfTheLast24Hours) {
    // 10:00 before a mistake, 10:05 at sign-out, then more the next morning.
    const QDateTime morning(QDate(2026, 3, 10), QTime(10, 0));
    const QList<BackupFile> files = {fileAt(morning.addSecs(23 * 3600)),
                                     fileAt(morning.addSecs(5 * 60)), fileAt(morning),
                                     fileAt(morning.addSecs(-3600))};
    // The 10:00 one stays beside the 10:05 one; the 09:00 one is a minute past 24 hours.
    const std::int64_t soon = morning.addSecs(23 * 3600 + 60).toMSecsSinceEpoch();
    EXPECT_EQ(BackupService::rotationVictims(files, kShop, soon), QStringList{files[3].path});
    // Once past 24 hours, one a day remains: the 10:05 one of that day.
    const std::int64_t later = morning.addSecs(26 * 3600).toMSecsSinceEpoch();
    EXPECT_EQ(BackupService::rotationVictims(files, kShop, later),
              QStringList({files[2].path, files[3].path}));
}

TEST(BackupRotation, NeverRemovesTheOnlyOrNewestBackupNorAnotherDatabases) {
    const QDateTime at(QDate(2026, 3, 10), QTime(9, 0));
    const std::int64_t nextDay = at.addDays(2).toMSecsSinceEpoch();
    EXPECT_TRUE(BackupService::rotationVictims({fileAt(at)}, kShop, nextDay).isEmpty());
    const QList<BackupFile> sameDay = {fileAt(at.addSecs(60)), fileAt(at)};
    EXPECT_EQ(BackupService::rotationVictims(sameDay, kShop, nextDay), QStringList{sameDay[1].path});
    // Within one second the later backup carries the higher number.
    BackupFile second = fileAt(at);
    second.sequence = 2;
    second.path = "/b/second";
    EXPECT_EQ(BackupService::rotationVictims({fileAt(at), second}, kShop, nextDay),
              QStringList{fileAt(at).path});
    // The owner's computer syncing the same folder: its backups are not this till's to thin.
    const QList<BackupFile> mixed = {fileAt(at.addSecs(60)), fileAt(at, false, 0x0badf00d),
                                     fileAt(at.addSecs(-60), false, 0x0badf00d), fileAt(at)};
    EXPECT_EQ(BackupService::rotationVictims(mixed, kShop, nextDay), QStringList{mixed[3].path});
    // The newest good backup stays even behind newer ones whose journal is broken.
    BackupFile broken = fileAt(at.addSecs(120));
    broken.journalBrokenAt = 3;
    EXPECT_EQ(BackupService::rotationVictims({broken, fileAt(at.addSecs(60)), fileAt(at)}, kShop,
                                             nextDay),
              QStringList{fileAt(at).path});
}

TEST_F(BackupTest, RotationRunsAfterAGoodBackup) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    for (int day = 1; day <= 10; ++day) {
        clock_->set(QDateTime(QDate(2026, 3, day), QTime(9, 0)).toMSecsSinceEpoch());
        ASSERT_TRUE(service().backup(folder()).ok);
    }
    // 10 days: the last 7 plus 1 March (the week of 23 February) stay.
    EXPECT_EQ(backupNames().size(), 8);
    EXPECT_EQ(backupNames().first(), "kestrava-backup-" + tag() + "-2026-03-10-090000.db");
    EXPECT_FALSE(backupNames().contains("kestrava-backup-" + tag() + "-2026-03-02-090000.db"));
}

TEST_F(BackupTest, RestoreReplacesTheDataAndKeepsWhatItReplaced) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    const BackupResult good = service().backup(folder());
    ASSERT_TRUE(good.ok);
    clock_->advance(3'600'000);
    for (int i = 0; i < 5; ++i) store().insertSale(line(milk_, 1, 1.5, 9000 + i));
    ASSERT_EQ(scalar("SELECT count(*) FROM sales"), 25);

    const BackupResult r = service().restore(good.path, folder());
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(scalar("SELECT count(*) FROM sales"), 20) << "the open store sees the restored data";
    EXPECT_TRUE(checkSalesJournalFile(dbPath()).intact());

    const QList<BackupFile> files = BackupService::list(folder(), true);
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(files[0].beforeRestore);
    EXPECT_EQ(files[0].sales, 25);
    EXPECT_TRUE(r.message.contains(files[0].fileName)) << r.message.toStdString();

    // The store keeps working on the restored data, and the chain goes on from it.
    store().insertSale(line(bread_, 1, 1.25, 20'000));
    EXPECT_TRUE(checkSalesJournalFile(dbPath()).intact());
    // Going back to what was replaced works the same way.
    EXPECT_TRUE(service().restore(files[0].path, folder()).ok);
    EXPECT_EQ(scalar("SELECT count(*) FROM sales"), 25);
}

TEST_F(BackupTest, AutomaticBackupsAreDueOncePerDayAtStartAndHourlyAtClose) {
    const std::int64_t now = clock_->nowMs();
    const std::int32_t id = databaseIdentity(store());
    EXPECT_TRUE(BackupService::autoBackupDue(BackupTrigger::Start, now, id));
    EXPECT_TRUE(BackupService::autoBackupDue(BackupTrigger::Close, now, id));
    ASSERT_TRUE(QDir().mkpath(folder()));
    ASSERT_TRUE(service().backup(folder()).ok);
    EXPECT_FALSE(BackupService::autoBackupDue(BackupTrigger::Start, now + 3'600'000, id));
    EXPECT_FALSE(BackupService::autoBackupDue(BackupTrigger::Close, now + 3'599'000, id));
    EXPECT_TRUE(BackupService::autoBackupDue(BackupTrigger::Close, now + 3'600'000, id));
    EXPECT_TRUE(
        BackupService::autoBackupDue(BackupTrigger::Start, now + 6 * 3'600'000, id));  // past midnight
}

}  // namespace
}  // namespace kestrava
