/*
 * Runs the sign-in screen: a Cashier/Admin switch, chips for the active cashier accounts, a
 * four-character PIN field and a Sign In button. Accounts are read on the event-loop turn after
 * construction, with a spinner in the picker meanwhile. rebuildCashierPicker redraws the picker
 * from cashiers_ and loadingCashiers_ each time. signIn checks the inputs and shows the button
 * spinner, then finishSignIn checks the PIN on the next turn. It consults PinLockout first, so a
 * locked account's PIN is not tested. A failed PIN is recorded against the account and may start a
 * lockout, which showLockoutIfAny shows and refreshes every second. Success clears that account's
 * record and emits signedIn.
 */
#include "app/screens/signin/login_screen.h"

#include "app/db/database_helper.h"
#include "app/services/access/pin_lockout.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/guard.h"
#include "app/ui/snackbar.h"
#include "app/ui/widgets/widgets.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>

namespace kestrava {

namespace {
// Fixed column width. Chip names are also cut to fit within it.
constexpr int kColumnWidth = 420;

// The Cashier segment and every cashier chip share this gradient.
Gradient cashierGradient() { return {AppTheme::amber(), AppTheme::accent()}; }
Gradient adminGradient() { return {AppTheme::violet(), AppTheme::secondary()}; }

// A name too long for the column is cut with "\u2026", so that its chip stays inside the column
// and the chips after it stay above the PIN field; the whole name is the tooltip and stays the
// accessible name.
void fitChipText(QPushButton* chip, const QString& name, int maxWidth) {
    chip->ensurePolished();
    const QFontMetrics metrics(chip->font());
    // The chip's padding and border, with room for the wider border it gets when focused.
    const int frame = chip->sizeHint().width() - metrics.horizontalAdvance(chip->text()) + 4;
    const int room = maxWidth - frame;
    // A name that fits keeps its text and gets no tooltip.
    if (metrics.horizontalAdvance(name) <= room) return;
    chip->setText(metrics.elidedText(name, Qt::ElideRight, room));
    chip->setToolTip(name);
}

void clearLayout(QLayout* layout) {
    // Empties the layout depth first. deleteLater defers each widget's deletion to the event loop,
    // so none is destroyed while one of its own signals is still running. Nested layouts are
    // emptied, then deleted along with their item.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) w->deleteLater();
        if (QLayout* child = item->layout()) clearLayout(child);
        delete item;
    }
}
}  // namespace

