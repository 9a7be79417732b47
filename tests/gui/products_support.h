#pragma once
// Driving the catalogue and settings screens as a person would; their dialogs are answered by
// ModalSteps, by name.

#include "app/ui/navigation.h"
#include "app/ui/snackbar.h"
#include "gui/modal_support.h"
#include "gui/shell_support.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>

#include <functional>

namespace kestrava::test {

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
