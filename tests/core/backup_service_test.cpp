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

// Which came last is told by order: a failure after the clock was set back still shows, and a
// good backup after it clears it, whatever the clock says.
TEST_F(BackupTest, AFailureShowsUntilTheNextGoodBackupWhateverTheClockSays) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    const std::int32_t identity = databaseIdentity(store());
    ASSERT_TRUE(service().backup(folder()).ok);
    const QString gone = dir_.filePath("unplugged/Backups");
    for (const std::int64_t step : {-3'600'000LL, 0LL}) {
        clock_->advance(step);
        EXPECT_FALSE(service().backup(gone).ok);
        const LastBackup last = BackupService::lastBackup(identity);
        ASSERT_TRUE(last.failedAtMs) << "clock moved by " << step;
        EXPECT_EQ(*last.failedAtMs, clock_->nowMs());
    }
    clock_->advance(-3'600'000);
    ASSERT_TRUE(service().backup(folder()).ok);
    EXPECT_FALSE(BackupService::lastBackup(identity).failedAtMs);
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

TEST(BackupRotation, KeepsTheTenNewestSevenDaysAndEightWeeks) {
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
    // The ten newest by name; the newest of each of the last 7 days; then the newest of each
    // earlier week (weeks start on Monday, the 9th being the latest Monday) until 8 weeks are
    // covered; restore copies stay.
    EXPECT_EQ(kept, QStringList({"2026-03-10 19", "2026-03-10 09", "2026-03-09 19", "2026-03-09 09",
                                 "2026-03-08 19", "2026-03-08 09", "2026-03-07 19", "2026-03-07 09",
                                 "2026-03-06 19", "2026-03-06 09", "2026-03-05 19", "2026-03-04 19",
                                 "2026-03-01 19", "2026-02-22 19", "2026-02-15 19", "2026-02-08 19",
                                 "2026-02-01 19", "2026-01-25 19", "2025-08-22 09"}));
}

TEST(BackupRotation, KeepsEveryBackupOfTheLast24Hours) {
    // Twelve backups an hour apart from 10:00 to 21:00 on 10 March, one at 09:00, and the day
    // before's; newest first.
    const QDateTime morning(QDate(2026, 3, 10), QTime(10, 0));
    QList<BackupFile> files;
    for (int h = 11; h >= 0; --h) files << fileAt(morning.addSecs(h * 3600));
    const BackupFile nine = fileAt(morning.addSecs(-3600));
    const BackupFile dayBefore = fileAt(morning.addDays(-1));
    files << nine << dayBefore;
    // A minute short of a day after 10:00: 11:00 and 10:00 are beyond the ten newest and stay
    // for being that recent; 09:00 is a minute past 24 hours.
    const std::int64_t soon = morning.addSecs(23 * 3600 + 60).toMSecsSinceEpoch();
    EXPECT_EQ(BackupService::rotationVictims(files, kShop, soon), QStringList{nine.path});
    // Two hours later the ten newest remain of that day, and the day before's newest.
    const std::int64_t later = morning.addSecs(26 * 3600).toMSecsSinceEpoch();
    EXPECT_EQ(BackupService::rotationVictims(files, kShop, later),
              QStringList({files[10].path, files[11].path, nine.path}));
}

TEST(BackupRotation, NeverRemovesTheNewestNorAnotherDatabasesNorOnesWithoutIdentity) {
    const QDateTime at(QDate(2026, 3, 10), QTime(9, 0));
    const std::int64_t nextDay = at.addDays(2).toMSecsSinceEpoch();
    EXPECT_TRUE(BackupService::rotationVictims({fileAt(at)}, kShop, nextDay).isEmpty());
    // Twelve within one second: the later backup carries the higher number, and the two first
    // taken go.
    QList<BackupFile> sameSecond;
    for (int n = 12; n >= 1; --n) {
        BackupFile f = fileAt(at);
        f.sequence = n;
        f.path = QStringLiteral("/b/%1").arg(n);
        sameSecond << f;
    }
    EXPECT_EQ(BackupService::rotationVictims(sameSecond, kShop, nextDay),
              QStringList({"/b/2", "/b/1"}));
    // The owner's computer syncing the same folder, and backups from before identities: not
    // this till's to thin, however many of its own there are.
    QList<BackupFile> mixed;
    for (int m = 12; m >= 1; --m) mixed << fileAt(at.addSecs(m * 60));
    mixed << fileAt(at, false, 0x0badf00d) << fileAt(at.addSecs(-60), false, 0)
          << fileAt(at.addSecs(-120), false, 0x0badf00d);
    EXPECT_EQ(BackupService::rotationVictims(mixed, kShop, nextDay),
              QStringList({mixed[10].path, mixed[11].path}));
    // The newest good backup stays even behind eleven newer ones whose journal is broken.
    QList<BackupFile> broken;
    for (int m = 11; m >= 1; --m) {
        broken << fileAt(at.addSecs(m * 60));
        broken.last().journalBrokenAt = 3;
    }
    broken << fileAt(at) << fileAt(at.addSecs(-60));
    EXPECT_EQ(BackupService::rotationVictims(broken, kShop, nextDay),
              QStringList({broken[10].path, broken[12].path}));
}

