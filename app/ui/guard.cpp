#include "app/ui/guard.h"

#include "app/ui/snackbar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>

namespace kestrava {

namespace {

// UI thread only.
int gBusyDepth = 0;

class BusyScope {
  public:
    BusyScope() { ++gBusyDepth; }
    ~BusyScope() { --gBusyDepth; }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
};

// A progress dialog that neither Escape nor the window's close button can dismiss.
class BusyDialog final : public QProgressDialog {
  public:
    BusyDialog(const QString& label, QWidget* parent)
        : QProgressDialog(label, QString(), 0, 0, parent) {
        setObjectName(QStringLiteral("busyDialog"));
        setWindowTitle(QStringLiteral("Please wait"));
        setWindowModality(Qt::ApplicationModal);
        setWindowFlag(Qt::WindowCloseButtonHint, false);
        setCancelButton(nullptr);
        setAutoClose(false);
        setAutoReset(false);
        // Shown by the caller at once; the built-in timer would otherwise wait seconds.
        setMinimumDuration(0);
        setMinimumWidth(360);
    }
    // Nothing but the end of the work closes it.
    void done(int) override {}

  protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) return event->accept();
        QProgressDialog::keyPressEvent(event);
    }
};

// Owns the dialog unless its parent window went first and took it along.
class DialogHolder {
  public:
    DialogHolder() = default;
    DialogHolder(const DialogHolder&) = delete;
    DialogHolder& operator=(const DialogHolder&) = delete;
    ~DialogHolder() { delete dialog_.data(); }
    void show(const QString& label, QWidget* parent) {
        dialog_ = new BusyDialog(label, parent);
        dialog_->show();
    }
    BusyDialog* get() const { return dialog_.data(); }

  private:
    QPointer<BusyDialog> dialog_;
};

QWidget* dialogParent(QWidget* anchor) {
    // The window, not the screen: a screen may leave the window while its dialog is up.
    return anchor ? anchor->window() : QApplication::activeWindow();
}

// The latest figures from the worker; the UI thread polls them.
struct ProgressState {
    std::atomic<std::int64_t> done{0};
    std::atomic<std::int64_t> total{0};
};

void showProgress(QProgressDialog& dialog, const ProgressState& state) {
    const std::int64_t total = state.total.load();
    if (total <= 0) return;
    const std::int64_t done = std::min(state.done.load(), total);
    // Progress bars take int: count in thousandths of the whole.
    dialog.setMaximum(1000);
    dialog.setValue(static_cast<int>(done * 1000 / total));
}

}  // namespace

bool runGuarded(QWidget* anchor, const std::function<void()>& fn) {
    QString message;
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        message = QString::fromUtf8(e.what());
    } catch (...) {
        message = QStringLiteral("Unexpected error");
    }
    std::fprintf(stderr, "kestrava: %s\n", message.toLocal8Bit().constData());
    if (anchor) showSnack(anchor, message, SnackKind::Error, kSnackImportFailureMs);
    return false;
}

void runBusyWork(QWidget* anchor, const QString& label,
                 const std::function<void(const BusyProgress&)>& work) {
    const BusyScope busy;
    DialogHolder dialog;
    dialog.show(label, dialogParent(anchor));

    const auto state = std::make_shared<ProgressState>();
    const BusyProgress progress = [state](std::int64_t done, std::int64_t total) {
        state->total.store(total);
        state->done.store(done);
    };
    QTimer poll;
    poll.setInterval(100);
    QObject::connect(&poll, &QTimer::timeout, &poll, [&dialog, state] {
        if (BusyDialog* d = dialog.get()) showProgress(*d, *state);
    });
    poll.start();

    std::exception_ptr failure;
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([&work, &failure, &progress] {
        try {
            work(progress);
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    // Only the dialog takes input meanwhile (and it takes none). The loop can also end early
    // when the application quits; the work is still waited for, since it uses this frame.
    if (!watcher.isFinished()) loop.exec();
    watcher.waitForFinished();
    poll.stop();
    if (failure) std::rethrow_exception(failure);
}

void runBusyWork(QWidget* anchor, const QString& label, const std::function<void()>& work) {
    runBusyWork(anchor, label, [&work](const BusyProgress&) { work(); });
}

void runBusyWait(QWidget* anchor, const QString& label, const std::function<void()>& wait) {
    const BusyScope busy;
    const QPointer<QWidget> parent = dialogParent(anchor);
    DialogHolder dialog;
    // Most waits end within milliseconds: show the dialog only when this one does not.
    QTimer later;
    later.setSingleShot(true);
    QObject::connect(&later, &QTimer::timeout, &later, [&] { dialog.show(label, parent.data()); });
    later.start(300);
    wait();
}

bool busyWorkRunning() {
    return gBusyDepth > 0;
}

}  // namespace kestrava
