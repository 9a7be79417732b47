#pragma once

#include "app/platform/platform.h"

#include <QApplication>
#include <QDate>
#include <QDateTime>
#include <QDialog>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kestrava::ledgertest {

// Answers the next modal dialog from inside its exec(), as a user would. If the answer fails
// (or never finds a dialog), a safety net rejects whatever is still open so exec() returns.
class ModalAnswer {
public:
    explicit ModalAnswer(std::function<void(QDialog&)> answer) : done_(std::make_shared<bool>(false)) {
        auto done = done_;
        QTimer::singleShot(0, [answer, done] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dialog) {
                ADD_FAILURE() << "no modal dialog open";
                return;
            }
            answer(*dialog);
        });
        QTimer::singleShot(8000, [done] {
            if (*done) return;
            ADD_FAILURE() << "dialog left open; rejected by the safety net";
            while (auto* open = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
                open->reject();
        });
    }
    ~ModalAnswer() { *done_ = true; }
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;

private:
    std::shared_ptr<bool> done_;
};

// A fixed "now" in local time: 7 March 2025, 15:42:10.
inline const QDate kToday(2025, 3, 7);
inline std::int64_t nowMs() { return QDateTime(kToday, QTime(15, 42, 10)).toMSecsSinceEpoch(); }

class PlatformFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Platform p;
        p.clock = std::make_shared<FakeClock>(nowMs());
        p.preferences = preferences;
        setPlatform(p);
    }
    void TearDown() override { setPlatform({}); }

    std::shared_ptr<MemoryStore> preferences = std::make_shared<MemoryStore>();
};

}  // namespace kestrava::ledgertest
