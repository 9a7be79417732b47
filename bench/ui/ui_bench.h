// What every screen benchmark needs: events settled, one window already on screen, and a
// screen shown and painted in it.
#pragma once

class QLineEdit;
class QWidget;

namespace benchmark {
class State;
}

namespace kestrava::bench {

// Runs posted work and deferred deletes, as the event loop does between two user actions.
void settleEvents();
// The 1280 x 720 window a screen is pushed into: already on screen, as in the running program.
QWidget& hostWindow();
// Shows the screen over the host window and paints it once, with the work the paint left posted
// (layout requests, scroll ranges), which belongs to the first paint.
void showAndPaint(QWidget& screen);
// Types "sugar 2kg" into `search` a letter at a time and takes it back again, one keystroke per
// iteration, each timed with the repaint of `list` (manual time); answers the slowest in ms.
double timeKeystrokes(benchmark::State& state, QLineEdit& search, QWidget& list);

}  // namespace kestrava::bench
