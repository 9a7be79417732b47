/*
 * Runs the command-line program as a child process against a database filled through the sales
 * fixture, and checks its exit codes, its output and the files it leaves. Each run gets a private
 * home through privateCliEnvironment, so settings and default data folders stay inside the test
 * directory. The tests cover verify, check, backup, backups and restore. They check how a tampered
 * journal, a missing or damaged database, another shop's backup and a killed backup are answered,
 * and that reading commands change no byte.
 */
#include "cli_process.h"
#include "journal_fixture.h"
#include "version1_file.h"

#include "app/db/database_files.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <sys/stat.h>

namespace kestrava {
namespace {

using testing::CliRun;

CliRun runCli(const QStringList& args, const QString& home) {
    return testing::runCli(args, testing::privateCliEnvironment(home));
}

// An unreadable file hashes to an empty array, so two unreadable files compare equal.
QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

class BackupCli : public testing::SalesStoreTest {
  protected:
    // All n lines go in one transaction; products alternate between milk and bread, with
    // timestamps of 5000 + i.
    void addLines(int n) {
        auto tx = store().transaction();
        for (int i = 0; i < n; ++i)
            store().insertSale(line(i % 2 ? bread_ : milk_, 1, 1.25, 5000 + i));
        tx.commit();
    }
    QString home() const { return dir_.filePath("home"); }
    QString folder() const { return dir_.filePath("backups"); }
    // Matches visible names only; hidden .kestrava-backup-* names are not counted.
    QStringList backupFiles() const {
        return QDir(folder()).entryList({"kestrava-backup-*"}, QDir::Files);
    }
};

// Exit codes: 0 for an intact journal, 1 for a broken one, 2 for a database that does not exist.
TEST_F(BackupCli, VerifyExitsZeroWhenIntactAndOneWhenBroken) {
    addLines(10);
    const CliRun ok = runCli({"--db", dbPath(), "verify"}, home());
    EXPECT_EQ(ok.code, 0) << ok.err.toStdString();
    EXPECT_EQ(ok.out.trimmed(), "Sales journal intact: 10 lines\nVoid journal intact: 0 voids");

    // Tampering with row 4 of 10 breaks the chain there, leaving 10 − 4 = 6 lines after it.
    tamper("UPDATE sales SET total_usd_equiv = 0 WHERE rowid = 4");
    const CliRun broken = runCli({"--db", dbPath(), "verify"}, home());
    EXPECT_EQ(broken.code, 1);
    EXPECT_TRUE(broken.out.startsWith("Sales journal broken at line 4 of 10."))
        << broken.out.toStdString();
    EXPECT_TRUE(broken.out.contains("6 line(s) follow it"));

    const CliRun missing = runCli({"--db", dir_.filePath("none.db"), "verify"}, home());
    EXPECT_EQ(missing.code, 2);
    EXPECT_FALSE(QFile::exists(dir_.filePath("none.db"))) << "checking never creates a database";
}

TEST_F(BackupCli, BackupListAndRestoreRoundTrip) {
    addLines(12);
    ASSERT_TRUE(QDir().mkpath(folder()));
    const CliRun backup = runCli({"--db", dbPath(), "backup", "--dir", folder()}, home());
    ASSERT_EQ(backup.code, 0) << backup.err.toStdString();
    EXPECT_TRUE(backup.out.startsWith("Backup saved: kestrava-backup-"))
        << backup.out.toStdString();
    // The second line of the output is the path of the saved file.
    const QString file = backup.out.split('\n').value(1).trimmed();
    ASSERT_TRUE(QFile::exists(file)) << file.toStdString();

    const CliRun listed = runCli({"--db", dbPath(), "backups", "--dir", folder()}, home());
    EXPECT_EQ(listed.code, 0);
    EXPECT_TRUE(listed.out.contains("12 items sold")) << listed.out.toStdString();

    // Added after the backup, so the restore brings the count back to 12 rather than 15.
    addLines(3);
    store_.reset();         // the till is closed; the command line has the file to itself
    QThread::msleep(1100);  // the copy of the replaced data gets a name of its own second
    const CliRun restore = runCli({"--db", dbPath(), "restore", "--dir", folder(), file}, home());
    ASSERT_EQ(restore.code, 0) << restore.err.toStdString();
    // The restore reports the copy it kept of the data it replaced.
    EXPECT_TRUE(restore.out.contains("before-restore")) << restore.out.toStdString();
    DatabaseHelper reopened(dbPath());
    EXPECT_EQ(reopened.getSalesBetween(0, 1'000'000).size(), 12);

    // A file that does not exist is refused with exit 1, and the database is left as it was.
    const CliRun refused =
        runCli({"--db", dbPath(), "restore", "--dir", folder(), dbPath() + "-nothing"}, home());
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains("Nothing was changed")) << refused.err.toStdString();
}

TEST_F(BackupCli, AKilledBackupLeavesNoHalfFileAndTouchesNothingElse) {
    // Enough lines that the backup runs long enough to be caught and killed partway.
    addLines(150'000);
    ASSERT_TRUE(QDir().mkpath(folder()));
    const CliRun first = runCli({"--db", dbPath(), "backup", "--dir", folder()}, home());
    ASSERT_EQ(first.code, 0) << first.err.toStdString();
    const QStringList before = backupFiles();
    ASSERT_EQ(before.size(), 1);
    // Hashes of the earlier backup and of the database, the latter taken after the store is
    // closed, to prove the killed run changed neither.
    const QByteArray earlier = fileHash(QDir(folder()).filePath(before.first()));
    store_.reset();
    const QByteArray database = fileHash(dbPath());
    QThread::msleep(1100);

    // Started directly rather than through runCli, so the test can kill it while it runs.
    QProcess p;
    testing::startCli(p, {"--db", dbPath(), "backup", "--dir", folder()},
                      testing::privateCliEnvironment(home()));
    ASSERT_TRUE(p.waitForStarted());
    // Kill it while the copy is being written or checked.
    QElapsedTimer t;
    t.start();
    bool caught = false;
    // Polls for up to 30 seconds, pausing 200 microseconds between looks, until a hidden backup
    // file shows the copy is under way or the process ends.
    while (!caught && t.elapsed() < 30'000 && p.state() == QProcess::Running) {
        caught =
            !QDir(folder()).entryList({".kestrava-backup-*"}, QDir::Files | QDir::Hidden).isEmpty();
        if (!caught) QThread::usleep(200);
    }
    ASSERT_TRUE(caught) << "the backup finished before it could be interrupted";
    p.kill();  // SIGKILL
    p.waitForFinished();

    // The visible backups are exactly those from before, so no partial file took a backup's name.
    EXPECT_EQ(backupFiles(), before) << "no half file under a backup name";
    EXPECT_EQ(fileHash(QDir(folder()).filePath(before.first())), earlier);
    EXPECT_EQ(fileHash(dbPath()), database);
    // The database still verifies after the kill.
    const CliRun verify = runCli({"--db", dbPath(), "verify"}, home());
    EXPECT_EQ(verify.code, 0) << verify.out.toStdString();
}

// verify, check and backups, each run against the backup file itself, must leave its hash and the
// folder's listing, hidden files included, exactly as they were.
TEST_F(BackupCli, CheckingCommandsLeaveABackupByteForByte) {
    addLines(12);
    ASSERT_TRUE(QDir().mkpath(folder()));
    const CliRun backup = runCli({"--db", dbPath(), "backup", "--dir", folder()}, home());
    ASSERT_EQ(backup.code, 0) << backup.err.toStdString();
    const QString file = backup.out.split('\n').value(1).trimmed();
    const QByteArray before = fileHash(file);
    const QStringList files = QDir(folder()).entryList(QDir::Files | QDir::Hidden);
    for (const QStringList& args : {QStringList{"--db", file, "verify"},
                                    QStringList{"--db", file, "check"},
                                    QStringList{"--db", file, "backups", "--dir", folder()}}) {
        const CliRun r = runCli(args, home());
        EXPECT_EQ(r.code, 0) << args.join(' ').toStdString() << ": " << r.err.toStdString();
        EXPECT_EQ(fileHash(file), before) << args.join(' ').toStdString();
        EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden), files)
            << args.join(' ').toStdString() << " created files beside it";
    }
}

