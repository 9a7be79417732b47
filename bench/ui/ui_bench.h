// What every screen benchmark needs: events settled, one window already on screen, and a
// screen shown and painted in it.
#pragma once

class QWidget;

namespace kestrava::bench {

// Runs posted work and deferred deletes, as the event loop does between two user actions.
void settleEvents();
// The 1280 x 720 window a screen is pushed into: already on screen, as in the running program.
QWidget& hostWindow();
// Shows the screen over the host window and paints it once, with the work the paint left posted
// (layout requests, scroll ranges), which belongs to the first paint.
void showAndPaint(QWidget& screen);

}  // namespace kestrava::bench
