/*
 * A vertical scrolling list of cart rows. `setCart` tears down every row and builds new ones from
 * the given cart on each call. Each row's minus, plus and remove buttons emit the row's cart index
 * as it stood at that build. `fitHeight` sizes the strip by mode: it stretches with the layout
 * when `fills_` is true, and otherwise takes the lines' height up to `kMaxHeight`. Two scroll-bar
 * connections share `atEnd_` so that a strip scrolled to its last line stays there when its height
 * or content changes. A rebuild that carries a flashed product lays itself out at once and scrolls
 * that line into view.
 */
#include "app/screens/till/pos_cart_strip.h"

#include "app/services/checkout_service.h"
#include "app/ui/theme/pos_style.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrava {

namespace {

// A name label that elides instead of widening the row.
class ElidedLabel : public QLabel {
public:
    // The horizontal Ignored policy keeps a long name from widening the row; the full name stays
    // in the tooltip and accessible description.
    ElidedLabel(const QString& text, QWidget* parent) : QLabel(parent), full_(text) {
        setMinimumWidth(40);
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        setToolTip(text);
        setAccessibleDescription(text);
    }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QLabel::resizeEvent(e);
        // The elided text is recomputed from `full_` on every resize, not from the text on screen,
        // so widening the label shows more of the name again. The text is set only here.
        setText(fontMetrics().elidedText(full_, Qt::ElideRight, width()));
    }

private:
    QString full_;
};

QToolButton* roundButton(const QString& glyph, const QString& name, const QColor& colour,
                         QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setText(glyph);
    b->setAccessibleName(name);
    b->setToolTip(name);
    b->setObjectName(name);
    // A 30 × 30 button with a 15 px border radius draws as a circle.
    b->setFixedSize(30, 30);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 15px; "
                                    "color: %1; font-size: 16px; font-weight: bold; "
                                    "background: transparent; }"
                                    "QToolButton:hover { background: %2; }")
                         .arg(pos::cssColour(colour),
                              pos::cssColour(pos::blend(pos::kCard, colour, 0.25))));
    return b;
}

}  // namespace

PosCartStrip::PosCartStrip(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("cartStrip"));
    // The body follows the area's width; names elide instead of scrolling sideways, so the
    // horizontal bar is always off.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    body_ = new QWidget(this);
    body_->setObjectName(QStringLiteral("cartBody"));
    rows_ = new QVBoxLayout(body_);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(6);
    setWidget(body_);
    // Applies the starting `fills_` mode, which is true.
    fitHeight();
    // Scrolled to the end, the cart stays there when the window or the order changes its
    // height: the newest line is the one the cashier looks for.
    QScrollBar* bar = verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this,
            [this, bar](int value) { atEnd_ = value >= bar->maximum(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        // When the range grows (a line was added, the strip got shorter), a strip that was at the
        // end jumps to the new maximum. When the range shrinks, Qt clamps the value to the
        // maximum, which keeps `atEnd_` true.
        if (atEnd_) bar->setValue(maximum);
    });
}

void PosCartStrip::setFillsHeight(bool fills) {
    // Setting the same mode again changes nothing.
    if (fills == fills_) return;
    fills_ = fills;
    fitHeight();
}

void PosCartStrip::fitHeight() {
    constexpr int kLineHeight = 44;
    constexpr int kSpacing = 6;
    if (fills_) {
        // Two lines at least, however short the window.
        setMinimumHeight(2 * (kLineHeight + kSpacing));
        setMaximumHeight(QWIDGETSIZE_MAX);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    } else {
        // Each line takes 50 px. For example 3 lines give 150 px, 4 lines give 200 px capped to
        // 190, and an empty cart gives a strip 0 px high.
        setFixedHeight(std::min(kMaxHeight, lines_ * (kLineHeight + kSpacing)));
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    }
}

