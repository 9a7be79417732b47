/*
 * Builds the app's shared widgets and drawn images. SegmentSwitch keeps one checked button among
 * several and restyles them all on each change. ChipButton and Spinner are styled or painted on
 * their own, and FlowLayout wraps items into centred rows. The image helpers render resource SVGs
 * and line icons into pixmaps at twice their size, and makeSearchField uses one of those icons.
 */
#include "app/ui/widgets/widgets.h"

#include "app/ui/theme/app_theme.h"
#include "app/ui/theme/pos_style.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSvgRenderer>

namespace kestrava {

// --- SegmentSwitch ---

SegmentSwitch::SegmentSwitch(const QStringList& labels, const QList<Gradient>& gradients,
                             QWidget* parent)
    : QWidget(parent), gradients_(gradients) {
    setObjectName("segmentSwitch");
    setAttribute(Qt::WA_StyledBackground);
    // The rule is scoped by object name so the rounded frame does not reach the buttons inside.
    // WA_StyledBackground lets the plain widget paint the rule's background.
    setStyleSheet(QStringLiteral("#segmentSwitch { background: %1; border: 1px solid %2;"
                                 " border-radius: 14px; }")
                      .arg(AppTheme::surfaceHigh().name(), AppTheme::outline().name()));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    for (int i = 0; i < labels.size(); ++i) {
        auto* button = new QPushButton(labels.at(i), this);
        button->setObjectName(QStringLiteral("segment%1").arg(i));
        button->setAccessibleName(labels.at(i));
        button->setCheckable(true);
        button->setCursor(Qt::PointingHandCursor);
        button->setMinimumHeight(40);
        // A click always emits activated, even on the current segment; currentChanged comes only
        // from a real change.
        connect(button, &QPushButton::clicked, this, [this, i] {
            setCurrentIndex(i);
            emit activated(i);
        });
        layout->addWidget(button, 1);
        buttons_.append(button);
    }
    restyle();
}

void SegmentSwitch::setCurrentIndex(int index) {
    if (index < 0 || index >= buttons_.size()) return;
    const bool changed = index != current_;
    // restyle runs even without a change, because a click has already toggled the button's checked
    // state and only restyle puts it back.
    current_ = index;
    restyle();
    if (changed) emit currentChanged(index);
}

void SegmentSwitch::restyle() {
    for (int i = 0; i < buttons_.size(); ++i) {
        QPushButton* b = buttons_.at(i);
        const bool on = i == current_;
        b->setChecked(on);
        // A segment without its own gradient falls back to a flat accent, drawn as a gradient from
        // the accent to itself.
        const Gradient g = gradients_.value(i, {AppTheme::accent(), AppTheme::accent()});
        b->setStyleSheet(
            on ? QStringLiteral("QPushButton { background: %1; color: #FFFFFF; border-radius: 10px;"
                                " font-weight: 700; }"
                                " QPushButton:focus { border: 2px solid #FFFFFF; }")
                     .arg(AppTheme::gradientCss(g.first, g.second))
               : QStringLiteral("QPushButton { background: transparent; color: %1;"
                                " border-radius: 10px; font-weight: 600; }"
                                " QPushButton:hover { color: %2; }")
                     .arg(AppTheme::mutedText().name(), AppTheme::text().name()));
    }
}

// --- ChipButton ---

ChipButton::ChipButton(const QString& label, Gradient selected, QWidget* parent)
    : QPushButton(label, parent) {
    setCheckable(true);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    // Unchecked, the chip is a bordered surface. Checked, it takes the gradient with white text
    // and no border. Focus draws a 2 px border in the secondary colour.
    setStyleSheet(QStringLiteral(
                      "QPushButton { background: %1; color: %2; border: 1px solid %3;"
                      " border-radius: 18px; padding: 8px 18px; font-weight: 600; }"
                      " QPushButton:hover { border-color: %4; }"
                      " QPushButton:checked { background: %5; color: #FFFFFF; border: none; }"
                      " QPushButton:focus { border: 2px solid %6; }")
                      .arg(AppTheme::surfaceHigh().name(), AppTheme::text().name(),
                           AppTheme::outline().name(), AppTheme::accent().name(),
                           AppTheme::gradientCss(selected.first, selected.second),
                           AppTheme::secondary().name()));
}

// --- Spinner ---

Spinner::Spinner(int diameter, QColor color, QWidget* parent)
    : QWidget(parent), diameter_(diameter), color_(color) {
    setFixedSize(diameter, diameter);
    setAccessibleName(QStringLiteral("Loading"));
    // Every 16 ms the arc turns 8 degrees, a full turn in 45 ticks, about 0.72 s. The timer runs
    // only while the widget is shown.
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 8) % 360;
        update();
    });
}

