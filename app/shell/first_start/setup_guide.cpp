#include "app/shell/first_start/setup_guide.h"
#include "app/utils/money.h"

#include "app/db/database_helper.h"
#include "app/screens/settings/admin_rates_screen.h"
#include "app/ui/widgets/form_field.h"
#include "app/services/access/admin_pin.h"
#include "app/services/access/first_start.h"
#include "app/ui/guard.h"
#include "app/ui/navigation.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/widgets/widgets.h"
#include "app/utils/pin_rules.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeySequence>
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

constexpr int kColumnWidth = 560;
const char* const kPinInUse = "That PIN is already in use by another account";
const char* const kNotInitial = "Choose a PIN other than the initial one";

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
    auto* col = new QVBoxLayout(page);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    return col;
}

}  // namespace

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
    page->addStretch(1);
    page->addWidget(column, 100);
    page->addStretch(1);

    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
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

    auto* card = new QFrame(column);
    card->setObjectName(QStringLiteral("guideCard"));
    card->setStyleSheet(
        QStringLiteral("#guideCard { background: %1; border: 1px solid %2; border-radius: 14px; }")
            .arg(pos::cssColour(pos::kCard), pos::cssColour(pos::kBorder)));
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setContentsMargins(20, 16, 20, 16);
    pages_ = new QStackedWidget(card);
    pages_->addWidget(buildShopPage());
    pages_->addWidget(buildRatesPage());
    pages_->addWidget(buildAdminPinPage());
    pages_->addWidget(buildCashierPage());
    cardLayout->addWidget(pages_);
    col->addWidget(card);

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
    for (QLineEdit* f :
         {name_, address_, phone_, zar_, zig_, adminPin_, adminPinAgain_, cashierPin_})
        connect(f, &QLineEdit::returnPressed, this, guarded(this, [this] { next(); }));
    auto* backKey = new QShortcut(QKeySequence::Back, this);
    backKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(backKey, &QShortcut::activated, this, guarded(this, [this] { back(); }));
    auto* nextKey = new QShortcut(QKeySequence::Forward, this);
    nextKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(nextKey, &QShortcut::activated, this, guarded(this, [this] { next(); }));

    showStep(ShopDetails);
    runGuarded(this, [this] { loadData(); });
}

QWidget* SetupGuide::labelled(QLineEdit* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(2);
    col->addWidget(withCaption(field, box));
    auto* error = makeLabel(QString(), "error", box);
    error->setObjectName(field->objectName() + QStringLiteral("Error"));
    error->hide();
    col->addWidget(error);
    errors_.insert(field, error);
    return box;
}

void SetupGuide::setFieldError(QLineEdit* field, const QString& message) {
    QLabel* error = errors_.value(field);
    if (!error) return;
    error->setText(message);
    error->setVisible(!message.isEmpty());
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
    col->addWidget(makeNote(QStringLiteral("Your shop's name, address and phone, as they are "
                                           "printed at the top of every receipt."),
                            page));
    name_ = makeFormField(QStringLiteral("Business name"), "guideBusinessName", page);
    address_ = makeFormField(QStringLiteral("Address"), "guideAddress", page);
    phone_ = makeFormField(QStringLiteral("Phone"), "guidePhone", page);
    for (QLineEdit* f : {name_, address_, phone_}) col->addWidget(labelled(f, page));
    return page;
}

QWidget* SetupGuide::buildRatesPage() {
    auto* page = new QWidget;
    auto* col = stepColumn(page);
    col->addWidget(makeNote(QStringLiteral("How many rand and how many ZiG make one US dollar. "
                                           "A field left empty keeps its rate."),
                            page));
    zar_ = makeFormField(QStringLiteral("South African Rand (ZAR), e.g. 18.50"), "guideZarRate", page);
    zig_ = makeFormField(QStringLiteral("Zimbabwe Gold (ZiG), e.g. 26.80"), "guideZigRate", page);
    for (QLineEdit* f : {zar_, zig_}) {
        f->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        col->addWidget(labelled(f, page));
    }
    return page;
}

QWidget* SetupGuide::buildAdminPinPage() {
    auto* page = new QWidget;
    auto* col = stepColumn(page);
    col->addWidget(makeNote(QStringLiteral("The initial administrator PIN is printed in the "
                                           "program's instructions, so anyone could open the "
                                           "books with it. Choose your own."),
                            page));
    adminPin_ = makePinField(QStringLiteral("New 4-digit PIN"), "guideAdminPin", page);
    adminPinAgain_ =
        makePinField(QStringLiteral("Type the new PIN again"), "guideAdminPinAgain", page);
    for (QLineEdit* f : {adminPin_, adminPinAgain_}) col->addWidget(labelled(f, page));
    return page;
}

