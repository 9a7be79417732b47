/*
 * Tests long work run behind a "please wait" progress dialog, and a log-out asked for while such
 * work runs. whenBusy registers an OnModal hook that runs from inside the dialog's own loop once
 * it appears, and the worker blocks on a Gate until that hook has finished looking, so each check
 * waits on state rather than on time. The first test checks that the dialog cannot be dismissed
 * and shows reported progress. The second checks that an exception from the work reaches
 * runGuarded. The import test holds a SQLite write lock from a second connection so the import
 * stays busy while log-out is tried.
 */
#include "app/screens/settings/admin_rates_screen.h"
#include "app/screens/signin/login_screen.h"
#include "app/services/sync/sync_container.h"
#include "app/services/sync/sync_payloads.h"
#include "app/services/sync/sync_secret_store.h"
#include "app/shell/admin_home_screen.h"
#include "app/shell/kestrava_app.h"
#include "app/ui/guard.h"
#include "app/ui/snackbar.h"
#include "gui/pos_test_support.h"

#include <QDir>
#include <QFile>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

using namespace kestrava;
using namespace kestrava::test;

namespace {

// Blocks the worker until the UI side has looked: the test waits for state, never for time.
struct Gate {
    // Set only by the UI-side hook; wait() polls it every millisecond, so a hook that never sets
    // it leaves the worker, and the test, stuck.
    std::atomic<bool> open{false};
    void wait() const {
        while (!open.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
};

// Null when no modal widget is active or the active one is not a QProgressDialog; the tests use
// null to mean the busy dialog is gone.
QProgressDialog* busyDialog() {
    return qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
}

// Runs `look` once long work's dialog is up, from inside its loop.
OnModal whenBusy(std::function<void(QProgressDialog*)> look) {
    // isBusyDialog decides which modal widget counts; `look` receives it already cast.
    return OnModal(isBusyDialog, [look](QWidget* d) { look(qobject_cast<QProgressDialog*>(d)); });
}

int salesCount() {
    // One row, one column: the total number of stored sales.
    auto q = DatabaseHelper::instance().database().prepare("SELECT count(*) FROM sales");
    q.step();
    return static_cast<int>(q.int64(0));
}

using BusyWorkTest = ShellFixture;

TEST_F(BusyWorkTest, PleaseWaitShowsAtOnceCannotBeDismissedAndShowsProgress) {
    QWidget window;
    window.show();
    Gate gate;
    std::atomic<bool> halfway{false};
    bool shownAtOnce = false, modal = false, stillUpAfterEscape = false, stillUpAfterClose = false;
    int valueSeen = -1;
    const OnModal busy = whenBusy([&](QProgressDialog* d) {
        shownAtOnce = d->isVisible();
        // Modal to the whole application and parented to the window handed to runBusyWork.
        modal = d->windowModality() == Qt::ApplicationModal && d->parentWidget() == &window;
        // Escape, close() and accept are tried in turn, and the dialog must still be visible after
        // each.
        QTest::keyClick(d, Qt::Key_Escape);
        stillUpAfterEscape = d->isVisible();
        d->close();
        QMetaObject::invokeMethod(d, "accept");
        stillUpAfterClose = d->isVisible();
        // QPointer turns to null if the dialog is deleted, so the wait condition never reads a
        // freed dialog.
        QPointer<QProgressDialog> dialog(d);
        // halfway is set only after progress(500, 1000) returns, so the dialog must then show 500.
        if (waitFor([&] { return halfway.load() && dialog && dialog->value() == 500; },
                    "the dialog to show half the work done"))
            valueSeen = dialog->value();
        // Opened whether or not the wait succeeded, so the worker's gate.wait() returns and
        // runBusyWork can end.
        gate.open = true;
    });
    runBusyWork(&window, "Working\u2026", [&](const BusyProgress& progress) {
        progress(500, 1000);
        halfway = true;
        gate.wait();
    });
    EXPECT_TRUE(shownAtOnce);
    EXPECT_TRUE(modal);
    EXPECT_TRUE(stillUpAfterEscape);
    EXPECT_TRUE(stillUpAfterClose);
    EXPECT_EQ(valueSeen, 500);
    // Once runBusyWork returns, no work is marked running and no modal dialog is left.
    EXPECT_FALSE(busyWorkRunning());
    EXPECT_EQ(busyDialog(), nullptr);
}

TEST_F(BusyWorkTest, WhatTheWorkThrowsReachesTheCallerAndTheGuardSaysIt) {
    QWidget window;
    window.show();
    bool guardedOk = true;
    // runGuarded returns false when its body throws; the exception's message becomes the snackbar
    // text.
    guardedOk = runGuarded(&window, [&] {
        runBusyWork(&window, "Working\u2026", [] { throw std::runtime_error("disk full"); });
    });
    EXPECT_FALSE(guardedOk);
    EXPECT_FALSE(busyWorkRunning());
    EXPECT_EQ(currentSnackText(&window), "disk full");
}

// The administrator imports a large sales file from the Rates tab and asks to log out while
// it runs: the log-out is refused with a message, the import finishes, its acknowledgement is
// saved, and logging out afterwards works.
class LogoutDuringImportTest : public PosFixture {
  protected:
    // Ignores its arguments and hands back whatever path writeSalesFile stored.
    struct Picker final : public FilePicker {
        QString path;
        std::optional<QString> pickFile(const QString&, const QStringList&) override {
            return path;
        }
    };
    std::shared_ptr<Picker> picker = std::make_shared<Picker>();
    std::shared_ptr<MemorySecretStore> secrets = std::make_shared<MemorySecretStore>();
    // A second connection to the app's database; TearDown closes it only if it was opened.
    sqlite3* lock = nullptr;

    void SetUp() override {
        PosFixture::SetUp();
        platform().filePicker = picker;
        platform().secrets = secrets;
        // The key derived from "pass" is stored hex-encoded; writeSalesFile seals with the same
        // derived key, so the import can open the file.
        secrets->write("sync_key_hex", QString::fromLatin1(KeyManager::deriveKey("pass").toHex()));
    }
    void TearDown() override {
        if (lock) sqlite3_close(lock);
        PosFixture::TearDown();
    }
    void writeSalesFile(int count, std::int64_t productId) {
        QList<SaleRecord> sales;
        for (int i = 0; i < count; ++i) {
            SaleRecord s;
            s.saleUuid = QStringLiteral("sale-%1").arg(i);
            s.productId = productId;
            s.qty = 1;
            s.currencyUsed = "USD";
            s.rateAtSale = 1;
            s.totalUsdEquiv = 1.5;
            s.ecocashCode = "CASH";
            s.timestamp = 1000 + i;
            s.cashierId = 2;
            sales << s;
        }
        picker->path = dir.filePath("sales.ksv");
        QFile f(picker->path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(sealPayload(salesPayloadJson(sales), KeyManager::deriveKey("pass")));
    }
    // Another program holds the write lock, so the import waits behind its dialog.
    void holdWriteLock() {
        ASSERT_EQ(sqlite3_open(dir.filePath(kDatabaseFileName).toUtf8().constData(), &lock),
                  SQLITE_OK);
        // BEGIN IMMEDIATE takes the write lock at once, so the import's writes wait behind it.
        ASSERT_EQ(sqlite3_exec(lock, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    }
    // Rolling back ends the transaction without writing and frees the lock.
    void releaseWriteLock() { sqlite3_exec(lock, "ROLLBACK", nullptr, nullptr, nullptr); }
};

TEST_F(LogoutDuringImportTest, LogOutIsRefusedUntilTheImportHasFinished) {
    Product p;
    p.name = "Bread";
    p.retailPriceUsd = 1.5;
    const std::int64_t bread = store().insertProduct(p);
    writeSalesFile(3000, bread);

    KestravaApp app;
    app.resize(1280, 720);
    app.show();
    app.showHome(kRoleAdmin, adminId());
    settle();
    auto* home = qobject_cast<AdminHomeScreen*>(app.rootScreen());
    ASSERT_NE(home, nullptr);
    QTest::mouseClick(home->tabButton(2), Qt::LeftButton);
    auto* rates = qobject_cast<AdminRatesScreen*>(home->tabScreen(2));
    ASSERT_NE(rates, nullptr);
    // Stays set while log-out is refused and turns null once log-out destroys the Rates screen.
    QPointer<AdminRatesScreen> ratesAlive(rates);

    // Taken before the import starts so the busy dialog is still up when the hook runs.
    holdWriteLock();
    QString refusal;
    bool homeKept = false;
    const OnModal busy = whenBusy([&](QProgressDialog*) {
        // What the log-out button does, also when a click reaches it under the dialog.
        rates->findChild<QToolButton*>("logoutButton")->click();
        refusal = currentSnackText(&app);
        homeKept = app.rootScreen() == home;
        settle();
        // Released only after the refusal has been read and settled, which lets the import finish.
        releaseWriteLock();
    });
    bool ackOffered = false;
    const OnModal ack(
        [](QWidget* d) { return d->objectName() == "fileReadyDialog"; },
        [&](QWidget* d) {  // the acknowledgement is saved and offered
            ackOffered = true;
            // Queued so the acknowledgement dialog is accepted after this hook returns, from its
            // own loop.
            QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
        });
    QTest::mouseClick(rates->findChild<QPushButton*>("importSalesButton"), Qt::LeftButton);
    settle();

    EXPECT_EQ(refusal, QString::fromUtf8(kBusyRefusal));
    EXPECT_TRUE(homeKept);
    ASSERT_TRUE(ratesAlive);
    EXPECT_TRUE(ackOffered);
    EXPECT_EQ(salesCount(), 3000);
    // Exactly one acknowledgement file is written for the import.
    EXPECT_EQ(
        QDir(dir.filePath("Documents/Kestrava Sync")).entryList({"Kestrava_Ack_*.ksv"}).size(), 1);

    // Once the work is done, logging out works.
    rates->findChild<QToolButton*>("logoutButton")->click();
    // With no work running, log-out now reaches the login screen.
    settle();
    EXPECT_NE(qobject_cast<LoginScreen*>(app.rootScreen()), nullptr);
    EXPECT_FALSE(ratesAlive);
}

}  // namespace
