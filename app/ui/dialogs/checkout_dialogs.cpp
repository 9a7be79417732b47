/*
 * Checkout dialogs: choosing the payment method, entering cash received with live change, entering
 * an EcoCash approval code, picking a credit customer with an optional pay-by date, and offering
 * the receipt once the sale is done. Each prompt function builds its dialog on the stack, runs it
 * modally and reads the result only when it was accepted, so callers get std::nullopt for any
 * cancel. The input dialogs validate in a confirm slot that shows an inline error and returns
 * early, and call accept() only after storing the value. Helpers in the anonymous namespace give
 * all of them a shared error label, button style and Cancel row.
 */
#include "app/ui/dialogs/checkout_dialogs.h"

#include "app/models/sale_record.h"
#include "app/services/checkout_service.h"
#include "app/ui/guard.h"
#include "app/ui/snackbar.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/widgets/widgets.h"
#include "app/utils/ecocash_validator.h"
#include "app/utils/money.h"

#include <QCalendarWidget>
#include <QCommandLinkButton>
#include <QDialogButtonBox>
#include <QFontDatabase>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QPainter>
#include <QRegularExpression>
#include <QStyledItemDelegate>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace kestrava {

namespace {

// The label starts hidden; setError shows it only while its text is non-empty, so passing an empty
// string both clears and hides it.
QLabel* errorLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("errorText"));
    label->setStyleSheet(QStringLiteral("color: %1;").arg(pos::cssColour(pos::kRed)));
    label->setVisible(false);
    return label;
}

void setError(QLabel* label, const QString& text) {
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

// Auto-default is turned off so a focused button never becomes the default, leaving Enter to the
// handlers each dialog connects. The object name is the caption, and non-primary buttons get the
// "text" variant property for the stylesheet to match.
QPushButton* dialogButton(const QString& text, QWidget* parent, bool primary = false) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(text);
    b->setMinimumHeight(34);
    b->setAutoDefault(false);
    if (!primary) b->setProperty("variant", "text");
    return b;
}

// The "Cancel" and primary buttons at the foot of a dialog; returns the primary one.
QPushButton* addCancelRow(QDialog* dialog, QVBoxLayout* layout, const QString& primaryText) {
    // The stretch pushes both buttons to the right; only Cancel is wired here, so each caller
    // connects the returned primary button to its own confirm step.
    auto* buttons = new QHBoxLayout;
    auto* cancel = dialogButton(QStringLiteral("Cancel"), dialog);
    auto* primary = dialogButton(primaryText, dialog, true);
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(primary);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    return primary;
}

// Item data role holding the "owes $…" text; an empty or absent value means the row draws only the
// name and is one line shorter.
constexpr int kOwesRole = Qt::UserRole + 1;

