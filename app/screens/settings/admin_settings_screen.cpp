/*
 * Builds the administrator's settings page and carries out its actions. The constructor stacks a
 * loading page (index 0) over a scrolling, centred column of cards (index 1), and buildCards fills
 * that column once. A zero-delay timer then runs loadData, which copies the business settings and
 * cashiers from DatabaseHelper into settings_ and cashiers_, fills the fields, rebuilds the
 * cashier rows and switches to the cards. Each action writes through storeStep, which turns a
 * thrown std::exception into an error snackbar and a false return; most actions then call loadData
 * again so the cards show what the store holds. revealCard asks for a card by title and waits for
 * the first load before scrolling to it.
 */
#include "app/screens/settings/admin_settings_screen.h"

#include "app/screens/settings/settings_approvals_card.h"
#include "app/screens/settings/settings_backup_cards.h"
#include "app/screens/settings/settings_printer_card.h"

#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/ui/widgets/form_field.h"
#include "app/screens/settings/settings_dialogs.h"
#include "app/services/access/new_pin.h"
#include "app/services/access/pin_lockout.h"
#include "app/services/printing/print_service.h"
#include "app/ui/guard.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/snackbar.h"
#include "app/ui/widgets/widgets.h"
#include "app/utils/pin_rules.h"
#include "app/utils/receipt_logo.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrava {

