/*
 * Builds the till's side menu as an overlay that covers its whole parent. The overlay paints a
 * dark translucent backdrop, and a fixed-width panel on the left holds one scrolling column with a
 * gradient header, section labels and entry buttons. The constructor fills that column through
 * addSection and addEntry, which both append to entries_, so the order of calls is the order on
 * screen; the administrator's entries are added only when isAdmin is set. open() sizes the overlay
 * to the parent, shows it and gives it focus. A press outside the panel, Escape or any entry hides
 * it again, and while it is visible a resize of the parent re-places it through the event filter
 * installed on the parent.
 */
#include "app/screens/till/pos_side_menu.h"

#include "app/ui/theme/pos_style.h"

#include <QEvent>
#include <QIcon>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kestrava {

namespace {

// A cash drawer from the front, open: drawn, since the common fonts have no sign for one.
QIcon drawerIcon(const QColor& colour, int size) {
    // The pixmap is twice the requested size with a device pixel ratio of 2, so it stays sharp on
    // dense screens while still measuring `size` logical pixels; size 20 gives a 40×40 pixmap
    // shown as 20×20.
    QPixmap pm(size * 2, size * 2);
    pm.setDevicePixelRatio(2.0);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // The drawing below uses a 24-unit grid, and this scale maps it onto the logical size: for
    // size 20 the factor is 20/24, about 0.83.
    p.scale(size / 24.0, size / 24.0);
    p.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawRoundedRect(QRectF(4, 3.5, 16, 9), 1.5, 1.5);  // the till
    p.drawLine(QPointF(7.5, 7), QPointF(16.5, 7));        // its display
    p.drawRoundedRect(QRectF(2, 14, 20, 7), 1.5, 1.5);   // the drawer, pulled out
    p.drawLine(QPointF(9.5, 17.5), QPointF(14.5, 17.5));  // its handle
    p.end();
    return QIcon(pm);
}

}  // namespace

