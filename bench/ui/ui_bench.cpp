#include "bench/ui/ui_bench.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace kestrava::bench {

void settleEvents() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QWidget& hostWindow() {
    static QWidget* window = [] {
        auto* w = new QWidget;
        w->resize(1280, 720);
        w->show();
        settleEvents();
        return w;
    }();
    return *window;
}

void showAndPaint(QWidget& screen) {
    screen.setGeometry(hostWindow().rect());
    screen.show();
    screen.repaint();
    QCoreApplication::processEvents();
}

}  // namespace kestrava::bench
