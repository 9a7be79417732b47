/*
 * Walks the administrator through four steps on one stacked card: shop details, exchange rates,
 * the administrator's own PIN, and a cashier still on the initial PIN when there is one. Next
 * validates and writes the current step, then rereads from the store which steps count as saved,
 * then moves on; the last step emits finished with the administrator's id. Skip and Back move
 * without writing, except that Skip is refused on the administrator PIN until one is saved. Store
 * failures are caught by write and shown under the card instead of escaping the screen.
 */
#include "app/shell/first_start/setup_guide.h"
#include "app/utils/money.h"

#include "app/db/counter/own_settings_store.h"
#include "app/db/database_helper.h"
#include "app/screens/settings/admin_rates_screen.h"
#include "app/ui/widgets/form_field.h"
#include "app/services/access/first_start.h"
#include "app/services/access/new_pin.h"
#include "app/services/rate_change.h"
#include "app/ui/guard.h"
#include "app/ui/navigation.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/widgets/widgets.h"
#include "app/utils/pin_rules.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>

#include <tuple>
#include <QShortcut>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace kestrava {

namespace {

// Upper bound in pixels on the step column; wider windows pad both sides with stretch.
constexpr int kColumnWidth = 560;
const char* const kAdminPinNote =
    "The initial administrator PIN is printed in the program's instructions, so anyone could "
    "open the books with it. Choose your own.";
const char* const kAdminPinSaved =
    "Your own administrator PIN is saved. Type a new one twice only to change it again.";

// Two decimals, as the rate fields show them: 7.5 becomes "7.50".
QString twoDecimals(double v) {
    return QString::number(v, 'f', 2);
}

QLabel* makeNote(const QString& text, QWidget* parent) {
    auto* note = makeLabel(text, "muted", parent);
    note->setWordWrap(true);
    return note;
}

QPushButton* makeButton(const QString& text, const char* name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setMinimumHeight(42);
    b->setMinimumWidth(110);
    b->setCursor(Qt::PointingHandCursor);
    // Enter on a focused button presses it, as in a dialog.
    b->setAutoDefault(true);
    return b;
}

// Every step's page is one column, its note on top.
QVBoxLayout* stepColumn(QWidget* page) {
    // Zero margins, because the card around the page already supplies the padding.
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    return col;
}

}  // namespace

