#pragma once

class QWidget;

namespace kestrava {

// The application window's screen stack. Screens reach it through the helpers below, which
// find the window that holds them; outside such a window they do nothing.
class Navigator {
public:
    virtual ~Navigator() = default;
    // Shows `screen` above the current one (the window takes ownership).
    virtual void pushScreen(QWidget* screen) = 0;
    // Closes the topmost pushed screen; the home screen itself is never popped.
    virtual void popScreen() = 0;
    // Replaces the whole stack with a fresh sign-in screen.
    virtual void signOut() = 0;
};

// The navigator of the window holding `from`, or null.
Navigator* navigatorFor(const QWidget* from);

void pushScreen(const QWidget* from, QWidget* screen);
void popScreen(const QWidget* from);
void signOut(const QWidget* from);

}  // namespace kestrava
