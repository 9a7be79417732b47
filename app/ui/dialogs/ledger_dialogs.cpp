/*
 * Implements the ledger entry dialog and the contact dialog, plus the prompt functions that run
 * them modally. LedgerEntryDialog only gathers raw text, the currency and the dates. At confirm it
 * hands them to checkLedgerEntry with the rates, the options and the current time, shows the
 * returned per-field errors and accepts only when a value comes back. ContactDialog only insists
 * on a non-empty trimmed name. promptNewCustomer chains the contact dialog into the store's
 * insertCustomer. The anonymous-namespace helpers share the error labels, the field outlines, the
 * calendar icon and the Cancel/confirm row between both dialogs.
 */
#include "app/ui/dialogs/ledger_dialogs.h"

#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/widgets/amount_currency_row.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrava {

namespace {

// The local calendar day of clockNowMs(), the same clock confirm() passes to checkLedgerEntry, so
// the date limits and the check agree on what today is.
QDate today() { return localDate(clockNowMs()); }

// A small calendar drawn in the text colour; with `withDot`, the event (pay-by) form.
QIcon calendarIcon(const QColor& colour, bool withDot) {
    // The canvas is 36×36 px: a rounded frame, a header line at y=15 and two ring posts. The fill
    // is then either one 7 px square for the pay-by form or a 3×2 grid of day cells at x = 9, 16,
    // 23 and y = 18, 24.
    QPixmap pm(36, 36);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(colour, 2.5));
    p.setBrush(Qt::NoBrush);
    p.drawRoundedRect(QRectF(5, 8, 26, 23), 3, 3);
    p.drawLine(QPointF(5, 15), QPointF(31, 15));
    p.drawLine(QPointF(12, 4), QPointF(12, 10));
    p.drawLine(QPointF(24, 4), QPointF(24, 10));
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    if (withDot) {
        p.drawRect(QRectF(20, 20, 7, 7));
    } else {
        for (int row = 0; row < 2; ++row)
            for (int col = 0; col < 3; ++col) p.drawRect(QRectF(9 + col * 7, 18 + row * 6, 4, 3));
    }
    return QIcon(pm);
}

QLabel* errorLabel(QWidget* parent, const QString& name) {
    auto* label = new QLabel(parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setProperty("role", QStringLiteral("error"));
    // The label starts hidden and takes no space until setError gives it text.
    label->hide();
    return label;
}

// An empty text clears and hides the label, so showErrors can pass every field's message on each
// confirm and stale errors disappear.
void setError(QLabel* label, const QString& text) {
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

// A field's outline turns to the error colour while it has an error.
void markField(QWidget* field, bool bad) {
    // A good field gets an empty style sheet, which also drops any other style sheet set directly
    // on that widget.
    field->setStyleSheet(bad ? QStringLiteral("border: 1px solid %1;").arg(AppTheme::error().name())
                             : QString());
}

// A tappable line rather than a call to action.
QString dateButtonStyle() {
    return QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2;"
                          " border-radius: 8px; text-align: left; padding: 8px 10px;"
                          " font-weight: normal; }"
                          "QPushButton:hover { border-color: %3; }")
        .arg(AppTheme::text().name(), AppTheme::outline().name(), AppTheme::accent().name());
}


// The text "Cancel" and the default confirming button at the foot of a ledger dialog; returns
// the confirming one.
QPushButton* addButtonRow(QDialog* dialog, QBoxLayout* layout, const QString& label,
                          const QString& objectName) {
    // Only Cancel is connected here, to reject. The caller wires the returned confirming button,
    // which is the dialog default, so Enter in a single-line field confirms rather than cancels.
    layout->addSpacing(10);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    cancel->setAutoDefault(false);
    auto* confirm = new QPushButton(label, dialog);
    confirm->setObjectName(objectName);
    confirm->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return confirm;
}

}  // namespace

// --- entry dialog ---