// A customer row of the credit picker: the name in the text colour and, under it, what the
// customer owes in orange. The selected row is filled and outlined in the accent colour.
class CustomerRowDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Height is 16 px of padding plus one text line, plus a second line and a 2 px gap when the
    // customer owes: with a 15 px line that is 31 or 48. Width 0 leaves the width to the view.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const int line = option.fontMetrics.height();
        const bool owes = !index.data(kOwesRole).toString().isEmpty();
        return QSize(0, 16 + line + (owes ? line + 2 : 0));
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        // The row is inset 1 px; the selected fill is inset once more so its 2 px pen stays inside
        // the item rectangle.
        const QRectF row = QRectF(option.rect).adjusted(1, 1, -1, -1);
        const bool selected = option.state & QStyle::State_Selected;
        if (selected) {
            painter->setPen(QPen(pos::kAccent, 2));
            painter->setBrush(pos::selectedFill());
            painter->drawRoundedRect(row.adjusted(1, 1, -1, -1), 8, 8);
        } else if (option.state & QStyle::State_MouseOver) {
            painter->setPen(Qt::NoPen);
            painter->setBrush(pos::blend(pos::kCardRaised, pos::kText, 0.05));
            painter->drawRoundedRect(row, 8, 8);
        }
        // Keyboard focus is drawn as a dashed outline over either fill, so focus and selection can
        // be told apart.
        if (option.state & QStyle::State_HasFocus) {
            painter->setPen(QPen(AppTheme::secondary(), 1.5, Qt::DashLine));
            painter->setBrush(Qt::NoBrush);
            painter->drawRoundedRect(row, 8, 8);
        }
        // Text sits 10 px in from the sides and 7 px down, inside the 16 px of padding that
        // sizeHint reserved.
        const QRectF text = row.adjusted(10, 7, -10, -7);
        const int line = option.fontMetrics.height();
        QFont nameFont = option.font;
        // Only the selected name is bold; elision measures with nameFont so a bold name is still
        // cut to the text width with an ellipsis.
        nameFont.setBold(selected);
        painter->setFont(nameFont);
        painter->setPen(pos::kText);
        painter->drawText(QRectF(text.left(), text.top(), text.width(), line), Qt::AlignLeft | Qt::AlignVCenter,
                          QFontMetrics(nameFont).elidedText(index.data(Qt::DisplayRole).toString(),
                                                            Qt::ElideRight, int(text.width())));
        const QString owes = index.data(kOwesRole).toString();
        if (!owes.isEmpty()) {
            painter->setFont(option.font);
            painter->setPen(pos::kOrange);
            // The owed line sits one line height plus 2 px below the name, matching the extra
            // height sizeHint added.
            painter->drawText(QRectF(text.left(), text.top() + line + 2, text.width(), line),
                              Qt::AlignLeft | Qt::AlignVCenter, owes);
        }
        painter->restore();
    }
};

}  // namespace

// --- Payment Method ---

std::optional<QString> choosePaymentMethod(QWidget* parent) {
    // Each tile's click stores its payment code and accepts; Cancel rejects.
    QDialog dialog(parent);
    dialog.setWindowTitle(QStringLiteral("Payment Method"));
    dialog.setMinimumWidth(440);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Payment Method"), &dialog);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    layout->addWidget(title);
    // Captured by reference in the tile lambdas; it stays empty unless a tile was clicked.
    QString chosen;
    struct Row {
        const char* code;
        QString text;
        QString detail;
        QString glyph;
    };
    const Row rows[] = {
        {kPaymentCash, QStringLiteral("Cash"), QString(), QStringLiteral("$")},
        {kPaymentEcoCash, QStringLiteral("EcoCash"), QString(), QStringLiteral("\u260E")},
        {kPaymentCredit, QStringLiteral("On Credit"),
         QStringLiteral("Customer pays later \u00B7 this device only"), QStringLiteral("\u2261")},
    };
    for (const Row& row : rows) {
        auto* b = new QCommandLinkButton(row.text, row.detail, &dialog);
        b->setObjectName(QString::fromLatin1(row.code));
        // The tile's object name is its payment code, the same string the dialog returns when it
        // is clicked.
        b->setIcon(pos::glyphIcon(row.glyph, pos::kAccent, 28, true));
        b->setIconSize(QSize(28, 28));
        // Enter on the focused tile chooses it, as a click does.
        b->setAutoDefault(true);
        const QString code = QString::fromLatin1(row.code);
        QObject::connect(b, &QAbstractButton::clicked, &dialog, [&dialog, &chosen, code] {
            chosen = code;
            dialog.accept();
        });
        layout->addWidget(b);
    }
    auto* buttons = new QHBoxLayout;
    auto* cancel = dialogButton(QStringLiteral("Cancel"), &dialog);
    buttons->addStretch();
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    // Nullopt both for a reject and for an accept with nothing chosen, so a caller only ever
    // receives one of the three codes.
    if (dialog.exec() != QDialog::Accepted || chosen.isEmpty()) return std::nullopt;
    return chosen;
}