// A backup of a database with another business name is listed in a separate section, and it can be
// restored only with --other-shop.
TEST_F(BackupCli, AnotherShopsBackupIsListedApartAndNeedsOtherShop) {
    addLines(4);
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QString ownerPath = dir_.filePath("owner.db");
    {
        // Scoped so the owner's database is closed before the command line backs it up.
        DatabaseHelper owner(ownerPath);
        BusinessSettings books;
        books.businessName = "Owner's Books";
        owner.saveBusinessSettings(books);
    }
    const CliRun theirs = runCli({"--db", ownerPath, "backup", "--dir", folder()}, home());
    ASSERT_EQ(theirs.code, 0) << theirs.err.toStdString();
    const QString file = theirs.out.split('\n').value(1).trimmed();
    QThread::msleep(1100);
    ASSERT_EQ(runCli({"--db", dbPath(), "backup", "--dir", folder()}, home()).code, 0);

    const CliRun listed = runCli({"--db", dbPath(), "backups", "--dir", folder()}, home());
    // Splitting on the section heading gives this shop's backups first and the other database's
    // after.
    const QStringList parts = listed.out.split("Backups of other databases");
    ASSERT_EQ(parts.size(), 2) << listed.out.toStdString();
    EXPECT_TRUE(parts[0].contains("4 items sold"));
    EXPECT_TRUE(parts[1].contains("Owner's Books")) << listed.out.toStdString();

    store_.reset();
    // Without --other-shop the restore fails and the 4 sales stay.
    const CliRun refused = runCli({"--db", dbPath(), "restore", "--dir", folder(), file}, home());
    EXPECT_EQ(refused.code, 1);
    EXPECT_TRUE(refused.err.contains("--other-shop")) << refused.err.toStdString();
    EXPECT_EQ(DatabaseHelper(dbPath()).getSalesBetween(0, 1'000'000).size(), 4);
    // With --other-shop, the owner's database, which has no sales, replaces this one.
    const CliRun taken =
        runCli({"--db", dbPath(), "restore", "--dir", folder(), "--other-shop", file}, home());
    EXPECT_EQ(taken.code, 0) << taken.err.toStdString();
    EXPECT_EQ(DatabaseHelper(dbPath()).getSalesBetween(0, 1'000'000).size(), 0);
}