LedgerEntryDialog::LedgerEntryDialog(QWidget* parent, const QString& descriptionHint,
                                     const RatesMap& rates, const QString& confirmLabel,
                                     const QString& title, const LedgerEntryOptions& options)
    : QDialog(parent), rates_(rates), options_(options), entryDate_(today()) {
    setObjectName(QStringLiteral("ledgerEntryDialog"));
    setWindowTitle(title);
    setMinimumWidth(440);
    // The icons are drawn in the palette's window-text colour so they match the surrounding text.
    const QColor text = palette().color(QPalette::WindowText);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(6);

    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("title"));
    heading->setWordWrap(true);
    heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    layout->addWidget(heading);
    layout->addSpacing(8);

    // Exactly one of descriptionLine_ and descriptionBox_ is created; descriptionText, showErrors
    // and the focus calls at the end rely on that.
    if (options.multilineDescription) {
        descriptionBox_ = new QPlainTextEdit(this);
        descriptionBox_->setObjectName(QStringLiteral("description"));
        descriptionBox_->setPlaceholderText(descriptionHint);
        descriptionBox_->setAccessibleName(descriptionHint);
        descriptionBox_->setTabChangesFocus(true);
        const int lineHeight = QFontMetrics(descriptionBox_->font()).lineSpacing();
        // The box is sized to three text lines plus 18 px for its frame and padding.
        descriptionBox_->setFixedHeight(3 * lineHeight + 18);
        layout->addWidget(descriptionBox_);
    } else {
        descriptionLine_ = new QLineEdit(this);
        descriptionLine_->setObjectName(QStringLiteral("description"));
        descriptionLine_->setPlaceholderText(descriptionHint);
        descriptionLine_->setAccessibleName(descriptionHint);
        layout->addWidget(descriptionLine_);
    }
    descriptionError_ = errorLabel(this, QStringLiteral("descriptionError"));
    layout->addWidget(descriptionError_);

    const AmountCurrencyRow money = makeAmountCurrencyRow(this, AmountRowAlignment::BothAtTop);
    amount_ = money.amount;
    amountError_ = money.amountError;
    currencyBox_ = money.currency;
    layout->addLayout(money.layout);
    connect(currencyBox_, &QComboBox::currentIndexChanged, this,
            &LedgerEntryDialog::currencyChosen);

    // paidNow_ and paidNowError_ stay null without askPaidNow, and currencyChosen, showErrors and
    // confirm all test paidNow_ before using either.
    if (options.askPaidNow) {
        paidNow_ = new QLineEdit(this);
        paidNow_->setObjectName(QStringLiteral("paidNow"));
        paidNow_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        layout->addWidget(paidNow_);
        paidNowError_ = errorLabel(this, QStringLiteral("paidNowError"));
        layout->addWidget(paidNowError_);
    }

    dateButton_ = new QPushButton(this);
    dateButton_->setObjectName(QStringLiteral("entryDate"));
    dateButton_->setFlat(true);
    dateButton_->setIcon(calendarIcon(text, false));
    dateButton_->setStyleSheet(dateButtonStyle());
    layout->addWidget(dateButton_);
    connect(dateButton_, &QPushButton::clicked, this, &LedgerEntryDialog::pickEntryDate);

    // Without askDueDate both due widgets stay null, and setDueDay returns right after storing the
    // day.
    if (options.askDueDate) {
        auto* dueRow = new QHBoxLayout;
        dueButton_ = new QPushButton(this);
        dueButton_->setObjectName(QStringLiteral("dueDate"));
        dueButton_->setFlat(true);
        dueButton_->setIcon(calendarIcon(text, true));
        dueButton_->setStyleSheet(dateButtonStyle());
        dueRow->addWidget(dueButton_, 1);
        clearDue_ = new QToolButton(this);
        clearDue_->setObjectName(QStringLiteral("clearDueDate"));
        clearDue_->setText(QStringLiteral("\u00D7"));
        clearDue_->setAccessibleName(QStringLiteral("Clear pay-by date"));
        clearDue_->setToolTip(QStringLiteral("Clear pay-by date"));
        clearDue_->setAutoRaise(true);
        clearDue_->setFixedSize(36, 36);
        dueRow->addWidget(clearDue_);
        layout->addLayout(dueRow);
        connect(dueButton_, &QPushButton::clicked, this, &LedgerEntryDialog::pickDueDate);
        connect(clearDue_, &QToolButton::clicked, this, [this] { setDueDay(std::nullopt); });
    }

    auto* confirmButton = addButtonRow(this, layout, confirmLabel, QStringLiteral("confirm"));
    connect(confirmButton, &QPushButton::clicked, this, &LedgerEntryDialog::confirm);

    // These calls come last because they write into the widgets built above. Index 0 takes the
    // first currency offered and sets the paid-now hint, setEntryDate labels the date button, and
    // setDueDay shows "not set" and hides the clear button.
    currencyChosen(0);
    setEntryDate(entryDate_);
    setDueDay(std::nullopt);
    if (descriptionLine_) descriptionLine_->setFocus();
    if (descriptionBox_) descriptionBox_->setFocus();
}

