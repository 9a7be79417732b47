// A store with twenty sale lines, a fake clock and preferences of its own, and a backup folder.
#pragma once

#include "app/db/database_files.h"
#include "journal_fixture.h"

#include "app/platform/platform.h"
#include "app/services/safety/backup_service.h"

#include <QDir>
#include <QFile>

namespace kestrava::testing {

// The identity of the database at `path`, through a store of its own.
inline std::int32_t identityOf(const QString& path) {
    DatabaseHelper store(path);
    return databaseIdentity(store);
}

class BackupTest : public SalesStoreTest {
  protected:
    void SetUp() override {
        SalesStoreTest::SetUp();
        saved_ = platform();
        Platform p;
        p.clock = clock_;
        p.folders = std::make_shared<FixedFolders>(dir_.filePath("home"));
        p.preferences = std::make_shared<MemoryStore>();
        setPlatform(p);
        clock_->set(QDateTime(QDate(2026, 3, 10), QTime(18, 30)).toMSecsSinceEpoch());
        for (int i = 0; i < 20; ++i) store().insertSale(line(bread_, 1 + i % 3, 1.25, 1000 + i));
    }
    void TearDown() override { setPlatform(saved_); }

    // Many lines in one commit (a commit per line waits for the disk each time).
    void addLines(int n) {
        auto tx = store().transaction();
        for (int i = 0; i < n; ++i) store().insertSale(line(milk_, 1, 1.5, 5000 + i));
        tx.commit();
    }

    QString folder() const { return dir_.filePath("backups"); }
    QString tag() { return BackupService::identityTag(databaseIdentity(store())); }
    BackupService service() { return BackupService(dbPath()); }
    QStringList backupNames() {
        QStringList names;
        for (const BackupFile& f : BackupService::list(folder())) names << f.fileName;
        return names;
    }
    QStringList allFiles() {
        return QDir(folder()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    std::shared_ptr<FakeClock> clock_ = std::make_shared<FakeClock>();
    Platform saved_;
};

}  // namespace kestrava::testing
