#pragma once

#include <QColor>
#include <QPalette>
#include <QString>

class QApplication;

namespace kestrava {

// The application's one look: a dark scheme with a teal accent. Every widget, dialog, menu,
// list and scroll bar takes it from the application palette and style sheet set by apply().
struct AppTheme {
    static QColor accent() { return QColor(0x2B, 0xD1, 0xA9); }     // primary actions, selection
    static QColor secondary() { return QColor(0x6F, 0xA8, 0xFF); }  // blue
    static QColor background() { return QColor(0x0A, 0x10, 0x1C); }
    static QColor surface() { return QColor(0x11, 0x1B, 0x2A); }
    static QColor surfaceHigh() { return QColor(0x1A, 0x27, 0x3B); }  // cards, fields
    static QColor outline() { return QColor(0x26, 0x35, 0x4D); }
    static QColor text() { return QColor(0xEA, 0xF2, 0xFF); }
    static QColor mutedText() { return QColor(0x8E, 0xA0, 0xBB); }
    static QColor error() { return QColor(0xCF, 0x66, 0x79); }
    static QColor warning() { return QColor(0xF5, 0xB5, 0x4A); }
    static QColor success() { return QColor(0x2E, 0xA8, 0x6B); }
    // Gradients of the role switch and chips.
    static QColor amber() { return QColor(0xF5, 0xA6, 0x23); }
    static QColor violet() { return QColor(0x8B, 0x5C, 0xF6); }

    struct Theme {
        QPalette palette;
        QString styleSheet;
    };
    static Theme darkTheme();

    // Fusion style with the dark palette and style sheet, on the whole application.
    static void apply(QApplication& app);

    // A style-sheet background for a left-to-right two-colour gradient.
    static QString gradientCss(const QColor& from, const QColor& to);
};

}  // namespace kestrava