TEST_F(BackupCli, RestoreMendsADatabaseThatCannotBeOpened) {
    addLines(12);
    ASSERT_TRUE(QDir().mkpath(folder()));
    const CliRun backup = runCli({"--db", dbPath(), "backup", "--dir", folder()}, home());
    ASSERT_EQ(backup.code, 0) << backup.err.toStdString();
    const QString file = backup.out.split('\n').value(1).trimmed();
    store_.reset();
    {
        QFile f(dbPath());
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // Zeroes the first 100 bytes, which hold SQLite's file header.
        f.write(QByteArray(100, '\0'));  // the header is gone
    }
    // check must now fail, proving the database cannot be used before the restore.
    ASSERT_NE(runCli({"--db", dbPath(), "check"}, home()).code, 0);
    QThread::msleep(1100);
    const CliRun restore = runCli({"--db", dbPath(), "restore", "--dir", folder(), file}, home());
    ASSERT_EQ(restore.code, 0) << restore.err.toStdString();
    EXPECT_TRUE(restore.out.contains("damaged")) << restore.out.toStdString();
    EXPECT_EQ(DatabaseHelper(dbPath()).getSalesBetween(0, 1'000'000).size(), 12);
    EXPECT_EQ(runCli({"--db", dbPath(), "verify"}, home()).code, 0);
}