void LedgerEntryDialog::currencyChosen(int index) {
    // A choice of nothing keeps the current currency.
    if (index >= 0) currency_ = currencyBox_->itemText(index);
    if (paidNow_) {
        // The hint names the currency the amount is in, for example "Paid now (USD) — leave empty
        // if none".
        const QString hint =
            QStringLiteral("Paid now (%1) \u2014 leave empty if none").arg(currency_);
        paidNow_->setPlaceholderText(hint);
        paidNow_->setAccessibleName(hint);
    }
}

void LedgerEntryDialog::setEntryDate(const QDate& day) {
    entryDate_ = day;
    // The day is labelled through ledgerDate on its local-midnight milliseconds, the same form in
    // which dates are stored.
    dateButton_->setText(QStringLiteral("Date: ") + ledgerDate(localMidnightMs(day)));
}

void LedgerEntryDialog::setDueDay(const std::optional<QDate>& day) {
    dueDay_ = day;
    if (!dueButton_) return;
    dueButton_->setText(day ? QStringLiteral("Pay by: ") + ledgerDate(localMidnightMs(*day))
                            : QStringLiteral("Pay by: not set (optional)"));
    // The × button is only visible while a pay-by date is set.
    clearDue_->setVisible(day.has_value());
}

void LedgerEntryDialog::pickEntryDate() {
    const QDate now = today();
    // Entry dates run from 2000-01-01 to today and open on the current entry date. A dismissed
    // picker returns nothing and the date stays.
    if (auto day = pickDate(this, QStringLiteral("Date"), QDate(2000, 1, 1), now, entryDate_))
        setEntryDate(*day);
}

void LedgerEntryDialog::pickDueDate() {
    const QDate now = today();
    // Pay-by dates run from today up to 3650 days ahead and open on today + 7 days.
    if (auto day = pickDate(this, QStringLiteral("Pay by"), now, now.addDays(3650), now.addDays(7)))
        setDueDay(*day);
}

QString LedgerEntryDialog::descriptionText() const {
    // This relies on exactly one description widget existing.
    return descriptionLine_ ? descriptionLine_->text() : descriptionBox_->toPlainText();
}

void LedgerEntryDialog::showErrors(const LedgerEntryErrors& errors) {
    setError(descriptionError_, errors.description);
    // Both branches are cast to QWidget* so the conditional has a single type.
    QWidget* description = descriptionLine_ ? static_cast<QWidget*>(descriptionLine_)
                                            : static_cast<QWidget*>(descriptionBox_);
    markField(description, !errors.description.isEmpty());
    setError(amountError_, errors.amount);
    markField(amount_, !errors.amount.isEmpty());
    if (paidNow_) {
        setError(paidNowError_, errors.paidNow);
        markField(paidNow_, !errors.paidNow.isEmpty());
    }
}

void LedgerEntryDialog::confirm() {
    // Raw texts are passed unparsed; parsing, currency conversion at rates_ and the date rules all
    // live in checkLedgerEntry.
    LedgerEntryFields fields;
    fields.description = descriptionText();
    fields.amount = amount_->text();
    fields.paidNow = paidNow_ ? paidNow_->text() : QString();
    fields.currency = currency_;
    fields.entryDate = entryDate_;
    fields.dueDay = dueDay_;
    const LedgerEntryCheck check = checkLedgerEntry(fields, rates_, options_, clockNowMs());
    // Errors are shown before the value test, so a valid confirm also clears every earlier
    // message.
    showErrors(check.errors);
    if (!check.value) return;
    value_ = check.value;
    accept();
}