PosSideMenu::PosSideMenu(bool isAdmin, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("sideMenu"));
    // StrongFocus lets open() give the overlay focus, which keyPressEvent needs in order to see
    // Escape.
    setFocusPolicy(Qt::StrongFocus);
    // The panel is not in any layout of the overlay, so place() sets its geometry by hand.
    panel_ = new QFrame(this);
    panel_->setObjectName(QStringLiteral("sideMenuPanel"));
    panel_->setStyleSheet(QStringLiteral("QFrame#sideMenuPanel { background: %1; border-right: 1px solid %2; }")
                              .arg(pos::cssColour(pos::kCardRaised), pos::cssColour(pos::kBorder)));
    // The administrator's entries do not all fit a short window: they scroll rather than squeeze.
    auto* panelLayout = new QVBoxLayout(panel_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(panel_);
    scroll->setObjectName(QStringLiteral("sideMenuScroll"));
    // widgetResizable makes the list follow the scroll area's width, and with the horizontal bar
    // off, long content only scrolls vertically.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    panelLayout->addWidget(scroll);
    auto* list = new QWidget(scroll);
    list->setObjectName(QStringLiteral("sideMenuList"));
    scroll->setWidget(list);
    // entries_ is the one column that takes the header, every section, entry and divider, and
    // entryTexts reads it back in the same order.
    entries_ = new QVBoxLayout(list);
    entries_->setContentsMargins(0, 0, 0, 12);
    entries_->setSpacing(0);

    // Adding the header to entries_ puts it inside the scrolled list, so it scrolls away with the
    // entries.
    auto* header = new QFrame(panel_);
    header->setObjectName(QStringLiteral("sideMenuHeader"));
    header->setStyleSheet(QStringLiteral("QFrame#sideMenuHeader { background: %1; }")
                              .arg(AppTheme::gradientCss(pos::blend(pos::kCard, pos::kAccent, 0.35),
                                                         pos::kCard)));
    // A fixed vertical policy keeps the header at its own height, so the stretch at the end of the
    // column takes any spare space.
    header->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* hl = new QVBoxLayout(header);
    hl->setContentsMargins(20, 18, 20, 14);
    auto* title = new QLabel(QStringLiteral("Kestrava"), header);
    title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold; background: transparent;"));
    auto* sub = new QLabel(QStringLiteral("Menu"), header);
    sub->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(pos::cssColour(pos::kMutedText)));
    hl->addWidget(title);
    hl->addWidget(sub);
    entries_->addWidget(header);

    const QColor normal = pos::kText;
    // Without isAdmin the menu holds SYNC, MONEY with only Credit Book and Cash in / out, then
    // APP. An administrator also gets Money at a Glance, Suppliers, Cash-up, Open drawer and the
    // whole BUSINESS section.
    addSection(QStringLiteral("SYNC"));
    addEntry(QStringLiteral("Import Stock Patch"), QStringLiteral("\u2193"), PosMenuAction::ImportStockPatch, normal);
    addEntry(QStringLiteral("Export Sales"), QStringLiteral("\u2191"), PosMenuAction::ExportSales, normal);
    addEntry(QStringLiteral("Import Ack"), QStringLiteral("\u2713"), PosMenuAction::ImportAck, normal);
    addEntry(QStringLiteral("Reset Sync Passphrase"), QStringLiteral("\u21BA"),
             PosMenuAction::ResetSyncPassphrase, pos::kOrange);
    addSection(QStringLiteral("MONEY"));
    if (isAdmin)
        addEntry(QStringLiteral("Money at a Glance"), QStringLiteral("$"), PosMenuAction::MoneyAtAGlance, normal);
    addEntry(QStringLiteral("Credit Book"), QStringLiteral("\u2261"), PosMenuAction::CreditBook, normal);
    addEntry(QStringLiteral("Cash in / out"), QStringLiteral("\u00B1"), PosMenuAction::CashInOut, normal);
    if (isAdmin) {
        addEntry(QStringLiteral("Suppliers"), QStringLiteral("\u25A3"), PosMenuAction::Suppliers, normal);
        addEntry(QStringLiteral("Cash-up"), QStringLiteral("\u2696"), PosMenuAction::Cashup, normal);
        // Open drawer takes the QIcon overload because its icon is drawn rather than taken from a
        // glyph.
        addEntry(QStringLiteral("Open drawer"), drawerIcon(normal, 20), PosMenuAction::OpenDrawer, normal);
        addSection(QStringLiteral("BUSINESS"));
        addEntry(QStringLiteral("Business Settings"), QStringLiteral("\u2302"), PosMenuAction::BusinessSettings, normal);
        addEntry(QStringLiteral("Sales Reports"), QStringLiteral("\u25A4"), PosMenuAction::SalesReports, normal);
        addEntry(QStringLiteral("Sales History PDF"), QStringLiteral("\u25F7"), PosMenuAction::SalesHistoryPdf, normal);
    }
    addSection(QStringLiteral("APP"));
    addEntry(QStringLiteral("About"), QStringLiteral("i"), PosMenuAction::About, normal);
    auto* divider = new QFrame(panel_);
    divider->setObjectName(QStringLiteral("sideMenuDivider"));
    divider->setFixedHeight(1);
    divider->setStyleSheet(QStringLiteral("background: %1; margin: 0 16px;").arg(pos::cssColour(pos::kBorder)));
    entries_->addSpacing(8);
    entries_->addWidget(divider);
    entries_->addSpacing(8);
    // Log out sits apart from the rest, below the divider with 8 pixels on either side, and is
    // drawn in red.
    addEntry(QStringLiteral("Log out"), QStringLiteral("\u2192"), PosMenuAction::LogOut, pos::kRed);
    // The stretch takes the spare height below Log out, so on a tall window the entries stay
    // packed at the top.
    entries_->addStretch();

    // Watching the parent's events lets the overlay follow the parent's resizes. With no parent
    // nothing is installed, and place() then does nothing.
    if (parent) parent->installEventFilter(this);
    // The menu starts hidden and appears only through open().
    hide();
}