TEST_F(BackupCli, CheckNamesWhatKestravaNeverMakesAndPassesWhatOlderBuildsLeft) {
    addLines(5);
    store_.reset();
    // No timestamp index and ANALYZE's statistics: as older builds of this version leave files.
    tamper("DROP INDEX idx_sales_timestamp; ANALYZE;");
    const CliRun older = runCli({"--db", dbPath(), "check"}, home());
    // The leftovers of the older build pass check.
    EXPECT_EQ(older.code, 0) << older.err.toStdString();
    EXPECT_EQ(older.out.trimmed(), "ok");

    // A trigger and a view the application never creates: check exits 1 and names each one.
    tamper("CREATE TRIGGER wipe_credit AFTER INSERT ON products BEGIN "
           "DELETE FROM credit_entries; UPDATE products SET retail_price_usd = 0.01; END;"
           "CREATE VIEW takings AS SELECT sum(total_usd_equiv) FROM sales;");
    const CliRun planted = runCli({"--db", dbPath(), "check"}, home());
    EXPECT_EQ(planted.code, 1);
    EXPECT_TRUE(planted.err.contains("the trigger wipe_credit")) << planted.err.toStdString();
    EXPECT_TRUE(planted.err.contains("the view takings")) << planted.err.toStdString();
}

TEST_F(BackupCli, RestoreIsTheFirstCommandOnANewComputerAndItsFoldersArePrivate) {
    addLines(6);
    ASSERT_TRUE(QDir().mkpath(folder()));
    const CliRun backup = runCli({"--db", dbPath(), "backup", "--dir", folder()}, home());
    ASSERT_EQ(backup.code, 0) << backup.err.toStdString();
    const QString file = backup.out.split('\n').value(1).trimmed();
    // The backup's application id, which the restored database must keep.
    const std::int32_t identity = db::readFileHeader(file).applicationId;

    // Another computer: its own home, nothing made yet, a umask that opens everything.
    const QString other = dir_.filePath("other computer");
    const auto env = testing::privateCliEnvironment(other);
    // Runs in the child. With umask 0 nothing narrows permissions, so the 0700 modes checked below
    // must come from the program itself.
    const auto openUmask = [] { ::umask(0); };
    // No --db is given, so the restore goes to the default database path under the new home.
    const CliRun restore = testing::runCli({"restore", "--dir", folder(), file}, env, openUmask);
    ASSERT_EQ(restore.code, 0) << restore.err.toStdString();
    EXPECT_FALSE(restore.err.contains("another shop")) << restore.err.toStdString();
    EXPECT_TRUE(restore.out.contains("must not go on using")) << restore.out.toStdString();
    const QString data = QDir(other).filePath("data/Kestrava");
    const QString restored = data + "/kestrava/kestrava.db";
    EXPECT_EQ(db::readFileHeader(restored).applicationId, identity) << "the shop carries on";
    EXPECT_EQ(DatabaseHelper(restored).getSalesBetween(0, 1'000'000).size(), 6);

    // A backup there records its result in the settings.
    ASSERT_EQ(testing::runCli({"backup", "--dir", folder()}, env, openUmask).code, 0);
    const QString settings = QDir(other).filePath("config/Kestrava");
    ASSERT_TRUE(QFileInfo::exists(settings + "/kestrava.conf"));
    // The data folders and the settings folder must all have mode 0700, for the owner only.
    for (const QString& path : {data, data + "/kestrava", settings}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        EXPECT_EQ(st.st_mode & 0777, 0700u) << path.toStdString();
    }
}

TEST_F(BackupCli, AFailedPrivateCopyOfAnOlderFileIsAFailureNotWrongUsage) {
    const QString old = dir_.filePath("version1.db");
    ASSERT_NO_FATAL_FAILURE(testing::writeVersion1File(old));
    // Something at its -wal's name that cannot be copied: the private copy fails.
    ASSERT_TRUE(QDir().mkpath(old + "-wal"));
    const CliRun run = runCli({"--db", old, "verify"}, home());
    // Exit 1 marks a failure, not the code for wrong usage.
    EXPECT_EQ(run.code, 1) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("cannot make a private copy")) << run.err.toStdString();
}

}  // namespace
}  // namespace kestrava