std::optional<LedgerEntryInput> showLedgerEntryDialog(QWidget* context,
                                                      const QString& descriptionHint,
                                                      const RatesMap& rates,
                                                      const QString& confirmLabel,
                                                      const QString& title,
                                                      const LedgerEntryOptions& options) {
    LedgerEntryDialog dialog(context, descriptionHint, rates, confirmLabel, title, options);
    // value_ is set right before accept(), so an accepted dialog always has a value to return.
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.value();
}

// --- contact dialog ---

ContactDialog::ContactDialog(QWidget* parent, const QString& title, const ContactInitial& initial,
                             const QString& notesHint)
    : QDialog(parent) {
    setObjectName(QStringLiteral("contactDialog"));
    setWindowTitle(title);
    setMinimumWidth(420);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(6);

    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("title"));
    heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    layout->addWidget(heading);
    layout->addSpacing(8);

    name_ = new QLineEdit(initial.initialName, this);
    name_->setObjectName(QStringLiteral("name"));
    name_->setPlaceholderText(QStringLiteral("Name"));
    name_->setAccessibleName(QStringLiteral("Name"));
    layout->addWidget(name_);
    nameError_ = errorLabel(this, QStringLiteral("nameError"));
    layout->addWidget(nameError_);

    phone_ = new QLineEdit(initial.initialPhone, this);
    phone_->setObjectName(QStringLiteral("phone"));
    phone_->setPlaceholderText(QStringLiteral("Phone (optional)"));
    phone_->setAccessibleName(QStringLiteral("Phone (optional)"));
    phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    layout->addWidget(phone_);

    notes_ = new QPlainTextEdit(initial.initialNotes, this);
    notes_->setObjectName(QStringLiteral("notes"));
    const QString hint = notesHint.isEmpty()
                             ? QStringLiteral("Notes \u2014 address, what they buy\u2026 (optional)")
                             : notesHint;
    notes_->setPlaceholderText(hint);
    notes_->setAccessibleName(hint);
    notes_->setTabChangesFocus(true);
    // The notes box is sized to two text lines plus 18 px.
    notes_->setFixedHeight(2 * QFontMetrics(notes_->font()).lineSpacing() + 18);
    layout->addWidget(notes_);

    auto* saveButton =
        addButtonRow(this, layout, QStringLiteral("Save"), QStringLiteral("save"));
    connect(saveButton, &QPushButton::clicked, this, &ContactDialog::save);

    name_->setFocus();
}

void ContactDialog::save() {
    const QString name = name_->text().trimmed();
    // A whitespace-only name counts as empty and keeps the dialog open.
    if (name.isEmpty()) {
        setError(nameError_, QStringLiteral("Enter a name"));
        markField(name_, true);
        return;
    }
    // Phone and notes are trimmed like the name but may end up empty.
    value_ = ContactInput{name, phone_->text().trimmed(), notes_->toPlainText().trimmed()};
    accept();
}

QString supplierNotesHint() {
    return QStringLiteral("Notes \u2014 address, what they supply\u2026 (optional)");
}

std::optional<ContactInput> promptContactDetails(QWidget* context, const QString& title,
                                                 const ContactInitial& initial,
                                                 const QString& notesHint) {
    ContactDialog dialog(context, title, initial, notesHint);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.value();
}

std::optional<Customer> promptNewCustomer(QWidget* context, DatabaseHelper& store) {
    const std::optional<ContactInput> input =
        promptContactDetails(context, QStringLiteral("New Customer"));
    if (!input) return std::nullopt;
    Customer customer;
    customer.name = input->name;
    customer.phone = input->phone;
    customer.notes = input->notes;
    // The creation time is taken from the same clock as the ledger checks, and the id filled in is
    // whatever insertCustomer returns.
    customer.createdAt = clockNowMs();
    customer.id = store.insertCustomer(customer);
    return customer;
}

std::optional<Customer> promptNewCustomer(QWidget* context) {
    // The shared DatabaseHelper instance is used, for callers that have no store of their own.
    return promptNewCustomer(context, DatabaseHelper::instance());
}

}  // namespace kestrava
