#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <utility>

namespace kestrava {

// Runs `fn`. An exception it throws becomes a red message in anchor's window (and one line on
// standard error) instead of leaving a Qt slot, where it would end the program. Returns false
// when `fn` threw. Use it at every slot, connected lambda and event-loop entry.
bool runGuarded(QWidget* anchor, const std::function<void()>& fn);

// A guarded slot for connect(): connect(button, &QPushButton::clicked, this, guarded(this, [this]
// {...})); The slot takes no arguments; for signals whose arguments are needed, call runGuarded
// inside.
template <typename F>
auto guarded(QWidget* anchor, F fn) {
    return [anchor = QPointer<QWidget>(anchor), fn = std::move(fn)]() mutable {
        runGuarded(anchor.data(), [&] { fn(); });
    };
}

// Reports progress from a worker: `done` of `total` steps (total 0 = unknown). Cheap enough to
// call once per item: the dialog reads the latest figures a few times a second.
using BusyProgress = std::function<void(std::int64_t done, std::int64_t total)>;

// Runs `work` on a worker thread behind an application-modal "Please wait" dialog that shows at
// once and cannot be dismissed, and returns when it has finished, rethrowing what it threw.
// The dialog belongs to the top-level window, never to the screen that started the work.
// Whatever `work` uses must be owned by the caller's frame or be values, not screen members.
void runBusyWork(QWidget* anchor, const QString& label,
                 const std::function<void(const BusyProgress&)>& work);
void runBusyWork(QWidget* anchor, const QString& label, const std::function<void()>& work);

// Runs `wait` on the UI thread for work that waits in an event loop of its own (the system
// keyring). Counts as busy work; the same dialog appears when the wait lasts beyond a moment.
void runBusyWait(QWidget* anchor, const QString& label, const std::function<void()>& wait);

// True while any busy work or wait is running. Sign-out, going back and closing the window are
// refused meanwhile, so no screen is deleted under the work it started.
bool busyWorkRunning();

// The text shown when something is refused because work is still running.
inline constexpr const char* kBusyRefusal = "Please wait until the current work has finished.";

}  // namespace kestrava
