/*
 * Builds the shared pieces of the ledger screens. Icons are drawn as vectors on a 24-unit grid and
 * baked into pixmaps at several sizes. Money helpers turn dollar amounts into display text. A
 * summary card rebuilds its stylesheet whenever its alert state changes, and a round button
 * follows its parent's corner through an event filter. Further helpers build list-or-empty stacks,
 * blocking confirm and notice dialogs on one shared layout, a store-write wrapper that turns
 * exceptions into an error snackbar, a child-screen push that reloads the parent on close, and a
 * one-time single-device notice.
 */
#include "app/screens/ledgers/ledger_widgets.h"

#include "app/platform/platform.h"
#include "app/screens/ledgers/ledger_list.h"
#include "app/ui/dialogs/single_device_notice.h"
#include "app/ui/guard.h"
#include "app/ui/navigation.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/screen.h"
#include "app/ui/snackbar.h"
#include "app/utils/ledger/credit_aging.h"
#include "app/utils/ledger/ledger_format.h"

#include <QDateTime>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

namespace kestrava {

// --- icons ---

namespace {

// Coordinates are in 24 x 24 units; the caller scales the painter. All strokes share the pen set
// here, and the brush stays empty except for Share, so the Edit and Phone paths are drawn as
// outlines.
void drawLedgerIcon(QPainter& p, LedgerIconKind kind, const QColor& colour) {
    // Drawn on a 24 x 24 grid.
    p.setPen(QPen(colour, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    // Draws a cross with arms `r` long on each side of `c`; Plus uses r = 7 at (12, 12), which
    // spans 5 to 19 on both axes.
    auto plus = [&](QPointF c, double r) {
        p.drawLine(c - QPointF(r, 0), c + QPointF(r, 0));
        p.drawLine(c - QPointF(0, r), c + QPointF(0, r));
    };
    switch (kind) {
        case LedgerIconKind::Bin:
            p.drawLine(QPointF(4, 6.5), QPointF(20, 6.5));
            p.drawPolyline(QPolygonF(
                {QPointF(9, 6.5), QPointF(9.8, 3.5), QPointF(14.2, 3.5), QPointF(15, 6.5)}));
            p.drawPolyline(QPolygonF(
                {QPointF(6, 6.5), QPointF(7.2, 20.5), QPointF(16.8, 20.5), QPointF(18, 6.5)}));
            p.drawLine(QPointF(10, 10), QPointF(10.4, 17));
            p.drawLine(QPointF(14, 10), QPointF(13.6, 17));
            break;
        case LedgerIconKind::Share:
            // A solid brush fills the three Share circles; the connecting lines are unaffected
            // because lines ignore the brush.
            p.setBrush(colour);
            p.drawEllipse(QPointF(18, 5.5), 2.6, 2.6);
            p.drawEllipse(QPointF(6, 12), 2.6, 2.6);
            p.drawEllipse(QPointF(18, 18.5), 2.6, 2.6);
            p.drawLine(QPointF(8.3, 10.8), QPointF(15.7, 6.8));
            p.drawLine(QPointF(8.3, 13.2), QPointF(15.7, 17.2));
            break;
        case LedgerIconKind::Edit: {
            QPainterPath pen;
            pen.moveTo(4, 20);
            pen.lineTo(5, 15.5);
            pen.lineTo(15.5, 5);
            pen.lineTo(19, 8.5);
            pen.lineTo(8.5, 19);
            pen.closeSubpath();
            p.drawPath(pen);
            p.drawLine(QPointF(13.2, 7.3), QPointF(16.7, 10.8));
            break;
        }
        case LedgerIconKind::PersonAdd:
            p.drawEllipse(QPointF(9.5, 8), 3.6, 3.6);
            // Arc angles are in sixteenths of a degree, so 0 to 180 * 16 draws the upper half of
            // the ellipse as the shoulders under the head.
            p.drawArc(QRectF(3, 13.5, 13, 12), 0, 180 * 16);
            plus(QPointF(19, 9), 3.2);
            break;
        case LedgerIconKind::BusinessAdd:
            p.drawRect(QRectF(3.5, 8, 11, 12.5));
            p.drawPolyline(QPolygonF({QPointF(3.5, 8), QPointF(9, 3.5), QPointF(14.5, 8)}));
            p.drawRect(QRectF(7.5, 14.5, 3, 6));
            plus(QPointF(19, 15.5), 3.2);
            break;
        case LedgerIconKind::Plus:
            plus(QPointF(12, 12), 7);
            break;
        case LedgerIconKind::Phone: {
            QPainterPath path;
            path.moveTo(6, 3.5);
            path.lineTo(9.5, 3.5);
            path.lineTo(11, 8);
            path.lineTo(8.8, 9.6);
            path.cubicTo(9.9, 12, 12, 14.1, 14.4, 15.2);
            path.lineTo(16, 13);
            path.lineTo(20.5, 14.5);
            path.lineTo(20.5, 18);
            path.cubicTo(20.5, 19.5, 19.5, 20.5, 18, 20.5);
            path.cubicTo(10.5, 20, 4, 13.5, 3.5, 6);
            path.cubicTo(3.5, 4.5, 4.5, 3.5, 6, 3.5);
            p.drawPath(path);
            break;
        }
    }
}

// White bold text on `fill`; the white focus border shows which button Enter or Space would press.
QString dialogButtonCss(const QColor& fill) {
    return QStringLiteral(
               "QPushButton { background: %1; color: white; border: none; border-radius: 10px;"
               " padding: 8px 18px; font-weight: 700; }"
               " QPushButton:focus { border: 2px solid white; }")
        .arg(pos::cssColour(fill));
}

// Returns a parentless-until-shown heading and body in a QVBoxLayout; confirmDialog and
// noticeDialog rely on that layout type when they append their button row, and they own and delete
// the dialog.
QDialog* makeMessageDialog(QWidget* parent, const QString& title, const QString& text) {
    auto* dialog = new QDialog(parent);
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(380);
    dialog->setMaximumWidth(520);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 20, 24, 18);
    layout->setSpacing(10);
    auto* heading = new QLabel(title, dialog);
    heading->setObjectName(QStringLiteral("title"));
    heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    layout->addWidget(heading);
    auto* body = new QLabel(text, dialog);
    body->setObjectName(QStringLiteral("text"));
    body->setWordWrap(true);
    // Plain text, so a body containing characters such as `<` or `&` is shown literally rather
    // than read as rich text.
    body->setTextFormat(Qt::PlainText);
    body->setStyleSheet(QStringLiteral("color: %1;").arg(pos::cssColour(pos::kMutedText)));
    layout->addWidget(body);
    layout->addSpacing(8);
    return dialog;
}

}  // namespace

// Each size gets a pixmap twice as large, scaled so the 24-unit grid fills it: size 16 gives a 32
// px pixmap at scale 32 / 24 ≈ 1.33. With a device pixel ratio of 2 it still reports 16 logical
// pixels, so QIcon can choose the closest of the four sizes.
QIcon ledgerIcon(LedgerIconKind kind, const QColor& colour) {
    QIcon icon;
    for (int size : {16, 20, 24, 32}) {
        const qreal dpr = 2.0;
        QPixmap pm(QSize(size, size) * dpr);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size * dpr / 24.0, size * dpr / 24.0);
        drawLedgerIcon(p, kind, colour);
        // Ends painting before the pixmap's ratio is changed and the pixmap is copied into the
        // icon.
        p.end();
        pm.setDevicePixelRatio(dpr);
        icon.addPixmap(pm);
    }
    return icon;
}

// --- money text ---

QString usdCents(double amount) {
    return usd(amount);
}

QString entryAmountText(double amountUsd, const QString& currency, double rate) {
    // Only the exact code "USD" skips conversion. For any other currency the shown amount is
    // amountUsd * rate, so 10 USD at rate 18.5 shows 185 in that currency, followed by two spaces
    // and the dollar amount in parentheses.
    if (currency == QLatin1String("USD")) return usdCents(amountUsd);
    return moneyWithCode(currency, amountUsd * rate) +
           QStringLiteral("  (") + usdCents(amountUsd) + QLatin1Char(')');
}

QString signedUsdText(double amount) {
    // The sign is tested on the value after roundCents, so an amount that rounds to zero gets no
    // minus. Below zero, usd formats the magnitude and the ledger minus sign is prefixed, so usd
    // never produces a sign of its own.
    const double cents = roundCents(amount);
    return cents < 0 ? kLedgerMinus + usd(-cents) : usd(cents);
}

// --- card ---

LedgerCard::LedgerCard(const QString& heading, QWidget* parent) : QFrame(parent) {
    // The object name is what the `QFrame#ledgerCard` selector in restyle matches.
    setObjectName(QStringLiteral("ledgerCard"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(20, 16, 20, 16);
    v->setSpacing(4);
    heading_ = new QLabel(heading, this);
    heading_->setObjectName(QStringLiteral("cardHeading"));
    figure_ = new QLabel(this);
    figure_->setObjectName(QStringLiteral("cardFigure"));
    line_ = new QLabel(this);
    line_->setObjectName(QStringLiteral("cardLine"));
    line_->setWordWrap(true);
    v->addWidget(heading_);
    v->addWidget(figure_);
    v->addWidget(line_);
    body_ = new QVBoxLayout;
    body_->setSpacing(6);
    v->addLayout(body_);
    // Applies the normal 1 px border before setAlert is ever called.
    restyle();
}

void LedgerCard::setHeading(const QString& text) {
    heading_->setText(text);
}

void LedgerCard::setFigure(const QString& text, const QColor& colour) {
    figure_->setText(text);
    // Each call replaces the label's whole stylesheet, so size and weight are restated along with
    // the colour.
    figure_->setStyleSheet(QStringLiteral("color: %1; font-size: 32px; font-weight: 800;")
                               .arg(pos::cssColour(colour)));
}

void LedgerCard::setLine(const QString& text, const QColor& colour) {
    line_->setText(text);
    // Hiding an empty line keeps the layout from reserving a blank row under the figure.
    line_->setVisible(!text.isEmpty());
    line_->setStyleSheet(QStringLiteral("color: %1; font-size: 13px;").arg(pos::cssColour(colour)));
}

void LedgerCard::setAlert(bool alert) {
    alert_ = alert;
    restyle();
}

void LedgerCard::restyle() {
    // The whole card sheet is rebuilt: an alert gives a 2 px red border, otherwise 1 px in the
    // border colour. The inner QLabel rule keeps the labels from painting the card's background
    // and border themselves. The heading is styled only from this sheet, while the figure and line
    // labels carry their own sheets.
    setStyleSheet(
        QStringLiteral(
            "QFrame#ledgerCard { background: %1; border: %2px solid %3; border-radius: 16px; }"
            " QFrame#ledgerCard QLabel { background: transparent; border: none; }"
            " QLabel#cardHeading { color: %4; font-size: 12px; font-weight: 700;"
            " letter-spacing: 1.5px; }")
            .arg(pos::cssColour(pos::kCard), alert_ ? QStringLiteral("2") : QStringLiteral("1"),
                 pos::cssColour(alert_ ? pos::kRed : pos::kBorder),
                 pos::cssColour(pos::kMutedText)));
}

// --- floating button ---

FloatingButton::FloatingButton(const QIcon& icon, const QString& name, QWidget* parent)
    : QPushButton(parent) {
    // A fixed 60 x 60 size with a 30 px radius makes the button a circle.
    setObjectName(QStringLiteral("floatingButton"));
    setIcon(icon);
    setIconSize(QSize(26, 26));
    setToolTip(name);
    setAccessibleName(name);
    setFixedSize(60, 60);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border: none; border-radius: 30px; }"
                       " QPushButton:hover { background: %2; }"
                       " QPushButton:focus { border: 2px solid white; }")
            .arg(pos::cssColour(pos::kAccent),
                 pos::cssColour(pos::blend(pos::kAccent, Qt::white, 0.15))));
    // `parent` must be non-null. Watching it lets every resize or show move the button back into
    // the corner.
    parent->installEventFilter(this);
    place();
    // Raised so that siblings created earlier do not cover it; the filter raises it again on each
    // Resize or Show.
    raise();
}

