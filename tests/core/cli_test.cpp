// What every command of kestrava-cli shares: help, usage errors, the database rule, checked
// output and private files.
#include "app/db/database_helper.h"
#include "app/db/sqlite.h"

#include "build_config.h"
#include "cli_process.h"
#include "version1_file.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

using kestrava::testing::CliRun;
using kestrava::testing::writeVersion1File;

namespace {

// Every command, with arguments that are complete apart from the database.
const QList<QStringList> kEveryCommand = {
    {"init"},
    {"seed-demo"},
    {"check"},
    {"cashup"},
    {"close", "--day", "2025-06-11"},
    {"closes"},
    {"export", "products"},
    {"import-products", "file.csv"},
    {"stocktake", "file.csv"},
    {"stocktakes"},
    {"report", "--period", "daily"},
    {"history", "--day", "2025-06-11"},
    {"export-sales"},
    {"export-patch"},
    {"import", "file.ksv"},
    {"import-sales", "file.ksv"},
    {"reset-passphrase"},
    {"set-admin-pin"},
    {"verify"},
    {"backup"},
    {"backups"},
    {"restore", "backup.db"},
};

// Builds a test name from a command's arguments by joining them with spaces and keeping only
// letters and digits, the only characters that suit a test name; for example "close --day"
// followed by its date gives "closeday" followed by the date's eight digits.
std::string nameOf(const QStringList& args) {
    std::string name;
    for (const QChar c : args.join(' '))
        if (c.isLetterOrNumber()) name += c.toLatin1();
    return name;
}

// Each test gets its own temporary folder, and the environment is built from that folder's "home".
// The members are set up in the order they are declared, so dir must stay above env: env's
// initializer already calls dir.filePath.
class CliTest : public ::testing::Test {
  protected:
    QTemporaryDir dir;
    QProcessEnvironment env = kestrava::testing::privateCliEnvironment(dir.filePath("home"));

    CliTest() {
        // Every run of this fixture carries these two values in its environment. A test that needs
        // other values must change env before it calls cli, because each run takes a copy of env
        // when it starts.
        env.insert("KESTRAVA_SYNC_PASSPHRASE", "words");
        env.insert("KESTRAVA_NEW_PIN", "4821");
    }
    // inChild runs in the child after setsid and before kestrava-cli starts, so it can change
    // process settings such as the umask for that run alone.
    CliRun cli(const QStringList& args, const std::function<void()>& inChild = {}) {
        return kestrava::testing::runCli(args, env, inChild);
    }
    // Creates the shop database only on the first call, by opening it through a temporary helper
    // that lives just for that statement; later calls return the same path with the file
    // untouched.
    QString shop() {
        const QString path = dir.filePath("shop.db");
        if (!QFile::exists(path)) kestrava::DatabaseHelper(path).database();
        return path;
    }
};

// "9" is the version the database is created at, so raising the schema version means changing this
// expectation.
TEST_F(CliTest, InitCreatesTheDatabaseAndPrintsItsVersion) {
    const QString db = dir.filePath("shop.db");
    const CliRun run = cli({"--db", db, "init"});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(), "9");
    EXPECT_TRUE(QFile::exists(db));
}

// With no --db the file goes under XDG_DATA_HOME, which privateCliEnvironment points at home/data,
// followed by the application's own folders.
TEST_F(CliTest, InitWithoutDbUsesTheApplicationsDataFolder) {
    const CliRun run = cli({"init"});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath("home/data/Kestrava/kestrava/kestrava.db")));
}

// A file that exists but is plain text is an error (exit 1), not a usage mistake (exit 2). Nothing
// goes to stdout, and stderr names the path so the user can tell which file was meant.
TEST_F(CliTest, ANonDatabaseFileIsAnErrorOnStderr) {
    const QString bad = dir.filePath("notes.db");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("shopping list: sugar, salt\n");
    f.close();
    const CliRun run = cli({"--db", bad, "init"});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains(bad)) << run.err.toStdString();
}