void PosSideMenu::addSection(const QString& label) {
    auto* l = new QLabel(label, panel_);
    // The "sideMenuSection" object name is what entryTexts uses to pick these labels out of the
    // column.
    l->setObjectName(QStringLiteral("sideMenuSection"));
    l->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: 700; "
                                    "letter-spacing: 1.5px; padding: 10px 20px 2px 20px;")
                         .arg(pos::cssColour(pos::kMutedText)));
    entries_->addWidget(l);
}

void PosSideMenu::addEntry(const QString& text, const QString& glyph, PosMenuAction action,
                           const QColor& colour) {
    // The glyph is rendered as a 20-pixel icon in the entry's own colour, then handed to the QIcon
    // overload.
    addEntry(text, pos::glyphIcon(glyph, colour, 20), action, colour);
}

void PosSideMenu::addEntry(const QString& text, const QIcon& icon, PosMenuAction action,
                           const QColor& colour) {
    auto* b = new QPushButton(icon, text, panel_);
    // The object name is set to the visible text, so each entry can be found by its label.
    b->setObjectName(text);
    b->setProperty("variant", "text");
    b->setIconSize(QSize(20, 20));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 7px 20px; min-height: 20px; "
                                    "color: %1; border: none; border-radius: 0; font-size: 14px; }"
                                    "QPushButton:hover, QPushButton:focus { background: %2; }")
                         .arg(pos::cssColour(colour),
                              pos::cssColour(pos::blend(pos::kCardRaised, pos::kAccent, 0.15))));
    // The menu hides before the signal goes out, so a handler that opens a dialog finds the drawer
    // already gone.
    connect(b, &QPushButton::clicked, this, [this, action] {
        close();
        emit activated(action);
    });
    entries_->addWidget(b);
}

QStringList PosSideMenu::entryTexts() const {
    QStringList out;
    // Spacings and the stretch have no widget, so widget() returns null and both casts fail; the
    // header and the divider are plain frames and are skipped too.
    for (int i = 0; i < entries_->count(); ++i) {
        QWidget* w = entries_->itemAt(i)->widget();
        if (auto* b = qobject_cast<QPushButton*>(w)) out << b->text();
        else if (auto* l = qobject_cast<QLabel*>(w); l && l->objectName() == QLatin1String("sideMenuSection"))
            out << l->text();
    }
    return out;
}

// The overlay covers the whole parent. The panel is kWidth (300) wide, or the full width of a
// narrower parent: a parent 250 wide gets a 250-wide panel.
void PosSideMenu::place() {
    if (!parentWidget()) return;
    setGeometry(parentWidget()->rect());
    panel_->setGeometry(0, 0, std::min(kWidth, width()), height());
}

void PosSideMenu::open() {
    // place() runs before show() so the overlay first appears at the parent's current size.
    // raise() lifts it above its siblings, and setFocus() lets Escape reach it.
    place();
    show();
    raise();
    setFocus();
}

// Closing only hides the widget, so the same menu and its entries are shown again on the next
// open().
void PosSideMenu::close() { hide(); }

bool PosSideMenu::eventFilter(QObject* watched, QEvent* event) {
    // Only a resize of the parent while the menu is visible re-places it, because a hidden menu is
    // placed again in open(). The event is always passed on and never consumed.
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
    return QWidget::eventFilter(watched, event);
}

void PosSideMenu::mousePressEvent(QMouseEvent* event) {
    // A tap on the dimmed backdrop closes the drawer.
    if (!panel_->geometry().contains(event->position().toPoint())) close();
}

void PosSideMenu::keyPressEvent(QKeyEvent* event) {
    // Escape closes the menu, and every other key goes on to QWidget's own handling.
    if (event->key() == Qt::Key_Escape) close();
    else QWidget::keyPressEvent(event);
}

void PosSideMenu::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The backdrop is black at alpha 140 of 255, about 55 percent opaque, over the whole overlay;
    // the panel paints its own background over the left part.
    p.fillRect(rect(), QColor(0, 0, 0, 140));
}

}  // namespace kestrava