bool FloatingButton::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        place();
        raise();
    }
    // The base result is returned, so the parent still receives its own resize and show events.
    return QPushButton::eventFilter(watched, event);
}

void FloatingButton::place() {
    // Insets the button 24 px from the right and bottom edges: a 800 x 600 parent puts it at (716,
    // 516).
    if (QWidget* p = parentWidget()) move(p->width() - width() - 24, p->height() - height() - 24);
}

// --- small pieces ---

QToolButton* titleBarButton(LedgerIconKind kind, const QString& name, QWidget* parent) {
    // The name serves as the object name (for tests), the tooltip and the accessible name.
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setIcon(ledgerIcon(kind, pos::kText));
    b->setIconSize(QSize(22, 22));
    b->setToolTip(name);
    b->setAccessibleName(name);
    // A 42 px square with a 21 px radius gives a round highlight on hover and focus.
    b->setFixedSize(42, 42);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(
        QStringLiteral("QToolButton { border: none; border-radius: 21px; background: transparent; }"
                       " QToolButton:hover, QToolButton:focus { background: %1; }")
            .arg(pos::cssColour(pos::kCard)));
    return b;
}

QLabel* sectionHeading(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px; font-weight: 700; letter-spacing: 1.5px;")
            .arg(pos::cssColour(pos::kMutedText)));
    return label;
}

