#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>

#include <functional>

#include <unistd.h>

namespace kestrava::testing {

struct CliRun {
    int code = -1;
    QString out;
    QString err;
};

// An environment built from nothing but the test's own folder: no keyring session, no
// passphrase, no preferences, temporary folder or settings of the person running the tests.
inline QProcessEnvironment privateCliEnvironment(const QString& home) {
    for (const char* sub : {"config", "data", "cache", "runtime", "tmp"})
        QDir().mkpath(QDir(home).filePath(sub));
    QFile::setPermissions(QDir(home).filePath("runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH", "/usr/bin:/bin"));
    env.insert("LANG", "C.UTF-8");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", QDir(home).filePath("config"));
    env.insert("XDG_DATA_HOME", QDir(home).filePath("data"));
    env.insert("XDG_CACHE_HOME", QDir(home).filePath("cache"));
    env.insert("XDG_RUNTIME_DIR", QDir(home).filePath("runtime"));
    env.insert("TMPDIR", QDir(home).filePath("tmp"));
    // No keyring: the key lives for the run only, never in the tester's keyring.
    env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    // The run's local day must be the one the test computed its sales in.
    if (qEnvironmentVariableIsSet("TZ")) env.insert("TZ", qEnvironmentVariable("TZ"));
    return env;
}

// What a run may need besides its arguments and environment.
struct CliIo {
    QString workDir;     // the folder it runs in; empty: the test's own
    QByteArray input;    // all of standard input; empty: none
    QString outputFile;  // standard output goes into this file instead of CliRun::out
};

// Starts kestrava-cli in a session of its own: with no controlling terminal it cannot read a
// passphrase typed (or pending) at the tester's terminal, and standard input is empty.
inline void startCli(QProcess& p, const QStringList& args, const QProcessEnvironment& env,
                     const std::function<void()>& inChild = {}, const CliIo& io = {}) {
    p.setProcessEnvironment(env);
    if (!io.workDir.isEmpty()) p.setWorkingDirectory(io.workDir);
    if (!io.outputFile.isEmpty()) p.setStandardOutputFile(io.outputFile);
    if (io.input.isEmpty()) p.setStandardInputFile(QProcess::nullDevice());
    p.setChildProcessModifier([inChild] {
        setsid();
        if (inChild) inChild();
    });
    p.start(KESTRAVA_CLI_PATH, args);
    if (!io.input.isEmpty()) {
        p.write(io.input);
        p.closeWriteChannel();
    }
}

// Waits for a started run; a run that does not end fails the test instead of reading as exit 0.
inline CliRun finishCli(QProcess& p, int timeoutMs = 120'000) {
    const bool finished = p.waitForFinished(timeoutMs);
    EXPECT_TRUE(finished) << "kestrava-cli did not finish";
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    return {finished ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

inline CliRun runCli(const QStringList& args, const QProcessEnvironment& env,
                     const std::function<void()>& inChild = {}, const CliIo& io = {}) {
    QProcess p;
    startCli(p, args, env, inChild, io);
    return finishCli(p);
}

}  // namespace kestrava::testing
