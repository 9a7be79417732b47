#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>

namespace {

struct CliRun {
    int exitCode;
    QString out;
    QString err;
};

CliRun runCli(const QStringList& args, const QString& home) {
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    p.setProcessEnvironment(env);
    p.start(KESTRAVA_CLI_PATH, args);
    p.waitForFinished(60'000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

TEST(Cli, InitCreatesTheDatabaseAndPrintsItsVersion) {
    QTemporaryDir dir;
    const QString db = dir.filePath("shop.db");
    const CliRun run = runCli({"--db", db, "init"}, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(run.out.trimmed(), "9");
    EXPECT_TRUE(QFile::exists(db));
}

TEST(Cli, InitWithoutDbUsesTheApplicationsDataFolder) {
    QTemporaryDir dir;
    const CliRun run = runCli({"init"}, dir.path());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(QFile::exists(dir.filePath(".local/share/Kestrava/kestrava/kestrava.db")));
}

TEST(Cli, ErrorsGoToStderrWithANonZeroExit) {
    QTemporaryDir dir;
    const QString bad = dir.filePath("notes.db");
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("shopping list: sugar, salt\n");
    f.close();
    const CliRun run = runCli({"--db", bad, "init"}, dir.path());
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains(bad)) << run.err.toStdString();

    const CliRun unknown = runCli({"--db", bad, "frobnicate"}, dir.path());
    EXPECT_NE(unknown.exitCode, 0);
    EXPECT_TRUE(unknown.err.contains("unknown command"));
}

}  // namespace
