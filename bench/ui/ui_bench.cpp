/*
 * Helpers for screen benchmarks. The host window is made and shown on the first call to
 * hostWindow, and showAndPaint sizes each screen to that window's rect. settleEvents drains
 * ordinary and deferred-delete events. timeKeystrokes steps a line edit through a fixed cycle of
 * prefixes and reports each keystroke's time to the benchmark as manual time.
 */
#include "bench/ui/ui_bench.h"

#include <benchmark/benchmark.h>

#include <algorithm>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QStringList>
#include <QEvent>
#include <QWidget>

namespace kestrava::bench {

void settleEvents() {
    // Three passes, so that events posted while earlier ones are handled also run before
    // returning.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

QWidget& hostWindow() {
    // A function-local static is built once, on the first call; the window is never deleted.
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

double timeKeystrokes(benchmark::State& state, QLineEdit& search, QWidget& list) {
    const QString word = QStringLiteral("sugar 2kg");
    QStringList steps;
    // For "sugar 2kg" (9 characters) this gives "s" up to the whole word, then back down to "", 18
    // steps in all; `step` wraps modulo 18.
    for (int n = 1; n <= word.size(); ++n) steps << word.left(n);
    for (int n = word.size() - 1; n >= 0; --n) steps << word.left(n);
    qsizetype step = 0;
    double worstMs = 0.0;
    QElapsedTimer timer;
    for (auto _ : state) {
        timer.start();
        search.setText(steps.at(step));
        list.repaint();
        QCoreApplication::processEvents();
        const double ms = static_cast<double>(timer.nsecsElapsed()) / 1e6;
        // SetIterationTime takes seconds, so the milliseconds are divided by 1000.
        state.SetIterationTime(ms / 1000.0);
        worstMs = std::max(worstMs, ms);
        step = (step + 1) % steps.size();
    }
    return worstMs;
}

}  // namespace kestrava::bench