// --- Cash Received ---

std::optional<double> parseAmount(const QString& text) {
    // Optional sign, digits with an optional point or a point-led fraction, and an optional
    // exponent: "12", "12.", ".5" and "1e3" match, while "1,000", "$5", "-" and the empty string
    // do not. The text is trimmed before matching.
    static const QRegularExpression pattern(
        QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    const QString t = text.trimmed();
    if (!pattern.match(t).hasMatch()) return std::nullopt;
    bool ok = false;
    const double value = t.toDouble(&ok);
    // Infinities, NaN and any magnitude above kMaxMoneyInput fail; "1e400" matches the pattern but
    // is stopped here. Negative values pass and are left to the callers to reject.
    if (!ok || !std::isfinite(value) || std::fabs(value) > kMaxMoneyInput) return std::nullopt;
    return value;
}

// The field drives the dialog: each edit calls refresh for live change, and Enter or Confirm calls
// confirm, which alone can accept.
CashReceivedDialog::CashReceivedDialog(double totalDue, const QString& currency, QWidget* parent)
    : QDialog(parent), totalDue_(totalDue), symbol_(currencySymbol(currency)) {
    setWindowTitle(QStringLiteral("Cash Received"));
    setMinimumWidth(380);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Cash Received"), this);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    layout->addWidget(title);
    auto* due = new QLabel(QStringLiteral("Total due: ") + symbol_ + QLatin1Char(' ') +
                               centsMoney(totalDue),
                           this);
    due->setObjectName(QStringLiteral("totalDue"));
    due->setStyleSheet(QStringLiteral("font-size: 15px;"));
    layout->addWidget(due);

    auto* fieldLabel =
        new QLabel(QStringLiteral("Amount received (") + currency + QLatin1Char(')'), this);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("amountField"));
    // Input method hint only; it does not restrict typing, so parseAmount still checks every
    // entry.
    field_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    field_->setMinimumHeight(34);
    fieldLabel->setBuddy(field_);
    layout->addWidget(fieldLabel);
    layout->addWidget(field_);
    error_ = errorLabel(this);
    layout->addWidget(error_);

    changePanel_ = new QFrame(this);
    changePanel_->setObjectName(QStringLiteral("changePanel"));
    auto* panelLayout = new QHBoxLayout(changePanel_);
    changeTitle_ = new QLabel(changePanel_);
    changeTitle_->setObjectName(QStringLiteral("changeTitle"));
    changeValue_ = new QLabel(changePanel_);
    changeValue_->setObjectName(QStringLiteral("changeValue"));
    panelLayout->addWidget(changeTitle_);
    panelLayout->addStretch();
    panelLayout->addWidget(changeValue_);
    // Hidden until the text parses to a non-negative amount.
    changePanel_->setVisible(false);
    layout->addWidget(changePanel_);

    auto* confirmButton = addCancelRow(this, layout, QStringLiteral("Confirm"));
    connect(confirmButton, &QPushButton::clicked, this, &CashReceivedDialog::confirm);
    connect(field_, &QLineEdit::returnPressed, this, &CashReceivedDialog::confirm);
    connect(field_, &QLineEdit::textChanged, this, &CashReceivedDialog::refresh);
    field_->setFocus();
}

namespace {
// Cash handed over is never below zero: "-5" is a slip of the key, not a shortfall.
const QString kNotAnAmount = QStringLiteral("Not a valid amount");
}  // namespace