TEST_F(CliTest, HelpAndVersionGoToStdoutAndExitZero) {
    const CliRun help = cli({"--help"});
    EXPECT_EQ(help.code, 0);
    EXPECT_TRUE(help.out.startsWith("usage: kestrava-cli [--db PATH] COMMAND [ARGS]"));
    // The newline, the two-space indent and the trailing space anchor each name to its own help
    // line, so "close" is not satisfied by the line for "closes".
    for (const QStringList& command : kEveryCommand)
        EXPECT_TRUE(help.out.contains("\n  " + command.first() + " "))
            << command.first().toStdString();
    EXPECT_TRUE(help.out.contains("Exit codes:"));

    const CliRun version = cli({"--version"});
    EXPECT_EQ(version.code, 0);
    // The whole stdout is compared, so any extra line or a missing newline fails.
    EXPECT_EQ(version.out, QStringLiteral("kestrava-cli %1\n").arg(kestrava::build::kVersion));
    EXPECT_TRUE(version.err.isEmpty()) << version.err.toStdString();
}

class CommandHelpTest : public CliTest, public ::testing::WithParamInterface<QStringList> {};

// The --db file does not exist and must still not exist afterwards. This shows that "--help" after
// a command is answered before the database is looked for or created.
TEST_P(CommandHelpTest, GivesItsUsageWithoutTouchingADatabase) {
    const QString command = GetParam().first();
    const QString db = dir.filePath("none.db");
    const CliRun run = cli({"--db", db, command, "--help"});
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.startsWith("usage: kestrava-cli [--db PATH] " + command))
        << run.out.toStdString();
    // More than one line means the usage line plus at least one line describing the command.
    EXPECT_GT(run.out.trimmed().split('\n').size(), 1) << "says what the command does";
    EXPECT_FALSE(QFile::exists(db));
}

INSTANTIATE_TEST_SUITE_P(Commands, CommandHelpTest, ::testing::ValuesIn(kEveryCommand),
                         [](const auto& info) { return nameOf(info.param); });

// One misuse case: a name for the test and for PrintTo, the arguments with "DB" standing for the
// shop's path, and text that stderr must contain.
struct Misuse {
    const char* name;
    QStringList args;
    const char* says;
};

// Without this printer, gtest would print the raw bytes of the struct in failure messages; with
// it, only the case name is printed.
void PrintTo(const Misuse& m, std::ostream* os) {
    *os << m.name;
}

class MisuseTest : public CliTest, public ::testing::WithParamInterface<Misuse> {};

TEST_P(MisuseTest, GivesAShortUsageAndExitsTwo) {
    // A real database is given so that each case fails on its arguments and not on the database
    // rule. replaceInStrings is case-sensitive, so "--db" is left alone and only "DB" is replaced.
    const QString db = shop();
    QStringList args = GetParam().args;
    args.replaceInStrings("DB", db);
    const CliRun run = cli(args);
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains(GetParam().says)) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("usage: kestrava-cli")) << run.err.toStdString();
    // At most two lines: the message and the short usage, never the full help.
    EXPECT_LE(run.err.trimmed().split('\n').size(), 2) << "short, not the whole help";
}

// DbAfterTheCommand shows that --db is accepted only before the command. DbWithoutPath has no
// command at all, yet it still exits 2 with its own message.
INSTANTIATE_TEST_SUITE_P(
    Arguments, MisuseTest,
    ::testing::Values(
        Misuse{"NoCommand", {"--db", "DB"}, "COMMAND"},
        Misuse{"UnknownCommand", {"--db", "DB", "frobnicate"}, "unknown command 'frobnicate'"},
        Misuse{"UnknownCommonOption", {"--dbx", "DB", "check"}, "unknown option '--dbx'"},
        Misuse{"DbWithoutPath", {"--db"}, "--db needs a path"},
        Misuse{"UnknownCommandOption",
               {"--db", "DB", "cashup", "--days", "2"},
               "unknown option '--days'"},
        Misuse{"DbAfterTheCommand", {"check", "--db", "DB"}, "unknown option '--db'"},
        Misuse{
            "OptionWithoutValue", {"--db", "DB", "export-sales", "--dir"}, "--dir needs a value"},
        Misuse{"MissingFile", {"--db", "DB", "import"}, "an argument is missing"},
        Misuse{"ExtraArgument", {"--db", "DB", "export-patch", "stray"}, "too many arguments"}),
    [](const auto& info) { return std::string(info.param.name); });

