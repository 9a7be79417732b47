#pragma once

class QApplication;

namespace kestrava::host {

// Windows only (no-ops elsewhere): attach to the parent's console so output started from a
// terminal is visible.
void prepareProcess();
// Windows only: dark title bar following the system's app theme (applied to each new window
// and again on colourisation or theme changes), and fonts re-resolved on a system font change.
void installWindowsHooks(QApplication& app);

}  // namespace kestrava::host