// Runs on every keystroke. Text that does not parse only hides the panel, without an error, so
// half-typed input such as "-" is not flagged until confirm; a parsed negative amount is flagged
// at once.
void CashReceivedDialog::refresh() {
    setError(error_, QString());
    const std::optional<double> value = parseAmount(field_->text());
    const bool negative = value && *value < 0;
    changePanel_->setVisible(value && !negative);
    if (negative) setError(error_, kNotAnAmount);
    if (!value || negative) return;
    // Shown from the same cent figures that confirm() checks.
    const std::int64_t change = cashChangeCents(*value, totalDue_);
    // A negative change means a shortfall, shown in red under "AMOUNT SHORT BY" with its absolute
    // value, so -250 cents is shown as the text for 250; otherwise "CHANGE DUE" in the accent
    // colour.
    const bool short_ = change < 0;
    const QColor colour = short_ ? pos::kRed : pos::kAccent;
    changeTitle_->setText(short_ ? QStringLiteral("AMOUNT SHORT BY") : QStringLiteral("CHANGE DUE"));
    changeValue_->setText(symbol_ + QLatin1Char(' ') + centsText(std::llabs(change)));
    // The whole style is rebuilt each time so border, label colour and background, 15% of that
    // colour blended into the card, all switch together between short and change.
    changePanel_->setStyleSheet(
        QStringLiteral("QFrame#changePanel { border: 1px solid %1; border-radius: 6px; "
                       "background: %2; } QLabel { color: %1; font-weight: bold; }"
                       "QLabel#changeValue { font-size: 18px; }")
            .arg(pos::cssColour(colour), pos::cssColour(pos::blend(pos::kCard, colour, 0.15))));
}

// Checks in order: text parses, amount not negative, amount not below the total at cent precision.
// Each failure shows an error and keeps the dialog open.
void CashReceivedDialog::confirm() {
    const std::optional<double> value = parseAmount(field_->text());
    if (!value) {
        // parseAmount cannot say why text failed, so parseMoneyInput is asked again only to choose
        // the too-large message over "Enter an amount".
        const bool tooLarge = parseMoneyInput(field_->text()).error == MoneyInputError::TooLarge;
        setError(error_, tooLarge ? tooLargeMessage() : QStringLiteral("Enter an amount"));
        return;
    }
    if (*value < 0) {
        setError(error_, kNotAnAmount);
        return;
    }
    // At cents, as the total is shown: 3 x 1.10 is due as 3.30, and 3.30 pays it.
    if (toCents(*value) < toCents(totalDue_)) {
        setError(error_, QStringLiteral("Less than total due"));
        return;
    }
    // The typed value is kept as a double, not its cents, and promptCashTendered reads it through
    // amount() after exec returns.
    amount_ = *value;
    accept();
}

std::optional<double> promptCashTendered(QWidget* parent, double totalDue, const QString& currency) {
    CashReceivedDialog dialog(totalDue, currency, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.amount();
}

// --- EcoCash ---

EcoCashDialog::EcoCashDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("EcoCash Approval Code"));
    setMinimumWidth(380);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("EcoCash Approval Code"), this);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    layout->addWidget(title);
    field_ = new QLineEdit(this);
    field_->setObjectName(QStringLiteral("codeField"));
    field_->setPlaceholderText(QStringLiteral("MP260813.XXXX"));
    field_->setAccessibleName(QStringLiteral("EcoCash approval code"));
    // A hint only; the textEdited handler below does the capitalising.
    field_->setInputMethodHints(Qt::ImhUppercaseOnly);
    field_->setMinimumHeight(34);
    layout->addWidget(field_);
    error_ = errorLabel(this);
    layout->addWidget(error_);
    // Codes are upper case: capitalise as the cashier types.
    connect(field_, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString upper = text.toUpper();
        // Returning when already upper case stops a needless reset. setText emits textChanged but
        // not textEdited, so this handler does not run again on its own change.
        if (upper == text) return;
        // The cursor is restored after setText, which would put it at the end, so a character
        // typed mid-code keeps the cursor in place.
        const int pos = field_->cursorPosition();
        field_->setText(upper);
        field_->setCursorPosition(pos);
    });
    // Any change, typed or from the upper-casing, clears the last error.
    connect(field_, &QLineEdit::textChanged, this, [this] { setError(error_, QString()); });
    auto* confirmButton = addCancelRow(this, layout, QStringLiteral("Confirm"));
    connect(confirmButton, &QPushButton::clicked, this, &EcoCashDialog::confirm);
    connect(field_, &QLineEdit::returnPressed, this, &EcoCashDialog::confirm);
    field_->setFocus();
}

