#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QApplication;
class QObject;

namespace kestrava {

class KestravaApp;

// True when the SQLite library can open and close an in-memory database.
bool sqliteLoads();

// The program's own arguments: everything after the program name, unchanged and in order.
QStringList entryArguments(int argc, const char* const* argv);

// The window's place and size in logical units; the toolkit scales them for the monitor. It
// opens inside the screen's free area, maximised when it does not fit there or the screen is at
// most 1366 wide (see placeWindow).
inline constexpr int kWindowX = 10;
inline constexpr int kWindowY = 10;
inline constexpr int kWindowWidth = 1280;
inline constexpr int kWindowHeight = 720;

// Runs SQLite's quick check over the open database off the UI thread, once per process.
void startDatabaseCheck();
// Calls onProblem on the UI thread with what the check found wrong (a message naming the file),
// once it has finished; not at all for a sound file, or when no check was started. Stops when
// `context` goes.
void whenDatabaseChecked(QObject* context, std::function<void(const QString&)> onProblem);

// The application library's entry point, after the host has created `app` and registered the
// platform services: checks SQLite, opens (creating, seeding or upgrading) the database at
// `dbPath`, applies the dark theme and runs the window with the sign-in screen until it is
// closed. Returns 0 after a normal run and 1 when the window could not be created.
int runKestrava(QApplication& app, const QString& dbPath, const QStringList& arguments);

}  // namespace kestrava
