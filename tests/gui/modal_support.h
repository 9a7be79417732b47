#pragma once
// Answering modal dialogs as a person would, on the events that open and close them. Each time
// a modal window is shown or hidden, one look is queued; it runs inside whatever loop turns next
// (the dialog's own exec()), and when a different window is on top it is offered to the
// answerers alive, oldest first. Nothing here waits for a span of time: a window on top that no
// answerer expects is turned down at once. Only a failing test (an answer that did not close its
// dialog) meets the long limit below, which names the dialog and closes it so the run goes on.

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <utility>
#include <vector>

namespace kestrava::test {

// The please-wait dialog of long work: it closes itself when the work ends.
inline bool isBusyDialog(const QWidget* w) {
    return w && w->objectName() == QLatin1String("busyDialog");
}

// Turns a window down the way Escape would, once control is back in its own loop.
inline void rejectLater(QWidget* modal) {
    if (qobject_cast<QDialog*>(modal))
        QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(modal, "close", Qt::QueuedConnection);
}

class ModalAnswerer;

namespace detail {

class ModalWatch final : public QObject {
  public:
    // Longer than any test keeps one dialog on top; reached only when an answer failed.
    static constexpr int kLeftOpenMs = 60'000;

    static ModalWatch& instance() {
        static auto* watch = new ModalWatch;
        return *watch;
    }
    void add(ModalAnswerer* a) {
        answerers_.push_back(a);
        if (answerers_.size() == 1) {
            qApp->installEventFilter(this);
            seen_.clear();
            top_ = nullptr;
        }
        schedule();  // a dialog may be open already
    }
    void remove(ModalAnswerer* a) {
        answerers_.erase(std::remove(answerers_.begin(), answerers_.end(), a), answerers_.end());
        if (answerers_.empty()) {
            qApp->removeEventFilter(this);
            leftOpen_.stop();
        }
    }

  protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Show || event->type() == QEvent::Hide) {
            if (object->isWidgetType()) {
                auto* w = static_cast<QWidget*>(object);
                if (w->isWindow() && w->isModal()) schedule();
            }
        }
        return false;
    }

  private:
    ModalWatch() {
        leftOpen_.setSingleShot(true);
        leftOpen_.setInterval(kLeftOpenMs);
        connect(&leftOpen_, &QTimer::timeout, this, [this] { giveUp(); });
    }
    void schedule() {
        if (pending_) return;
        pending_ = true;
        QMetaObject::invokeMethod(this, [this] { look(); }, Qt::QueuedConnection);
    }
    void look();
    void giveUp() {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || isBusyDialog(modal)) return;
        ADD_FAILURE() << "the dialog " << modal->objectName().toStdString() << " (\""
                      << modal->windowTitle().toStdString()
                      << "\") stayed open: its answer did not close it";
        rejectLater(modal);
    }

    std::vector<ModalAnswerer*> answerers_;
    QList<QPointer<QWidget>> seen_;
    QPointer<QWidget> top_;
    QTimer leftOpen_;
    bool pending_ = false;
};

}  // namespace detail

// One party answering modal dialogs. `again` says the window was on top before: a dialog
// coming back into view once one it opened has closed.
class ModalAnswerer {
  public:
    // Listening starts here; the first look is queued, so it finds the object whole.
    ModalAnswerer() { detail::ModalWatch::instance().add(this); }
    virtual ~ModalAnswerer() { detail::ModalWatch::instance().remove(this); }
    ModalAnswerer(const ModalAnswerer&) = delete;
    ModalAnswerer& operator=(const ModalAnswerer&) = delete;

    virtual bool wants(QWidget* modal, bool again) const = 0;
    virtual void answer(QWidget* modal) = 0;
    // Long work's dialog is offered only to those that ask for it.
    virtual bool looksAtBusyDialogs() const { return false; }
    // A new window nobody wants goes to the newest answerer that turns strays down.
    virtual bool turnsDownStrays() const { return true; }
    virtual void stray(QWidget* modal) {
        ADD_FAILURE() << "unexpected dialog " << modal->objectName().toStdString() << " (\""
                      << modal->windowTitle().toStdString() << "\")";
        rejectLater(modal);
    }
};

