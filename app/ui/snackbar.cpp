#include "app/ui/snackbar.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace kestrava {

namespace {

constexpr const char* kSnackName = "kestravaSnack";

// The message bar at the bottom of a window: one per window, reused by every message.
class SnackBar final : public QWidget {
public:
    explicit SnackBar(QWidget* window) : QWidget(window) {
        setObjectName(kSnackName);
        setAttribute(Qt::WA_StyledBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(18, 12, 18, 12);
        label_ = new QLabel(this);
        label_->setWordWrap(true);
        layout->addWidget(label_);
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] {
            label_->clear();
            hide();
        });
        window->installEventFilter(this);
        hide();
    }

    void showMessage(const QString& text, SnackKind kind, int durationMs) {
        static const char* const backgrounds[] = {"#1A273B", "#1E7A52", "#A8731B", "#A8435A"};
        setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 10px; }"
                                     " QLabel { color: #FFFFFF; font-weight: 600; }")
                          .arg(QLatin1String(kSnackName),
                               QLatin1String(backgrounds[static_cast<int>(kind)])));
        label_->setText(text);
        setAccessibleName(text);
        place();
        show();
        raise();
        timer_.start(durationMs);
    }

    QString text() const { return isHidden() ? QString() : label_->text(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget() && event->type() == QEvent::Resize && !isHidden()) place();
        return QWidget::eventFilter(watched, event);
    }

private:
    void place() {
        const QWidget* window = parentWidget();
        const int width = qMin(560, window->width() - 32);
        label_->setFixedWidth(qMax(80, width - 36));
        adjustSize();
        const int h = sizeHint().height();
        // Above the bottom tab bar of the home screens.
        setGeometry((window->width() - width) / 2, window->height() - h - 88, width, h);
    }

    QLabel* label_;
    QTimer timer_;
};

SnackBar* findSnack(QWidget* anchor, bool create) {
    if (!anchor) return nullptr;
    QWidget* window = anchor->window();
    auto* bar = window->findChild<SnackBar*>(kSnackName, Qt::FindDirectChildrenOnly);
    if (!bar && create) bar = new SnackBar(window);
    return bar;
}

}  // namespace

void showSnack(QWidget* anchor, const QString& text, SnackKind kind, int durationMs) {
    if (SnackBar* bar = findSnack(anchor, true)) bar->showMessage(text, kind, durationMs);
}

QString currentSnackText(QWidget* anchor) {
    const SnackBar* bar = findSnack(anchor, false);
    return bar ? bar->text() : QString();
}

}  // namespace kestrava
