#pragma once

#include "app/ui/navigation.h"

#include <QMargins>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <cstdint>

class QStackedWidget;

namespace kestrava {

// Where the window opens on a screen whose free area (without task bars) is `available`:
// `wanted` at `origin`, moved in as far as needed so that it and its frame stay inside; or
// maximised when they cannot fit, or when the screen is at most kMaximiseUpToWidth wide. All in
// logical units.
// A laptop's 1366 x 768 screen and anything narrower: a window there would leave the side
// menu's last entries ("Log out") below the fold, and nothing beside it is worth seeing.
inline constexpr int kMaximiseUpToWidth = 1366;
struct WindowPlacement {
    QRect geometry;  // the inside of the window, without its frame
    bool maximised = false;
};
WindowPlacement placeWindow(const QRect& available, const QPoint& origin, const QSize& wanted,
                            const QMargins& frame);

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

    // Sizes and places the window for the screen it opens on (see placeWindow); a maximised
    // window shows maximised when it is shown.
    void placeOnScreen(const QPoint& origin, const QSize& wanted);

    // After a successful sign-in: the role's home replaces everything.
    void showHome(const QString& role, std::int64_t userId);
    // What a sign-in leads to: for the administrator, the set-up guide while their PIN is still
    // an initial one (every time, until it is changed), else the role's home.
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
