// Restoring: damaged current data, writes from other programs, what is checked, older and
// foreign files, other shops' backups, and checks that leave files as they were.
#include "app/db/database_files.h"
#include "app/db/own_schema.h"
#include "backup_fixture.h"
#include "version1_file.h"

#include <QCryptographicHash>
#include <QStorageInfo>
#include <QTemporaryDir>

#include <atomic>
#include <set>
#include <thread>

#ifndef Q_OS_WIN
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace kestrava {
namespace {

using testing::BackupTest;
using testing::identityOf;
using testing::writeVersion1File;

std::int64_t countIn(const QString& path, const char* sql = "SELECT count(*) FROM sales") {
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr) !=
        SQLITE_OK) {
        sqlite3_close(raw);
        return -1;
    }
    db::Connection c(raw);
    try {
        auto s = c.prepare(sql);
        return s.step() ? s.int64(0) : -1;
    } catch (const db::DbError&) {
        return -1;
    }
}

QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

void overwrite(const QString& path, qint64 at, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.seek(at));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

// --- a damaged current file ---

struct Damage {
    const char* name;
    qint64 at;  // bytes from the start; negative: from the middle of the file
    int length;
};

void PrintTo(const Damage& d, std::ostream* os) {
    *os << d.name;
}

class RestoreOverDamage : public BackupTest, public ::testing::WithParamInterface<Damage> {};

// The damage is written only after a good backup exists and after the store is closed, so the
// restore has to replace a file that the program itself could no longer open.
TEST_P(RestoreOverDamage, MendsTheDatabaseAndKeepsTheDamagedFileAside) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    // 3000 lines in one commit make the file span many pages, so the middle offset used by the
    // TablePage case lands well away from the header and the first page.
    addLines(3000);
    const BackupResult good = service().backup(folder());
    ASSERT_TRUE(good.ok) << good.message.toStdString();
    const std::int32_t identity = databaseIdentity(store());
    // These ten lines come after the backup, so the restore is expected to drop them: 20 from
    // SetUp plus 3000 gives the 3020 checked below.
    addLines(10);
    // A TRUNCATE checkpoint copies the WAL's pages into the main file and empties the -wal. The
    // main file then holds every line, and no newer page in the WAL can hide the bytes overwritten
    // below.
    store().database().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    store_.reset();  // the program could not have opened it

    const qint64 size = QFileInfo(dbPath()).size();
    // A negative offset picks a 4096-aligned point halfway through the file. For example, a size
    // of 1,000,000 gives 1000000/4096 = 244, halved to 122, times 4096 = 499712.
    const qint64 at = GetParam().at >= 0 ? GetParam().at : (size / 4096 / 2) * 4096;
    // The overwrite is in place and never changes the file's length. Header covers bytes 0 to 99,
    // FirstPage covers bytes 100 to 3999, and TablePage covers one 4096-byte block at the middle.
    overwrite(dbPath(), at, QByteArray(GetParam().length, '\x5a'));
    {
        // A fresh helper opens the damaged file. Either a DbError thrown while opening or a
        // problem returned by the integrity check counts as "does not open".
        DatabaseHelper damaged(dbPath());
        const bool opens = [&] {
            try {
                damaged.database();
                return !damaged.checkIntegrity().has_value();
            } catch (const db::DbError&) {
                return false;
            }
        }();
        // This checks the premise: if the damage went unnoticed, the restore below would not
        // exercise its damaged-file path at all.
        ASSERT_FALSE(opens) << "the damage is seen";
    }

    const BackupResult r = service().restore(good.path, folder());
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains("was damaged")) << r.message.toStdString();

    DatabaseHelper reopened(dbPath());
    // 3020 lines remain: the 3000 added before the backup plus SetUp's 20. The ten lines added
    // afterwards are gone.
    EXPECT_EQ(reopened.getSalesBetween(0, 1'000'000).size(), 3020);
    EXPECT_FALSE(reopened.checkIntegrity());
    // Restoring the shop's own backup over its damaged file leaves the identity unchanged.
    EXPECT_EQ(databaseIdentity(reopened), identity);
    const QList<BackupFile> files = BackupService::list(folder());
    // Two files remain: the backup and the damaged file set aside. The list puts the set-aside
    // file first.
    ASSERT_EQ(files.size(), 2);
    EXPECT_TRUE(files[0].beforeRestore && files[0].damagedCopy) << files[0].fileName.toStdString();
    // The set-aside file keeps the size measured before the overwrite, because the damage changed
    // bytes but not the length.
    EXPECT_EQ(files[0].sizeBytes, size) << "the damaged file is kept as it was";
}

// The name generator turns each Damage::name into the case's suffix, for example
// RestoreOverDamage.MendsTheDatabaseAndKeepsTheDamagedFileAside/Header.
INSTANTIATE_TEST_SUITE_P(Backup, RestoreOverDamage,
                         ::testing::Values(Damage{"Header", 0, 100}, Damage{"FirstPage", 100, 3900},
                                           Damage{"TablePage", -1, 4096}),
                         [](const auto& info) { return std::string(info.param.name); });