void EcoCashDialog::confirm() {
    // The code is normalised before the format check, and the normalised form is what is stored
    // and returned.
    const QString code = EcoCashValidator::normalize(field_->text());
    if (!EcoCashValidator::isValidFormat(code)) {
        setError(error_, QStringLiteral("Invalid code format"));
        return;
    }
    code_ = code;
    accept();
}

std::optional<QString> promptEcoCashCode(QWidget* parent) {
    EcoCashDialog dialog(parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.code();
}

// --- Credit customer picker ---

std::optional<std::int64_t> CreditChoice::dueDateMs() const {
    // No date gives no timestamp; otherwise the start of that day in local time, as milliseconds
    // since the epoch.
    if (!dueDate) return std::nullopt;
    return dueDate->startOfDay().toMSecsSinceEpoch();
}


// load_ supplies the summaries and is called again after a customer is added; when newCustomer_ is
// empty the New customer button does nothing; today_ anchors the pay-by date range.
CreditCustomerPicker::CreditCustomerPicker(LoadSummaries load, NewCustomer newCustomer, QDate today,
                                           QWidget* parent)
    : QDialog(parent), load_(std::move(load)), newCustomer_(std::move(newCustomer)), today_(today) {
    setWindowTitle(QStringLiteral("Sell on credit to\u2026"));
    setMinimumSize(460, 480);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    auto* title = new QLabel(QStringLiteral("Sell on credit to\u2026"), this);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    layout->addWidget(title);

    auto* searchRow = new QHBoxLayout;
    searchField_ = new QLineEdit(this);
    searchField_->setObjectName(QStringLiteral("customerSearch"));
    searchField_->setPlaceholderText(QStringLiteral("Search customers\u2026"));
    searchField_->setAccessibleName(QStringLiteral("Search customers"));
    searchField_->addAction(drawnIcon(IconKind::Search, pos::kMutedText, pos::kMutedText),
                            QLineEdit::LeadingPosition);
    searchField_->setMinimumHeight(42);
    searchRow->addWidget(searchField_, 1);
    auto* add = new QPushButton(pos::glyphIcon(QStringLiteral("+"), pos::kAccent),
                                QStringLiteral("New customer"), this);
    add->setObjectName(QStringLiteral("New customer"));
    add->setAutoDefault(false);
    add->setMinimumHeight(34);
    searchRow->addWidget(add);
    layout->addLayout(searchRow);

    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("customerList"));
    // The delegate reads the name and kOwesRole from each item; mouse tracking gives it the hover
    // state for its hover fill.
    list_->setItemDelegate(new CustomerRowDelegate(list_));
    list_->setMouseTracking(true);
    emptyLabel_ = new QLabel(QStringLiteral("No customers yet"), this);
    emptyLabel_->setObjectName(QStringLiteral("noCustomers"));
    emptyLabel_->setAlignment(Qt::AlignCenter);
    emptyLabel_->setStyleSheet(QStringLiteral("color: %1;").arg(pos::cssColour(pos::kMutedText)));
    layout->addWidget(list_, 1);
    // List and empty label share the same space; rebuildList shows exactly one of them.
    layout->addWidget(emptyLabel_, 1);

    auto* dueRow = new QHBoxLayout;
    dueButton_ = new QPushButton(this);
    dueButton_->setObjectName(QStringLiteral("payByButton"));
    dueButton_->setIcon(pos::glyphIcon(QStringLiteral("\u25A6"), pos::kAccent));
    dueButton_->setFlat(true);
    dueButton_->setAutoDefault(false);
    // An optional detail, drawn as a plain row rather than a primary button.
    dueButton_->setStyleSheet(QStringLiteral("QPushButton { background: transparent; color: %1;"
                                             " border: 1px solid %2; border-radius: 8px;"
                                             " text-align: left; padding: 8px 10px; font-weight: normal; }"
                                             "QPushButton:hover, QPushButton:focus { border-color: %3; }")
                                  .arg(pos::cssColour(AppTheme::text()), pos::cssColour(AppTheme::outline()),
                                       pos::cssColour(AppTheme::accent())));
    clearDue_ = new QToolButton(this);
    clearDue_->setObjectName(QStringLiteral("clearPayBy"));
    clearDue_->setText(QStringLiteral("\u00D7"));
    clearDue_->setAccessibleName(QStringLiteral("Clear pay-by date"));
    dueRow->addWidget(dueButton_, 1);
    dueRow->addWidget(clearDue_);
    layout->addLayout(dueRow);

    sellButton_ = addCancelRow(this, layout, QStringLiteral("Sell on credit"));
    // Whom "Sell on credit" charges, next to it, whether or not the row is in view.
    chosenLabel_ = new QLabel(this);
    chosenLabel_->setObjectName(QStringLiteral("chosenCustomer"));
    chosenLabel_->setTextFormat(Qt::PlainText);
    // An ignored horizontal size policy keeps a long customer name from widening the dialog.
    chosenLabel_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The last layout item is the button row addCancelRow just added; the label goes first in it,
    // with stretch 1, to the left of Cancel.
    if (auto* row = qobject_cast<QHBoxLayout*>(layout->itemAt(layout->count() - 1)->layout())) {
        row->insertWidget(0, chosenLabel_, 1);
    }
    // Sell does nothing without a chosen customer, on top of refreshChoice disabling it.
    connect(sellButton_, &QPushButton::clicked, this, [this] {
        if (selected_) accept();
    });
    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        // The search is kept trimmed and the list is rebuilt from the cached summaries without
        // reading the store again.
        search_ = text.trimmed();
        rebuildList();
    });
    // A click or the arrow keys choose the customer; a rebuilt list keeps the choice even
    // when the search hides its row.
    connect(list_, &QListWidget::itemSelectionChanged, this, [this] {
        // Skips the selection changes caused by clear() and re-selecting inside rebuildList. An
        // empty selection also leaves selected_ as it is, which is how a choice survives a filter
        // that hides it.
        if (rebuilding_) return;
        const QList<QListWidgetItem*> items = list_->selectedItems();
        if (items.isEmpty()) return;
        // rebuildList stores the id in Qt::UserRole, or -1 for a customer without one; the summary
        // with that id becomes selected_.
        const std::int64_t id = items.first()->data(Qt::UserRole).toLongLong();
        for (const CustomerSummary& s : summaries_)
            if (s.customer.id == id) selected_ = s.customer;
        refreshChoice();
    });
    // A store error while adding the customer is told here; the picker (and the sale) stay.
    connect(add, &QPushButton::clicked, this, [this] {
        // The error is rethrown with "The customer was not saved: " before the original message,
        // and runGuarded receives it.
        runGuarded(this, [this] {
            try {
                addCustomer();
            } catch (const std::exception& e) {
                throw std::runtime_error("The customer was not saved: " + std::string(e.what()));
            }
        });
    });
    connect(dueButton_, &QPushButton::clicked, this, &CreditCustomerPicker::pickDate);
    connect(clearDue_, &QToolButton::clicked, this, [this] { setDueDate(std::nullopt); });

    // Summaries are loaded once here and reloaded only after a customer is added.
    summaries_ = load_();
    rebuildList();
    refreshDueRow();
    refreshChoice();
    searchField_->setFocus();
}

