#pragma once

#include "app/ui/theme/app_theme.h"

#include <QColor>
#include <QIcon>
#include <QString>

class QLabel;
class QWidget;

namespace kestrava::pos {

// The till's colours: the application theme plus the alert tones.
inline const QColor kBackground = AppTheme::background();
inline const QColor kCard = AppTheme::surfaceHigh();
inline const QColor kCardRaised = AppTheme::surface();
inline const QColor kBorder = AppTheme::outline();
inline const QColor kText = AppTheme::text();
inline const QColor kMutedText = AppTheme::mutedText();
inline const QColor kAccent = AppTheme::accent();
inline const QColor kOrange{0xf5, 0x8f, 0x29};
inline const QColor kAmber = AppTheme::amber();
inline const QColor kRed{0xe5, 0x48, 0x4d};
inline const QColor kGreen = AppTheme::success();

// `over` with `top` laid over it at `opacity` (0..1).
QColor blend(const QColor& over, const QColor& top, double opacity);
// Row fills of products in the cart: the accent at 20 % and, just after adding, at 42 %.
QColor selectedFill();
QColor flashFill();

// A small round icon with a glyph drawn in it (the glyphs come from the bundled font).
QIcon glyphIcon(const QString& glyph, const QColor& colour, int size = 22, bool filled = false);

QString cssColour(const QColor& c);

// A page showing only a centred spinner, for a screen still loading.
QWidget* makeLoadingPage(QWidget* parent);

}  // namespace kestrava::pos
