#include "app/ui/navigation.h"

#include <QWidget>

namespace kestrava {

Navigator* navigatorFor(const QWidget* from) {
    for (const QWidget* w = from; w; w = w->parentWidget()) {
        if (auto* nav = dynamic_cast<Navigator*>(const_cast<QWidget*>(w))) return nav;
    }
    return nullptr;
}

void pushScreen(const QWidget* from, QWidget* screen) {
    if (Navigator* nav = navigatorFor(from)) {
        nav->pushScreen(screen);
    } else {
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