void CreditCustomerPicker::refreshChoice() {
    // Sell is enabled only while a customer is chosen; the label is bold in the text colour for a
    // choice and muted otherwise.
    sellButton_->setEnabled(selected_.has_value());
    chosenLabel_->setText(selected_ ? QStringLiteral("To: ") + selected_->name : QStringLiteral("No customer chosen"));
    chosenLabel_->setStyleSheet(QStringLiteral("color: %1; font-weight: %2;")
                                    .arg(pos::cssColour(selected_ ? pos::kText : pos::kMutedText),
                                         selected_ ? QStringLiteral("700") : QStringLiteral("400")));
}

void CreditCustomerPicker::rebuildList() {
    // rebuilding_ stays set until the new rows and the re-selection are in place, so selection
    // signals fired in between leave selected_ alone.
    rebuilding_ = true;
    list_->clear();
    QListWidgetItem* chosen = nullptr;
    const QString needle = search_.toLower();
    for (const CustomerSummary& s : summaries_) {
        // Case-insensitive substring match on the name; an empty search keeps every summary, in
        // the order load_ returned them.
        if (!needle.isEmpty() && !s.customer.name.toLower().contains(needle)) continue;
        auto* item = new QListWidgetItem(s.customer.name, list_);
        QString accessible = s.customer.name;
        // The owed line shows only above kOwingThreshold, and it is appended to the accessible
        // text as "<name>, owes $<amount>".
        if (s.balance > kOwingThreshold) {
            const QString owes = QStringLiteral("owes $") + centsMoney(s.balance);
            item->setData(kOwesRole, owes);
            accessible += QStringLiteral(", ") + owes;
        }
        item->setData(Qt::AccessibleTextRole, accessible);
        item->setData(Qt::UserRole, QVariant::fromValue<qlonglong>(s.customer.id.value_or(-1)));
        // The current choice is found again by id, so it stays selected and scrolled to the centre
        // whenever its row passes the filter.
        if (selected_ && selected_->id == s.customer.id) chosen = item;
    }
    if (chosen) {
        list_->setCurrentItem(chosen);
        chosen->setSelected(true);
        list_->scrollToItem(chosen, QAbstractItemView::PositionAtCenter);
    }
    rebuilding_ = false;
    // "No customers yet" is shown whenever no row is listed, including when the search matches
    // nobody.
    const bool empty = list_->count() == 0;
    list_->setVisible(!empty);
    emptyLabel_->setVisible(empty);
}