class MistypedDbTest : public CliTest, public ::testing::WithParamInterface<QStringList> {};

// The mistyped path must be refused with exit 2, and the command must not create an empty shop at
// it.
TEST_P(MistypedDbTest, IsRefusedAndNoShopIsCreated) {
    const QString typo = dir.filePath("shpo.db");
    const CliRun run = cli(QStringList{"--db", typo} + GetParam());
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    EXPECT_TRUE(run.err.contains("there is no database at " + typo)) << run.err.toStdString();
    EXPECT_FALSE(QFile::exists(typo));
}

// All but init and seed-demo, which create one, restore, which puts a backup where there is
// none (a new computer), and the two that never open one.
QList<QStringList> needingADatabase() {
    // Five commands are left out: the three that may make or restore a database where none exists,
    // and reset-passphrase and backups, which never open one.
    QList<QStringList> needing;
    for (const QStringList& c : kEveryCommand)
        if (!QStringList{"init", "seed-demo", "restore", "reset-passphrase", "backups"}.contains(
                c.first()))
            needing << c;
    return needing;
}

INSTANTIATE_TEST_SUITE_P(Commands, MistypedDbTest, ::testing::ValuesIn(needingADatabase()),
                         [](const auto& info) { return nameOf(info.param); });

class FolderAtTheDbTest : public CliTest, public ::testing::WithParamInterface<QStringList> {};

// A folder at the --db path is refused with exit 2 and named as a folder. The folder must be left
// a folder and stay empty, so no database or side file is made inside it.
TEST_P(FolderAtTheDbTest, IsNoDatabase) {
    const QString folder = dir.filePath("kestrava.db");
    ASSERT_TRUE(QDir().mkpath(folder));
    const CliRun run = cli(QStringList{"--db", folder} + GetParam());
    EXPECT_EQ(run.code, 2) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains("there is no database at " + folder + " (it is a folder)"))
        << run.err.toStdString();
    EXPECT_TRUE(QFileInfo(folder).isDir());
    EXPECT_TRUE(QDir(folder).isEmpty()) << "nothing was made inside it";
}

// Every command that uses a database, those that create one and restore included.
QList<QStringList> usingADatabase() {
    // Only reset-passphrase and backups are left out here. init, seed-demo and restore must also
    // refuse a folder.
    QList<QStringList> commands;
    for (const QStringList& c : kEveryCommand)
        if (!QStringList{"reset-passphrase", "backups"}.contains(c.first())) commands << c;
    return commands;
}

INSTANTIATE_TEST_SUITE_P(Commands, FolderAtTheDbTest, ::testing::ValuesIn(usingADatabase()),
                         [](const auto& info) { return nameOf(info.param); });

// An option given twice is refused by the set-up, whatever the command would make of it.
struct Repeated {
    // The option that is given twice; the expected error names it after the command.
    const char* name;
    QStringList args;
    const char* option;
};

void PrintTo(const Repeated& r, std::ostream* os) {
    *os << r.name;
}

class RepeatedOptionTest : public CliTest, public ::testing::WithParamInterface<Repeated> {};