QFrame* dividerLine(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(
        QStringLiteral("background: %1; border: none;").arg(pos::cssColour(pos::kBorder)));
    return line;
}

LedgerListStack makeLedgerListStack(QWidget* parent, const QString& listName,
                                    const QString& emptyName, const QString& emptyText) {
    // The list is created under `parent` first, because the other overload parents the stack to
    // `list->parentWidget()`.
    auto* list = new LedgerListView(parent);
    list->setObjectName(listName);
    return makeLedgerListStack(list, emptyName, emptyText);
}

LedgerListStack makeLedgerListStack(LedgerListView* list, const QString& emptyName,
                                    const QString& emptyText) {
    LedgerListStack out;
    // Adding the list to the stack reparents it into the stack. Page 0 is the list and page 1 the
    // empty label; callers choose the page with setCurrentIndex.
    out.stack = new QStackedWidget(list->parentWidget());
    out.list = list;
    out.stack->addWidget(out.list);
    out.empty = new QLabel(emptyText, out.stack);
    out.empty->setObjectName(emptyName);
    out.empty->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    out.empty->setContentsMargins(0, 24, 0, 0);
    out.empty->setStyleSheet(
        QStringLiteral("color: %1; font-size: 15px;").arg(pos::cssColour(pos::kMutedText)));
    out.stack->addWidget(out.empty);
    return out;
}