// adminId_ is the account whose PIN the administrator step saves and whose id finished carries.
SetupGuide::SetupGuide(std::int64_t adminId, QWidget* parent) : Screen(parent), adminId_(adminId) {
    setObjectName(QStringLiteral("setupGuide"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(scroll);
    auto* content = new QWidget(scroll);
    scroll->setWidget(content);
    auto* page = new QHBoxLayout(content);
    page->setContentsMargins(24, 20, 24, 20);
    auto* column = new QWidget(content);
    column->setMaximumWidth(kColumnWidth);
    // The equal stretches on either side centre the column; its weight of 100 lets it take the
    // width up to kColumnWidth.
    page->addStretch(1);
    page->addWidget(column, 100);
    page->addStretch(1);

    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    // This stretch and the one after the buttons centre the block vertically in the scroll area.
    col->addStretch(1);

    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Set up your shop"), column);
    title->setObjectName(QStringLiteral("guideTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 24px; font-weight: 800;"));
    header->addWidget(title, 1);
    auto* leave = new QPushButton(QStringLiteral("Sign out"), column);
    leave->setObjectName(QStringLiteral("guideSignOut"));
    leave->setProperty("variant", QStringLiteral("text"));
    leave->setCursor(Qt::PointingHandCursor);
    connect(leave, &QPushButton::clicked, this, guarded(this, [this] { signOut(this); }));
    header->addWidget(leave);
    col->addLayout(header);

    progress_ = makeLabel(QString(), "caption", column);
    progress_->setObjectName(QStringLiteral("guideProgress"));
    col->addWidget(progress_);
    savedNote_ = new QLabel(column);
    savedNote_->setObjectName(QStringLiteral("guideSaved"));
    savedNote_->setWordWrap(true);
    savedNote_->setStyleSheet(QStringLiteral("color: %1; font-weight: 600;")
                                  .arg(pos::cssColour(pos::kGreen)));
    savedNote_->hide();
    col->addWidget(savedNote_);

    auto* card = new QFrame(column);
    card->setObjectName(QStringLiteral("guideCard"));
    card->setStyleSheet(
        QStringLiteral("#guideCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
            .arg(pos::cssColour(pos::kCard), pos::cssColour(pos::kBorder)));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(20, 16, 20, 16);
    // Page order must match the Step values, because showStep indexes pages_ and its title and
    // first-field tables with the step.
    pages_ = new QStackedWidget(card);
    pages_->addWidget(buildShopPage());
    pages_->addWidget(buildRatesPage());
    pages_->addWidget(buildAdminPinPage());
    pages_->addWidget(buildCashierPage());
    cardLayout->addWidget(pages_);
    col->addWidget(card);

    // One line for store failures from write, shared by all steps; field errors go under their own
    // fields.
    failure_ = makeLabel(QString(), "error", column);
    failure_->setObjectName(QStringLiteral("guideFailure"));
    failure_->setWordWrap(true);
    failure_->hide();
    col->addWidget(failure_);

    auto* buttons = new QHBoxLayout;
    backButton_ = makeButton(QStringLiteral("Back"), "guideBack", column);
    backButton_->setProperty("variant", QStringLiteral("outlined"));
    skipButton_ = makeButton(QStringLiteral("Skip"), "guideSkip", column);
    skipButton_->setProperty("variant", QStringLiteral("text"));
    nextButton_ = makeButton(QStringLiteral("Next"), "guideNext", column);
    buttons->addWidget(backButton_);
    buttons->addStretch(1);
    buttons->addWidget(skipButton_);
    buttons->addWidget(nextButton_);
    col->addLayout(buttons);
    col->addStretch(1);
    connect(backButton_, &QPushButton::clicked, this, guarded(this, [this] { back(); }));
    connect(skipButton_, &QPushButton::clicked, this, guarded(this, [this] { skip(); }));
    connect(nextButton_, &QPushButton::clicked, this, guarded(this, [this] { next(); }));

    // Enter in a field confirms the step; Alt+Left and Alt+Right go back and on, since a
    // text field has no use for them.
    for (QLineEdit* f : {name_, address_, phone_, zar_, zig_, adminPin_, adminPinAgain_,
                         cashierPin_, cashierPinAgain_})
        connect(f, &QLineEdit::returnPressed, this, guarded(this, [this] { next(); }));
    // WidgetWithChildrenShortcut limits these keys to times when focus is inside this guide.
    auto* backKey = new QShortcut(QKeySequence::Back, this);
    backKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(backKey, &QShortcut::activated, this, guarded(this, [this] { back(); }));
    auto* nextKey = new QShortcut(QKeySequence::Forward, this);
    nextKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(nextKey, &QShortcut::activated, this, guarded(this, [this] { next(); }));

    // The first step is shown before loading, so the page is complete even if loadData throws;
    // loadData then moves to the first step not yet done.
    showStep(ShopDetails);
    runGuarded(this, [this] { loadData(); });
}

// Wraps a field with its caption and an error line below it, and records the pair in errors_ so
// setFieldError and clearErrors can find the line by its field.
QWidget* SetupGuide::labelled(QLineEdit* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    col->addWidget(withCaption(field, box));
    auto* error = makeLabel(QString(), "error", box);
    // The error label's name is the field's with "Error" appended: guideZarRate becomes
    // guideZarRateError.
    error->setObjectName(field->objectName() + QStringLiteral("Error"));
    error->hide();
    col->addWidget(error);
    errors_.insert(field, error);
    return box;
}

void SetupGuide::setFieldError(QLineEdit* field, const QString& message) {
    QLabel* error = errors_.value(field);
    // A field never passed through labelled has no error line, so its message is dropped.
    if (!error) return;
    error->setText(message);
    error->setVisible(!message.isEmpty());
    // Focus moves to the field only when there is an error to read.
    if (!message.isEmpty()) field->setFocus();
}

void SetupGuide::clearErrors() {
    for (QLabel* error : std::as_const(errors_)) {
        error->clear();
        error->hide();
    }
    failure_->clear();
    failure_->hide();
}

QWidget* SetupGuide::buildShopPage() {
    auto* page = new QWidget;
    auto* col = stepColumn(page);
    // The text receipt on the screen is headed with the program's name; the printed page, the
    // picture and the thermal receipt carry the shop's.
    col->addWidget(makeNote(QStringLiteral("Your shop's name, address and phone, as they appear "
                                           "on printed and shared receipts."),
                            page));
    name_ = makeFormField(QStringLiteral("Business name"), "guideBusinessName", page);
    address_ = makeFormField(QStringLiteral("Address"), "guideAddress", page);
    phone_ = makeFormField(QStringLiteral("Phone"), "guidePhone", page);
    for (QLineEdit* f : {name_, address_, phone_}) col->addWidget(labelled(f, page));
    approvals_ = new QCheckBox(QStringLiteral("Voids and returns need the administrator's PIN"), page);
    approvals_->setObjectName(QStringLiteral("guideApprovals"));
    col->addWidget(approvals_);
    return page;
}

QWidget* SetupGuide::buildRatesPage() {
    auto* page = new QWidget;
    auto* col = stepColumn(page);
    col->addWidget(makeNote(QStringLiteral("How many rand and how many ZiG make one US dollar. "
                                           "A field left empty keeps its rate."),
                            page));
    // Each caption carries an example rate from exampleRate, shown with two decimals.
    const auto hint = [](const char* name, const char* code) {
        return QStringLiteral("%1, e.g. %2")
            .arg(QLatin1String(name), twoDecimals(exampleRate(QLatin1String(code))));
    };
    zar_ = makeFormField(hint("South African Rand (ZAR)", "ZAR"), "guideZarRate", page);
    zig_ = makeFormField(hint("Zimbabwe Gold (ZiG)", "ZiG"), "guideZigRate", page);
    for (QLineEdit* f : {zar_, zig_}) {
        // Only a hint for on-screen keyboards; it does not stop other characters, which
        // confirmRates checks.
        f->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        col->addWidget(labelled(f, page));
    }
    return page;
}

QWidget* SetupGuide::buildAdminPinPage() {
    auto* page = new QWidget;
    auto* col = stepColumn(page);
    // Its text switches to kAdminPinSaved in showSavedState once a PIN is saved.
    adminIntro_ = makeNote(QString::fromLatin1(kAdminPinNote), page);
    adminIntro_->setObjectName(QStringLiteral("guideAdminIntro"));
    col->addWidget(adminIntro_);
    adminPin_ = makePinField(QStringLiteral("New 4-digit PIN"), "guideAdminPin", page);
    adminPinAgain_ =
        makePinField(QStringLiteral("Type the new PIN again"), "guideAdminPinAgain", page);
    for (QLineEdit* f : {adminPin_, adminPinAgain_}) col->addWidget(labelled(f, page));
    return page;
}

QWidget* SetupGuide::buildCashierPage() {
    auto* page = new QWidget;
    auto* col = stepColumn(page);
    // loadData fills this in with the cashier's name; it stays empty when there is no such
    // cashier.
    cashierIntro_ = makeNote(QString(), page);
    cashierIntro_->setObjectName(QStringLiteral("guideCashierIntro"));
    col->addWidget(cashierIntro_);
    cashierPin_ = makePinField(QStringLiteral("New 4-digit PIN"), "guideCashierPin", page);
    cashierPinAgain_ =
        makePinField(QStringLiteral("Type the new PIN again"), "guideCashierPinAgain", page);
    for (QLineEdit* f : {cashierPin_, cashierPinAgain_}) col->addWidget(labelled(f, page));
    // loadData sets its caption, and showSavedState hides it once the cashier step counts as
    // saved.
    deactivateButton_ = new QPushButton(page);
    deactivateButton_->setObjectName(QStringLiteral("guideDeactivateCashier"));
    deactivateButton_->setProperty("variant", QStringLiteral("outlined"));
    deactivateButton_->setMinimumHeight(38);
    deactivateButton_->setCursor(Qt::PointingHandCursor);
    deactivateButton_->setAutoDefault(true);
    connect(deactivateButton_, &QPushButton::clicked, this,
            guarded(this, [this] { deactivateCashier(); }));
    col->addWidget(deactivateButton_, 0, Qt::AlignLeft);
    return page;
}

void SetupGuide::loadData() {
    auto& store = DatabaseHelper::instance();
    const BusinessSettings settings = store.getBusinessSettings();
    // The default name is what receipts say when none was given; the owner types their own.
    name_->setText(settings == BusinessSettings{} ? QString() : settings.businessName);
    address_->setText(settings.address);
    phone_->setText(settings.phone);
    approvals_->setChecked(own_settings::approvalsRequired(store));
    for (const ExchangeRate& r : store.getRates()) {
        // A new database's 1.0 is a placeholder, not a rate anyone set.
        const QString shown = r.rate == 1.0 ? QString() : twoDecimals(r.rate);
        if (r.currency == QLatin1String("ZAR")) zar_->setText(shown);
        if (r.currency == QLatin1String("ZiG")) zig_->setText(shown);
    }
    // readProgress must run before the cashier texts, since it is what fills cashier_.
    readProgress();
    if (cashier_) {
        cashierIntro_->setText(
            QStringLiteral("%1 still signs in with the initial cashier PIN. Give the account a "
                           "PIN of its own, or switch it off if nobody uses it.")
                .arg(cashier_->name));
        deactivateButton_->setText(QStringLiteral("Deactivate ") + cashier_->name);
    }
    if (!loaded_) {
        // Back after a sign-out or a closed window: on at the first step not yet done.
        loaded_ = true;
        // Walks past saved steps but never beyond the last: with ShopDetails and Rates saved and
        // AdminPin not, it stops at AdminPin; with every step saved it stays on the last step.
        step_ = ShopDetails;
        while (int(step_) + 1 < stepCount() && saved_[step_]) step_ = Step(int(step_) + 1);
    }
    showStep(step_);
}

void SetupGuide::readProgress() {
    auto& store = DatabaseHelper::instance();
    const SetupProgress progress = setupProgress(store, adminId_);
    saved_[ShopDetails] = progress.shopDetails;
    saved_[Rates] = progress.rates;
    saved_[AdminPin] = progress.adminPin;
    // The cashier this guide is about stays its step once it has a PIN of its own.
    if (!cashier_) cashier_ = progress.cashierOnInitialPin;
    // Counts as saved only for a known cashier that was switched off here or no longer uses the
    // initial PIN; with no cashier at all it is false.
    saved_[CashierPin] = cashier_ && cashier_->id &&
                         (cashierSwitchedOff_ || !isOnInitialPin(store, *cashier_->id));
}

void SetupGuide::showStep(Step step) {
    step_ = step;
    // Errors from the previous step are cleared on every move.
    clearErrors();
    pages_->setCurrentIndex(step);
    // The titles, savedTexts and first-field arrays are indexed by step, so each needs one entry
    // per Step, in order.
    static const char* const titles[] = {"Your shop", "Exchange rates", "Administrator PIN",
                                         "Cashier PIN"};
    // With four steps, Rates reads "STEP 2 OF 4 · EXCHANGE RATES".
    progress_->setText(QStringLiteral("STEP %1 OF %2 · %3")
                           .arg(int(step) + 1)
                           .arg(stepCount())
                           .arg(QString::fromLatin1(titles[step]).toUpper()));
    backButton_->setEnabled(step != ShopDetails);
    showSavedState();
    // On the last step Next reads Finish, and advance then emits finished instead of moving on.
    const bool last = int(step) + 1 == stepCount();
    nextButton_->setText(last ? QStringLiteral("Finish") : QStringLiteral("Next"));
    // The field that takes focus on each step, in Step order.
    QLineEdit* first[] = {name_, zar_, adminPin_, cashierPin_};
    // Focus follows once the page is up; a hidden field cannot take it.
    QTimer::singleShot(0, first[step], [f = first[step]] { f->setFocus(); });
}

void SetupGuide::showSavedState() {
    const bool saved = saved_[step_];
    // CashierPin has no fixed text: its note names the cashier and is built below.
    static const char* const savedTexts[] = {
        "Saved. Change a field and press Next to save it again.",
        "Saved. Change a rate and press Next to save it again.", "Saved.", nullptr};
    QString text;
    if (step_ == CashierPin && saved && cashier_) {
        text = cashierSwitchedOff_ ? cashier_->name + QStringLiteral(" is switched off.")
                                   : cashier_->name + QStringLiteral(" has a PIN of their own.");
    } else if (saved) {
        text = QString::fromLatin1(savedTexts[step_]);
    }
    savedNote_->setText(text);
    savedNote_->setVisible(!text.isEmpty());
    // The administrator intro is set from the AdminPin flag whatever step is shown, so it is
    // already right when that page comes up.
    adminIntro_->setText(QString::fromLatin1(saved_[AdminPin] ? kAdminPinSaved : kAdminPinNote));
    deactivateButton_->setVisible(!saved_[CashierPin]);
    // The administrator PIN is the one step that cannot be left as it is.
    skipButton_->setVisible(step_ != AdminPin || saved_[AdminPin]);
}

void SetupGuide::advance() {
    // Past the last step the guide ends by emitting finished with the administrator's id; the
    // screen itself is left as it is.
    if (int(step_) + 1 >= stepCount()) {
        emit finished(adminId_);
        return;
    }
    showStep(Step(int(step_) + 1));
}

void SetupGuide::back() {
    if (step_ == ShopDetails) return;
    showStep(Step(int(step_) - 1));
}

void SetupGuide::skip() {
    // Keeps the same rule the hidden Skip button shows: an administrator PIN that was never saved
    // cannot be skipped.
    if (step_ == AdminPin && !saved_[AdminPin]) return;
    advance();
}

void SetupGuide::next() {
    clearErrors();
    bool done = false;
    switch (step_) {
        case ShopDetails:
            done = confirmShop();
            break;
        case Rates:
            done = confirmRates();
            break;
        case AdminPin:
            done = confirmAdminPin();
            break;
        case CashierPin:
            done = confirmCashierPin();
            break;
    }
    // A refused step stays where it is, with its field errors showing.
    if (!done) return;
    // Saved is what the store now holds: a step confirmed with nothing in it is not.
    if (!write([this] { readProgress(); })) return;
    advance();
}

// Runs a store action and turns any std::exception into the "Not saved:" line under the card;
// callers stop when it returns false.
bool SetupGuide::write(const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        failure_->setText(QStringLiteral("Not saved: ") + QString::fromUtf8(e.what()));
        failure_->show();
        return false;
    }
}

bool SetupGuide::confirmShop() {
    // As the settings screen saves them: trimmed, the default name when none is given, and the
    // contact line and logo kept.
    return write([this] {
        auto& store = DatabaseHelper::instance();
        BusinessSettings details = store.getBusinessSettings();
        details.businessName = name_->text().trimmed();
        if (details.businessName.isEmpty()) details.businessName = QStringLiteral("Kestrava");
        details.address = address_->text().trimmed();
        details.phone = phone_->text().trimmed();
        // The details and the approvals flag are committed together in one transaction.
        DatabaseHelper::Transaction tx(store);
        store.saveBusinessSettings(details);
        own_settings::setApprovalsRequired(store, approvals_->isChecked());
        tx.commit();
    });
}

bool SetupGuide::confirmRates() {
    std::optional<double> zar;
    std::optional<double> zig;
    // ok gathers the result over both fields, so each bad field shows its own message before the
    // step returns.
    bool ok = true;
    const auto fields = {std::tuple{zar_, &zar, QStringLiteral("ZAR")},
                         std::tuple{zig_, &zig, QStringLiteral("ZiG")}};
    for (const auto& [field, value, currency] : fields) {
        // An empty field leaves its optional empty, so that rate is not written.
        if (field->text().trimmed().isEmpty()) continue;
        // The same rule as the Rates screen's "Set rate" dialog.
        const RateInputCheck check = checkRateInput(currency, field->text());
        *value = check.value;
        if (!check.value) {
            setFieldError(field, check.error);
            ok = false;
        }
    }
    if (!ok) return false;
    // A slipped decimal point is asked about before anything is written, as on the Rates screen.
    RatesMap stored;
    // The stored rates are read once for the comparisons below; a read failure stops the step with
    // the failure line shown.
    if (!write([&] { stored = DatabaseHelper::instance().ratesMap(); })) return false;
    for (const auto& [field, value, currency] : fields) {
        if (!*value) continue;
        const auto question = unusualRateQuestion(currency, **value, stored.value(currency));
        // A declined question leaves both rates unwritten and selects the field for retyping.
        if (question && !confirmUnusualRate(this, *question)) {
            field->selectAll();
            field->setFocus();
            return false;
        }
    }
    // Only the rates that were given are written, both in one transaction.
    return write([&] {
        auto& store = DatabaseHelper::instance();
        auto tx = store.transaction();
        if (zar) store.setRate(QStringLiteral("ZAR"), *zar);
        if (zig) store.setRate(QStringLiteral("ZiG"), *zig);
        tx.commit();
    });
}

// Shared by both PIN steps. The PIN is first checked against the rules and the store, then the
// repeat must match, then it is written. setAccountPin's own verdict is checked again, and the
// fields are cleared only on success.
bool SetupGuide::confirmNewPin(std::int64_t accountId, QLineEdit* pinField,
                               QLineEdit* againField) {
    // Both fields are trimmed before the comparison, so surrounding spaces are ignored.
    const QString pin = pinField->text().trimmed();
    auto& store = DatabaseHelper::instance();
    NewPinCheck check = NewPinCheck::Ok;
    if (!write([&] { check = checkNewPin(store, pin, accountId); })) return false;
    if (check != NewPinCheck::Ok) {
        setFieldError(pinField, newPinRefusal(check));
        return false;
    }
    // The repeat is compared only after the PIN itself passes, so one error shows at a time.
    if (againField->text().trimmed() != pin) {
        setFieldError(againField, QStringLiteral("The two PINs differ"));
        return false;
    }
    if (!write([&] { check = setAccountPin(store, accountId, pin); })) return false;
    if (check != NewPinCheck::Ok) {
        setFieldError(pinField, newPinRefusal(check));
        return false;
    }
    // Clearing means a later return to this step with empty fields passes the empty-field check
    // and keeps the saved PIN.
    pinField->clear();
    againField->clear();
    return true;
}

bool SetupGuide::confirmAdminPin() {
    // Saved before: empty fields keep it, as Skip does.
    if (saved_[AdminPin] && adminPin_->text().trimmed().isEmpty() &&
        adminPinAgain_->text().trimmed().isEmpty())
        return true;
    return confirmNewPin(adminId_, adminPin_, adminPinAgain_);
}

bool SetupGuide::confirmCashierPin() {
    // Without a cashier on the initial PIN there is nothing to do, and the step passes.
    if (!cashier_ || !cashier_->id) return true;
    if (saved_[CashierPin] && cashierPin_->text().trimmed().isEmpty() &&
        cashierPinAgain_->text().trimmed().isEmpty())
        return true;
    if (!confirmNewPin(*cashier_->id, cashierPin_, cashierPinAgain_)) return false;
    // A new PIN after a deactivation clears the switched-off flag, so the saved note speaks of the
    // PIN instead.
    cashierSwitchedOff_ = false;
    return true;
}

void SetupGuide::deactivateCashier() {
    // Acts only on the cashier step with a known cashier id.
    if (step_ != CashierPin || !cashier_ || !cashier_->id) return;
    clearErrors();
    // The account is switched off; its PIN is not changed.
    if (!write([&] { DatabaseHelper::instance().setCashierActive(*cashier_->id, false); })) return;
    cashierSwitchedOff_ = true;
    // Marked saved here directly, without readProgress; the switched-off flag keeps the step saved
    // on later reads even though the account may still carry the initial PIN.
    saved_[CashierPin] = true;
    advance();
}

}  // namespace kestrava
