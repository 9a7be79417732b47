#include "app/ui/navigation.h"
#include "app/ui/placeholder_screen.h"

#include <QCoreApplication>
#include <QList>
#include <QPointer>
#include <QToolButton>
#include <QWidget>

#include <gtest/gtest.h>

namespace kestrava {
namespace {

// The window's screen stack, reduced to what the helpers need.
class StackWindow : public QWidget, public Navigator {
public:
    void pushScreen(QWidget* screen) override {
        screen->setParent(this);
        stack << screen;
    }
    void popScreen() override {
        if (!stack.isEmpty()) stack.takeLast()->deleteLater();
    }
    void signOut() override {}
    QList<QWidget*> stack;
};

// A screen opened over the home must offer a way back: without one the user is stuck on it.
TEST(PushedScreen, HasABackArrowThatClosesIt) {
    StackWindow window;
    auto* home = new QWidget(&window);
    QPointer<QWidget> screen = new PlaceholderScreen(QStringLiteral("Credit Book"));
    pushScreen(home, screen);
    ASSERT_EQ(window.stack.size(), 1);

    auto* back = screen->findChild<QToolButton*>(QStringLiteral("backButton"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->accessibleName(), QStringLiteral("Back"));
    back->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(window.stack.isEmpty());
    EXPECT_TRUE(screen.isNull());
}

}  // namespace
}  // namespace kestrava
