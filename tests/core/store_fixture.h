#pragma once

#include "app/db/database_helper.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QTemporaryDir>

#include <memory>

namespace kestrava::testing {

// A fresh store on a file in its own temporary folder, with a clock the test moves.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        store_ = std::make_unique<DatabaseHelper>(dbPath(), [this] { return now_; });
    }

    QString dbPath() const { return dir_.filePath("kestrava.db"); }
    DatabaseHelper& store() { return *store_; }

    // Runs one query through the store's own connection and returns the first column of the
    // first row as an integer.
    std::int64_t scalar(const char* sql) {
        auto s = store_->database().prepare(sql);
        if (!s.step()) return -1;
        return s.int64(0);
    }

    std::int64_t now_ = 1'700'000'000'000;
    QTemporaryDir dir_;
    std::unique_ptr<DatabaseHelper> store_;
};

// SHA-256 by a second implementation, so the chain is not checked against itself.
inline QByteArray referenceSha256Hex(const QByteArray& data) {
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

}  // namespace kestrava::testing