QSize Spinner::sizeHint() const { return {diameter_, diameter_}; }

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The stroke is a ninth of the diameter but at least 2 px, so 4 px at 36. The rectangle is
    // inset by it so the round caps are not clipped.
    const qreal pen = qMax(2.0, diameter_ / 9.0);
    QPen arc(color_, pen, Qt::SolidLine, Qt::RoundCap);
    p.setPen(arc);
    const QRectF r = QRectF(rect()).adjusted(pen, pen, -pen, -pen);
    // Angles are in sixteenths of a degree. A negative start moves the 270 degree arc clockwise as
    // angle_ grows.
    p.drawArc(r, -angle_ * 16, 270 * 16);
}

void Spinner::showEvent(QShowEvent*) { timer_.start(); }
void Spinner::hideEvent(QHideEvent*) { timer_.stop(); }

// --- FlowLayout ---

FlowLayout::FlowLayout(QWidget* parent, int spacing) : QLayout(parent) {
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

// takeAt returns null once the list is empty, which ends the loop after every item is deleted.
FlowLayout::~FlowLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::takeAt(int index) {
    // An out-of-range index returns null, as QLayout expects of takeAt.
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

// Lays out against a zero-height rectangle without moving anything, to measure the height the rows
// need at this width.
int FlowLayout::heightForWidth(int width) const { return doLayout({0, 0, width, 0}, false); }

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    doLayout(rect, true);
}

QSize FlowLayout::sizeHint() const { return minimumSize(); }

// The largest minimum among the items, which is what is needed when each item sits alone on its
// row.
QSize FlowLayout::minimumSize() const {
    QSize size;
    for (const QLayoutItem* item : items_) size = size.expandedTo(item->minimumSize());
    return size;
}

int FlowLayout::doLayout(const QRect& rect, bool apply) const {
    const int gap = spacing();
    int y = rect.y();
    qsizetype i = 0;
    while (i < items_.size()) {
        // Gather one row, then centre it.
        int rowWidth = 0;
        int rowHeight = 0;
        qsizetype end = i;
        while (end < items_.size()) {
            const QSize s = items_.at(end)->sizeHint();
            const int next = rowWidth == 0 ? s.width() : rowWidth + gap + s.width();
            // The first item of a row is always taken, even when it is wider than the rectangle.
            // An oversize item therefore gets a row of its own, and the outer loop always
            // advances.
            if (rowWidth > 0 && next > rect.width()) break;
            rowWidth = next;
            rowHeight = qMax(rowHeight, s.height());
            ++end;
        }
        if (apply) {
            // Each row is centred by half the spare width and is never pushed left of the
            // rectangle: at width 100 with gap 4, items of 40 and 40 fill 84 and start at x 8.
            int x = rect.x() + qMax(0, (rect.width() - rowWidth) / 2);
            for (qsizetype k = i; k < end; ++k) {
                const QSize s = items_.at(k)->sizeHint();
                items_.at(k)->setGeometry(QRect(QPoint(x, y), s));
                x += s.width() + gap;
            }
        }
        y += rowHeight + gap;
        i = end;
    }
    // Each row adds its height and a gap, and the last gap is taken off. Two rows of height 20
    // give 20 + 4 + 20 = 44, and no items give 0.
    return y - rect.y() - (items_.isEmpty() ? 0 : gap);
}

// --- images and labels ---

namespace {
QPixmap renderSvg(const QString& resource, QSize size) {
    QSvgRenderer renderer(resource);
    const qreal dpr = 2.0;  // crisp on scaled screens
    QPixmap pixmap(size * dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    renderer.render(&p);
    p.end();
    // The pixmap was drawn at twice the size; ratio 2 makes it show at size in logical pixels.
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}
}  // namespace

QLabel* makeLogoBadge(int diameter, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName("logoBadge");
    label->setPixmap(renderSvg(QStringLiteral(":/assets/images/logo2.svg"), {diameter, diameter}));
    label->setFixedSize(diameter, diameter);
    label->setAccessibleName(QStringLiteral("Kestrava logo"));
    return label;
}

QLabel* makeMakerMark(int height, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName("makerMark");
    const QSize size(height * 4, height);  // the mark is drawn 4:1
    label->setPixmap(renderSvg(QStringLiteral(":/assets/images/maker_mark.svg"), size));
    label->setFixedSize(size);
    label->setAccessibleName(QStringLiteral("Maker logo"));
    return label;
}

QLabel* makeLabel(const QString& text, const char* role, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setProperty("role", QString::fromLatin1(role));
    return label;
}

QFrame* makeTitleBar(const QString& title, QWidget* parent, const QList<QWidget*>& trailing) {
    auto* bar = new QFrame(parent);
    bar->setObjectName("titleBar");
    bar->setProperty("role", QStringLiteral("titleBar"));
    bar->setMinimumHeight(60);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(24, 10, 16, 10);
    auto* label = makeLabel(title, "screenTitle", bar);
    label->setObjectName("screenTitle");
    layout->addWidget(label);
    // The stretch pushes the trailing widgets to the right end, after the title.
    layout->addStretch(1);
    for (QWidget* w : trailing) layout->addWidget(w);
    return bar;
}

void growToFit(QWidget* window) {
    // A null window, or one without a layout, is left as it is.
    QLayout* layout = window ? window->layout() : nullptr;
    if (!layout) return;
    // The layout is activated first so the size hints read below are current. The window only
    // grows in height, never shrinks, and keeps its width.
    layout->activate();
    const int need = layout->hasHeightForWidth() ? layout->totalHeightForWidth(window->width())
                                                 : layout->totalSizeHint().height();
    if (window->height() < need) window->resize(window->width(), need);
}

// --- icons ---

namespace {
void drawIcon(QPainter& p, IconKind kind) {
    // Drawn on a 24 x 24 grid with the current pen.
    switch (kind) {
    case IconKind::PosTerminal:
        p.drawRoundedRect(QRectF(5, 2.5, 14, 19), 2, 2);
        p.drawRect(QRectF(8, 5.5, 8, 4));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) p.drawPoint(QPointF(8.5 + c * 3.5, 12.5 + r * 2.8));
        break;
    case IconKind::StockBox: {
        QPainterPath path;
        path.moveTo(12, 2.5);
        path.lineTo(21, 7);
        path.lineTo(21, 17);
        path.lineTo(12, 21.5);
        path.lineTo(3, 17);
        path.lineTo(3, 7);
        path.closeSubpath();
        p.drawPath(path);
        p.drawPolyline(QPolygonF({QPointF(3, 7), QPointF(12, 11.5), QPointF(21, 7)}));
        p.drawLine(QPointF(12, 11.5), QPointF(12, 21.5));
        p.drawLine(QPointF(7.5, 4.75), QPointF(16.5, 9.25));
        break;
    }
    case IconKind::CurrencyExchange:
        // The two 150 degree arcs leave a 30 degree gap on each side, where the arrowheads drawn
        // next end each half of the circle.
        p.drawArc(QRectF(3, 3, 18, 18), 30 * 16, 150 * 16);
        p.drawArc(QRectF(3, 3, 18, 18), 210 * 16, 150 * 16);
        p.drawPolyline(QPolygonF({QPointF(17, 3), QPointF(19.8, 7.5), QPointF(15, 8)}));
        p.drawPolyline(QPolygonF({QPointF(7, 21), QPointF(4.2, 16.5), QPointF(9, 16)}));
        p.drawLine(QPointF(12, 7.5), QPointF(12, 16.5));
        p.drawArc(QRectF(9.5, 8.5, 5, 3.5), 0, 270 * 16);
        p.drawArc(QRectF(9.5, 12, 5, 3.5), 180 * 16, 270 * 16);
        break;
    case IconKind::LongReceipt: {
        QPainterPath path;
        path.moveTo(5, 2.5);
        path.lineTo(19, 2.5);
        path.lineTo(19, 21.5);
        // Four teeth, each 3.5 units wide, step along the bottom from x 19 down to x 5.
        for (int i = 0; i < 4; ++i) {
            path.lineTo(17.25 - i * 3.5, 19.8);
            path.lineTo(15.5 - i * 3.5, 21.5);
        }
        path.lineTo(5, 2.5);
        p.drawPath(path);
        // The fourth line is shorter and ends at x 12.
        for (int i = 0; i < 4; ++i) p.drawLine(QPointF(8, 7 + i * 3), QPointF(i == 3 ? 12 : 16, 7 + i * 3));
        break;
    }
    case IconKind::AnalyticsChart:
        p.drawRoundedRect(QRectF(3, 3, 18, 18), 3, 3);
        p.drawLine(QPointF(7.5, 17), QPointF(7.5, 12));
        p.drawLine(QPointF(12, 17), QPointF(12, 7));
        p.drawLine(QPointF(16.5, 17), QPointF(16.5, 10));
        break;
    case IconKind::Info:
        p.drawEllipse(QRectF(3, 3, 18, 18));
        p.drawLine(QPointF(12, 11), QPointF(12, 17));
        p.drawPoint(QPointF(12, 7.5));
        break;
    case IconKind::Bolt: {
        QPainterPath path;
        path.moveTo(13.5, 2);
        path.lineTo(5, 13.5);
        path.lineTo(11.5, 13.5);
        path.lineTo(10.5, 22);
        path.lineTo(19, 10.5);
        path.lineTo(12.5, 10.5);
        path.closeSubpath();
        // The bolt is filled with the pen colour rather than outlined.
        p.fillPath(path, p.pen().color());
        break;
    }
    case IconKind::Search:
        p.drawEllipse(QRectF(4, 4, 12, 12));
        p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
        break;
    case IconKind::History:
        // A clock face whose rim turns back: past sales.
        p.drawArc(QRectF(3.5, 3.5, 17, 17), 150 * 16, -300 * 16);
        p.drawPolyline(QPolygonF({QPointF(3.2, 4.2), QPointF(4.6, 7.8), QPointF(8.3, 7.0)}));
        p.drawPolyline(QPolygonF({QPointF(12, 7.5), QPointF(12, 12), QPointF(15.2, 14)}));
        break;
    }
}

QPixmap iconPixmap(IconKind kind, const QColor& color, int size) {
    const qreal dpr = 2.0;
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Maps the 24-unit grid onto the pixmap. At size 16 each unit is 16 * 2 / 24, about 1.33
    // device pixels, and the 1.8 pen scales with it.
    p.scale(size * dpr / 24.0, size * dpr / 24.0);
    p.setPen(QPen(color, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    drawIcon(p, kind);
    p.end();
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}
}  // namespace

QIcon drawnIcon(IconKind kind, const QColor& normal, const QColor& selected) {
    QIcon icon;
    // Each size gets the normal colour when off, and the selected colour when on in both Normal
    // and Active mode.
    for (int size : {16, 24, 32}) {
        icon.addPixmap(iconPixmap(kind, normal, size), QIcon::Normal, QIcon::Off);
        icon.addPixmap(iconPixmap(kind, selected, size), QIcon::Normal, QIcon::On);
        icon.addPixmap(iconPixmap(kind, selected, size), QIcon::Active, QIcon::On);
    }
    return icon;
}

QLineEdit* makeSearchField(const QString& objectName, const QString& what, QWidget* parent) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(objectName);
    // The placeholder ends with an ellipsis character; the accessible name leaves it off.
    field->setPlaceholderText(QStringLiteral("Search ") + what + QStringLiteral("\u2026"));
    field->setAccessibleName(QStringLiteral("Search ") + what);
    field->setClearButtonEnabled(true);
    // The leading icon uses the muted colour in both states.
    field->addAction(drawnIcon(IconKind::Search, pos::kMutedText, pos::kMutedText),
                     QLineEdit::LeadingPosition);
    return field;
}

}  // namespace kestrava