QWidget* SetupGuide::buildCashierPage() {
    auto* page = new QWidget;
    auto* col = stepColumn(page);
    cashierIntro_ = makeNote(QString(), page);
    cashierIntro_->setObjectName(QStringLiteral("guideCashierIntro"));
    col->addWidget(cashierIntro_);
    cashierPin_ = makePinField(QStringLiteral("New 4-digit PIN"), "guideCashierPin", page);
    col->addWidget(labelled(cashierPin_, page));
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
    for (const ExchangeRate& r : store.getRates()) {
        // A new database's 1.0 is a placeholder, not a rate anyone set.
        const QString shown = r.rate == 1.0 ? QString() : twoDecimals(r.rate);
        if (r.currency == QLatin1String("ZAR")) zar_->setText(shown);
        if (r.currency == QLatin1String("ZiG")) zig_->setText(shown);
    }
    cashier_.reset();
    for (const InitialPinAccount& a : accountsOnInitialPin(store)) {
        if (a.admin) continue;
        cashier_ = a.user;
        break;
    }
    if (cashier_) {
        cashierIntro_->setText(
            QStringLiteral("%1 still signs in with the initial cashier PIN. Give the account a "
                           "PIN of its own, or switch it off if nobody uses it.")
                .arg(cashier_->name));
        deactivateButton_->setText(QStringLiteral("Deactivate ") + cashier_->name);
    }
    showStep(step_);
}

void SetupGuide::showStep(Step step) {
    step_ = step;
    clearErrors();
    pages_->setCurrentIndex(step);
    static const char* const titles[] = {"Your shop", "Exchange rates", "Administrator PIN",
                                         "Cashier PIN"};
    progress_->setText(QStringLiteral("STEP %1 OF %2 · %3")
                           .arg(int(step) + 1)
                           .arg(stepCount())
                           .arg(QString::fromLatin1(titles[step]).toUpper()));
    backButton_->setEnabled(step != ShopDetails);
    // The administrator PIN is the one step that cannot be left as it is.
    skipButton_->setVisible(step != AdminPin);
    const bool last = int(step) + 1 == stepCount();
    nextButton_->setText(last ? QStringLiteral("Finish") : QStringLiteral("Next"));
    QLineEdit* first[] = {name_, zar_, adminPin_, cashierPin_};
    // Focus follows once the page is up; a hidden field cannot take it.
    QTimer::singleShot(0, first[step], [f = first[step]] { f->setFocus(); });
}

void SetupGuide::advance() {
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
    if (step_ == AdminPin) return;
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
    if (done) advance();
}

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
        store.saveBusinessSettings(details);
    });
}

bool SetupGuide::confirmRates() {
    std::optional<double> zar;
    std::optional<double> zig;
    bool ok = true;
    const auto fields = {std::tuple{zar_, &zar, QStringLiteral("ZAR")},
                         std::tuple{zig_, &zig, QStringLiteral("ZiG")}};
    for (const auto& [field, value, currency] : fields) {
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
    return write([&] {
        auto& store = DatabaseHelper::instance();
        if (zar) store.setRate(QStringLiteral("ZAR"), *zar);
        if (zig) store.setRate(QStringLiteral("ZiG"), *zig);
    });
}

bool SetupGuide::confirmAdminPin() {
    const QString pin = adminPin_->text().trimmed();
    if (!isFourDigitPin(pin)) {
        setFieldError(adminPin_, QStringLiteral("Enter exactly 4 digits"));
        return false;
    }
    if (isInitialPin(pin)) {
        setFieldError(adminPin_, QString::fromLatin1(kNotInitial));
        return false;
    }
    if (adminPinAgain_->text().trimmed() != pin) {
        setFieldError(adminPinAgain_, QStringLiteral("The two PINs differ"));
        return false;
    }
    AdminPinResult result = AdminPinResult::InUse;
    if (!write([&] { result = setAdministratorPin(DatabaseHelper::instance(), adminId_, pin); }))
        return false;
    if (result != AdminPinResult::Saved) {
        setFieldError(adminPin_, QString::fromLatin1(kPinInUse));
        return false;
    }
    adminPin_->clear();
    adminPinAgain_->clear();
    return true;
}

bool SetupGuide::confirmCashierPin() {
    if (!cashier_ || !cashier_->id) return true;
    const QString pin = cashierPin_->text().trimmed();
    if (!isFourDigitPin(pin)) {
        setFieldError(cashierPin_, QStringLiteral("Enter exactly 4 digits"));
        return false;
    }
    if (isInitialPin(pin)) {
        setFieldError(cashierPin_, QString::fromLatin1(kNotInitial));
        return false;
    }
    bool saved = false;
    if (!write([&] { saved = DatabaseHelper::instance().updatePinHash(*cashier_->id, pin); }))
        return false;
    if (!saved) {
        setFieldError(cashierPin_, QString::fromLatin1(kPinInUse));
        return false;
    }
    cashierPin_->clear();
    return true;
}

void SetupGuide::deactivateCashier() {
    if (step_ != CashierPin || !cashier_ || !cashier_->id) return;
    clearErrors();
    if (!write([&] { DatabaseHelper::instance().setCashierActive(*cashier_->id, false); })) return;
    advance();
}

}  // namespace kestrava
