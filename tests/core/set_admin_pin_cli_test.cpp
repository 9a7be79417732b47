// The owner's recovery from the command line: kestrava-cli set-admin-pin.
#include "app/db/database_helper.h"
#include "build_config.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

namespace {

struct CliResult {
    int exitCode;
    QString out;
    QString err;
};

// The command's preferences live beside the database, never in the machine's own settings.
QString configHome(const QString& db) { return QFileInfo(db).absolutePath() + "/config"; }
QString settingsFile(const QString& db) { return configHome(db) + "/Kestrava/kestrava.conf"; }

// Runs the command without a terminal: the PIN comes from the environment or standard input.
CliResult setAdminPin(const QString& db, const QString& envPin, const QByteArray& stdinText = {}) {
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_CONFIG_HOME", configHome(db));
    env.remove("KESTRAVA_NEW_PIN");
    if (!envPin.isNull()) env.insert("KESTRAVA_NEW_PIN", envPin);
    p.setProcessEnvironment(env);
    // setsid-like: no controlling terminal, so /dev/tty cannot be opened and stdin is read.
    p.setProgram("setsid");
    p.setArguments({"-w", KESTRAVA_CLI_PATH, "--db", db, "set-admin-pin"});
    p.start();
    p.write(stdinText);
    p.closeWriteChannel();
    p.waitForFinished(60'000);
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

class SetAdminPinCli : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = dir.filePath("shop.db");
        kestrava::DatabaseHelper store(db);
        former = *store.createCashier("Former", "4321")->id;
        store.setCashierActive(former, false);
    }
    std::int64_t adminId() {
        kestrava::DatabaseHelper store(db);
        return *store.getAdminUser()->id;
    }
    bool adminSignsInWith(const QString& pin) {
        kestrava::DatabaseHelper store(db);
        return store.verifyPin(pin).has_value();
    }
    QTemporaryDir dir;
    QString db;
    std::int64_t former = 0;
};

TEST_F(SetAdminPinCli, SetsThePinFromTheEnvironment) {
    const CliResult run = setAdminPin(db, "2580");
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("changed"));
    EXPECT_FALSE(run.out.contains("2580"));  // never echoed
    EXPECT_TRUE(adminSignsInWith("2580"));
    EXPECT_FALSE(adminSignsInWith(kestrava::build::kDefaultAdminPin));
}

TEST_F(SetAdminPinCli, AsksTwiceAndRefusesWhenTheTwoDiffer) {
    const CliResult differ = setAdminPin(db, QString(), "2580\n2590\n");
    EXPECT_NE(differ.exitCode, 0);
    EXPECT_TRUE(differ.err.contains("The two PINs differ")) << differ.err.toStdString();
    EXPECT_TRUE(adminSignsInWith(kestrava::build::kDefaultAdminPin));

    const CliResult same = setAdminPin(db, QString(), "2580\n2580\n");
    EXPECT_EQ(same.exitCode, 0) << same.err.toStdString();
    EXPECT_TRUE(adminSignsInWith("2580"));
}

TEST_F(SetAdminPinCli, RefusesWhatTheSettingsScreenRefuses) {
    const CliResult shortPin = setAdminPin(db, "123");
    EXPECT_NE(shortPin.exitCode, 0);
    EXPECT_TRUE(shortPin.err.contains("Enter exactly 4 digits"));
    const CliResult taken = setAdminPin(db, "4321");  // a deactivated cashier's
    EXPECT_NE(taken.exitCode, 0);
    EXPECT_TRUE(taken.err.contains("already in use"));
    EXPECT_TRUE(adminSignsInWith(kestrava::build::kDefaultAdminPin));
}

TEST_F(SetAdminPinCli, ANewPinClearsTheWrongPinsCountedAgainstTheAdministrator) {
    const QString key = QStringLiteral("pin_lockout_%1").arg(adminId());
    {
        QSettings prefs(settingsFile(db), QSettings::IniFormat);
        prefs.setValue(key, "9,1700000000000");
    }
    const CliResult refused = setAdminPin(db, "123");
    ASSERT_NE(refused.exitCode, 0);
    EXPECT_TRUE(QSettings(settingsFile(db), QSettings::IniFormat).contains(key))
        << "a refused PIN lifts nothing";

    const CliResult run = setAdminPin(db, "2580");
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_FALSE(QSettings(settingsFile(db), QSettings::IniFormat).contains(key));
}

TEST_F(SetAdminPinCli, AMistypedDatabasePathCreatesNothing) {
    const QString typo = dir.filePath("shpo.db");
    const CliResult run = setAdminPin(typo, "2580");
    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.err.contains(typo));
    EXPECT_FALSE(QFile::exists(typo));
}

}  // namespace