namespace {

// Index i of this array belongs to widthChips_[i]: buildCards adds the chips in this order, and
// showPaperWidth relies on it.
constexpr int kPaperWidths[] = {58, 80};

// A person's head and shoulders; struck through for a deactivated account.
QPixmap personIcon(const QColor& colour, bool struck) {
    // Drawn at twice the resolution in a 24-unit design grid. The scale 2 × 28 / 24 maps that grid
    // onto 56 device pixels, and the device pixel ratio makes the result 28 logical pixels.
    const qreal dpr = 2.0;
    QPixmap pm(QSize(28, 28) * dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(dpr * 28 / 24.0, dpr * 28 / 24.0);
    p.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawEllipse(QRectF(8, 3.5, 8, 8));
    QPainterPath body;
    body.moveTo(4, 21);
    body.cubicTo(4, 15, 8, 13.5, 12, 13.5);
    body.cubicTo(16, 13.5, 20, 15, 20, 21);
    p.drawPath(body);
    // The strike runs corner to corner across the whole figure.
    if (struck) p.drawLine(QPointF(3, 3), QPointF(21, 21));
    p.end();
    pm.setDevicePixelRatio(dpr);
    return pm;
}

// Same 24-unit grid and doubled resolution as personIcon, here at 22 logical pixels.
QPixmap lockIcon(const QColor& colour) {
    const qreal dpr = 2.0;
    QPixmap pm(QSize(22, 22) * dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(dpr * 22 / 24.0, dpr * 22 / 24.0);
    p.setPen(QPen(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawRoundedRect(QRectF(5, 10.5, 14, 10.5), 2, 2);
    // Angles are in sixteenths of a degree, so 0 to 180 × 16 draws the upper half of the ellipse
    // as the shackle; the two short lines join its ends to the body.
    p.drawArc(QRectF(8, 4, 8, 12), 0, 180 * 16);
    p.drawLine(QPointF(8, 10), QPointF(8, 10.5));
    p.drawLine(QPointF(16, 10), QPointF(16, 10.5));
    p.drawPoint(QPointF(12, 15.5));
    p.end();
    pm.setDevicePixelRatio(dpr);
    return pm;
}

// Draws source into a transparent pixmap of the same size through a rounded clip, so the corners
// outside the radius stay transparent.
QPixmap rounded(const QPixmap& source, int radius) {
    QPixmap out(source.size());
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(out.rect()), radius, radius);
    p.setClipPath(clip);
    p.drawPixmap(0, 0, source);
    return out;
}

// Auto-default is off, so focusing the button does not make it the one that Enter presses.
QPushButton* wideButton(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumHeight(42);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoDefault(false);
    return b;
}

// Under a dialog's PIN field a taken PIN is "PIN already in use", as the add-cashier dialog
// has always said; the other refusals are the rule's own words.
QString dialogRefusal(NewPinCheck check) {
    return check == NewPinCheck::InUse ? QStringLiteral("PIN already in use")
                                       : newPinRefusal(check);
}

// The hint serves as both the placeholder and the accessible name.
QLineEdit* detailField(const QString& hint, const char* name, QWidget* parent) {
    auto* f = new QLineEdit(parent);
    f->setObjectName(QString::fromLatin1(name));
    f->setPlaceholderText(hint);
    f->setAccessibleName(hint);
    f->setMinimumHeight(38);
    return f;
}

}  // namespace

// The object name "card_" + title is how revealCard finds the card, so the title doubles as its
// lookup key. The card's layout is a QVBoxLayout that callers add to, with the upper-cased title
// first.
QFrame* makeSettingsCard(const QString& title, QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setProperty("role", QStringLiteral("settingsCard"));
    card->setObjectName(QStringLiteral("card_") + title);
    card->setStyleSheet(
        QStringLiteral("QFrame[role=\"settingsCard\"] { background: %1; border: 1px solid %2; "
                       "border-radius: 14px; }")
            .arg(pos::cssColour(pos::kCard), pos::cssColour(pos::kBorder)));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(18, 14, 18, 16);
    col->setSpacing(10);
    auto* heading = new QLabel(title.toUpper(), card);
    heading->setObjectName(QStringLiteral("cardTitle"));
    heading->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px; font-weight: 700; letter-spacing: 1.2px;")
            .arg(pos::cssColour(pos::kAccent)));
    col->addWidget(heading);
    return card;
}

AdminSettingsScreen::AdminSettingsScreen(std::int64_t adminId, QWidget* parent)
    : Screen(parent), adminId_(adminId) {
    setObjectName(QStringLiteral("AdminSettingsScreen"));
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(makeTitleBar(QStringLiteral("Settings"), this));
    body_ = new QStackedWidget(this);
    root->addWidget(body_, 1);
    // Page 0 is the loading page and stays current until the first successful loadData switches to
    // page 1.
    body_->addWidget(pos::makeLoadingPage(body_));

    auto* scroll = new QScrollArea(body_);
    scroll->setObjectName(QStringLiteral("settingsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* page = new QWidget(scroll);
    auto* outer = new QHBoxLayout(page);
    outer->setContentsMargins(20, 16, 20, 24);
    // A readable column on wide windows.
    auto* column = new QWidget(page);
    // The stretches on both sides centre the column once the window is wider than 760 pixels.
    column->setMaximumWidth(760);
    cards_ = new QVBoxLayout(column);
    cards_->setContentsMargins(0, 0, 0, 0);
    cards_->setSpacing(14);
    // The column ends in a stretch that keeps the cards at the top; addCard inserts above it.
    cards_->addStretch();
    outer->addStretch();
    outer->addWidget(column, 100);
    outer->addStretch();
    scroll->setWidget(page);
    body_->addWidget(scroll);
    // Cards are built before any data exists; their fields and rows are filled by loadData.
    buildCards();

    // Deferred to the event loop so whoever creates the screen can call revealCard first. If
    // loadData has already run by then, loading_ is false and it does not run twice.
    QTimer::singleShot(0, this, [this] {
        if (loading_) runGuarded(this, [this] { loadData(); });
    });
}

// With only the stretch present, count() is 1, so the first card goes in at index 0.
void AdminSettingsScreen::addCard(QWidget* card) {
    // Above the closing stretch.
    cards_->insertWidget(cards_->count() - 1, card);
}

// Remembered so loadData can reveal the card after a load; before the first load only the title is
// kept.
void AdminSettingsScreen::revealCard(const QString& title) {
    cardToReveal_ = title;
    if (loading_) return;  // loadData reveals it
    auto* scroll = findChild<QScrollArea*>(QStringLiteral("settingsScroll"));
    auto* card = findChild<QFrame*>(QStringLiteral("card_") + title);
    // An unknown title, or a card not on the page, does nothing.
    if (!scroll || !card) return;
    // After the layout has placed the cards.
    QTimer::singleShot(0, scroll, [scroll, card = QPointer<QFrame>(card)] {
        if (card) scroll->ensureWidgetVisible(card, 0, 0);
    });
}

void AdminSettingsScreen::buildCards() {
    // PIN management.
    auto* pinCard = makeSettingsCard(QStringLiteral("PIN Management"));
    auto* pinRow = new QPushButton(QStringLiteral("Change my PIN"), pinCard);
    pinRow->setObjectName(QStringLiteral("changeMyPin"));
    pinRow->setIcon(QIcon(lockIcon(pos::kAccent)));
    pinRow->setIconSize(QSize(20, 20));
    pinRow->setCursor(Qt::PointingHandCursor);
    pinRow->setAutoDefault(false);
    pinRow->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: %1; text-align: left; "
                       "padding: 10px 6px; border-radius: 8px; font-weight: 600; }"
                       "QPushButton:hover { background: %2; }")
            .arg(pos::cssColour(pos::kText),
                 pos::cssColour(pos::blend(pos::kCard, pos::kAccent, 0.10))));
    pinCard->layout()->addWidget(pinRow);
    connect(pinRow, &QPushButton::clicked, this, guarded(this, [this] { changeOwnPin(); }));
    addCard(pinCard);

    // Cashiers.
    auto* cashierCard = makeSettingsCard(QStringLiteral("Cashiers"));
    auto* rows = new QWidget(cashierCard);
    // cashierRows_ is emptied and refilled by rebuildCashiers on every load; the Add button below
    // it stays.
    cashierRows_ = new QVBoxLayout(rows);
    cashierRows_->setContentsMargins(0, 0, 0, 0);
    cashierRows_->setSpacing(4);
    cashierCard->layout()->addWidget(rows);
    auto* add = wideButton(QStringLiteral("Add cashier"), "addCashierButton", cashierCard);
    cashierCard->layout()->addWidget(add);
    connect(add, &QPushButton::clicked, this, guarded(this, [this] { addCashier(); }));
    addCard(cashierCard);
    addCard(new ApprovalsCard);

    // Business details.
    auto* details = makeSettingsCard(QStringLiteral("Business Details"));
    businessName_ = detailField(QStringLiteral("Business name"), "businessNameField", details);
    address_ = detailField(QStringLiteral("Address"), "addressField", details);
    phone_ = detailField(QStringLiteral("Phone"), "phoneField", details);
    contact_ = detailField(QStringLiteral("Contact / email"), "contactField", details);
    // Each field is filled by loadData and read back by saveBusinessDetails.
    for (QLineEdit* f : {businessName_, address_, phone_, contact_})
        details->layout()->addWidget(withCaption(f, details));
    auto* save = wideButton(QStringLiteral("Save business details"), "saveDetailsButton", details);
    details->layout()->addWidget(save);
    connect(save, &QPushButton::clicked, this, guarded(this, [this] { saveBusinessDetails(); }));
    addCard(details);

    // Receipt logo.
    auto* logoCard = makeSettingsCard(QStringLiteral("Receipt Logo"));
    logo_ = new QLabel(logoCard);
    logo_->setObjectName(QStringLiteral("logoPreview"));
    // The preview and the Remove button start hidden; showLogo shows them once a logo path is set.
    logo_->hide();
    logoCard->layout()->addWidget(logo_);
    auto* choose = wideButton(QStringLiteral("Choose logo"), "chooseLogoButton", logoCard);
    choose->setProperty("variant", QStringLiteral("outlined"));
    logoCard->layout()->addWidget(choose);
    connect(choose, &QPushButton::clicked, this, guarded(this, [this] { chooseLogo(); }));
    removeLogo_ = wideButton(QStringLiteral("Remove logo"), "removeLogoButton", logoCard);
    removeLogo_->setProperty("variant", QStringLiteral("outlined"));
    removeLogo_->hide();
    logoCard->layout()->addWidget(removeLogo_);
    connect(removeLogo_, &QPushButton::clicked, this, guarded(this, [this] { removeLogo(); }));
    addCard(logoCard);

    // Receipt printer.
    auto* printer = makeSettingsCard(QStringLiteral("Receipt Printer"));
    auto* widthRow = new QHBoxLayout;
    widthRow->addWidget(new QLabel(QStringLiteral("Paper width"), printer));
    widthRow->addStretch();
    // One chip per entry of kPaperWidths; each click passes its own width, 58 or 80, to
    // setPaperWidth.
    for (int mm : kPaperWidths) {
        auto* chip = new ChipButton(QString::number(mm) + QStringLiteral("mm"),
                                    {AppTheme::accent(), AppTheme::secondary()}, printer);
        chip->setObjectName(QStringLiteral("paperWidth%1").arg(mm));
        chip->setAutoDefault(false);
        widthChips_ << chip;
        widthRow->addWidget(chip);
        connect(chip, &QPushButton::clicked, this,
                guarded(this, [this, mm] { setPaperWidth(mm); }));
    }
    // The cast is needed for addLayout; makeSettingsCard always gives a card a QVBoxLayout.
    qobject_cast<QVBoxLayout*>(printer->layout())->addLayout(widthRow);
    printer->layout()->addWidget(new ReceiptPrinterPanel(printer));
    addCard(printer);

    // The owner's safety net.
    addCard(new BackupCard);
    addCard(new JournalCard);
}

// Runs one store step. Any std::exception becomes an error snackbar with the caller's fixed
// message (the exception's own text is not shown) and a false return, so the caller stops; other
// exception types pass through.
bool AdminSettingsScreen::storeStep(const QString& failure, const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const std::exception&) {
        showSnack(this, failure, SnackKind::Error);
        return false;
    }
}

void AdminSettingsScreen::loadData() {
    BusinessSettings settings;
    QList<AppUser> cashiers;
    // Reads go into locals, so a failed read leaves settings_, cashiers_ and the page as they
    // were; on the first load the loading page stays up.
    if (!storeStep(QStringLiteral("Could not load the settings"), [&] {
            auto& store = DatabaseHelper::instance();
            settings = store.getBusinessSettings();
            cashiers = store.getAllCashiers();
        }))
        return;
    settings_ = settings;
    paperWidthMm_ = printing::PrintService::getPaperWidthMm();
    cashiers_ = cashiers;
    businessName_->setText(settings_.businessName);
    address_->setText(settings_.address);
    phone_->setText(settings_.phone);
    contact_->setText(settings_.contact);
    // Fields, cashier rows, the approvals card, the logo and the paper width are all refreshed
    // before loading_ is cleared and the cards are shown.
    rebuildCashiers();
    if (auto* approvals = findChild<ApprovalsCard*>()) approvals->refresh();
    showLogo();
    showPaperWidth();
    loading_ = false;
    body_->setCurrentIndex(1);
    // revealCard only scrolls once loading_ is false, which is why this comes last.
    if (!cardToReveal_.isEmpty()) revealCard(cardToReveal_);
}

void AdminSettingsScreen::rebuildCashiers() {
    // Every old row is taken out. Its widget is deleted later rather than now, because this can
    // run from one of those rows' own menu actions.
    while (QLayoutItem* item = cashierRows_->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    QWidget* host = cashierRows_->parentWidget();
    if (cashiers_.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("No cashier accounts yet"), host);
        none->setObjectName(QStringLiteral("noCashiers"));
        none->setStyleSheet(
            QStringLiteral("color: %1; padding: 6px 2px;").arg(pos::cssColour(pos::kMutedText)));
        cashierRows_->addWidget(none);
        return;
    }
    for (const AppUser& cashier : cashiers_) {
        auto* row = new QFrame(host);
        // A cashier without an id gets the name cashierRow_0.
        row->setObjectName(QStringLiteral("cashierRow_%1").arg(cashier.id.value_or(0)));
        row->setProperty("cashierName", cashier.name);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(4, 4, 0, 4);
        line->setSpacing(12);
        auto* icon = new QLabel(row);
        icon->setPixmap(
            personIcon(cashier.active ? pos::kAccent : pos::kMutedText, !cashier.active));
        line->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(0);
        auto* name = new QLabel(cashier.name, row);
        name->setObjectName(QStringLiteral("cashierName"));
        name->setStyleSheet(cashier.active ? QStringLiteral("font-weight: 600;")
                                           : QStringLiteral("font-weight: 600; color: %1;")
                                                 .arg(pos::cssColour(pos::kMutedText)));
        // Past the free tries the account is locked, or will be at its next wrong PIN.
        PinLockout lockout = PinLockout::current();
        // guessedAt means the failures have reached kFreeTries; locked means that plus time left
        // on the lock. A cashier at the limit whose lock has run out shows "Active" but still gets
        // the menu item to lift it.
        const bool guessedAt =
            cashier.id && lockout.failures(*cashier.id) >= PinLockout::kFreeTries;
        const bool locked = guessedAt && lockout.remainingMs(*cashier.id) > 0;
        auto* state = new QLabel(!cashier.active ? QStringLiteral("Deactivated")
                                 : locked        ? QStringLiteral("Active · sign-in locked")
                                                 : QStringLiteral("Active"),
                                 row);
        state->setObjectName(QStringLiteral("cashierState"));
        // A lock is a warning, not the green of an account in good order.
        const QColor stateColour = !cashier.active ? pos::kMutedText
                                   : locked        ? pos::kOrange
                                                   : pos::kGreen;
        state->setStyleSheet(
            QStringLiteral("color: %1; font-size: 12px;").arg(pos::cssColour(stateColour)));
        texts->addWidget(name);
        texts->addWidget(state);
        line->addLayout(texts, 1);

        auto* more = new QToolButton(row);
        more->setObjectName(QStringLiteral("cashierMenuButton"));
        more->setText(QStringLiteral("\u22EE"));
        more->setToolTip(QStringLiteral("Actions for ") + cashier.name);
        more->setAccessibleName(QStringLiteral("Actions for ") + cashier.name);
        // Instant popup opens the menu on a single click; the style sheet hides the arrow, so only
        // the button's text shows.
        more->setPopupMode(QToolButton::InstantPopup);
        more->setAutoRaise(true);
        more->setCursor(Qt::PointingHandCursor);
        more->setStyleSheet(
            QStringLiteral("QToolButton { font-size: 20px; padding: 2px 10px; border-radius: 8px; }"
                           "QToolButton::menu-indicator { image: none; width: 0; }"));
        auto* menu = new QMenu(more);
        menu->setObjectName(QStringLiteral("cashierMenu"));
        // Each action captures its own copy of the cashier, so it still holds this row's data
        // after a later load replaces cashiers_.
        connect(menu->addAction(QStringLiteral("Rename")), &QAction::triggered, this,
                guarded(this, [this, cashier] { renameCashier(cashier); }));
        connect(menu->addAction(QStringLiteral("Change PIN")), &QAction::triggered, this,
                guarded(this, [this, cashier] { changeCashierPin(cashier); }));
        connect(menu->addAction(cashier.active ? QStringLiteral("Deactivate")
                                               : QStringLiteral("Reactivate")),
                &QAction::triggered, this,
                guarded(this, [this, cashier] { toggleCashierActive(cashier); }));
        if (guessedAt)
            connect(menu->addAction(QStringLiteral("Lift sign-in lock")), &QAction::triggered, this,
                    guarded(this, [this, cashier] { liftSignInLock(cashier); }));
        more->setMenu(menu);
        line->addWidget(more);
        cashierRows_->addWidget(row);
    }
}

void AdminSettingsScreen::showLogo() {
    // With no path, the preview and Remove are hidden. With a path, Remove shows even when the
    // file cannot be read, so a broken logo can still be cleared.
    const QString path = settings_.logoPath.value_or(QString());
    removeLogo_->setVisible(!path.isEmpty());
    if (path.isEmpty()) {
        logo_->hide();
        return;
    }
    QImageReader reader(path);
    // Auto-transform applies the image's stored orientation before scaling.
    reader.setAutoTransform(true);
    const QImage image = reader.read();
    if (image.isNull()) {
        logo_->setPixmap({});
        logo_->setText(QStringLiteral("The logo file could not be read: ") + path);
        logo_->setWordWrap(true);
        logo_->setStyleSheet(QStringLiteral("color: %1;").arg(pos::cssColour(pos::kMutedText)));
    } else {
        // Fits within 240 by 120 and keeps the aspect ratio: a 600 by 200 image becomes 240 by 80,
        // then gets 12-pixel rounded corners.
        const QPixmap scaled = QPixmap::fromImage(image).scaled(240, 120, Qt::KeepAspectRatio,
                                                                Qt::SmoothTransformation);
        // Undo what a message left behind, so the picture takes its own size at once.
        logo_->clear();
        logo_->setWordWrap(false);
        logo_->setStyleSheet(QString());
        logo_->setPixmap(rounded(scaled, 12));
    }
    logo_->show();
    logo_->updateGeometry();
}

void AdminSettingsScreen::showPaperWidth() {
    // A stored width that is neither 58 nor 80 leaves both chips unchecked.
    for (int i = 0; i < widthChips_.size(); ++i)
        widthChips_[i]->setChecked(kPaperWidths[i] == paperWidthMm_);
}

// --- actions ---

void AdminSettingsScreen::changeOwnPin() {
    changePin(adminId_, QStringLiteral("Change my PIN"), true);
}

// typeTwice goes to the dialog as its first option. The two empty options are the message and the
// per-PIN check, which toggleCashierActive fills in.
void AdminSettingsScreen::changePin(std::int64_t accountId, const QString& title,
                                    bool typeTwice) {
    QPointer<AdminSettingsScreen> self(this);
    const auto pin = askNewPin(this, title, {typeTwice, {}, {}});
    if (!self || !pin) return;
    // Overwritten by setAccountPin when the step succeeds; if the step throws, the method returns
    // before reading it.
    NewPinCheck result = NewPinCheck::InUse;
    if (!storeStep(QStringLiteral("Could not change the PIN"), [&] {
            result = setAccountPin(DatabaseHelper::instance(), accountId, *pin);
        }))
        return;
    // The success snack reuses the title, as in "Change my PIN updated".
    if (result == NewPinCheck::Ok)
        showSnack(this, title + QStringLiteral(" updated"), SnackKind::Success);
    else
        showSnack(this, newPinRefusal(result), SnackKind::Error);
}

void AdminSettingsScreen::addCashier() {
    QPointer<AdminSettingsScreen> self(this);
    // The callback runs inside the dialog, once per attempt to add. The qualified
    // kestrava::addCashier picks the free function rather than this member, and its check becomes
    // refusal text through dialogRefusal.
    const bool added = askAddCashier(this, [](const QString& name, const QString& pin) {
        return dialogRefusal(kestrava::addCashier(DatabaseHelper::instance(), name, pin).check);
    });
    // The list reloads only when the dialog reports a cashier added and the screen still exists.
    if (!self || !added) return;
    showSnack(this, QStringLiteral("Cashier added"), SnackKind::Success);
    loadData();
}

void AdminSettingsScreen::renameCashier(const AppUser& cashier) {
    QPointer<AdminSettingsScreen> self(this);
    const auto name = askCashierName(this, cashier.name);
    // A cancel, a screen deleted during the dialog, or a cashier without an id stops here.
    if (!self || !name || !cashier.id) return;
    if (!storeStep(QStringLiteral("Could not rename the cashier"),
                   [&] { DatabaseHelper::instance().renameCashier(*cashier.id, *name); }))
        return;
    loadData();
}

void AdminSettingsScreen::changeCashierPin(const AppUser& cashier) {
    if (!cashier.id) return;
    changePin(*cashier.id, QStringLiteral("Change ") + cashier.name + QStringLiteral("'s PIN"),
              false);
}

void AdminSettingsScreen::toggleCashierActive(const AppUser& cashier) {
    if (!cashier.id) return;
    const std::int64_t id = *cashier.id;
    auto& store = DatabaseHelper::instance();
    // Deactivating needs no PIN check; only the reactivation path below has one.
    if (cashier.active) {
        if (!storeStep(QStringLiteral("Could not deactivate the cashier"),
                       [&] { store.setCashierActive(id, false); }))
            return;
        loadData();
        return;
    }
    // While the account was off, another active account may have taken its PIN; two accounts
    // sharing one would let one person sign in as the other, so it gets a new PIN first.
    bool clash = false;
    if (!storeStep(QStringLiteral("Could not reactivate the cashier"),
                   [&] { clash = store.sharesPinWithActiveAccount(id); }))
        return;
    if (clash) {
        // The dialog stays open until a free PIN is saved with the reactivation, or Cancel.
        QPointer<AdminSettingsScreen> self(this);
        const QString title = QStringLiteral("Change ") + cashier.name + QStringLiteral("'s PIN");
        // Fields in order: no second typing, the message the dialog shows, and the check run on
        // each PIN entered. That check reactivates the cashier with that PIN in the store and
        // returns refusal text for the dialog.
        NewPinOptions options{
            false,
            QStringLiteral("Another active account now uses ") + cashier.name +
                QStringLiteral("'s PIN. Choose a new PIN to reactivate this cashier."),
            [&store, id](const QString& pin) {
                return dialogRefusal(reactivateWithPin(store, id, pin));
            }};
        const auto pin = askNewPin(this, title, options);
        // A cancel leaves the cashier deactivated and skips the reload.
        if (!self || !pin) return;
    } else if (!storeStep(QStringLiteral("Could not reactivate the cashier"),
                          [&] { store.setCashierActive(id, true); })) {
        return;
    }
    loadData();
}

void AdminSettingsScreen::liftSignInLock(const AppUser& cashier) {
    if (!cashier.id) return;
    // Clears this id's lockout through PinLockout; the reload rebuilds the row with its new state
    // and menu.
    PinLockout::current().clear(*cashier.id);
    showSnack(this, cashier.name + QStringLiteral(" can sign in again"), SnackKind::Success);
    loadData();
}

void AdminSettingsScreen::saveBusinessDetails() {
    // Starts from settings_, so the logo path and any setting not on this card are written back
    // unchanged.
    BusinessSettings next = settings_;
    next.businessName = businessName_->text().trimmed();
    // An empty name falls back to the fixed default; the field is reset below so it shows what was
    // saved.
    if (next.businessName.isEmpty()) next.businessName = QStringLiteral("Kestrava");
    next.address = address_->text().trimmed();
    next.phone = phone_->text().trimmed();
    next.contact = contact_->text().trimmed();
    if (!storeStep(QStringLiteral("Could not save the business details"),
                   [&] { DatabaseHelper::instance().saveBusinessSettings(next); }))
        return;
    // settings_ changes only after the store has accepted the write.
    settings_ = next;
    businessName_->setText(next.businessName);
    showSnack(this, QStringLiteral("Business details saved"), SnackKind::Success);
}

void AdminSettingsScreen::chooseLogo() {
    // Both platform services are needed, one to pick the file and one for the Documents folder the
    // logo is copied into; either may be absent.
    const auto& picker = platform().filePicker;
    const auto& folders = platform().folders;
    if (!picker || !folders) {
        showSnack(this, QStringLiteral("Choosing a file is not available here"), SnackKind::Error);
        return;
    }
    QPointer<AdminSettingsScreen> self(this);
    const auto picked =
        picker->pickFile(QStringLiteral("Choose logo"),
                         {QStringLiteral("Images (*.png *.jpg *.jpeg *.bmp *.gif *.webp)")});
    // A screen deleted while the picker was open, a cancel, or an empty path stops here.
    if (!self || !picked || picked->isEmpty()) return;
    // The picture is copied first, and only the copy's path is saved, so the setting points at a
    // file in Documents.
    const LogoCopy copy = copyReceiptLogo(*picked, folders->documentsDir());
    if (!copy.path) {
        showSnack(this, QStringLiteral("The logo was not changed. ") + copy.error,
                  SnackKind::Error);
        return;
    }
    BusinessSettings next = settings_.copyWith({.logoPath = *copy.path});
    // If this save fails, the copy stays on disk while settings_ and the preview keep the old
    // logo.
    if (!storeStep(QStringLiteral("The logo was copied but could not be saved in the settings"),
                   [&] { DatabaseHelper::instance().saveBusinessSettings(next); }))
        return;
    settings_ = next;
    showLogo();
}

void AdminSettingsScreen::removeLogo() {
    // Receipts go back to the shop's name alone; the copied picture stays in Documents.
    BusinessSettings next = settings_;
    next.logoPath.reset();
    if (!storeStep(QStringLiteral("Could not remove the logo"),
                   [&] { DatabaseHelper::instance().saveBusinessSettings(next); }))
        return;
    settings_ = next;
    showLogo();
    showSnack(this, QStringLiteral("Logo removed"), SnackKind::Success);
}

// Without a preferences store the width is not kept; showPaperWidth puts the chips back to the
// current value.
void AdminSettingsScreen::setPaperWidth(int mm) {
    if (!platform().preferences) {
        showSnack(this, QStringLiteral("Could not keep the paper width"), SnackKind::Error);
        showPaperWidth();
        return;
    }
    // The new width goes to PrintService first; the member and the chips then follow it.
    printing::PrintService::setPaperWidthMm(mm);
    paperWidthMm_ = mm;
    showPaperWidth();
}

}  // namespace kestrava