// Lines that exist only in the -wal when a restore starts must still end up in the single file the
// restore keeps aside.
TEST_F(BackupTest, TheDataReplacedIsOneCheckedFileWithTheSalesStillInTheWal) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    const BackupResult good = service().backup(folder());
    ASSERT_TRUE(good.ok);
    // The fake clock moves one minute past the backup, so whatever the restore writes is timed
    // after the backup.
    clock_->advance(60'000);
    for (int i = 0; i < 5; ++i) store().insertSale(line(milk_, 1, 1.5, 9000 + i));
    // With no checkpoint, the five new lines are only in the -wal, and this asserts that premise.
    ASSERT_GT(QFileInfo(dbPath() + "-wal").size(), 0) << "the new lines are in the -wal only";

    const BackupResult r = service().restore(good.path, folder());
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    const BackupFile aside = BackupService::list(folder()).first();
    ASSERT_TRUE(aside.beforeRestore);
    EXPECT_FALSE(aside.damagedCopy);
    // 25 is the 20 lines of SetUp plus the 5 that were only in the WAL, so keeping the file aside
    // folded the WAL in.
    EXPECT_EQ(countIn(aside.path), 25);
    // The kept file stands alone, with no -wal beside it that it would need.
    EXPECT_FALSE(QFileInfo::exists(aside.path + "-wal"));
    EXPECT_FALSE(db::readFileHeader(aside.path).wal) << "kept in rollback-journal mode";
    EXPECT_TRUE(BackupService::checkFile(aside.path).ok);
}

// --- writes meanwhile, and what is checked ---

TEST_F(BackupTest, WritesFromAnotherProgramDuringARestoreEndInOneOfTheTwoFiles) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    addLines(20000);  // a restore that takes a moment
    const BackupResult good = service().backup(folder());
    ASSERT_TRUE(good.ok);
    clock_->advance(60'000);

    // Both threads share stop and committed, so they are atomics. written is filled only by the
    // till thread and is read only after join.
    std::atomic<bool> stop = false;
    std::atomic<int> committed = 0;
    std::vector<QString> written;
    std::thread till([&] {
        DatabaseHelper other(dbPath());
        // Each pass writes a line with a new uuid, till-i. A DbError means the line was not
        // stored, so it is neither counted nor added to written.
        for (int i = 0; !stop; ++i) {
            SaleRecord r = line(bread_, 1, 1.25, 200'000 + i);
            r.saleUuid = QStringLiteral("till-%1").arg(i);
            try {
                other.insertSale(r);
                written.push_back(*r.saleUuid);
                ++committed;
            } catch (const db::DbError&) {
                // busy: not stored, not counted
            }
        }
    });
    while (committed < 20) std::this_thread::yield();
    // The restore starts only once the till has committed 20 lines, so the till's writes run both
    // before the restore and during it.
    const BackupResult r = service().restore(good.path, folder());
    // After the restore returns, the test waits for 20 more commits, so some of the till's lines
    // must land in the restored file as well.
    const int before = committed;
    while (committed < before + 20) std::this_thread::yield();
    stop = true;
    // The join comes before any ASSERT. Otherwise a failure would destroy a joinable std::thread,
    // which calls std::terminate.
    till.join();
    ASSERT_TRUE(r.ok) << r.message.toStdString();

    // The first listed file is the data the restore set aside.
    const QString aside = BackupService::list(folder()).first().path;
    std::set<QString> kept;
    // The till's uuids are gathered from both files. A line written before the restore belongs in
    // the set-aside file, and one written later belongs in the live file.
    for (const QString& path : {aside, dbPath()}) {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        db::Connection c(raw);
        auto s = c.prepare("SELECT sale_uuid FROM sales WHERE sale_uuid LIKE 'till-%'");
        while (s.step()) kept.insert(s.text(0));
    }
    int lost = 0;
    // A uuid counts as lost only when neither file holds it.
    for (const QString& uuid : written) lost += kept.count(uuid) ? 0 : 1;
    EXPECT_EQ(lost, 0) << "of " << written.size() << " lines written";
}

TEST_F(BackupTest, WhatIsRestoredIsTheCopyThatWasChecked) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    const BackupResult good = service().backup(folder());
    ASSERT_TRUE(good.ok);
    // The restore reads from a copy outside the backups folder, which the callback then replaces,
    // as a syncing folder would.
    const QString chosen = dir_.filePath("chosen.db");
    ASSERT_TRUE(QFile::copy(good.path, chosen));
    clock_->advance(60'000);
    // These five lines are added after the backup, so a correct restore leaves exactly the
    // backup's 20.
    addLines(5);
    // A syncing folder replaces the chosen file once it has been read.
    bool replaced = false;
    // The third argument is false, so another shop's backup would be refused. The fourth argument
    // is called with progress done and a total.
    const BackupResult r =
        service().restore(chosen, folder(), false, [&](std::int64_t done, std::int64_t) {
            // The callback acts once, as soon as at least 100 units of progress have been
            // reported.
            if (done < 100 || replaced) return;
            replaced = true;
            // The chosen file is replaced with 8192 bytes of 'x', which is not a database, after
            // the restore has begun reading it.
            QFile::remove(chosen);
            QFile f(chosen);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(8192, 'x'));
        });
    // This guards the premise that the callback fired.
    ASSERT_TRUE(replaced);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    // 20 lines and a passing integrity check show that the restored data is the copy that was
    // checked, not the replacement bytes and not the five later lines.
    EXPECT_EQ(scalar("SELECT count(*) FROM sales"), 20);
    EXPECT_FALSE(store().checkIntegrity());
}