inline void detail::ModalWatch::look() {
    pending_ = false;
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || modal == top_) return;
    const bool again = std::find(seen_.cbegin(), seen_.cend(), modal) != seen_.cend();
    const bool busy = isBusyDialog(modal);
    // Copies: an answer may add or remove answerers.
    const std::vector<ModalAnswerer*> answerers = answerers_;
    ModalAnswerer* taker = nullptr;
    for (ModalAnswerer* a : answerers)
        if ((!busy || a->looksAtBusyDialogs()) && a->wants(modal, again)) {
            taker = a;
            break;
        }
    // Long work's dialog, unasked for, is left to close itself; the window under it is looked
    // at again when it does.
    if (busy && !taker) return;
    top_ = modal;
    if (!again) seen_ << modal;
    leftOpen_.start();
    if (taker) {
        taker->answer(modal);
        return;
    }
    // A window coming back into view is its first answerer's to close.
    if (again) return;
    for (auto it = answerers.rbegin(); it != answerers.rend(); ++it)
        if ((*it)->turnsDownStrays()) {
            (*it)->stray(modal);
            return;
        }
}

// Runs `act` on the next modal window `match` accepts (long work's dialog included when it
// does), from inside that window's loop.
class OnModal final : public ModalAnswerer {
  public:
    OnModal(std::function<bool(QWidget*)> match, std::function<void(QWidget*)> act)
        : match_(std::move(match)), act_(std::move(act)) {}
    bool done() const { return done_; }
    bool wants(QWidget* modal, bool again) const override {
        return !done_ && !again && match_(modal);
    }
    void answer(QWidget* modal) override {
        done_ = true;
        act_(modal);
    }
    bool looksAtBusyDialogs() const override { return true; }
    bool turnsDownStrays() const override { return false; }

  private:
    std::function<bool(QWidget*)> match_;
    std::function<void(QWidget*)> act_;
    bool done_ = false;
};

// Answers modal dialogs by their object names, in the order given; a dialog of another name
// fails the test and is turned down.
class ModalSteps final : public ModalAnswerer {
  public:
    using Step = std::pair<QString, std::function<void(QDialog*)>>;
    explicit ModalSteps(std::deque<Step> steps) : steps_(std::move(steps)) {}
    bool done() const { return steps_.empty(); }
    QStringList seen;

    bool wants(QWidget* modal, bool) const override {
        return !steps_.empty() && qobject_cast<QDialog*>(modal) &&
               modal->objectName() == steps_.front().first;
    }
    void answer(QWidget* modal) override {
        auto step = std::move(steps_.front());
        steps_.pop_front();
        seen << modal->objectName();
        step.second(static_cast<QDialog*>(modal));
    }

  private:
    std::deque<Step> steps_;
};

// Answers modal dialogs in the order they appear, whatever their names. A dialog nobody planned
// an answer for is turned down and counted.
class DialogScript final : public ModalAnswerer {
  public:
    using Answer = std::function<void(QWidget* dialog)>;
    DialogScript& then(Answer answer) {
        answers_.push_back(std::move(answer));
        return *this;
    }
    int unanswered() const { return static_cast<int>(answers_.size()); }
    int strays() const { return strays_; }
    QStringList titles() const { return titles_; }

    bool wants(QWidget*, bool) const override { return !answers_.empty(); }
    void answer(QWidget* modal) override {
        titles_ << modal->windowTitle();
        Answer answer = std::move(answers_.front());
        answers_.pop_front();
        answer(modal);
    }
    void stray(QWidget* modal) override {
        ++strays_;
        rejectLater(modal);
    }

  private:
    std::deque<Answer> answers_;
    QStringList titles_;
    int strays_ = 0;
};

}  // namespace kestrava::test