// A till's clock is often wrong (a flat battery, a date set by hand): rotation must not be able
// to delete real backups because of it.
struct ClockCase {
    const char* name;
    QList<BackupFile> files;  // newest first
    std::int64_t now;
    QStringList victims;
    const char* ahead;  // the file said to be named ahead of the clock, or ""
};

void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.name; }

class RotationAndTheClock : public ::testing::TestWithParam<ClockCase> {};

TEST_P(RotationAndTheClock, NeverDeletesOnTheClocksWordAlone) {
    const ClockCase& c = GetParam();
    EXPECT_EQ(BackupService::rotationVictims(c.files, kShop, c.now), c.victims);
    const auto ahead = BackupService::namedAheadOfClock(c.files, kShop, c.now);
    EXPECT_EQ(ahead ? ahead->fileName : QString(), QString::fromLatin1(c.ahead));
}

const QDateTime kToday(QDate(2026, 3, 10), QTime(12, 0));

// Eight backups named in 2027 (a clock once set a year ahead) and the real ones of 2, 3 and 4
// days ago.
QList<BackupFile> futureAndReal() {
    QList<BackupFile> files;
    for (int d = 8; d >= 1; --d) files << fileAt(QDateTime(QDate(2027, 1, d), QTime(9, 0)));
    for (int d = 2; d <= 4; ++d) files << fileAt(kToday.addDays(-d));
    return files;
}

// Fifteen backups of 15 days ending today.
QList<BackupFile> fifteenDays(std::int32_t identity = kShop) {
    QList<BackupFile> files;
    for (int d = 0; d < 15; ++d) files << fileAt(kToday.addDays(-d), false, identity);
    return files;
}

QList<BackupFile> withAheadCopy(QList<BackupFile> files, std::int32_t identity, bool kept) {
    files.prepend(fileAt(QDateTime(QDate(2027, 1, 8), QTime(9, 0)), kept, identity));
    return files;
}

QStringList pathsOf(const QList<BackupFile>& files) {
    QStringList paths;
    for (const BackupFile& f : files) paths << f.path;
    return paths;
}