TEST_F(BackupTest, ARestoreWhoseCopyAsideFailsChangesNothing) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    const BackupResult good = service().backup(folder());
    ASSERT_TRUE(good.ok);
    addLines(5000);  // the current data is now much larger than the backup
    const QByteArray before = fileHash(dbPath());

    // usb/Backups is never created, so the copy aside has nowhere to go. The restore must refuse
    // before touching the data.
    const BackupResult missing = service().restore(good.path, dir_.filePath("usb/Backups"));
    EXPECT_FALSE(missing.ok);
    EXPECT_TRUE(missing.message.contains("Nothing was changed")) << missing.message.toStdString();

#ifndef Q_OS_WIN
    // A disk that fills up while the current data is copied aside, under the restore's lock:
    // files may not grow beyond the backup's size, which the private copy needs and the copy
    // aside exceeds.
    struct sigaction ignore {};
    struct sigaction saved {};
    // By default, SIGXFSZ ends the process when a write goes past RLIMIT_FSIZE. Ignoring it makes
    // the write fail with EFBIG instead, which the restore can report.
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGXFSZ, &ignore, &saved), 0);
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    // The old limit is kept so it can be put back right after the restore returns, before any
    // later write in the test.
    const rlimit old = limit;
    // The limit is the backup's size plus 65536 bytes. That is room for the restore's private copy
    // of the backup, but not for the copy aside of data grown by 5000 lines.
    limit.rlim_cur = static_cast<rlim_t>(QFileInfo(good.path).size() + 65536);
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
    const BackupResult r = service().restore(good.path, folder());
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::sigaction(SIGXFSZ, &saved, nullptr);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains("nothing was restored")) << r.message.toStdString();
    // Only the backup is listed; no half-written copy aside remains.
    EXPECT_EQ(BackupService::list(folder()).size(), 1) << "no half copy is left";
#endif
    // 5020 is SetUp's 20 plus the 5000 added above, so the live data is untouched.
    EXPECT_EQ(scalar("SELECT count(*) FROM sales"), 5020);
    // The byte-for-byte hash must match, not just the row count.
    EXPECT_EQ(fileHash(dbPath()), before);
}

// --- older, newer and foreign files ---

struct Shape {
    const char* name;
    const char* change;  // SQL run on a copy of a good backup, or on a new empty file when fresh
    // Whether the restore is expected to succeed.
    bool restores;
    // A substring that the restore's message must contain, whether it succeeds or refuses.
    const char* says;
    // When fresh is true, no backup is copied first, and the change runs on a new empty file.
    bool fresh = false;
    bool version1 = false;  // a version-1 file instead
};

void PrintTo(const Shape& s, std::ostream* os) {
    *os << s.name;
}

class RestoreShapes : public BackupTest, public ::testing::WithParamInterface<Shape> {};

TEST_P(RestoreShapes, AreCheckedAgainstTheirVersion) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QString offered = dir_.filePath("offered.db");
    if (GetParam().version1) {
        // The helper may fail with its own ASSERTs, which only end the helper.
        // ASSERT_NO_FATAL_FAILURE stops the test too.
        ASSERT_NO_FATAL_FAILURE(writeVersion1File(offered));
    } else {
        if (!GetParam().fresh) {
            const BackupResult good = service().backup(folder());
            ASSERT_TRUE(good.ok);
            ASSERT_TRUE(QFile::copy(good.path, offered));
        }
        sqlite3* raw = nullptr;
        // sqlite3_open creates the file when it is missing, which the fresh case relies on.
        ASSERT_EQ(sqlite3_open(offered.toUtf8().constData(), &raw), SQLITE_OK);
        db::Connection c(raw);
        c.exec(GetParam().change);
    }
    // The offered file is hashed after its change, so the later comparison shows that the restore
    // only reads it.
    const QByteArray offeredBefore = fileHash(offered);
    // The checkpoint puts all pages into the main file, so its hash stands for the whole data. A
    // refused restore must leave that hash unchanged.
    store().database().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    const QByteArray liveBefore = fileHash(dbPath());
    const QStringList backupsBefore = backupNames();
    clock_->advance(60'000);
    const BackupResult r = service().restore(offered, folder());
    EXPECT_EQ(r.ok, GetParam().restores) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains(GetParam().says)) << r.message.toStdString();
    EXPECT_EQ(fileHash(offered), offeredBefore) << "the offered file is only read";
    // A refused restore must leave the live file, the list of backups and the line count exactly
    // as they were.
    if (!GetParam().restores) {
        EXPECT_EQ(fileHash(dbPath()), liveBefore) << "nothing changed";
        EXPECT_EQ(backupNames(), backupsBefore);
        EXPECT_EQ(scalar("SELECT count(*) FROM sales"), 20);
        return;
    }
    // Brought up to date as an open does: the store's statements find their columns and the
    // program's own tables are there.
    EXPECT_EQ(scalar("SELECT count(*) FROM sales"), GetParam().version1 ? 3 : 20);
    EXPECT_TRUE(checkSalesJournalFile(dbPath()).intact());
    EXPECT_EQ(scalar("PRAGMA user_version"), kSchemaVersion);
    EXPECT_EQ(db::ownSchemaVersion(store().database()), db::kOwnSchemaVersion);
    EXPECT_FALSE(BackupService::schemaProblem(dbPath()));
}