TEST_P(RepeatedOptionTest, IsRefusedBeforeTheCommandRuns) {
    // "OUT" is replaced by a path that must not exist after the run, so the refusal has to come
    // before anything is written there. In the Restore case the backup x.db does not exist either,
    // so the repeated option must be caught first.
    const QString out = dir.filePath("out");
    QStringList args = GetParam().args;
    args.replaceInStrings("OUT", out);
    const CliRun run = cli(QStringList{"--db", shop()} + args);
    EXPECT_EQ(run.code, 2);
    EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    // args.first() is the command name, because --db and its path are added in front only when the
    // run is made.
    EXPECT_EQ(run.err.trimmed(),
              QStringLiteral("%1: unexpected argument '%2'").arg(args.first(), GetParam().option));
    EXPECT_FALSE(QFileInfo::exists(out));
}

INSTANTIATE_TEST_SUITE_P(
    Commands, RepeatedOptionTest,
    ::testing::Values(
        Repeated{"ExportSales", {"export-sales", "--user", "a", "--user", "b", "--dir", "OUT"}, "--user"},
        Repeated{"Backup", {"backup", "--dir", "OUT", "--dir", "OUT"}, "--dir"},
        Repeated{"Restore", {"restore", "--dir", "OUT", "--dir", "OUT", "x.db"}, "--dir"},
        Repeated{"Report", {"report", "--period", "daily", "--period", "weekly", "--out", "OUT"},
                 "--period"}),
    [](const auto& info) { return std::string(info.param.name); });

// A file that cannot be opened reads as empty bytes, so two missing files compare equal.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The commands that only read the file read an older one as it is: it is not brought up to date
// in place, and nothing is created beside it.
class OlderFileReaderTest : public CliTest, public ::testing::WithParamInterface<QStringList> {};

// The older file is copied byte for byte before the run. After the run it must be unchanged, and
// the folder, hidden entries included, must hold only that file: no -wal, -shm or journal left
// beside it.
TEST_P(OlderFileReaderTest, LeavesItByteForByte) {
    const QString folder = dir.filePath("old");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString db = QDir(folder).filePath("kestrava.db");
    ASSERT_NO_FATAL_FAILURE(writeVersion1File(db));
    const QByteArray before = fileBytes(db);
    QStringList args = GetParam();
    // Only the backups case uses "FOLDER"; the other commands have nothing to replace.
    args.replaceInStrings("FOLDER", folder);
    const CliRun run = cli(QStringList{"--db", db} + args);
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_EQ(fileBytes(db), before);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"kestrava.db"});
}

INSTANTIATE_TEST_SUITE_P(Commands, OlderFileReaderTest,
                         ::testing::Values(QStringList{"check"}, QStringList{"verify"},
                                           QStringList{"closes"},
                                           QStringList{"backups", "--dir", "FOLDER"}),
                         [](const auto& info) { return nameOf(info.param); });

// --- output and read errors ---

class FullOutputTest : public CliTest, public ::testing::WithParamInterface<QStringList> {};

TEST_P(FullOutputTest, ExitsNonZeroSayingSo) {
    // Writes to /dev/full fail as a full disk would. The test is skipped on systems without it.
    if (!QFileInfo::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    QProcess p;
    // Set before startCli: startCli changes stdout only when CliIo names an output file, so this
    // redirection stays in place.
    p.setStandardOutputFile("/dev/full");
    kestrava::testing::startCli(p, QStringList{"--db", shop()} + GetParam(), env);
    const CliRun run = kestrava::testing::finishCli(p);
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains("the output could not be written")) << run.err.toStdString();
}

// The cases include --help and init, so the error on a failed write is checked for plain output as
// well as for figures.
INSTANTIATE_TEST_SUITE_P(Commands, FullOutputTest,
                         ::testing::Values(QStringList{"cashup"}, QStringList{"verify"},
                                           QStringList{"check"}, QStringList{"--help"},
                                           QStringList{"init"}),
                         [](const auto& info) { return nameOf(info.param); });

