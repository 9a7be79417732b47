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
constexpr const char* kSnackAreaProperty = "kestravaSnackArea";

// How each kind of message looks: a fill that stands apart from the dark cards, a lighter
// border of the same tone and a mark, so a note is never mistaken for part of the screen.
struct SnackLook {
    const char* fill;
    const char* border;
    QChar mark;
};
SnackLook lookOf(SnackKind kind) {
    switch (kind) {
    case SnackKind::Success: return {"#17643F", "#3DDC97", QChar(0x2713)};
    case SnackKind::Warning: return {"#7A5210", "#F5B54A", QChar('!')};
    case SnackKind::Error: return {"#8E2F45", "#FF8FA3", QChar(0x00D7)};
    case SnackKind::Info: break;
    }
    return {"#1F4577", "#6FA8FF", QChar('i')};
}

// The message bar of a window: one per window, reused by every message. It sits at the top,
// over the middle of the title bar where no control lives, so it never hides "Complete Sale",
// the cart or the tabs while the cashier works on.
class SnackBar final : public QWidget {
public:
    explicit SnackBar(QWidget* window) : QWidget(window) {
        setObjectName(kSnackName);
        setAttribute(Qt::WA_StyledBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(12, 8, 16, 8);
        layout->setSpacing(10);
        mark_ = new QLabel(this);
        mark_->setObjectName(QStringLiteral("snackMark"));
        mark_->setFixedSize(22, 22);
        mark_->setAlignment(Qt::AlignCenter);
        layout->addWidget(mark_, 0, Qt::AlignTop);
        label_ = new QLabel(this);
        label_->setObjectName(QStringLiteral("snackText"));
        label_->setWordWrap(true);
        layout->addWidget(label_, 1);
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] {
            label_->clear();
            hide();
        });
        window->installEventFilter(this);
        hide();
    }

    void showMessage(const QString& text, SnackKind kind, int durationMs) {
        const SnackLook look = lookOf(kind);
        setStyleSheet(QStringLiteral("#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }"
                                     " QLabel#snackText { color: #FFFFFF; font-weight: 600; }"
                                     " QLabel#snackMark { color: %2; background: %3; border-radius: 11px;"
                                     " font-weight: 800; font-size: 13px; }")
                          .arg(QLatin1String(kSnackName), QLatin1String(look.fill),
                               QLatin1String(look.border)));
        mark_->setText(QString(look.mark));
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
        QWidget* window = parentWidget();
        if (const QWidget* area = areaOf(window)) {
            const QRect r(area->mapTo(window, QPoint(0, 0)), area->size());
            const int width = qBound(160, r.width() - 16, 560);
            label_->setFixedWidth(qMax(80, width - 12 - 16 - 22 - 10));
            adjustSize();
            setGeometry(r.x() + (r.width() - width) / 2, r.y() + 6, width, sizeHint().height());
            return;
        }
        // Clear of the title on the left and the buttons on the right of a title bar.
        const int side = window->width() >= 900 ? 220 : 120;
        const int width = qBound(200, window->width() - 2 * side, 560);
        label_->setFixedWidth(qMax(80, width - 12 - 16 - 22 - 10));
        adjustSize();
        const int h = sizeHint().height();
        setGeometry((window->width() - width) / 2, 6, width, h);
    }

    static const QWidget* areaOf(QWidget* window) {
        for (const QWidget* w : window->findChildren<QWidget*>())
            if (w->property(kSnackAreaProperty).toBool() && w->isVisible()) return w;
        return nullptr;
    }

    QLabel* mark_;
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

void showSnacksOver(QWidget* area) {
    if (area) area->setProperty(kSnackAreaProperty, true);
}

void showSnack(QWidget* anchor, const QString& text, SnackKind kind, int durationMs) {
    if (SnackBar* bar = findSnack(anchor, true)) bar->showMessage(text, kind, durationMs);
}

QString currentSnackText(QWidget* anchor) {
    const SnackBar* bar = findSnack(anchor, false);
    return bar ? bar->text() : QString();
}

}  // namespace kestrava