LedgerHistoryColumn makeLedgerHistoryColumn(QWidget* page) {
    LedgerHistoryColumn column;
    // The layout has no parent; the caller adds it to a page layout, which then owns it. The
    // widgets in it belong to `page`.
    column.layout = new QVBoxLayout;
    column.layout->setSpacing(8);
    column.layout->addWidget(sectionHeading(QStringLiteral("HISTORY"), page));
    const LedgerListStack entries =
        makeLedgerListStack(page, QStringLiteral("history"), QStringLiteral("historyEmpty"),
                            QStringLiteral("Nothing recorded yet."));
    column.stack = entries.stack;
    column.list = entries.list;
    // Stretch 1 lets the list take all the height left under the heading.
    column.layout->addWidget(column.stack, 1);
    return column;
}

bool confirmDialog(QWidget* parent, const QString& title, const QString& text,
                   const QString& confirmLabel, bool danger) {
    // exec blocks until the dialog closes. The dialog is deleted right after because, as a child
    // of `parent`, it would otherwise live as long as that parent.
    QDialog* dialog = makeMessageDialog(parent, title, text);
    dialog->setObjectName(QStringLiteral("confirmDialog"));
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    // With auto-default off, focusing Cancel does not take over Enter, which stays on the default
    // confirm button.
    cancel->setAutoDefault(false);
    auto* confirm = new QPushButton(confirmLabel, dialog);
    confirm->setObjectName(QStringLiteral("confirm"));
    confirm->setDefault(true);
    // Only a dangerous action overrides the style; otherwise the confirm button keeps the
    // application's normal look.
    if (danger) confirm->setStyleSheet(dialogButtonCss(pos::kRed));
    row->addWidget(cancel);
    row->addWidget(confirm);
    static_cast<QVBoxLayout*>(dialog->layout())->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
    // Closing the window or pressing Escape rejects the dialog, so both count as not confirmed.
    const bool yes = dialog->exec() == QDialog::Accepted;
    delete dialog;
    return yes;
}