// Nothing happens without a creator or when it returns nothing. Otherwise summaries are reloaded
// and the created customer is chosen, replaced by the reloaded record with the same id so
// selected_ matches the listed row.
void CreditCustomerPicker::addCustomer() {
    if (!newCustomer_) return;
    const std::optional<Customer> created = newCustomer_(this);
    if (!created) return;
    summaries_ = load_();
    selected_ = *created;
    for (const CustomerSummary& s : summaries_)
        if (s.customer.id == created->id) selected_ = s.customer;
    // The new customer may sort anywhere (by balance, then name): bring the row into view.
    if (!search_.isEmpty() && !created->name.toLower().contains(search_.toLower())) searchField_->clear();
    // Clearing the search already rebuilds through textChanged; this call covers the case where
    // the search was kept.
    rebuildList();
    refreshChoice();
}

void CreditCustomerPicker::pickDate() {
    // Qualified so it reaches the free date picker, not this member; it passes today, today plus
    // 3650 days and today plus 7 days.
    const std::optional<QDate> date =
        kestrava::pickDate(this, QStringLiteral("Pay by"), today_, today_.addDays(3650),
                           today_.addDays(7));
    // A cancelled pick returns nullopt and leaves the current date unchanged.
    if (date) setDueDate(date);
}

// Each date change goes through here so the button text and the clear button stay in step.
void CreditCustomerPicker::setDueDate(std::optional<QDate> date) {
    dueDate_ = date;
    refreshDueRow();
}

