/*
 * Derives the till's row fills, glyph icons, colour strings and loading page from the shared
 * palette.
 */
#include "app/ui/theme/pos_style.h"

#include "app/ui/widgets/widgets.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

namespace kestrava::pos {

// Each channel moves from over toward top by opacity and rounds to nearest: over red 0, top red
// 255 and opacity 0.20 give 0 + 51 + 0.5, so 51. Alpha is not carried, so the result is opaque.
QColor blend(const QColor& over, const QColor& top, double opacity) {
    auto mix = [opacity](int a, int b) {
        return static_cast<int>(a + (b - a) * opacity + 0.5);
    };
    return QColor(mix(over.red(), top.red()), mix(over.green(), top.green()),
                  mix(over.blue(), top.blue()));
}

QColor selectedFill() { return blend(kCard, kAccent, 0.20); }
QColor flashFill() { return blend(kCard, kAccent, 0.42); }

QIcon glyphIcon(const QString& glyph, const QColor& colour, int size, bool filled) {
    // At twice the size and ratio 2 it shows as size by size logical pixels. The glyph's pixel
    // size is 62 % of that, which is 13 at the default 22.
    QPixmap pm(size * 2, size * 2);
    pm.setDevicePixelRatio(2.0);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box(0.5, 0.5, size - 1.0, size - 1.0);
    if (filled) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(box);
    }
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(static_cast<int>(size * 0.62));
    f.setBold(true);
    p.setFont(f);
    p.setPen(filled ? kBackground : colour);
    p.drawText(box, Qt::AlignCenter, glyph);
    return QIcon(pm);
}

QString cssColour(const QColor& c) { return c.name(QColor::HexRgb); }

QWidget* makeLoadingPage(QWidget* parent) {
    auto* page = new QWidget(parent);
    auto* layout = new QVBoxLayout(page);
    layout->addStretch();
    layout->addWidget(new Spinner(36, kAccent, page), 0, Qt::AlignCenter);
    layout->addStretch();
    return page;
}

}  // namespace kestrava::pos