void noticeDialog(QWidget* parent, const QString& title, const QString& text) {
    QDialog* dialog = makeMessageDialog(parent, title, text);
    dialog->setObjectName(QStringLiteral("noticeDialog"));
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* ok = new QPushButton(QStringLiteral("OK"), dialog);
    ok->setObjectName(QStringLiteral("ok"));
    ok->setDefault(true);
    row->addWidget(ok);
    static_cast<QVBoxLayout*>(dialog->layout())->addLayout(row);
    QObject::connect(ok, &QPushButton::clicked, dialog, &QDialog::accept);
    // The result is ignored; every way of closing the dialog counts as acknowledged.
    dialog->exec();
    delete dialog;
}

// Only std::exception is caught; any other exception passes through. True means `write` returned
// normally.
bool tryStore(QWidget* anchor, const QString& failure, const std::function<void()>& write) {
    try {
        write();
        return true;
    } catch (const std::exception&) {
        // Every multi-row write is one transaction, so nothing of it was kept.
        showSnack(anchor, failure, SnackKind::Error);
        return false;
    }
}

void openChildScreen(Screen* from, QWidget* child) {
    // The connection is made before the push so the child's destruction is always seen. Its
    // receiver is `from`, so Qt drops the connection if `from` is destroyed first.
    QObject::connect(child, &QObject::destroyed, from, guarded(from, [from] { from->loadData(); }));
    pushScreen(from, child);
}

namespace {
// Waits for the first Show of its screen, then asks once.
class FirstShowNotice : public QObject {
  public:
    // The notice is parented to the screen, so it is deleted with the screen and needs no other
    // owner.
    explicit FirstShowNotice(QWidget* screen) : QObject(screen), screen_(screen) {
        screen->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == screen_ && event->type() == QEvent::Show) {
            // The filter is removed on the first Show, so later shows never ask again.
            screen_->removeEventFilter(this);
            QPointer<QWidget> screen = screen_;
            // The zero-delay timer runs the ask after the Show event finishes. The QPointer is
            // checked both before and after the ask, so the screen is popped only if it still
            // exists once the notice returns unaccepted.
            QTimer::singleShot(0, screen_, guarded(screen_, [screen] {
                                   if (screen && !ensureSingleDeviceAcknowledged(screen) && screen)
                                       popScreen(screen);
                               }));
        }
        // Returning false lets Show and every other event reach the screen as usual.
        return false;
    }

  private:
    QWidget* screen_;
};
}  // namespace

void askSingleDeviceAfterFirstShow(QWidget* screen) {
    // The pointer is not kept; the screen owns the object as its QObject parent.
    new FirstShowNotice(screen);
}

}  // namespace kestrava