void CreditCustomerPicker::refreshDueRow() {
    dueButton_->setText(dueDate_ ? QStringLiteral("Pay by: ") +
                                       dueDate_->toString(QStringLiteral("yyyy-MM-dd"))
                                 : QStringLiteral("Pay by: not set (optional)"));
    // The × clear button shows only while a date is set.
    clearDue_->setVisible(dueDate_.has_value());
}

std::optional<CreditChoice> CreditCustomerPicker::choice() const {
    // No customer means no choice whatever the date; the date itself may be empty.
    if (!selected_) return std::nullopt;
    return CreditChoice{*selected_, dueDate_};
}

std::optional<CreditChoice> showCreditCustomerPicker(QWidget* parent,
                                                     CreditCustomerPicker::LoadSummaries load,
                                                     CreditCustomerPicker::NewCustomer newCustomer,
                                                     QDate today) {
    CreditCustomerPicker picker(std::move(load), std::move(newCustomer), today, parent);
    if (picker.exec() != QDialog::Accepted) return std::nullopt;
    return picker.choice();
}

// --- Sale completed ---

ReceiptOfferDialog::ReceiptOfferDialog(const QString& receiptText, const QString& changeText,
                                       std::function<void()> print, std::function<void()> share,
                                       QWidget* parent, const QString& titleText)
    : QDialog(parent) {
    setWindowTitle(titleText);
    setMinimumSize(420, 520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(10);
    auto* title = new QLabel(titleText, this);
    title->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    layout->addWidget(title);
    // The change panel appears only for non-empty change text, styled in the accent colour like
    // the cash dialog's panel.
    if (!changeText.isEmpty()) {
        auto* panel = new QFrame(this);
        panel->setObjectName(QStringLiteral("changePanel"));
        panel->setStyleSheet(
            QStringLiteral("QFrame#changePanel { border: 1px solid %1; border-radius: 6px; "
                           "background: %2; } QLabel { color: %1; font-weight: bold; }"
                           "QLabel#changeValue { font-size: 20px; }")
                .arg(pos::cssColour(pos::kAccent),
                     pos::cssColour(pos::blend(pos::kCard, pos::kAccent, 0.15))));
        auto* row = new QHBoxLayout(panel);
        row->addWidget(new QLabel(QStringLiteral("CHANGE DUE"), panel));
        row->addStretch();
        auto* value = new QLabel(changeText, panel);
        value->setObjectName(QStringLiteral("changeValue"));
        row->addWidget(value);
        layout->addWidget(panel);
    }
    auto* text = new QPlainTextEdit(receiptText, this);
    text->setObjectName(QStringLiteral("receiptText"));
    text->setReadOnly(true);
    // No wrapping and a fixed-width font keep the receipt's columns aligned as laid out in
    // receiptText.
    text->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setStyleHint(QFont::Monospace);
    mono.setPointSize(10);
    text->setFont(mono);
    layout->addWidget(text, 1);
    // A print failure goes over the receipt, never over the change the cashier is counting.
    showSnacksOver(text);

    auto* buttons = new QHBoxLayout;
    // share_ and print_ are local buttons; the std::function parameters print and share are moved
    // into the click lambdas below.
    auto* share_ = dialogButton(QStringLiteral("Share via WhatsApp"), this);
    auto* print_ = dialogButton(QStringLiteral("Print"), this);
    auto* done = dialogButton(QStringLiteral("Done"), this, true);
    buttons->addWidget(share_);
    buttons->addWidget(print_);
    buttons->addStretch();
    buttons->addWidget(done);
    layout->addLayout(buttons);
    // Enter closes the offer: the sale is done and the next customer is waiting.
    done->setDefault(true);
    done->setFocus();
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    // Each callback is checked before the call, so an empty function makes its button a no-op;
    // neither Print nor Share closes the dialog.
    connect(print_, &QPushButton::clicked, this, [print = std::move(print)] {
        if (print) print();
    });
    connect(share_, &QPushButton::clicked, this, [share = std::move(share)] {
        if (share) share();
    });
}

}  // namespace kestrava
