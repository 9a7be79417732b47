#include "app/ui/guard.h"

#include "app/ui/snackbar.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QtConcurrent/QtConcurrentRun>

#include <cstdio>
#include <exception>

namespace kestrava {

namespace {

int gBusyDepth = 0;

// A progress dialog that neither Escape nor the window's close button can dismiss.
class BusyDialog final : public QProgressDialog {
public:
    BusyDialog(const QString& label, QWidget* parent) : QProgressDialog(label, QString(), 0, 0, parent) {
        setObjectName(QStringLiteral("busyDialog"));
        setWindowTitle(QStringLiteral("Please wait"));
        setWindowModality(Qt::ApplicationModal);
        setCancelButton(nullptr);
        setAutoClose(false);
        setAutoReset(false);
        setMinimumDuration(0);
        setMinimumWidth(360);
    }
    void reject() override {}

protected:
    void closeEvent(QCloseEvent* event) override { event->ignore(); }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape) return event->accept();
        QProgressDialog::keyPressEvent(event);
    }
};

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

void runBusyWork(QWidget* anchor, const QString& label, const std::function<void(const BusyProgress&)>& work) {
    QPointer<BusyDialog> dialog = new BusyDialog(label, anchor ? anchor->window() : nullptr);
    dialog->show();
    ++gBusyDepth;
    const BusyProgress progress = [dialog](std::int64_t done, std::int64_t total) {
        QMetaObject::invokeMethod(
            dialog.data(),
            [dialog, done, total] {
                if (!dialog) return;
                // Progress bars take int: scale large counts to thousandths.
                const bool scale = total > 1'000'000;
                dialog->setMaximum(static_cast<int>(scale ? 1000 : total));
                dialog->setValue(static_cast<int>(scale ? done * 1000 / total : done));
            },
            Qt::QueuedConnection);
    };
    std::exception_ptr failure;
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run([&work, &failure, progress] {
        try {
            work(progress);
        } catch (...) {
            failure = std::current_exception();
        }
    }));
    if (!watcher.isFinished()) loop.exec();
    watcher.waitForFinished();
    --gBusyDepth;
    delete dialog.data();
    if (failure) std::rethrow_exception(failure);
}

void runBusyWork(QWidget* anchor, const QString& label, const std::function<void()>& work) {
    runBusyWork(anchor, label, [&work](const BusyProgress&) { work(); });
}

bool busyWorkRunning() { return gBusyDepth > 0; }

}  // namespace kestrava