void PosCartStrip::setCart(const QList<CartItem>& cart,
                           std::optional<std::int64_t> flashProductId) {
    // The old rows go later: the button that asked for this change may still be emitting.
    while (QLayoutItem* item = rows_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();
        }
        delete item;
    }
    QWidget* changed = nullptr;
    for (int i = 0; i < cart.size(); ++i) {
        const CartItem& line = cart.at(i);
        auto* row = new QFrame(body_);
        row->setObjectName(QStringLiteral("cartLine"));
        // With no flashed product, no row matches. If the same product has more than one line, the
        // last matching line is the one scrolled to.
        const bool flash = flashProductId && line.product.id == flashProductId;
        if (flash) changed = row;
        row->setStyleSheet(
            QStringLiteral("QFrame#cartLine { background: %1; border: 1px solid %2; "
                           "border-radius: 10px; }")
                .arg(pos::cssColour(flash ? pos::flashFill() : pos::selectedFill()),
                     pos::cssColour(pos::blend(pos::kCard, pos::kAccent, 0.5))));
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(12, 5, 8, 5);
        h->setSpacing(8);
        auto* name = new ElidedLabel(line.product.name, row);
        name->setObjectName(QStringLiteral("cartName"));
        name->setStyleSheet(QStringLiteral("font-weight: 600;"));
        h->addWidget(name, 1);
        auto* minus = roundButton(QStringLiteral("\u2212"), QStringLiteral("Decrease"),
                                  pos::kText, row);
        auto* qty = new QLabel(QString::number(line.qty), row);
        qty->setObjectName(QStringLiteral("cartQty"));
        qty->setAlignment(Qt::AlignCenter);
        qty->setMinimumWidth(34);
        qty->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 11px; "
                                          "padding: 2px 8px; font-weight: bold;")
                               .arg(pos::cssColour(pos::kAccent), pos::cssColour(pos::kBackground)));
        auto* plus = roundButton(QStringLiteral("+"), QStringLiteral("Increase"), pos::kText, row);
        auto* amount = new QLabel(QStringLiteral("$") + centsMoney(line.lineTotalUsd()), row);
        amount->setObjectName(QStringLiteral("cartAmount"));
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        amount->setMinimumWidth(80);
        amount->setStyleSheet(QStringLiteral("font-weight: bold;"));
        auto* remove = roundButton(QStringLiteral("\u00D7"), QStringLiteral("Remove"), pos::kRed, row);
        h->addWidget(minus);
        h->addWidget(qty);
        h->addWidget(plus);
        h->addWidget(amount);
        h->addWidget(remove);
        // Each lambda captures the row's index by value; the next `setCart` rebuilds every row and
        // captures fresh indices.
        connect(minus, &QToolButton::clicked, this, [this, i] { emit decrementRequested(i); });
        connect(plus, &QToolButton::clicked, this, [this, i] { emit incrementRequested(i); });
        connect(remove, &QToolButton::clicked, this, [this, i] { emit removeRequested(i); });
        rows_->addWidget(row);
        // Shown now, not when the event loop next runs, so the layout below counts it.
        row->show();
    }
    // The stretch after the rows keeps them at the top when the strip is taller than its lines.
    rows_->addStretch();
    lines_ = static_cast<int>(cart.size());
    // Only the fixed-height mode depends on the line count.
    if (!fills_) fitHeight();
    // Without a flashed line, no scroll is forced; the `atEnd_` connections alone decide where the
    // view stays.
    if (!changed) return;
    // Lay the new lines out now, so the changed one can be scrolled to before anything is
    // painted: the body takes its new height from the area, then the rows their places in it.
    rows_->activate();
    QEvent relayout(QEvent::LayoutRequest);
    // The layout request makes the scroll area resize the body to its new content height. The
    // second `activate` then places the rows inside that height, so `ensureWidgetVisible` sees the
    // changed row at its final position.
    QCoreApplication::sendEvent(this, &relayout);
    rows_->activate();
    ensureWidgetVisible(changed, 0, 0);
}

}  // namespace kestrava
