/*
 * Turns AppTheme's colour functions into one QPalette and one style sheet, and apply() installs
 * them on the whole application under Fusion. The palette covers what widgets paint from palette
 * roles. The style sheet overrides shapes, paddings and colours for the widget types and role or
 * variant properties it names. Active and inactive groups get identical colours and the disabled
 * group its own dimmer set. Nine theme colours are substituted into the sheet by a single arg()
 * call.
 */
#include "app/ui/theme/app_theme.h"

#include <QApplication>
#include <QStyleFactory>

namespace kestrava {

namespace {
// HexRgb gives "#rrggbb" and drops alpha, so translucent colours become opaque wherever this is
// used.
QString hex(const QColor& c) { return c.name(QColor::HexRgb); }
}  // namespace

// x runs from 0 to 1 at a fixed y, so the gradient spans the widget left to right; a translucent
// colour loses its alpha through hex().
QString AppTheme::gradientCss(const QColor& from, const QColor& to) {
    return QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 %1, stop:1 %2)")
        .arg(hex(from), hex(to));
}

AppTheme::Theme AppTheme::darkTheme() {
    Theme theme;
    QPalette& p = theme.palette;
    // Active and Inactive get the same colours, so a window that loses focus keeps its look; the
    // Disabled group is set separately below.
    for (auto group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, background());
        p.setColor(group, QPalette::WindowText, text());
        // Fields use surfaceHigh, the same colour the style sheet gives inputs as %4.
        p.setColor(group, QPalette::Base, surfaceHigh());
        p.setColor(group, QPalette::AlternateBase, surface());
        p.setColor(group, QPalette::ToolTipBase, surfaceHigh());
        p.setColor(group, QPalette::ToolTipText, text());
        p.setColor(group, QPalette::PlaceholderText, mutedText());
        p.setColor(group, QPalette::Text, text());
        p.setColor(group, QPalette::Button, surface());
        p.setColor(group, QPalette::ButtonText, text());
        p.setColor(group, QPalette::BrightText, Qt::white);
        p.setColor(group, QPalette::Highlight, accent());
        // Selected text takes the background colour, so it reads dark on the teal accent.
        p.setColor(group, QPalette::HighlightedText, background());
        p.setColor(group, QPalette::Link, secondary());
        p.setColor(group, QPalette::Light, outline());
        p.setColor(group, QPalette::Midlight, outline());
        // Light, Midlight, Mid and Dark are the bevel roles that Fusion draws frames and edges
        // with, and here they are mapped onto the outline and surface tones.
        p.setColor(group, QPalette::Mid, surfaceHigh());
        p.setColor(group, QPalette::Dark, background());
        p.setColor(group, QPalette::Shadow, Qt::black);
    }
    // darker(140) divides the colour's brightness by 1.4, so the muted text's largest component,
    // 0xBB (187), drops to about 134.
    const QColor disabledText = mutedText().darker(140);
    p.setColor(QPalette::Disabled, QPalette::Window, background());
    p.setColor(QPalette::Disabled, QPalette::Base, surface());
    p.setColor(QPalette::Disabled, QPalette::Button, surface());
    p.setColor(QPalette::Disabled, QPalette::WindowText, disabledText);
    p.setColor(QPalette::Disabled, QPalette::Text, disabledText);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, disabledText);
    // A disabled selection is marked only in the outline colour, not the accent.
    p.setColor(QPalette::Disabled, QPalette::Highlight, outline());
    p.setColor(QPalette::Disabled, QPalette::HighlightedText, disabledText);

    // %1 accent, %2 background, %3 surface, %4 surface high, %5 outline, %6 text, %7 muted,
    // %8 error, %9 secondary.
    theme.styleSheet = QStringLiteral(R"CSS(
QWidget { color: %6; font-size: 14px; }
QMainWindow, QDialog, QMessageBox, QFileDialog { background: %3; }
QDialog { border-radius: 14px; }
QToolTip { background: %4; color: %6; border: 1px solid %5; border-radius: 6px; padding: 4px 8px; }
QLabel { background: transparent; }
QLabel[role="muted"] { color: %7; }
QLabel[role="caption"] { color: %7; font-size: 12px; font-weight: 600; letter-spacing: 1.5px; }
QLabel[role="error"] { color: %8; }
QLabel[role="cardHeading"] { color: %1; font-size: 13px; font-weight: 700; letter-spacing: 0.5px; }
QLabel[role="screenTitle"] { font-size: 20px; font-weight: 700; }
QPushButton {
    background: %1; color: #FFFFFF; border: none; border-radius: 12px;
    padding: 10px 20px; font-weight: 600; min-height: 22px;
}
QPushButton:hover { background: #3ADDB6; }
QPushButton:pressed { background: #22A888; }
QPushButton:focus { border: 2px solid %9; }
QPushButton:disabled, QPushButton[variant="outlined"]:disabled {
    background: %4; color: #5E6E86; border: 1px dashed %5;
}
QPushButton[variant="text"]:disabled { background: transparent; color: #5E6E86; border: none; }
QCommandLinkButton {
    background: %4; color: %6; border: 1px solid %5; border-radius: 12px;
    padding: 12px 14px; font-weight: 600; text-align: left;
}
QCommandLinkButton:hover { background: #243A4A; border: 1px solid %1; }
QCommandLinkButton:focus { border: 2px solid %1; }
QCommandLinkButton:disabled { color: #5E6E86; border: 1px dashed %5; }
QToolButton:disabled { color: #5E6E86; }
QPushButton[variant="text"] { background: transparent; color: %1; border: none; padding: 8px 12px; }
QPushButton[variant="outlined"] { background: transparent; color: %1; border: 1px solid %1; }
QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox, QDateEdit {
    background: %4; color: %6; border: 1px solid %5; border-radius: 10px;
    padding: 8px 10px; selection-background-color: %1; selection-color: %2;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDoubleSpinBox:focus,
QComboBox:focus, QDateEdit:focus { border: 1px solid %1; }
QLineEdit { lineedit-password-character: 8226; }
QComboBox::drop-down { border: none; width: 24px; }
QComboBox QAbstractItemView { background: %3; border: 1px solid %5; selection-background-color: %4; selection-color: %1; }
QMenu { background: %3; border: 1px solid %5; border-radius: 10px; padding: 6px; }
QMenu::item { padding: 8px 18px; border-radius: 6px; }
QMenu::item:selected { background: %4; color: %1; }
QMenu::separator { height: 1px; background: %5; margin: 4px 8px; }
QListView, QListWidget, QTreeView, QTableView, QTableWidget {
    background: %3; alternate-background-color: %4; border: 1px solid %5; border-radius: 10px;
    selection-background-color: %4; selection-color: %1; gridline-color: %5;
}
QHeaderView::section { background: %4; color: %7; border: none; padding: 6px; font-weight: 600; }
QTabBar::tab { background: transparent; color: %7; padding: 8px 16px; border-bottom: 2px solid transparent; }
QTabBar::tab:selected { color: %1; border-bottom: 2px solid %1; }
QCheckBox, QRadioButton { spacing: 8px; }
QProgressBar { background: %4; border: none; border-radius: 4px; text-align: center; }
QProgressBar::chunk { background: %1; border-radius: 4px; }
QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle { background: %5; border-radius: 4px; min-height: 32px; min-width: 32px; }
QScrollBar::handle:hover { background: %7; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QFrame[role="card"] { background: %3; border: 1px solid %5; border-radius: 16px; }
QFrame[role="tabBar"] { background: %3; border-top: 1px solid %5; }
QFrame[role="titleBar"] { background: %2; border-bottom: 1px solid %5; }
QToolButton[role="tab"] {
    background: transparent; color: %7; border: none; border-radius: 12px;
    padding: 4px 10px; font-size: 12px; font-weight: 600;
}
QToolButton[role="tab"]:checked { color: %1; background: #1F2BD1A9; }
QToolButton[role="tab"]:focus { border: 1px solid %9; }
)CSS")
                           .arg(hex(accent()), hex(background()), hex(surface()), hex(surfaceHigh()),
                                hex(outline()), hex(text()), hex(mutedText()), hex(error()),
                                hex(secondary()));
    // One arg() call with nine strings fills %1 to %9 in order. Colours written out literally in
    // the sheet, such as the hover, pressed, disabled and checked-tab ones, do not come from the
    // colour functions and must be edited by hand if the scheme changes.
    return theme;
}

void AppTheme::apply(QApplication& app) {
    // The style is set first because switching the application style resets the palette;
    // QStyleFactory::create returns null for an unknown style name.
    app.setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    const Theme theme = darkTheme();
    app.setPalette(theme.palette);
    // The style sheet comes last, and its rules take precedence over the palette for the widgets
    // they match.
    app.setStyleSheet(theme.styleSheet);
}

}  // namespace kestrava