LoginScreen::LoginScreen(QWidget* parent) : Screen(parent) {
    setObjectName("loginScreen");
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);

    auto* content = new QWidget;
    scroll->setWidget(content);
    auto* page = new QHBoxLayout(content);
    page->setContentsMargins(24, 24, 24, 24);
    auto* column = new QWidget(content);
    column->setFixedWidth(kColumnWidth);
    page->addStretch(1);
    page->addWidget(column);
    page->addStretch(1);

    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addStretch(1);

    auto* badge = makeLogoBadge(96, column);
    col->addWidget(badge, 0, Qt::AlignHCenter);
    col->addSpacing(16);

    auto* title = new QLabel(QStringLiteral("KESTRAVA"), column);
    title->setObjectName("appTitle");
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(
        QStringLiteral("font-size: 34px; font-weight: 900; letter-spacing: 8px;"));
    col->addWidget(title);
    col->addSpacing(4);
    auto* tagline = makeLabel(QStringLiteral("Sell, track and balance your shop, offline."),
                              "muted", column);
    tagline->setAlignment(Qt::AlignCenter);
    col->addWidget(tagline);
    col->addSpacing(28);

    roleSwitch_ = new SegmentSwitch({QStringLiteral("Cashier"), QStringLiteral("Admin")},
                                    {cashierGradient(), adminGradient()}, column);
    // activated gives the segment index: 1 selects Admin and any other index selects Cashier.
    connect(roleSwitch_, &SegmentSwitch::activated, this, [this](int index) {
        selectRole(QString::fromLatin1(index == 1 ? kRoleAdmin : kRoleCashier));
    });
    col->addWidget(roleSwitch_);
    col->addSpacing(20);

    picker_ = new QWidget(column);
    picker_->setObjectName("cashierPicker");
    pickerLayout_ = new QVBoxLayout(picker_);
    pickerLayout_->setContentsMargins(0, 0, 0, 20);
    pickerLayout_->setSpacing(10);
    col->addWidget(picker_);

    pin_ = new QLineEdit(column);
    pin_->setObjectName("pinField");
    pin_->setAccessibleName(QStringLiteral("PIN"));
    pin_->setEchoMode(QLineEdit::Password);
    pin_->setPlaceholderText(QStringLiteral("••••"));
    // Allows four characters at most. The field accepts any character; ImhDigitsOnly only asks the
    // input method for digits.
    pin_->setMaxLength(4);
    pin_->setAlignment(Qt::AlignCenter);
    pin_->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    pin_->setMinimumHeight(52);
    pin_->setStyleSheet(QStringLiteral("font-size: 24px; letter-spacing: 10px;"));
    // Enter in the field and the button both go to signIn, which ignores calls while a check is
    // pending.
    connect(pin_, &QLineEdit::returnPressed, this, &LoginScreen::signIn);
    col->addWidget(pin_);

    error_ = makeLabel(QString(), "error", column);
    error_->setObjectName("errorText");
    error_->setAlignment(Qt::AlignCenter);
    error_->setMinimumHeight(28);
    col->addWidget(error_);
    col->addSpacing(8);

    signInButton_ = new QPushButton(QStringLiteral("Sign In"), column);
    signInButton_->setObjectName("signInButton");
    signInButton_->setAccessibleName(QStringLiteral("Sign In"));
    signInButton_->setMinimumHeight(52);
    signInButton_->setCursor(Qt::PointingHandCursor);
    signInButton_->setStyleSheet(QStringLiteral("font-size: 16px;"));
    connect(signInButton_, &QPushButton::clicked, this, &LoginScreen::signIn);
    // The spinner sits inside the button in its own layout and replaces the text while signing in.
    auto* buttonLayout = new QHBoxLayout(signInButton_);
    buttonLayout->setContentsMargins(0, 0, 0, 0);
    buttonSpinner_ = new Spinner(22, Qt::white, signInButton_);
    buttonLayout->addWidget(buttonSpinner_, 0, Qt::AlignCenter);
    buttonSpinner_->hide();
    col->addWidget(signInButton_);

    col->addStretch(1);
    col->addSpacing(28);
    auto* footer = new QHBoxLayout;
    footer->setSpacing(6);
    footer->addStretch(1);
    auto* powered = makeLabel(QStringLiteral("POWERED BY "), "caption", column);
    footer->addWidget(powered);
    auto* bolt = new QLabel(column);
    bolt->setPixmap(drawnIcon(IconKind::Bolt, AppTheme::amber(), AppTheme::amber()).pixmap(14, 14));
    footer->addWidget(bolt);
    footer->addWidget(makeMakerMark(kMakerMarkHeight, column));
    footer->addStretch(1);
    col->addLayout(footer);

    // Whoever focuses the screen (the window, when it shows it) lands in the PIN field, so that
    // "tap your name, type the PIN, Enter" needs no extra tap.
    setFocusProxy(pin_);
    // Runs only while a lockout is showing. Each tick recomputes the remaining time, and the timer
    // stops once the time is up.
    lockoutTick_ = new QTimer(this);
    lockoutTick_->setInterval(1000);
    connect(lockoutTick_, &QTimer::timeout, this, guarded(this, [this] { showLockoutIfAny(); }));
    // Builds the picker from the initial state before any account is read.
    rebuildCashierPicker();
    // Read the accounts once the screen is up, so the spinner has a frame to show.
    QTimer::singleShot(0, this, &LoginScreen::loadData);
}

void LoginScreen::loadData() {
    // The picker spinner is drawn first, and the store is then read within this same call. A read
    // error leaves the list empty and is reported in a snack.
    loadingCashiers_ = true;
    rebuildCashierPicker();
    QList<AppUser> active;
    try {
        for (const AppUser& user : DatabaseHelper::instance().getAllCashiers())
            if (user.active) active.append(user);
    } catch (const std::exception& e) {
        showSnack(this, QStringLiteral("Could not read the accounts: %1").arg(QString::fromUtf8(e.what())),
                  SnackKind::Error);
    }
    cashiers_ = active;
    // A selected cashier who is no longer active is deselected, so signIn asks for a name again
    // instead of using an old id.
    if (selectedCashier_) {
        const bool stillThere = std::any_of(cashiers_.begin(), cashiers_.end(), [this](const AppUser& u) {
            return u.id == selectedCashier_;
        });
        if (!stillThere) selectedCashier_.reset();
    }
    loadingCashiers_ = false;
    rebuildCashierPicker();
}