// When --out is the device, writing fails with an error naming the path. Afterwards the path must
// still be a device and not a regular file put in its place.
TEST_F(CliTest, AReportToAFullDeviceFails) {
    if (!QFileInfo::exists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    const CliRun run = cli({"--db", shop(), "report", "--period", "daily", "--out", "/dev/full"});
    EXPECT_EQ(run.code, 1);
    EXPECT_TRUE(run.err.contains("could not write /dev/full")) << run.err.toStdString();
    EXPECT_TRUE(QFileInfo("/dev/full").isFile() == false) << "the device is still a device";
}

// 3000 sales fill enough pages for the damage to land in the sales data. A single transaction
// keeps this fast, and the TRUNCATE checkpoint moves everything from the write-ahead log into the
// main file, so the damaged bytes are the ones a reader sees.
TEST_F(CliTest, FiguresFromADamagedDatabaseAreRefused) {
    const QString db = shop();
    {
        kestrava::DatabaseHelper store(db);
        kestrava::Product bread;
        bread.name = "Bread";
        bread.retailPriceUsd = 1.25;
        const auto breadId = store.insertProduct(bread);
        auto tx = store.transaction();
        for (int i = 0; i < 3000; ++i) {
            kestrava::SaleRecord s;
            s.productId = breadId;
            s.qty = 1;
            s.currencyUsed = "USD";
            s.ecocashCode = "CASH";
            s.timestamp = 1000 + i;
            store.insertSale(s);
        }
        tx.commit();
        store.database().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    {
        QFile f(db);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        // A page-aligned offset in the middle of the file, counted in 4096-byte pages. For
        // example, a file of 409600 bytes gives 409600 / 4096 = 100 pages, half of that is 50, and
        // 50 × 4096 = 204800. The store's scope has ended, so the file is closed before it is
        // changed.
        f.seek((f.size() / 4096 / 2) * 4096);
        f.write(QByteArray(64, '\x5a'));
    }
    const QString out = dir.filePath("out");
    // Each of the three commands must exit 1, print nothing to stdout and say "damaged". The
    // checks after the loop show that no export folder or report was left behind.
    for (const QStringList& args :
         {QStringList{"cashup"}, QStringList{"export-sales", "--dir", out},
          QStringList{"report", "--period", "yearly", "--out", dir.filePath("r.pdf")}}) {
        const CliRun run = cli(QStringList{"--db", db} + args);
        EXPECT_EQ(run.code, 1) << args.first().toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains("damaged")) << run.err.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(out));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("r.pdf")));
}

// --- private files ---

TEST_F(CliTest, WhatItCreatesIsPrivateWhateverTheUmask) {
    const QString db = shop();
    // With a umask of 0, only the command's own permissions decide the modes of what it creates.
    const auto openUmask = [] { umask(0); };
    // Two levels of folders, so both the folder created on the way and the last one are checked.
    const QString out = dir.filePath("sync/nested");
    const CliRun exported = cli({"--db", db, "export-patch", "--dir", out}, openUmask);
    ASSERT_EQ(exported.code, 0) << exported.err.toStdString();
    const CliRun report =
        cli({"--db", db, "report", "--period", "daily", "--out", dir.filePath("r.pdf")}, openUmask);
    ASSERT_EQ(report.code, 0) << report.err.toStdString();

    // Keeps only the permission bits. If stat fails, the failure is reported and the zeroed struct
    // gives 0.
    const auto mode = [](const QString& path) {
        struct stat st {};
        EXPECT_EQ(stat(QFile::encodeName(path).constData(), &st), 0) << path.toStdString();
        return st.st_mode & 0777;
    };
    EXPECT_EQ(mode(dir.filePath("sync")), 0700u);
    EXPECT_EQ(mode(out), 0700u);
    // The export prints the path of the file it wrote; that path is taken from stdout.
    EXPECT_EQ(mode(exported.out.trimmed()), 0600u);
    EXPECT_EQ(mode(dir.filePath("r.pdf")), 0600u);
    // The export records the time of the sync in the preferences.
    EXPECT_EQ(mode(dir.filePath("home/config/Kestrava/kestrava.conf")), 0600u);
}

}  // namespace
