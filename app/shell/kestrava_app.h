#pragma once

#include "app/ui/navigation.h"

#include <QStringList>
#include <QWidget>

#include <cstdint>

class QStackedWidget;

namespace kestrava {

// The application's root window: title "kestrava", always the dark theme, and a stack of
// screens whose bottom is the sign-in screen or a home screen.
class KestravaApp : public QWidget, public Navigator {
    Q_OBJECT
public:
    explicit KestravaApp(QStringList arguments = {}, QWidget* parent = nullptr);

    // The screen shown (the topmost of the stack).
    QWidget* currentScreen() const;
    // The bottom of the stack: the sign-in screen or a home screen.
    QWidget* rootScreen() const;
    int screenCount() const;
    // What the program was started with, without the program name. Kept, not used.
    const QStringList& arguments() const { return arguments_; }

    // After a successful sign-in: the role's home replaces everything.
    void showHome(const QString& role, std::int64_t userId);
    // What a sign-in leads to: the set-up guide first while the shop is not set up, else home.
    void enterAfterSignIn(const QString& role, std::int64_t userId);

    // While busy work runs (a "Please wait" dialog is up) these are refused with a message.
    void pushScreen(QWidget* screen) override;
    void popScreen() override;
    void signOut() override;

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    bool refuseWhileBusy();
    void replaceAll(QWidget* screen);
    QStackedWidget* stack_;
    QStringList arguments_;
};

}  // namespace kestrava