void LoginScreen::rebuildCashierPicker() {
    clearLayout(pickerLayout_);
    chips_.clear();
    // The picker is hidden in Admin mode but is still rebuilt, ready for a switch back.
    picker_->setVisible(role_ == QLatin1String(kRoleCashier));
    // The picker shows one of three states: a spinner while loading, a note when there are no
    // accounts, or the caption and chips.
    if (loadingCashiers_) {
        auto* spinner = new Spinner(24, AppTheme::accent(), picker_);
        spinner->setObjectName("cashierSpinner");
        pickerLayout_->addWidget(spinner, 0, Qt::AlignHCenter);
    } else if (cashiers_.isEmpty()) {
        auto* note = makeLabel(
            QStringLiteral("No cashier accounts yet — ask your admin to add one in Settings."),
            "muted", picker_);
        note->setObjectName("noCashiersNote");
        note->setAlignment(Qt::AlignCenter);
        note->setWordWrap(true);
        pickerLayout_->addWidget(note);
    } else {
        auto* caption = makeLabel(QStringLiteral("WHO'S WORKING?"), "caption", picker_);
        caption->setObjectName("whoCaption");
        caption->setAlignment(Qt::AlignCenter);
        pickerLayout_->addWidget(caption);
        auto* chipsBox = new QWidget(picker_);
        auto* flow = new FlowLayout(chipsBox, 8);
        for (const AppUser& user : cashiers_) {
            auto* chip = new ChipButton(user.name, cashierGradient(), chipsBox);
            // An account without an id gets 0 in its object name, its property and its click
            // handler.
            const std::int64_t id = user.id.value_or(0);
            chip->setObjectName(QStringLiteral("cashierChip_%1").arg(id));
            chip->setProperty("userId", QVariant::fromValue<qint64>(id));
            fitChipText(chip, user.name, kColumnWidth);
            connect(chip, &QPushButton::clicked, this, [this, id] { selectCashier(id); });
            flow->addWidget(chip);
            chips_.append(chip);
        }
        pickerLayout_->addWidget(chipsBox);
        // Re-applies the checked state, because a rebuild replaces every chip.
        updateChips();
    }
    fixTabOrder();
}

void LoginScreen::fixTabOrder() {
    // Sets the order Cashier segment, Admin segment, each chip in list order, PIN, Sign In. It is
    // redone after every rebuild because the chips change.
    QWidget* previous = roleSwitch_->segment(1);
    setTabOrder(roleSwitch_->segment(0), previous);
    for (QPushButton* chip : chips_) {
        setTabOrder(previous, chip);
        previous = chip;
    }
    setTabOrder(previous, pin_);
    setTabOrder(pin_, signInButton_);
}

void LoginScreen::updateChips() {
    for (QPushButton* chip : chips_)
        chip->setChecked(selectedCashier_ && chip->property("userId").toLongLong() == *selectedCashier_);
}

void LoginScreen::selectRole(const QString& role) {
    // Any value other than kRoleAdmin becomes Cashier.
    role_ = role == QLatin1String(kRoleAdmin) ? QString::fromLatin1(kRoleAdmin)
                                               : QString::fromLatin1(kRoleCashier);
    {
        // Signals are blocked while the switch moves, so selectRole is not re-entered through
        // activated.
        const QSignalBlocker block(roleSwitch_);
        roleSwitch_->setCurrentIndex(role_ == QLatin1String(kRoleAdmin) ? 1 : 0);
    }
    setError(QString());
    // Switching role clears the chosen cashier and the PIN, so neither carries over.
    selectedCashier_.reset();
    pin_->clear();
    updateChips();
    picker_->setVisible(role_ == QLatin1String(kRoleCashier));
    pin_->setFocus();
    // In Admin mode this shows the admin account's lockout. In Cashier mode the selection was just
    // reset, so any lockout message is cleared and the timer stops.
    showLockoutIfAny();
}

void LoginScreen::selectCashier(std::int64_t userId) {
    selectedCashier_ = userId;
    setError(QString());
    updateChips();
    pin_->setFocus();
    // Shows the lockout of the cashier just picked, if there is one.
    showLockoutIfAny();
}

QString LoginScreen::errorText() const { return error_->text(); }

void LoginScreen::setError(const QString& message) { error_->setText(message); }

