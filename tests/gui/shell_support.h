#pragma once

#include "app/db/database_helper.h"
#include "app/platform/platform.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace kestrava::test {

// Lets queued work (deferred loads, sign-in checks, deleteLater) run.
inline void settle() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Turns the event loop until `ready` holds: a test waits for the state it needs, never for a
// span of time. The loop sleeps between events; the short wake-up is for states another thread
// changes without telling the loop. Only a failing test reaches the limit, and is told so.
inline bool waitFor(const std::function<bool()>& ready, const char* what) {
    constexpr int kGiveUpMs = 60'000;
    QDeadlineTimer limit(kGiveUpMs);
    QTimer wake;
    wake.start(10);
    while (!ready()) {
        if (limit.hasExpired()) {
            ADD_FAILURE() << "gave up waiting for " << what;
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    return true;
}

// A file picker that answers with `path` (none: the person cancelled).
class PickedFile final : public FilePicker {
  public:
    std::optional<QString> path;
    QStringList filters;  // as last offered
    std::optional<QString> pickFile(const QString&, const QStringList& offered) override {
        filters = offered;
        return path;
    }
};

// A fresh database behind DatabaseHelper::instance() and fake platform services.
class ShellFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Platform p;
        p.clock = std::make_shared<FakeClock>(1'700'000'000'000);
        p.folders = std::make_shared<FixedFolders>(dir.path());
        p.preferences = std::make_shared<MemoryStore>();
        p.version = QStringLiteral("1.2.0");
        setPlatform(p);
        DatabaseHelper::configureInstance(dir.filePath(kDatabaseFileName));
    }
    void TearDown() override { settle(); }

    DatabaseHelper& store() { return DatabaseHelper::instance(); }
    // An administrator signing in with an initial PIN is taken through the set-up guide first.
    // Tests of what follows a sign-in start from a shop whose details were saved and whose
    // administrator signs in with kOwnAdminPin, so the sign-in leads straight home; the
    // cashiers keep their initial PINs.
    static constexpr const char* kOwnAdminPin = "2468";
    void markShopSetUp() {
        BusinessSettings details;
        details.businessName = QStringLiteral("Test Shop");
        store().saveBusinessSettings(details);
        const auto admin = store().getAdminUser();
        ASSERT_TRUE(admin && admin->id);
        ASSERT_TRUE(store().updatePinHash(*admin->id, QString::fromLatin1(kOwnAdminPin)));
    }
    QTemporaryDir dir;
};

}  // namespace kestrava::test
