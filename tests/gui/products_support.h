#pragma once
// Driving the catalogue and settings dialogs as a person would: each modal dialog that opens
// is answered by the next step named for it; one nobody expected is rejected after a while so
// that a failing test cannot hang.

#include "app/ui/navigation.h"
#include "app/ui/snackbar.h"
#include "gui/shell_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

#include <deque>
#include <functional>
#include <utility>

namespace kestrava::test {

class ModalSteps : public QObject {
  public:
    using Step = std::pair<QString, std::function<void(QDialog*)>>;
    explicit ModalSteps(std::deque<Step> steps) : steps_(std::move(steps)) {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, this, [this] { tick(); });
        timer_.start();
    }
    bool done() const { return steps_.empty(); }
    QStringList seen;

  private:
    void tick() {
        auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog || dialog == last_) return;
        if (!steps_.empty() && dialog->objectName() == steps_.front().first) {
            waited_ = 0;
            auto step = std::move(steps_.front());
            steps_.pop_front();
            last_ = dialog;
            seen << dialog->objectName();
            step.second(dialog);
        } else if (++waited_ > 200) {
            ADD_FAILURE() << "unexpected dialog " << dialog->objectName().toStdString();
            waited_ = 0;
            dialog->reject();
        }
    }
    std::deque<Step> steps_;
    QPointer<QDialog> last_;
    QTimer timer_;
    int waited_ = 0;
};

template <typename T = QWidget>
T* named(QWidget* parent, const char* name) {
    T* w = parent->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(w, nullptr) << "no " << name;
    return w;
}

// Types into a field as a person does (each key, so textEdited and textChanged fire).
inline void typeInto(QWidget* parent, const char* name, const QString& text) {
    auto* field = named<QLineEdit>(parent, name);
    if (!field) return;
    field->selectAll();
    field->del();
    field->insert(text);
}

inline QString fieldText(QWidget* parent, const char* name) {
    auto* field = named<QLineEdit>(parent, name);
    return field ? field->text() : QString();
}

// A window with a navigator, as the home window is: records what its screens ask of it.
class RecordingNavigator : public QWidget, public Navigator {
  public:
    void pushScreen(QWidget* screen) override {
        pushed << screen->objectName();
        delete screen;
    }
    void popScreen() override {}
    void signOut() override { ++signOuts; }
    QStringList pushed;
    int signOuts = 0;
};

inline void press(QWidget* parent, const char* name) {
    if (auto* b = named<QAbstractButton>(parent, name)) b->click();
}

}  // namespace kestrava::test
