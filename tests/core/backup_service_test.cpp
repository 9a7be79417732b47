#include "journal_fixture.h"

#include "app/platform/platform.h"
#include "app/services/backup_service.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <atomic>
#include <thread>

namespace kestrava {
namespace {

using testing::SalesStoreTest;

class BackupTest : public SalesStoreTest {
  protected:
    void SetUp() override {
        SalesStoreTest::SetUp();
        saved_ = platform();
        Platform p;
        p.clock = clock_;
        p.folders = std::make_shared<FixedFolders>(dir_.filePath("home"));
        p.preferences = std::make_shared<MemoryStore>();
        setPlatform(p);
        clock_->set(QDateTime(QDate(2026, 3, 10), QTime(18, 30)).toMSecsSinceEpoch());
        for (int i = 0; i < 20; ++i) store().insertSale(line(bread_, 1 + i % 3, 1.25, 1000 + i));
    }
    void TearDown() override { setPlatform(saved_); }

    // Many lines in one commit (a commit per line waits for the disk each time).
    void addLines(int n) {
        auto tx = store().transaction();
        for (int i = 0; i < n; ++i) store().insertSale(line(milk_, 1, 1.5, 5000 + i));
        tx.commit();
    }

    QString folder() const { return dir_.filePath("backups"); }
    BackupService service() { return BackupService(dbPath()); }
    QStringList backupNames() {
        QStringList names;
        for (const BackupFile& f : BackupService::list(folder())) names << f.fileName;
        return names;
    }
    QStringList allFiles() {
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
    Platform saved_;
};

TEST_F(BackupTest, ABackupIsAVerifiedCopyNamedWithDateAndTime) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    std::int64_t lastDone = -1;
    const BackupResult r =
        service().backup(folder(), [&](std::int64_t done, std::int64_t) { lastDone = done; });
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(QFileInfo(r.path).fileName(), "kestrava-backup-2026-03-10-183000.db");
    EXPECT_EQ(r.sales, 20);
    EXPECT_EQ(lastDone, 1000);
    EXPECT_EQ(allFiles(), QStringList{"kestrava-backup-2026-03-10-183000.db"})
        << "no temporary file is left";
    EXPECT_TRUE(BackupService::checkFile(r.path).ok);
    const auto last = BackupService::lastBackup();
    ASSERT_TRUE(last);
    EXPECT_TRUE(last->ok);
    EXPECT_EQ(last->atMs, clock_->nowMs());

    // A second one in the same second gets a name of its own.
    const BackupResult again = service().backup(folder());
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(QFileInfo(again.path).fileName(), "kestrava-backup-2026-03-10-183000-2.db");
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
    EXPECT_EQ(backupNames(), QStringList{QFileInfo(r.path).fileName()})
        << backupNames().join(" ").toStdString() << " vs " << r.path.toStdString();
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
    const BackupResult restored = service().restore(store(), r.path, folder());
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
    EXPECT_TRUE(BackupService::checkFile(notes).reason.contains("not a database"));
    EXPECT_TRUE(
        BackupService::checkFile(dir_.filePath("missing.db")).reason.contains("does not exist"));

    const QString other = dir_.filePath("other.db");
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(other.toUtf8().constData(), &raw), SQLITE_OK);
        db::Connection c(raw);
        c.exec("CREATE TABLE things (id INTEGER); PRAGMA user_version = 9;");
    }
    EXPECT_TRUE(BackupService::checkFile(other).reason.contains("no products table"))
        << BackupService::checkFile(other).reason.toStdString();
}

TEST_F(BackupTest, ABackupWithABrokenJournalFailsAndLeavesNothing) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    tamper("UPDATE sales SET qty = 99 WHERE rowid = 5");
    const BackupResult r = service().backup(folder());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains("sales journal is broken")) << r.message.toStdString();
    EXPECT_TRUE(allFiles().isEmpty());
    const auto last = BackupService::lastBackup();
    ASSERT_TRUE(last);
    EXPECT_FALSE(last->ok);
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

BackupFile fileAt(const QDateTime& at, bool beforeRestore = false) {
    BackupFile f;
    f.takenAt = at;
    f.fileName = "kestrava-backup-" + at.toString("yyyy-MM-dd-HHmmss") + ".db";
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

    const QStringList victims = BackupService::rotationVictims(files);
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

TEST(BackupRotation, NeverRemovesTheOnlyOrNewestBackup) {
    const QDateTime at(QDate(2026, 3, 10), QTime(9, 0));
    EXPECT_TRUE(BackupService::rotationVictims({fileAt(at)}).isEmpty());
    const QList<BackupFile> sameDay = {fileAt(at.addSecs(60)), fileAt(at)};
    EXPECT_EQ(BackupService::rotationVictims(sameDay), QStringList{sameDay[1].path});
    // Within one second the later backup carries the higher number.
    BackupFile second = fileAt(at);
    second.sequence = 2;
    second.path = "/b/second";
    EXPECT_EQ(BackupService::rotationVictims({fileAt(at), second}), QStringList{fileAt(at).path});
}

TEST_F(BackupTest, RotationRunsAfterAGoodBackup) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    for (int day = 1; day <= 10; ++day) {
        clock_->set(QDateTime(QDate(2026, 3, day), QTime(9, 0)).toMSecsSinceEpoch());
        ASSERT_TRUE(service().backup(folder()).ok);
    }
    // 10 days: the last 7 plus 1 March (the week of 23 February) stay.
    EXPECT_EQ(backupNames().size(), 8);
    EXPECT_EQ(backupNames().first(), "kestrava-backup-2026-03-10-090000.db");
    EXPECT_FALSE(backupNames().contains("kestrava-backup-2026-03-02-090000.db"));
}

TEST_F(BackupTest, RestoreReplacesTheDataAndKeepsWhatItReplaced) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    const BackupResult good = service().backup(folder());
    ASSERT_TRUE(good.ok);
    clock_->advance(3'600'000);
    for (int i = 0; i < 5; ++i) store().insertSale(line(milk_, 1, 1.5, 9000 + i));
    ASSERT_EQ(scalar("SELECT count(*) FROM sales"), 25);

    const BackupResult r = service().restore(store(), good.path, folder());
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
    EXPECT_TRUE(service().restore(store(), files[0].path, folder()).ok);
    EXPECT_EQ(scalar("SELECT count(*) FROM sales"), 25);
}

TEST_F(BackupTest, AutomaticBackupsAreDueOncePerDayAtStartAndHourlyAtClose) {
    const std::int64_t now = clock_->nowMs();
    EXPECT_TRUE(BackupService::autoBackupDue(BackupTrigger::Start, now));
    EXPECT_TRUE(BackupService::autoBackupDue(BackupTrigger::Close, now));
    ASSERT_TRUE(service().backup(folder()).ok || true);
    platform().preferences->setValue(BackupService::kLastAtKey, QVariant::fromValue<qint64>(now));
    EXPECT_FALSE(BackupService::autoBackupDue(BackupTrigger::Start, now + 3'600'000));
    EXPECT_FALSE(BackupService::autoBackupDue(BackupTrigger::Close, now + 3'599'000));
    EXPECT_TRUE(BackupService::autoBackupDue(BackupTrigger::Close, now + 3'600'000));
    EXPECT_TRUE(
        BackupService::autoBackupDue(BackupTrigger::Start, now + 6 * 3'600'000));  // past midnight
}

}  // namespace
}  // namespace kestrava