// The sales table as it is made, without its primary key.
constexpr const char* kSalesWithoutKey =
    "CREATE TABLE sales_bare (sale_uuid TEXT, product_id INTEGER NOT NULL, "
    "qty INTEGER NOT NULL, currency_used TEXT NOT NULL, rate_at_sale REAL NOT NULL, "
    "total_usd_equiv REAL NOT NULL, ecocash_code TEXT NOT NULL, timestamp INTEGER NOT NULL, "
    "cashier_id INTEGER NOT NULL, prev_hash TEXT, synced INTEGER NOT NULL DEFAULT 0, "
    "voided INTEGER NOT NULL DEFAULT 0, void_reason TEXT, voided_at INTEGER, "
    "sale_group_id TEXT, FOREIGN KEY (product_id) REFERENCES products (id));"
    "INSERT INTO sales_bare SELECT * FROM sales; DROP TABLE sales;"
    "ALTER TABLE sales_bare RENAME TO sales;"
    "CREATE INDEX idx_sales_timestamp ON sales (timestamp);";

// The fields are name, change, restores, says, fresh and version1. For example, Version1 has an
// empty change and version1 set, and PlainFileWithASalesTable sets fresh so its SQL runs on a new
// file.
INSTANTIATE_TEST_SUITE_P(
    Backup, RestoreShapes,
    ::testing::Values(
        Shape{"RenamedProductsColumn", "ALTER TABLE products RENAME COLUMN name TO title", false,
              "does not hold the tables"},
        Shape{"MissingLedgerTable", "DROP TABLE supplier_entries", false,
              "does not hold the tables"},
        Shape{"NewerVersion", "PRAGMA user_version = 10", false,
              "made by a newer version of Kestrava"},
        Shape{"Version1", "", true, "Restored offered.db (3 items sold)", false, true},
        // A plain file of another program that happens to have a sales table.
        Shape{"PlainFileWithASalesTable", "CREATE TABLE sales (id INTEGER, amount REAL);"
                                          "INSERT INTO sales VALUES (1, 2.5);",
              false, "not a Kestrava backup", true},
        // Emptied the credit book and priced everything at a cent on the next import.
        Shape{"PlantedTrigger",
              "CREATE TRIGGER wipe_credit AFTER INSERT ON products BEGIN "
              "DELETE FROM credit_entries; UPDATE products SET retail_price_usd = 0.01; END",
              false, "trigger wipe_credit"},
        Shape{"SalesWithoutPrimaryKey", kSalesWithoutKey, false, "sale_uuid TEXT PRIMARY KEY"},
        Shape{"DuplicateSalesReplacedSilently",
              "CREATE TABLE s2 (sale_uuid TEXT PRIMARY KEY ON CONFLICT REPLACE, product_id "
              "INTEGER NOT NULL, qty INTEGER NOT NULL, currency_used TEXT NOT NULL, rate_at_sale "
              "REAL NOT NULL, total_usd_equiv REAL NOT NULL, ecocash_code TEXT NOT NULL, "
              "timestamp INTEGER NOT NULL, cashier_id INTEGER NOT NULL, prev_hash TEXT, synced "
              "INTEGER NOT NULL DEFAULT 0, voided INTEGER NOT NULL DEFAULT 0, void_reason TEXT, "
              "voided_at INTEGER, sale_group_id TEXT, FOREIGN KEY (product_id) REFERENCES "
              "products (id)); INSERT INTO s2 SELECT * FROM sales; DROP TABLE sales; "
              "ALTER TABLE s2 RENAME TO sales; CREATE INDEX idx_sales_timestamp ON sales "
              "(timestamp);",
              false, "CONFLICT"},
        Shape{"AView", "CREATE VIEW takings AS SELECT sum(total_usd_equiv) FROM sales", false,
              "view takings"},
        Shape{"AnotherTable", "CREATE TABLE notes (text TEXT)", false, "table notes"},
        Shape{"AnotherIndex", "CREATE INDEX by_cashier ON sales (cashier_id)", false,
              "index by_cashier"},
        Shape{"ReshapedOwnTable", "ALTER TABLE drawer_counts ADD COLUMN note TEXT", false,
              "drawer_counts table has the columns"},
        Shape{"NewerOwnTables", "UPDATE own_meta SET value = '99' WHERE key = 'own_version'",
              false, "made by a newer version of Kestrava"},
        // What older builds of this version leave: no timestamp index, ANALYZE's statistics,
        // own tables of an older form, or none at all. They restore and gain what they lack.
        Shape{"WithoutTheTimestampIndex", "DROP INDEX idx_sales_timestamp", true, "Restored"},
        Shape{"WithStatistics", "ANALYZE", true, "Restored"},
        Shape{"OwnTablesOfTheFirstForm",
              "DROP TABLE drawer_counts; DROP TABLE stocktake_lines; DROP TABLE stocktakes; "
              "DROP TABLE stock_patch_imports; UPDATE own_meta SET value = '1' WHERE key = "
              "'own_version'",
              true, "Restored"},
        Shape{"NoOwnTables", "DROP TABLE drawer_counts; DROP TABLE void_journal; "
                             "DROP TABLE stocktake_lines; DROP TABLE stocktakes; "
                             "DROP TABLE stock_patch_imports; DROP TABLE own_meta",
              true, "Restored"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- two databases, one folder ---

TEST_F(BackupTest, AnotherDatabasesBackupsAreItsOwn) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    // The owner's computer, syncing the same folder.
    const QString ownerPath = dir_.filePath("owner.db");
    {
        // owner.db is a separate database with a business name, so its backup has a shop name to
        // list.
        DatabaseHelper owner(ownerPath);
        BusinessSettings books;
        books.businessName = "Owner's Books";
        owner.saveBusinessSettings(books);
        // This checks the premise that the two databases have different identities.
        ASSERT_NE(databaseIdentity(owner), databaseIdentity(store()));
    }
    // The owner's backup is dated 1 Feb, earlier than all twenty March backups of this store.
    clock_->set(QDateTime(QDate(2026, 2, 1), QTime(9, 0)).toMSecsSinceEpoch());
    const BackupResult owners = BackupService(ownerPath).backup(folder());
    ASSERT_TRUE(owners.ok) << owners.message.toStdString();
    // The owner's last backup time is recorded before this store makes any backups, so it can be
    // checked later for change.
    const LastBackup ownersLast = BackupService::lastBackup(identityOf(ownerPath));
    // Twenty daily backups from 1 to 20 March run this store's rotation in the shared folder. The
    // owner's older file must survive it.
    for (int day = 1; day <= 20; ++day) {
        clock_->set(QDateTime(QDate(2026, 3, day), QTime(9, 0)).toMSecsSinceEpoch());
        ASSERT_TRUE(service().backup(folder()).ok);
    }
    EXPECT_TRUE(QFileInfo::exists(owners.path)) << "rotation leaves the other database's alone";
    EXPECT_NE(BackupService::lastBackup(databaseIdentity(store())).goodAtMs, ownersLast.goodAtMs);
    EXPECT_EQ(BackupService::lastBackup(identityOf(ownerPath)).goodAtMs, ownersLast.goodAtMs)
        << "a backup of one database never moves another's time";

    BackupFile listed;
    // The list called with true is the form this test reads shopName, sales and identity from.
    for (const BackupFile& f : BackupService::list(folder(), true))
        if (f.path == owners.path) listed = f;
    EXPECT_EQ(listed.shopName, "Owner's Books");
    // owner.db never had any sales.
    EXPECT_EQ(listed.sales, 0);
    EXPECT_NE(listed.identity, databaseIdentity(store()));

    // Without the third argument, another shop's backup is refused and marked otherShop, and the
    // 20 lines stay.
    const BackupResult refused = service().restore(owners.path, folder());
    EXPECT_FALSE(refused.ok);
    EXPECT_TRUE(refused.otherShop);
    EXPECT_EQ(scalar("SELECT count(*) FROM sales"), 20);
    // With true, another shop's backup is taken, and its empty sales table replaces the 20 lines.
    const BackupResult taken = service().restore(owners.path, folder(), true);
    ASSERT_TRUE(taken.ok) << taken.message.toStdString();
    EXPECT_EQ(scalar("SELECT count(*) FROM sales"), 0);
}

TEST_F(BackupTest, RestoredDataKeepsTheBackupsIdentityOnlyForItsOwnShopOrAnEmptyPlace) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    const std::int32_t mine = databaseIdentity(store());
    const QString ownerPath = dir_.filePath("owner.db");
    // identityOf opens owner.db through a store of its own, so the file exists with its identity
    // before its backup is made.
    const std::int32_t owners = identityOf(ownerPath);
    const BackupResult theirs = BackupService(ownerPath).backup(folder());
    const BackupResult own = service().backup(folder());
    ASSERT_TRUE(theirs.ok && own.ok);

    clock_->advance(60'000);
    // Restoring this shop's own backup keeps this shop's identity.
    ASSERT_TRUE(service().restore(own.path, folder()).ok);
    EXPECT_EQ(identityOf(dbPath()), mine) << "this shop's own backup";

    // Another shop's data over this one: a shop of its own, so that neither shop's rotation,
    // times or restore list take the other's backups for its own.
    clock_->advance(60'000);
    // Taking another shop's backup here yields a third identity: neither this shop's, nor the
    // owner's, nor zero.
    const BackupResult taken = service().restore(theirs.path, folder(), true);
    ASSERT_TRUE(taken.ok) << taken.message.toStdString();
    const std::int32_t given = identityOf(dbPath());
    EXPECT_NE(given, owners);
    EXPECT_NE(given, mine);
    EXPECT_NE(given, 0);
    EXPECT_TRUE(taken.message.contains("shop of its own")) << taken.message.toStdString();

    // A new computer, where no database is yet: it carries on the shop of the backup.
    const QString fresh = dir_.filePath("new computer/kestrava.db");
    // Only the folder is made. No database file exists there before the restore.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(fresh).path()));
    // With no database at the target place, another shop's backup is not refused. The restored
    // file keeps the owner's identity, and the message carries a warning.
    const BackupResult moved = BackupService(fresh).restore(theirs.path, folder());
    ASSERT_TRUE(moved.ok) << moved.message.toStdString();
    EXPECT_FALSE(moved.otherShop);
    EXPECT_EQ(identityOf(fresh), owners);
    EXPECT_TRUE(moved.message.contains("must not go on using")) << moved.message.toStdString();
}

// Data whose only fault is its sales journal is still the shop's data: kept as what a restore
// replaced, with its broken line, never called damaged.
TEST_F(BackupTest, DataReplacedWithOnlyABrokenJournalIsNotCalledDamaged) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    const BackupResult good = service().backup(folder());
    ASSERT_TRUE(good.ok);
    clock_->advance(60'000);
    tamper("UPDATE sales SET qty = 99 WHERE rowid = 5");
    const BackupResult r = service().restore(good.path, folder());
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    EXPECT_FALSE(r.message.contains("damaged")) << r.message.toStdString();
    const QList<BackupFile> files = BackupService::list(folder(), true);
    ASSERT_EQ(files.size(), 2);
    const BackupFile& aside = files.first();
    EXPECT_TRUE(aside.beforeRestore);
    EXPECT_FALSE(aside.damagedCopy) << aside.fileName.toStdString();
    EXPECT_EQ(aside.journalBrokenAt, 5);
    EXPECT_TRUE(aside.problem.isEmpty()) << aside.problem.toStdString();
    EXPECT_EQ(aside.sales, 20);
    // SetUp's 18:30 on 10 Mar plus the one-minute advance gives 18:31, the time of the restore
    // that set the data aside.
    EXPECT_EQ(BackupService::keptAsideWords(aside),
              "The data replaced by the restore of 10 Mar, 18:31");
}

// What the restore says when it cannot even start says the real cause, and nothing changes.
struct Unusable {
    const char* name;
    bool backupIsFolder;    // else the database's place is a folder
    // A substring that the refusal must contain, alongside "Nothing was changed".
    const char* says;
};

void PrintTo(const Unusable& u, std::ostream* os) { *os << u.name; }

class RestoreRefusesUnusablePlaces : public BackupTest,
                                     public ::testing::WithParamInterface<Unusable> {};

TEST_P(RestoreRefusesUnusablePlaces, SayingWhy) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    const BackupResult good = service().backup(folder());
    ASSERT_TRUE(good.ok);
    // A folder named like a database serves either as the backup offered or as the database's own
    // place.
    const QString aFolder = dir_.filePath("a folder.db");
    ASSERT_TRUE(QDir().mkpath(aFolder));
    const BackupResult r = GetParam().backupIsFolder
                               ? service().restore(aFolder, folder())
                               : BackupService(aFolder).restore(good.path, folder());
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains(GetParam().says)) << r.message.toStdString();
    EXPECT_TRUE(r.message.contains("Nothing was changed")) << r.message.toStdString();
    // Nothing was removed or replaced: the folder is still a folder.
    EXPECT_TRUE(QFileInfo(aFolder).isDir());
    // Only the good backup is listed, so no file was set aside.
    EXPECT_EQ(backupNames().size(), 1);
    if (GetParam().backupIsFolder) {
        // checkFile gives the same reason, with the path in native separators.
        EXPECT_EQ(BackupService::checkFile(aFolder).reason,
                  QDir::toNativeSeparators(aFolder) + " is a folder, not a backup file.");
    }
}

INSTANTIATE_TEST_SUITE_P(Backup, RestoreRefusesUnusablePlaces,
                         ::testing::Values(Unusable{"AFolderAsTheBackup", true,
                                                    "is a folder, not a backup file"},
                                           Unusable{"AFolderAtTheDatabasesPlace", false,
                                                    "There is no database at"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BackupTest, ARestoreOverAReadOnlyDatabaseSaysSo) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    const BackupResult good = service().backup(folder());
    ASSERT_TRUE(good.ok);
    // The store is closed before the file's permissions change.
    store_.reset();
    ASSERT_TRUE(QFile::setPermissions(dbPath(), QFile::ReadOwner));
    // A user who can write anywhere still finds the file writable. The permissions are then put
    // back and the test is skipped.
    if (QFileInfo(dbPath()).isWritable()) {
        QFile::setPermissions(dbPath(), QFile::ReadOwner | QFile::WriteOwner);
        GTEST_SKIP() << "running as a user who can write anywhere";
    }
    const BackupResult r = service().restore(good.path, folder());
    // Write permission is given back right after the call, so nothing later in the test meets a
    // read-only file.
    QFile::setPermissions(dbPath(), QFile::ReadOwner | QFile::WriteOwner);
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.message.contains("read-only")) << r.message.toStdString();
    // The message must name the read-only file, not blame a busy database.
    EXPECT_FALSE(r.message.contains("busy")) << r.message.toStdString();
}

TEST_F(BackupTest, AFileKeepsItsIdentityAndAnOlderFileGetsOneOnFirstOpen) {
    const std::int32_t id = databaseIdentity(store());
    EXPECT_NE(id, 0);
    // The identity is stored in the file header's application id.
    EXPECT_EQ(db::readFileHeader(dbPath()).applicationId, id);
    EXPECT_EQ(identityOf(dbPath()), id);

    tamper("PRAGMA application_id = 0");  // as a file of the version before identities
    store_.reset();
    // Opening a file whose application id is 0 gives it a nonzero identity. A second open finds
    // the same one, so it was written to the file.
    const std::int32_t given = identityOf(dbPath());
    EXPECT_NE(given, 0);
    EXPECT_EQ(identityOf(dbPath()), given);

    // A backup from before identities continues the current file's when restored.
    ASSERT_TRUE(QDir().mkpath(folder()));
    const BackupResult old = service().backup(folder());
    ASSERT_TRUE(old.ok);
    // A copy under an older-style name, outside the backups folder, stands for a backup made
    // before identities.
    const QString oldName = dir_.filePath("kestrava-backup-2026-03-01-090000.db");
    ASSERT_TRUE(QFile::copy(old.path, oldName));
    {
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(oldName.toUtf8().constData(), &raw), SQLITE_OK);
        db::Connection c(raw);
        c.exec("PRAGMA application_id = 0");
    }
    clock_->advance(60'000);
    ASSERT_TRUE(service().restore(oldName, folder()).ok);
    // A backup without an identity takes the current file's identity, given, when restored.
    EXPECT_EQ(identityOf(dbPath()), given);
}

// --- checks read only ---

TEST_F(BackupTest, ChecksAndListsLeaveABackupByteForByte) {
    ASSERT_TRUE(QDir().mkpath(folder()));
    const BackupResult good = service().backup(folder());
    ASSERT_TRUE(good.ok);
    EXPECT_FALSE(db::readFileHeader(good.path).wal) << "backups are in rollback-journal mode";
    const QByteArray before = fileHash(good.path);
    // The folder's files are listed, hidden ones included and sorted by name, for comparison after
    // the checks.
    const QStringList files = allFiles();
    EXPECT_TRUE(BackupService::checkFile(good.path).ok);
    EXPECT_TRUE(checkSalesJournalFile(good.path).intact());
    EXPECT_FALSE(checkFileIntegrity(good.path));
    EXPECT_EQ(BackupService::list(folder(), true).first().sales, 20);
    EXPECT_EQ(fileHash(good.path), before);
    EXPECT_EQ(allFiles(), files) << "nothing is created beside it";

    // A copy of the live file in WAL mode, taken with the program closed.
    store().database().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    // This copy is made while the store's data sits in a checkpointed WAL-mode file.
    const QString walCopy = dir_.filePath("copy/kestrava.db");
    ASSERT_TRUE(QDir().mkpath(dir_.filePath("copy")));
    ASSERT_TRUE(QFile::copy(dbPath(), walCopy));
    ASSERT_TRUE(db::readFileHeader(walCopy).wal);
    EXPECT_TRUE(checkSalesJournalFile(walCopy).intact());
    EXPECT_FALSE(checkFileIntegrity(walCopy));
    // The checks leave only the database in the folder, with no -wal or -shm files beside it.
    EXPECT_EQ(QDir(dir_.filePath("copy")).entryList(QDir::Files | QDir::Hidden),
              QStringList{"kestrava.db"});
}

// --- index damage ---

TEST_F(BackupTest, DamageToTheSaleUuidIndexIsFoundBeforeAnImportWrites) {
    // 200 sales get long, distinct, zero-padded uuids. For example, i = 150 gives
    // "uuid-0150-abcdefghijklmnopqrstuvwxyz".
    for (int i = 0; i < 200; ++i) {
        SaleRecord r = line(milk_, 1, 1.5, 50'000 + i);
        r.saleUuid = QStringLiteral("uuid-%1-abcdefghijklmnopqrstuvwxyz").arg(i, 4, 10, QChar('0'));
        store().insertSale(r);
    }
    // The checkpoint writes the keys into the main file, where the raw bytes can be searched.
    store().database().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    QByteArray all;
    {
        QFile f(dbPath());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        all = f.readAll();
    }
    // One byte of the key in one of its two places (the table's row or the index's entry): the
    // two then disagree, which the quick check does not look at.
    const QByteArray key = "uuid-0150-abcdefghijklmnopqrstuvwxyz";
    bool foundByFullOnly = false;
    // Each occurrence of the key is tried in turn until one is changed that only the full check
    // reports.
    for (qint64 at = all.indexOf(key); at >= 0 && !foundByFullOnly; at = all.indexOf(key, at + 1)) {
        // Offset 5 is the first digit after "uuid-", so "uuid-0150-..." becomes "uuid-9150-..." at
        // that one place.
        overwrite(dbPath(), at + 5, "9");
        // A new helper for each attempt reads the file with the changed byte.
        DatabaseHelper fresh(dbPath());
        const bool quickPasses = !fresh.checkIntegrity().has_value();
        const auto full = checkTablesIntegrity(fresh, {"sales"});
        if (quickPasses && full) {
            foundByFullOnly = true;
            EXPECT_TRUE(full->contains("Restore it from a backup")) << full->toStdString();
        }
        // The original '0' is put back before the next occurrence is tried, so only one place
        // differs at a time.
        overwrite(dbPath(), at + 5, "0");
    }
    EXPECT_TRUE(foundByFullOnly)
        << "a changed index key passes the quick check but not the full one";
}

// --- leftovers and the other disk ---

TEST_F(BackupTest, LeftoversOfKilledBackupsAndRestoresAreCleared) {
    ASSERT_TRUE(QDir().mkpath(folder()));
#ifdef Q_OS_WIN
    // Whether a process is alive is checked only on Unix, so the test skips elsewhere.
    GTEST_SKIP() << "process ids are checked on Unix";
#else
    // A process id that no process has (beyond the kernel's limit), and a running one.
    const QString dead = "99999999";
    // The test's parent process is running for as long as the test runs.
    const QString alive = QString::number(::getppid());
#endif
    // Three leftovers carry the dead process id: a partial backup, its journal, and a restore temp
    // file beside the database. One partial backup carries the living id.
    const QStringList made = {
        folder() + "/.kestrava-backup-2026-03-10-090000-" + dead + ".partial",
        folder() + "/.kestrava-backup-2026-03-10-090000-" + dead + ".partial-journal",
        dir_.filePath(".kestrava-restore-" + dead + ".tmp"),
        folder() + "/.kestrava-backup-2026-03-10-100000-" + alive + ".partial"};
    for (const QString& path : made) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // Only leftovers whose process id names no running process are removed.
    service().clearLeftovers(folder());
    EXPECT_FALSE(QFileInfo::exists(made[0]));
    EXPECT_FALSE(QFileInfo::exists(made[1]));
    EXPECT_FALSE(QFileInfo::exists(made[2]));
    EXPECT_TRUE(QFileInfo::exists(made[3])) << "another running program's backup is left to it";
}

TEST_F(BackupTest, NoBackupOnAnotherDiskForSevenDaysIsSaid) {
    const std::int32_t id = databaseIdentity(store());
    // All later times are measured from SetUp's clock, 18:30 on 10 Mar.
    const std::int64_t start = clock_->nowMs();
    // With no backup yet, no warning is given at the start.
    EXPECT_FALSE(BackupService::offDiskWarning(id, start));
    ASSERT_TRUE(service().backup(BackupService::folder()).ok);  // same disk as the data
    // Six days after a backup on the data's own disk, there is still no warning.
    EXPECT_FALSE(BackupService::offDiskWarning(id, start + 6 * 86'400'000LL));
    // At seven days, or 604,800,000 ms, the warning appears.
    const auto warning = BackupService::offDiskWarning(id, start + 7 * 86'400'000LL);
    ASSERT_TRUE(warning);
    EXPECT_TRUE(warning->contains("BACKUPS"));

    // On Linux, /dev/shm is usually a separate memory file system. The test skips when it shares a
    // device with the database.
    const QString other = "/dev/shm";
    QTemporaryDir usb(other + "/kestrava-usb-XXXXXX");
    if (!usb.isValid() || QStorageInfo(usb.path()).device() == QStorageInfo(dbPath()).device())
        GTEST_SKIP() << "no second file system to back up to";
    // The clock is set to day 7, so the second backup is timed exactly when the warning began.
    clock_->set(start + 7 * 86'400'000LL);
    ASSERT_TRUE(service().backup(usb.path()).ok);
    // A backup on another device clears the warning, even a day later.
    EXPECT_FALSE(BackupService::offDiskWarning(id, start + 8 * 86'400'000LL));
}

}  // namespace
}  // namespace kestrava
