// The owner's recovery from the command line: kestrava-cli set-admin-pin.
#include "app/db/database_helper.h"
#include "build_config.h"
#include "cli_process.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

namespace {

using kestrava::testing::CliRun;

// The command's preferences live beside the database, never in the machine's own settings.
QString configHome(const QString& db) { return QFileInfo(db).absolutePath() + "/config"; }
// The INI file the command reads, under the private config folder; the lockout test writes to it
// directly.
QString settingsFile(const QString& db) { return configHome(db) + "/Kestrava/kestrava.conf"; }

// Runs the command without a terminal: the PIN comes from the environment or standard input.
CliRun setAdminPin(const QString& db, const QString& envPin, const QByteArray& stdinText = {}) {
    // The environment is built around the database's folder, so nothing is read from or written to
    // the real user's settings.
    auto env = kestrava::testing::privateCliEnvironment(QFileInfo(db).absolutePath());
    // A null envPin leaves the variable unset, so the command reads the PIN from standard input;
    // an empty string would still set it.
    if (!envPin.isNull()) env.insert("KESTRAVA_NEW_PIN", envPin);
    kestrava::testing::CliIo io;
    io.input = stdinText;
    return kestrava::testing::runCli({"--db", db, "set-admin-pin"}, env, {}, io);
}

// SetUp creates the database with a deactivated cashier whose PIN is 4321.
class SetAdminPinCli : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = dir.filePath("shop.db");
        // This store is local and goes out of scope before any command runs.
        kestrava::DatabaseHelper store(db);
        former = *store.createCashier("Former", "4321")->id;
        // Deactivated, yet its PIN still counts as taken (see
        // RefusesWhatTheSettingsScreenRefuses).
        store.setCashierActive(former, false);
    }
    std::int64_t adminId() {
        kestrava::DatabaseHelper store(db);
        return *store.getAdminUser()->id;
    }
    // Opens a new helper on each call, so it reads what the command process wrote.
    bool adminSignsInWith(const QString& pin) {
        kestrava::DatabaseHelper store(db);
        return store.verifyPin(pin).has_value();
    }
    QTemporaryDir dir;
    QString db;
    std::int64_t former = 0;
};

TEST_F(SetAdminPinCli, SetsThePinFromTheEnvironment) {
    const CliRun run = setAdminPin(db, "2580");
    EXPECT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_TRUE(run.out.contains("changed"));
    EXPECT_FALSE(run.out.contains("2580"));  // never echoed
    EXPECT_TRUE(adminSignsInWith("2580"));
    EXPECT_FALSE(adminSignsInWith(kestrava::build::kDefaultAdminPin));
}

// Standard input holds the two entries; when they differ, the PIN is left at its default.
TEST_F(SetAdminPinCli, AsksTwiceAndRefusesWhenTheTwoDiffer) {
    const CliRun differ = setAdminPin(db, QString(), "2580\n2590\n");
    EXPECT_NE(differ.code, 0);
    EXPECT_TRUE(differ.err.contains("The two PINs differ")) << differ.err.toStdString();
    EXPECT_TRUE(adminSignsInWith(kestrava::build::kDefaultAdminPin));

    const CliRun same = setAdminPin(db, QString(), "2580\n2580\n");
    EXPECT_EQ(same.code, 0) << same.err.toStdString();
    EXPECT_TRUE(adminSignsInWith("2580"));
}

// A 3-digit PIN and a PIN held by an inactive cashier are both refused, and the default still
// works.
TEST_F(SetAdminPinCli, RefusesWhatTheSettingsScreenRefuses) {
    const CliRun shortPin = setAdminPin(db, "123");
    EXPECT_NE(shortPin.code, 0);
    EXPECT_TRUE(shortPin.err.contains("Enter exactly 4 digits"));
    const CliRun taken = setAdminPin(db, "4321");  // a deactivated cashier's
    EXPECT_NE(taken.code, 0);
    EXPECT_TRUE(taken.err.contains("already in use"));
    EXPECT_TRUE(adminSignsInWith(kestrava::build::kDefaultAdminPin));
}

TEST_F(SetAdminPinCli, RefusesTheInitialPinsAsTheWayBackIn) {
    {
        // The seeded cashier leaves the initial cashier PIN free.
        kestrava::DatabaseHelper store(db);
        // Moves the seeded cashier off the initial cashier PIN, so the refusal below comes from
        // the initial-PIN rule and not from "already in use".
        ASSERT_TRUE(store.updatePinHash(*store.getAllCashiers().first().id, "1357"));
    }
    for (const char* pin :
         {kestrava::build::kDefaultAdminPin, kestrava::build::kDefaultCashierPin}) {
        const CliRun run = setAdminPin(db, QString::fromLatin1(pin));
        // Exit code 1 exactly, for both initial PINs.
        EXPECT_EQ(run.code, 1) << pin;
        EXPECT_TRUE(run.err.contains("Choose a PIN other than the initial one"))
            << run.err.toStdString();
    }
    EXPECT_FALSE(adminSignsInWith(kestrava::build::kDefaultCashierPin));
}

// A lockout entry stored under the admin's id stays after a refused PIN and is removed by an
// accepted one.
TEST_F(SetAdminPinCli, ANewPinClearsTheWrongPinsCountedAgainstTheAdministrator) {
    const QString key = QStringLiteral("pin_lockout_%1").arg(adminId());
    {
        QSettings prefs(settingsFile(db), QSettings::IniFormat);
        prefs.setValue(key, "9,1700000000000");
    }
    const CliRun refused = setAdminPin(db, "123");
    ASSERT_NE(refused.code, 0);
    EXPECT_TRUE(QSettings(settingsFile(db), QSettings::IniFormat).contains(key))
        << "a refused PIN lifts nothing";

    const CliRun run = setAdminPin(db, "2580");
    ASSERT_EQ(run.code, 0) << run.err.toStdString();
    EXPECT_FALSE(QSettings(settingsFile(db), QSettings::IniFormat).contains(key));
}

// A path that does not exist fails, names the path in the error, and leaves no new file behind.
TEST_F(SetAdminPinCli, AMistypedDatabasePathCreatesNothing) {
    const QString typo = dir.filePath("shpo.db");
    const CliRun run = setAdminPin(typo, "2580");
    EXPECT_NE(run.code, 0);
    EXPECT_TRUE(run.err.contains(typo));
    EXPECT_FALSE(QFile::exists(typo));
}

}  // namespace
