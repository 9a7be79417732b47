/*
 * Test scaffolding for sync: a fake UI that answers prompts from public fields and counts what it
 * was asked, and a gtest fixture that opens a database file in a temporary directory with
 * timestamps from a shared fake clock. SetUp installs a Platform holding that clock, in-memory
 * preferences and folders rooted at the temporary directory, and TearDown swaps in an empty one.
 * service() wires the fake UI, the store and the in-memory secrets into a SyncService.
 */
#pragma once

#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/services/sync/key_manager.h"
#include "app/services/sync/sync_secret_store.h"
#include "app/services/sync/sync_service.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include <memory>

namespace kestrava::testing {

// Answers the sync prompts from fields and records what the user would have seen.
class FakeSyncUi final : public SyncUi {
public:
    // Returned unchanged by every askPassphrase call; set it to std::nullopt to give the service
    // no passphrase.
    std::optional<QString> passphrase = QStringLiteral("correct horse");
    std::optional<QByteArray> file;
    // Counts askPassphrase calls, so a test can check whether the service prompted at all.
    int asked = 0;
    int toldNotKept = 0;
    QStringList readyFiles;

    std::optional<QString> askPassphrase() override {
        ++asked;
        return passphrase;
    }
    std::optional<QByteArray> pickFile() override { return file; }
    // Only the file name is kept; the second argument is ignored.
    void fileReady(const QString& fileName, const QString&) override { readyFiles.append(fileName); }
    void keyKeptForThisRunOnly() override { ++toldNotKept; }
};

// 2025-03-07 09:05:00 UTC.
inline constexpr std::int64_t kSyncNow = 1'741'338'300'000;

// A store on a temporary file, a fake clock, in-memory preferences and secrets, and a
// Documents folder under the temporary directory.
class SyncFixture : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Shared by the Platform installed in SetUp and the store's timestamp lambda, so advancing it
    // moves both.
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(kSyncNow);
    std::shared_ptr<MemoryStore> prefs = std::make_shared<MemoryStore>();
    MemorySecretStore secrets;
    // Members are built in declaration order, so dir and clock exist before the store opens its
    // file inside dir; the lambda reads clock on each call.
    DatabaseHelper store{dir.filePath("kestrava.db"), [this] { return clock->nowMs(); }};
    FakeSyncUi ui;

    void SetUp() override {
        Platform p;
        p.clock = clock;
        p.preferences = prefs;
        p.folders = std::make_shared<FixedFolders>(dir.path());
        setPlatform(p);
    }
    // Resetting to a default Platform keeps this test's clock and folders out of later tests.
    void TearDown() override { setPlatform({}); }

    SyncService service() { return SyncService(ui, &store, &secrets); }
    // Derived from the same passphrase the fake UI answers with by default.
    QByteArray key() { return KeyManager::deriveKey(QStringLiteral("correct horse")); }
    QString syncFolder() const { return QDir(dir.path()).filePath("Documents/Kestrava Sync"); }

    // Only name, retail price and stock are set; returns the id insertProduct assigns.
    std::int64_t addProduct(const QString& name, double price = 1.5, std::int64_t stock = 10) {
        Product p;
        p.name = name;
        p.retailPriceUsd = price;
        p.qtyStock = stock;
        return store.insertProduct(p);
    }
};

}  // namespace kestrava::testing
