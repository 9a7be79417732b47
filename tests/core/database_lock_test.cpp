// A program holding the store open keeps SQLite's locks on its file whatever the program reads
// of it. Closing any descriptor of a file drops every POSIX lock the process holds on it; the
// next program to open and close the file read-write then takes the write-ahead log for
// abandoned, folds it in and deletes it under the first, whose later commits go into a deleted
// file and are lost at a power cut.
#include "store_fixture.h"

#include "app/db/database_files.h"
#include "app/services/sheets/product_import.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>

#include <csignal>

namespace kestrava {
namespace {

// The holder runs in a program of its own: a forked copy of this one would share SQLite's
// knowledge of the file and never see the locks go.
class Holder {
  public:
    explicit Holder(const QString& path) {
        process_.start(QCoreApplication::applicationFilePath(), {"--hold-store", path});
        EXPECT_TRUE(process_.waitForStarted(30'000));
    }
    ~Holder() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(30'000);
        }
    }
    Holder(const Holder&) = delete;
    Holder& operator=(const Holder&) = delete;

    // Runs one command and returns its answer.
    QString run(const QString& command) {
        process_.write((command + '\n').toUtf8());
        while (!process_.canReadLine())
            if (!process_.waitForReadyRead(60'000)) return QStringLiteral("no answer");
        return QString::fromUtf8(process_.readLine()).trimmed();
    }

    // A power cut, as far as the file can tell.
    void killHard() {
        ::kill(static_cast<pid_t>(process_.processId()), SIGKILL);
        process_.waitForFinished(30'000);
    }

  private:
    QProcess process_;
};

// What another program does with the file: opens it read-write, reads, closes.
void openAndCloseElsewhere(const QString& path) {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    db::Connection other(raw);
    auto s = other.prepare("SELECT count(*) FROM sales");
    ASSERT_TRUE(s.step());
}

// Read as the next start would, recovering the log of the program that died.
std::int64_t salesIn(const QString& path) {
    sqlite3* raw = nullptr;
    EXPECT_EQ(sqlite3_open_v2(path.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    db::Connection conn(raw);
    auto s = conn.prepare("SELECT count(*) FROM sales");
    s.step();
    return s.int64(0);
}

// Everything the window reads of its own file while it holds it open.
class HeldDatabaseTest : public ::testing::TestWithParam<const char*> {
  protected:
    QTemporaryDir dir_;
};

TEST_P(HeldDatabaseTest, ASaleAfterAnotherProgramClosedTheFileSurvivesAPowerCut) {
    ASSERT_TRUE(dir_.isValid());
    const QString path = dir_.filePath("kestrava.db");
    QDir().mkpath(dir_.filePath("backups"));
    Holder holder(path);
    ASSERT_EQ(holder.run("open"), "ok");
    ASSERT_EQ(holder.run(QString::fromLatin1(GetParam()).replace("%1", dir_.filePath("backups"))),
              "ok");

    openAndCloseElsewhere(path);
    EXPECT_TRUE(QFileInfo::exists(path + "-wal")) << "the holder's write-ahead log was deleted";

    ASSERT_EQ(holder.run("sale"), "ok");
    holder.killHard();
    EXPECT_EQ(salesIn(path), 1);
}

INSTANTIATE_TEST_SUITE_P(WindowReads, HeldDatabaseTest,
                         ::testing::Values("startup-check", "journal-check", "import-check",
                                           "backup %1", "identity"));

// The live file's header as SQLite sees it: a value changed since the last checkpoint is in
// the -wal, not yet in the file's first bytes.
TEST(DatabaseHeader, TheLiveFilesHeaderIsReadWithItsWriteAheadLog) {
    QTemporaryDir dir;
    const QString path = dir.filePath("kestrava.db");
    DatabaseHelper store(path);
    store.withExclusiveConnection([](db::Connection& conn) {
        conn.exec("PRAGMA wal_autocheckpoint = 0");
        conn.exec("PRAGMA application_id = 4242");
    });
    EXPECT_EQ(db::readDatabaseHeader(path).applicationId, 4242);
    EXPECT_NE(db::readFileHeader(path).applicationId, 4242) << "checkpointed: the test shows nothing";
    EXPECT_TRUE(db::readDatabaseHeader(path).wal);
}

// A file the user picks to read is never the open database under another name: reading and
// closing it would drop the store's locks as surely as the store's own reads once did.
TEST(DatabaseHeader, APickedFileThatIsTheOpenDatabaseIsNotRead) {
    QTemporaryDir dir;
    const QString path = dir.filePath("kestrava.db");
    auto store = std::make_unique<DatabaseHelper>(path);
    store->database();
    ASSERT_TRUE(QFile::link(path, dir.filePath("products.csv")));
    QFile other(dir.filePath("other.csv"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("name,price\nBread,1.25\n");
    other.close();

    for (const QString& picked : {path, path + "-wal", path + "-shm", dir.filePath("products.csv")}) {
        EXPECT_TRUE(db::namesOpenStoreFile(picked)) << picked.toStdString();
        EXPECT_EQ(previewProductImport(*store, picked).fatal,
                  "That is the shop's database file, not a product list.");
    }
    EXPECT_FALSE(db::namesOpenStoreFile(other.fileName()));
    EXPECT_TRUE(previewProductImport(*store, other.fileName()).fatal.isEmpty());
    store.reset();
    EXPECT_FALSE(db::namesOpenStoreFile(path)) << "a closed store's file is anyone's";
    EXPECT_TRUE(db::namesDatabaseFile(dir.filePath("products.csv"), path));
}

}  // namespace
}  // namespace kestrava
