#pragma once

#include "app/platform/platform.h"
#include "gui/modal_support.h"

#include <QDate>
#include <QDateTime>
#include <QDialog>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

namespace kestrava::ledgertest {

// Answers the next modal dialog that opens, from inside its exec(), as a user would. Every
// ModalAnswer answers one: it fails the test when it ends without having had one.
class ModalAnswer final : public test::ModalAnswerer {
public:
    explicit ModalAnswer(std::function<void(QDialog&)> answer) : answer_(std::move(answer)) {}
    ~ModalAnswer() override {
        if (!answered_) ADD_FAILURE() << "no modal dialog opened";
    }
    bool wants(QWidget* modal, bool again) const override {
        return !answered_ && !again && qobject_cast<QDialog*>(modal);
    }
    void answer(QWidget* modal) override {
        answered_ = true;
        answer_(*static_cast<QDialog*>(modal));
    }

private:
    std::function<void(QDialog&)> answer_;
    bool answered_ = false;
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