INSTANTIATE_TEST_SUITE_P(
    Backup, RotationAndTheClock,
    ::testing::Values(
        ClockCase{"BackupsNamedInTheFuture", futureAndReal(), kToday.toMSecsSinceEpoch(), {},
                  "kestrava-backup-1234abcd-2027-01-08-090000.db"},
        // A clock set back a year: every real backup looks a year ahead.
        ClockCase{"ClockSetBack", fifteenDays(), kToday.addYears(-1).toMSecsSinceEpoch(), {},
                  "kestrava-backup-1234abcd-2026-03-10-120000.db"},
        // A copy a restore kept counts: it too says the clock was wrong.
        ClockCase{"RestoreCopyNamedAhead", withAheadCopy(fifteenDays(), kShop, true),
                  kToday.toMSecsSinceEpoch(), {},
                  "kestrava-backup-1234abcd-2027-01-08-090000.db"},
        // Another database's file named ahead says nothing about this till's clock: the ten
        // newest (which hold the 7 days and the 3 weeks) stay, the rest go.
        ClockCase{"AnotherDatabaseNamedAhead", withAheadCopy(fifteenDays(), 0x0badf00d, false),
                  kToday.toMSecsSinceEpoch(), pathsOf(fifteenDays().mid(10)), ""},
        // Less than a day ahead is a clock a little slow: rotation goes on.
        ClockCase{"HoursAhead", withAheadCopy({}, kShop, false) + fifteenDays(),
                  QDateTime(QDate(2027, 1, 7), QTime(12, 0)).toMSecsSinceEpoch(),
                  pathsOf(fifteenDays().mid(10)), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackupTest, RotationRunsAfterAGoodBackup) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    for (int day = 1; day <= 14; ++day) {
        clock_->set(QDateTime(QDate(2026, 3, day), QTime(9, 0)).toMSecsSinceEpoch());
        ASSERT_TRUE(service().backup(folder()).ok);
    }
    // 14 days: the last 10 plus 1 March (the week of 23 February) stay.
    EXPECT_EQ(backupNames().size(), 11);
    EXPECT_EQ(backupNames().first(), "kestrava-backup-" + tag() + "-2026-03-14-090000.db");
    EXPECT_FALSE(backupNames().contains("kestrava-backup-" + tag() + "-2026-03-02-090000.db"));
    EXPECT_TRUE(backupNames().contains("kestrava-backup-" + tag() + "-2026-03-01-090000.db"));
}

TEST_F(BackupTest, ABackupNamedAheadOfTheClockStopsRotationAndIsSaid) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    // Eight days with the clock a year ahead, then the real days 2, 3 and 4 days ago.
    for (int day = 1; day <= 8; ++day) {
        clock_->set(QDateTime(QDate(2027, 1, day), QTime(9, 0)).toMSecsSinceEpoch());
        ASSERT_TRUE(service().backup(folder()).ok);
    }
    for (int day = 6; day <= 8; ++day) {
        clock_->set(QDateTime(QDate(2026, 3, day), QTime(9, 0)).toMSecsSinceEpoch());
        ASSERT_TRUE(service().backup(folder()).ok);
    }
    const QString ahead = "kestrava-backup-" + tag() + "-2027-01-08-090000.db";
    clock_->set(QDateTime(QDate(2026, 3, 10), QTime(9, 0)).toMSecsSinceEpoch());
    const BackupResult r = service().backup(folder());
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_EQ(backupNames().size(), 12) << "nothing was thinned out";
    EXPECT_EQ(r.rotatedAway, 0);
    EXPECT_EQ(QFileInfo(r.aheadOfClock).fileName(), ahead);
    EXPECT_TRUE(r.message.contains(ahead) && r.message.contains("clock")) << r.message.toStdString();
    EXPECT_EQ(BackupService::lastBackup(databaseIdentity(store())).aheadOfClock, r.aheadOfClock);

    // Once those files are moved away, rotation goes on and nothing is said any more.
    for (const BackupFile& f : BackupService::list(folder())) {
        if (f.takenAt.date().year() == 2027) {
            ASSERT_TRUE(QFile::remove(f.path));
        }
    }
    clock_->advance(60'000);
    const BackupResult next = service().backup(folder());
    ASSERT_TRUE(next.ok);
    EXPECT_TRUE(next.aheadOfClock.isEmpty());
    EXPECT_TRUE(BackupService::lastBackup(databaseIdentity(store())).aheadOfClock.isEmpty());
}

TEST_F(BackupTest, BackupsWithoutAnIdentityAreNeverThinnedByAnotherDatabasesRotation) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    clock_->set(QDateTime(QDate(2026, 1, 5), QTime(9, 0)).toMSecsSinceEpoch());
    const BackupResult first = service().backup(folder());
    ASSERT_TRUE(first.ok);
    // Twelve days of backups named as the version before identities named them.
    QStringList old;
    for (int day = 1; day <= 12; ++day) {
        old << QDir(folder()).filePath(QStringLiteral("kestrava-backup-2026-02-%1-090000.db")
                                           .arg(day, 2, 10, QChar('0')));
        ASSERT_TRUE(QFile::copy(first.path, old.last()));
    }
    for (int day = 1; day <= 20; ++day) {
        clock_->set(QDateTime(QDate(2026, 3, day), QTime(9, 0)).toMSecsSinceEpoch());
        ASSERT_TRUE(service().backup(folder()).ok);
    }
    for (const QString& path : old) EXPECT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_FALSE(backupNames().contains("kestrava-backup-" + tag() + "-2026-03-02-090000.db"))
        << "this database's own are thinned";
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
