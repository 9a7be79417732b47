/*
 * Lets any widget reach its window's screen stack by walking up its parent chain to the first
 * widget that also implements Navigator. Before a push, the screen gets a back arrow in its title
 * bar and an Escape shortcut, and both pop through widgets inside that screen. With no navigator
 * above `from`, a pushed screen is deleted, and pop or sign-out does nothing.
 */
#include "app/ui/navigation.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QShortcut>
#include <QToolButton>
#include <QWidget>

namespace kestrava {

namespace {

// A pushed screen covers the home: give it a way back (a back arrow before its title, and Escape).
void addBackControls(QWidget* screen) {
    auto* bar = screen->findChild<QFrame*>(QStringLiteral("titleBar"));
    auto* row = bar ? qobject_cast<QHBoxLayout*>(bar->layout()) : nullptr;
    // The arrow is added only when the title bar has a horizontal layout and no backButton yet, so
    // a second call adds no second arrow.
    if (row && !bar->findChild<QToolButton*>(QStringLiteral("backButton"))) {
        auto* back = new QToolButton(bar);
        back->setObjectName(QStringLiteral("backButton"));
        back->setText(QStringLiteral("\u2190"));
        back->setToolTip(QStringLiteral("Back"));
        back->setAccessibleName(QStringLiteral("Back"));
        back->setCursor(Qt::PointingHandCursor);
        back->setStyleSheet(QStringLiteral("QToolButton { font-size: 20px; padding: 2px 8px; border: none;"
                                           " border-radius: 8px; background: transparent; }"
                                           "QToolButton:hover, QToolButton:focus { background: #1A273B; }"));
        QObject::connect(back, &QToolButton::clicked, back, [back] { popScreen(back); });
        row->insertWidget(0, back);
        const QMargins m = row->contentsMargins();
        // Only the left margin is set, to 12, so the arrow sits near the edge; the other margins
        // are kept.
        row->setContentsMargins(12, m.top(), m.right(), m.bottom());
    }
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), screen);
    // The shortcut fires only while focus is inside this screen.
    escape->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(escape, &QShortcut::activated, screen, [screen] { popScreen(screen); });
}

}  // namespace

Navigator* navigatorFor(const QWidget* from) {
    for (const QWidget* w = from; w; w = w->parentWidget()) {
        // Navigator is not a QObject, so dynamic_cast rather than qobject_cast finds it.
        if (auto* nav = dynamic_cast<Navigator*>(const_cast<QWidget*>(w))) return nav;
    }
    return nullptr;
}

void pushScreen(const QWidget* from, QWidget* screen) {
    if (Navigator* nav = navigatorFor(from)) {
        addBackControls(screen);
        nav->pushScreen(screen);
    } else {
        // Ownership of `screen` passes in both branches, so callers must not use it after this
        // call.
        delete screen;
    }
}

void popScreen(const QWidget* from) {
    if (Navigator* nav = navigatorFor(from)) nav->popScreen();
}

void signOut(const QWidget* from) {
    if (Navigator* nav = navigatorFor(from)) nav->signOut();
}

}  // namespace kestrava