void LoginScreen::setSigningIn(bool on) {
    signingIn_ = on;
    // The disabled button and the signingIn_ flag stop a second click or Enter from starting
    // another check.
    signInButton_->setEnabled(!on);
    signInButton_->setText(on ? QString() : QStringLiteral("Sign In"));
    buttonSpinner_->setVisible(on);
}

void LoginScreen::signIn() {
    if (signingIn_) return;
    // The PIN is trimmed. A missing name is reported before an empty PIN.
    const QString pin = pin_->text().trimmed();
    const bool cashier = role_ == QLatin1String(kRoleCashier);
    if (cashier && !selectedCashier_) {
        setError(QStringLiteral("Tap your name first"));
        return;
    }
    if (pin.isEmpty()) {
        setError(QStringLiteral("Enter PIN"));
        return;
    }
    setSigningIn(true);
    setError(QString());
    // The check runs after the spinner has been drawn; `this` as context drops the call if the
    // screen is gone by then.
    const QString role = role_;
    // Role, cashier and PIN are copied now, so a change on screen before the check runs does not
    // affect it.
    const auto selected = selectedCashier_;
    QTimer::singleShot(0, this, [this, role, selected, pin] { finishSignIn(role, selected, pin); });
}

std::optional<std::int64_t> LoginScreen::countedAccount() const {
    // Lockouts are counted against the selected cashier, or in Admin mode against the admin user's
    // id read from the store. There is none when no cashier is selected or no admin exists.
    if (role_ != QLatin1String(kRoleAdmin)) return selectedCashier_;
    const auto admin = DatabaseHelper::instance().getAdminUser();
    return admin ? admin->id : std::nullopt;
}

void LoginScreen::showLockoutIfAny() {
    std::int64_t left = 0;
    try {
        if (const auto account = countedAccount()) left = PinLockout::current().remainingMs(*account);
    } catch (const std::exception&) {
        // Nothing to show; the sign-in itself reports a store that cannot be read.
    }
    // Once the lockout is over, only a lockout message is cleared. Another error, such as
    // "Incorrect PIN", stays.
    const bool showing = isLockoutMessage(error_->text());
    if (left > 0) {
        setError(lockoutMessage(left));
        // Started once and repeating every second, each tick rewriting the remaining time.
        if (!lockoutTick_->isActive()) lockoutTick_->start();
        return;
    }
    lockoutTick_->stop();
    if (showing) setError(QString());
}

void LoginScreen::finishSignIn(const QString& role, std::optional<std::int64_t> cashier,
                               const QString& pin) {
    const bool admin = role == QLatin1String(kRoleAdmin);
    // Taken once, so the check, the recorded failure and the clear all go through the same object.
    PinLockout lockout = PinLockout::current();
    std::optional<AppUser> user;
    std::optional<std::int64_t> account = cashier;
    try {
        auto& store = DatabaseHelper::instance();
        if (admin) {
            const auto adminUser = store.getAdminUser();
            account = adminUser ? adminUser->id : std::nullopt;
        }
        // While locked the PIN is not even looked at, so tries then neither count nor tell.
        if (const std::int64_t left = account ? lockout.remainingMs(*account) : 0; left > 0) {
            setSigningIn(false);
            pin_->clear();
            showLockoutIfAny();
            return;
        }
        // Admin checks the PIN on its own through verifyPin. A cashier's PIN is checked against
        // the chosen id, or 0 when there is none.
        user = admin ? store.verifyPin(pin) : store.verifyUserPin(cashier.value_or(0), pin);
    } catch (const std::exception& e) {
        // A store error ends the attempt without recording a failure.
        setSigningIn(false);
        showSnack(this, QStringLiteral("Could not check the PIN: %1").arg(QString::fromUtf8(e.what())),
                  SnackKind::Error);
        return;
    }
    setSigningIn(false);
    if (!user || !user->id) {
        // A failure is recorded only against a known account. A positive return means a lockout is
        // now in force, and that is shown instead of "Incorrect PIN".
        const std::int64_t lockMs = account ? lockout.recordFailure(*account) : 0;
        pin_->clear();
        if (lockMs > 0) {
            showLockoutIfAny();
        } else {
            setError(QStringLiteral("Incorrect PIN"));
        }
        return;
    }
    // Success clears the lockout record for the signed-in user's id, then hands the role and id to
    // signedIn.
    lockout.clear(*user->id);
    emit signedIn(role, *user->id);
}

}  // namespace kestrava
