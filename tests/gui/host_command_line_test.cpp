// The window program answers --help, --version and unknown options on its own, before the
// toolkit needs a display.
#include "build_config.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// One invocation of the program. exitCode must match exactly, while out and err are substrings to
// find in the two streams.
struct Case {
    const char* name;
    QStringList args;
    int exitCode;
    QString out;  // expected in stdout ("" = stdout stays empty)
    QString err;  // expected in stderr ("" = stderr stays empty)
};

void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

// Neither a display nor a platform choice: a program that started the toolkit here would abort.
QProcessEnvironment withoutDisplay(const QString& home) {
    // Starts from an empty environment, so no display or platform variable leaks in from the test
    // run. Only PATH is copied, and HOME and the XDG data and config folders point into the
    // temporary home.
    QProcessEnvironment env;
    env.insert("PATH", qEnvironmentVariable("PATH"));
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    return env;
}

class HostCommandLine : public ::testing::TestWithParam<Case> {};

TEST_P(HostCommandLine, AnswersWithoutADisplay) {
    const Case& c = GetParam();
    QTemporaryDir home;
    QProcess p;
    p.setProcessEnvironment(withoutDisplay(home.path()));
    p.start(KESTRAVA_PROGRAM_PATH, c.args);
    // A 30 second cap, so a program that hung waiting for a display fails instead of blocking the
    // suite.
    ASSERT_TRUE(p.waitForFinished(30'000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // The program's stderr is attached to each failure to show why it exited as it did.
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit) << err.toStdString();
    EXPECT_EQ(p.exitCode(), c.exitCode) << err.toStdString();
    if (c.out.isEmpty()) {
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
    } else {
        EXPECT_TRUE(out.contains(c.out)) << out.toStdString();
    }
    if (c.err.isEmpty()) {
        EXPECT_TRUE(err.isEmpty()) << err.toStdString();
    } else {
        EXPECT_TRUE(err.contains(c.err)) << err.toStdString();
    }
    // Nothing of the shop is created just to answer.
    EXPECT_FALSE(QDir(home.path() + "/data").exists());
}

// Ends in a newline, so the Version cases require the whole line, not just the word and version.
const QString kVersionLine = QStringLiteral("kestrava %1\n").arg(kestrava::build::kVersion);

// Toolkit options such as -platform offscreen and -style fusion are passed over together with
// their values, so the next argument is still judged. Unknown options exit with 2 and name the
// option, including any inline "=value". When --version and --help are both given, the first one
// decides the answer.
INSTANTIATE_TEST_SUITE_P(
    Options, HostCommandLine,
    ::testing::Values(
        Case{"Version", {"--version"}, 0, kVersionLine, ""},
        Case{"ShortVersion", {"-v"}, 0, kVersionLine, ""},
        Case{"Help", {"--help"}, 0, "Usage: kestrava [OPTION]...", ""},
        Case{"HelpAfterToolkitOption", {"-platform", "offscreen", "-h"}, 0, "--version", ""},
        Case{"FirstOfHelpAndVersionWins", {"--version", "--help"}, 0, kVersionLine, ""},
        Case{"UnknownOption", {"--frobnicate"}, 2, "", "unknown option '--frobnicate'\nUsage:"},
        Case{"UnknownAfterToolkitOptionValue",
             {"-style", "fusion", "--no-such"},
             2,
             "",
             "unknown option '--no-such'"},
        Case{"UnknownWithInlineValue",
             {"--colour=red", "--version"},
             2,
             "",
             "unknown option '--colour=red'"}),
    [](const auto& info) { return std::string(info.param.name); });

// Writing the help to /dev/full fails with "no space", and the program must report that with exit
// code 1 instead of 0.
TEST(HostCommandLineOutput, AFailedWriteIsAnError) {
    QTemporaryDir home;
    QProcess p;
    p.setProcessEnvironment(withoutDisplay(home.path()));
    // Only stdout is redirected; stderr stays a pipe.
    p.setStandardOutputFile("/dev/full");
    p.start(KESTRAVA_PROGRAM_PATH, {"--help"});
    ASSERT_TRUE(p.waitForFinished(30'000));
    EXPECT_EQ(p.exitCode(), 1);
}

}  // namespace
