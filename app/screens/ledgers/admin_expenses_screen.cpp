/*
 * Provides the "Add Expense" dialog and the administrator's expense list. On Save the dialog
 * checks the description, the amount and the currency's rate, keeps itself open with red messages
 * while any check fails, and hands an ExpenseInput back through value() only on success. The
 * screen reads the expenses, the rates, this month's expenses and the supplier-payment map in one
 * try. refresh then rebuilds the month card, the rows and the empty box from those fields. Adding
 * stores a USD equivalent worked out at the current rate. Deleting refuses expenses written by
 * supplier payments and asks before removing any other. Both reload after a successful write.
 */
#include "app/screens/ledgers/admin_expenses_screen.h"

#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/screens/ledgers/ledger_list.h"
#include "app/screens/ledgers/ledger_widgets.h"
#include "app/ui/sharing/spreadsheet_actions.h"
#include "app/ui/dialogs/ledger_dialogs.h"
#include "app/ui/guard.h"
#include "app/ui/theme/pos_style.h"
#include "app/ui/snackbar.h"
#include "app/ui/widgets/amount_currency_row.h"
#include "app/ui/widgets/widgets.h"
#include "app/utils/ledger/credit_aging.h"
#include "app/utils/money.h"

#include <QComboBox>
#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace kestrava {

// The list is built once and reused. addItems keeps this order, so the combo box starts on the
// first entry.
const QStringList& expenseCategories() {
    static const QStringList categories{
        QStringLiteral("Stock / Goods"), QStringLiteral("Rent"),  QStringLiteral("Utilities"),
        QStringLiteral("Transport"),     QStringLiteral("Wages"), QStringLiteral("Other")};
    return categories;
}

namespace {

bool isUsd(const QString& currency) {
    return currency == QLatin1String("USD");
}

// The rate an expense is converted at; none while that currency's rate is not set.
std::optional<double> expenseRate(const RatesMap& rates, const QString& currency) {
    return usableRate(rates, currency);
}

// Returns local midnight on day 1 of the month that contains nowMs. For example, any moment on 17
// March gives midnight on 1 March.
std::int64_t monthStartMs(std::int64_t nowMs) {
    const QDate today = localDate(nowMs);
    return localMidnightMs(QDate(today.year(), today.month(), 1));
}

}  // namespace

// --- dialog ---

AddExpenseDialog::AddExpenseDialog(QWidget* parent, const RatesMap& rates)
    : QDialog(parent), rates_(rates), timestamp_(clockNowMs()) {
    // timestamp_ starts as the current instant rather than a midnight. Only a picked day replaces
    // it with local midnight.
    setObjectName(QStringLiteral("addExpenseDialog"));
    setWindowTitle(QStringLiteral("Add Expense"));
    setMinimumWidth(440);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 20);
    layout->setSpacing(8);
    auto* heading = new QLabel(QStringLiteral("Add Expense"), this);
    heading->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600;"));
    layout->addWidget(heading);
    layout->addSpacing(6);

    description_ = new QLineEdit(this);
    description_->setObjectName(QStringLiteral("description"));
    description_->setPlaceholderText(
        QStringLiteral("What was this for? e.g. \"Tray of tomatoes\""));
    description_->setAccessibleName(QStringLiteral("What was this for?"));
    layout->addWidget(description_);
    descriptionError_ = new QLabel(this);
    descriptionError_->setObjectName(QStringLiteral("descriptionError"));
    descriptionError_->setProperty("role", QStringLiteral("error"));
    descriptionError_->hide();
    layout->addWidget(descriptionError_);

    auto* categoryLabel = new QLabel(QStringLiteral("Category"), this);
    categoryLabel->setStyleSheet(
        QStringLiteral("color: %1; font-size: 12px;").arg(pos::cssColour(pos::kMutedText)));
    category_ = new QComboBox(this);
    category_->setObjectName(QStringLiteral("category"));
    category_->addItems(expenseCategories());
    category_->setAccessibleName(QStringLiteral("Category"));
    // The buddy links the label to the combo box for keyboard mnemonics and accessibility.
    categoryLabel->setBuddy(category_);
    layout->addWidget(categoryLabel);
    layout->addWidget(category_);

    // The shared row supplies the amount field, its error label and the currency combo box, with
    // the currency placed at the top.
    const AmountCurrencyRow money = makeAmountCurrencyRow(this, AmountRowAlignment::CurrencyAtTop);
    amount_ = money.amount;
    amountError_ = money.amountError;
    currency_ = money.currency;
    layout->addLayout(money.layout);

    date_ = new QPushButton(this);
    date_->setObjectName(QStringLiteral("date"));
    date_->setFlat(true);
    date_->setStyleSheet(
        QStringLiteral(
            "QPushButton { background: transparent; color: %1; border: 1px solid %2;"
            " border-radius: 8px; text-align: left; padding: 8px 10px; font-weight: normal; }"
            " QPushButton:hover { border-color: %3; }")
            .arg(pos::cssColour(pos::kText), pos::cssColour(pos::kBorder),
                 pos::cssColour(pos::kAccent)));
    date_->setText(QStringLiteral("Date: ") + ledgerDate(timestamp_));
    layout->addWidget(date_);

    layout->addSpacing(10);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    // With auto-default off, Cancel never becomes the default button when focused, so Enter keeps
    // triggering Save.
    cancel->setAutoDefault(false);
    auto* saveButton = new QPushButton(QStringLiteral("Save"), this);
    saveButton->setObjectName(QStringLiteral("save"));
    saveButton->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(saveButton);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(saveButton, &QPushButton::clicked, this, guarded(this, [this] { save(); }));
    connect(date_, &QPushButton::clicked, this, guarded(this, [this] { pickDate(); }));
    description_->setFocus();
}

void AddExpenseDialog::setDate(const QDate& day) {
    // Replacing the timestamp with local midnight makes a picked day independent of the time the
    // dialog was opened.
    timestamp_ = localMidnightMs(day);
    date_->setText(QStringLiteral("Date: ") + ledgerDate(timestamp_));
}

void AddExpenseDialog::pickDate() {
    const QDate today = localDate(clockNowMs());
    // Days from 1 January 2000 up to today are offered, starting on the current choice. Cancelling
    // returns none and keeps the previous date.
    if (auto day = kestrava::pickDate(this, QStringLiteral("Date"), QDate(2000, 1, 1), today,
                                      localDate(timestamp_)))
        setDate(*day);
}

void AddExpenseDialog::save() {
    // Setting an empty text hides the label, which clears a message left over from an earlier
    // Save.
    const auto show = [](QLabel* label, const QString& text) {
        label->setText(text);
        label->setVisible(!text.isEmpty());
    };
    const QString description = description_->text().trimmed();
    // The description is checked before the amount, so both messages can appear after a single
    // Save.
    show(descriptionError_, description.isEmpty()
                                ? QStringLiteral("Say what this was for")
                                : QString());
    const MoneyInput amount = parseMoneyInput(amount_->text());
    const QString currency = currency_->currentText();
    QString amountError;
    // Checks run in this order: too large, then unparsable or not positive, then no usable rate.
    // For example, "0" parses but fails the "> 0" test and gets "Enter a valid amount".
    if (amount.error == MoneyInputError::TooLarge)
        amountError = tooLargeMessage();
    else if (!amount.ok() || amount.value <= 0)
        amountError = QStringLiteral("Enter a valid amount");
    else if (!expenseRate(rates_, currency))
        // A rate never set (0, or the seeded 1.00) would store a made-up dollar amount.
        amountError = setRateFirstMessage(currency) + QStringLiteral(" (Rates tab)");
    show(amountError_, amountError);
    // An empty description takes focus and stops the save even when the amount is also wrong. Both
    // messages are already visible at this point.
    if (description.isEmpty()) {
        description_->setFocus();
        return;
    }
    if (!amountError.isEmpty()) return;
    // value_ is filled only here, so a cancelled or rejected dialog leaves value() empty.
    value_ = ExpenseInput{description, category_->currentText(), currency, amount.value, timestamp_};
    accept();
}

// --- screen ---

namespace {

AccountListSetup expensesSetup() {
    AccountListSetup setup;
    setup.screenName = QStringLiteral("AdminExpensesScreen");
    setup.title = QStringLiteral("Expenses");
    setup.exportRequest = &expensesOfThisMonth;
    setup.listName = QStringLiteral("expenseList");
    setup.addIcon = LedgerIconKind::Plus;
    setup.addLabel = QStringLiteral("Add expense");
    setup.addName = QStringLiteral("addExpense");
    return setup;
}

}  // namespace

AdminExpensesScreen::AdminExpensesScreen(QWidget* parent)
    : AccountListScreen(expensesSetup(), parent) {
    // The month's card is the list's first row and scrolls away with it on a short screen.
    QVBoxLayout* h = nullptr;
    // makeListHead returns the head widget and writes its layout into h.
    QWidget* head = makeListHead(QStringLiteral("expensesHead"), &h);
    card_ = new LedgerCard(QStringLiteral("THIS MONTH"), head);
    card_->setLine(QStringLiteral("total recorded expenses"), pos::kMutedText);
    h->addWidget(card_);
    emptyBox_ =
        new QLabel(QStringLiteral("No expenses recorded yet \u2014 tap + to add one"), head);
    emptyBox_->setObjectName(QStringLiteral("emptyText"));
    emptyBox_->setAlignment(Qt::AlignCenter);
    emptyBox_->setMinimumHeight(90);
    emptyBox_->setStyleSheet(
        QStringLiteral("color: %1; font-size: 15px; background: %2; border: 1px dashed %3;"
                       " border-radius: 14px;")
            .arg(pos::cssColour(pos::kMutedText), pos::cssColour(pos::kCard),
                 pos::cssColour(pos::kBorder)));
    emptyBox_->hide();
    h->addWidget(emptyBox_);
    // The head becomes the list's first row, so it scrolls along with the expenses.
    list()->setHeader(head);
    pageLayout()->addWidget(list(), 1);

    connect(list(), &LedgerListView::deleteTapped, this,
            [this](int row) { runGuarded(this, [&] { deleteExpense(row); }); });
    startLoading(false);
}

void AdminExpensesScreen::loadData() {
    // The spinner is shown on every load, not only the first.
    loading_ = true;
    showSpinner();
    QList<Expense> expenses;
    QList<ExchangeRate> rates;
    QList<Expense> month;
    QMap<std::int64_t, QString> suppliers;
    const std::int64_t now = clockNowMs();
    try {
        DatabaseHelper& store = DatabaseHelper::instance();
        expenses = store.getExpenses();
        rates = store.getRates();
        // The whole month, not only the expenses listed.
        const QDate first = localDate(monthStartMs(now));
        // The end bound is midnight on the first day of the next month. For a day in March, the
        // range runs from midnight 1 March to midnight 1 April.
        month = store.getExpensesBetween(monthStartMs(now), localMidnightMs(first.addMonths(1)));
        suppliers = store.getSupplierPaymentExpenses();
    } catch (const std::exception&) {
        showSnack(this, QStringLiteral("Could not load the expenses"), SnackKind::Error);
        // A failed reload goes back to the page with the previous data. Before the first success
        // both fields are empty, so the spinner stays.
        if (!expenses_.isEmpty() || !rates_.isEmpty()) {
            loading_ = false;
            showPage();
        }
        return;
    }
    expenses_ = std::move(expenses);
    // These defaults are replaced by any stored rate for the same currency. A currency with no
    // stored rate keeps the value given here.
    rates_ = RatesMap{
        {QStringLiteral("USD"), 1.0}, {QStringLiteral("ZAR"), 0.0}, {QStringLiteral("ZiG"), 0.0}};
    for (const ExchangeRate& r : rates) rates_.insert(r.currency, r.rate);
    monthTotal_ = 0.0;
    // The card sums USD equivalents, so expenses in different currencies add up in one unit.
    for (const Expense& e : month) monthTotal_ += e.amountUsdEquiv;
    supplierOf_ = std::move(suppliers);
    loading_ = false;
    refresh();
}

void AdminExpensesScreen::refresh() {
    card_->setFigure(QStringLiteral("$ ") + centsMoney(monthTotal_),
                     pos::kRed);
    QVector<LedgerRow> rows;
    rows.reserve(expenses_.size());
    for (const Expense& e : expenses_) {
        LedgerRow row;
        row.title = e.description;
        // A missing or empty category is shown as "Other".
        const QString category =
            e.category && !e.category->isEmpty() ? *e.category : QStringLiteral("Other");
        row.caption = category + QStringLiteral(" \u00B7 ") + ledgerDate(e.timestamp);
        if (e.id && supplierOf_.contains(*e.id)) {
            row.tag = QStringLiteral("Supplier payment");
            row.tagColour = pos::kAccent;
        }
        // The amount is shown in the currency that was entered, as the USD equivalent times the
        // rate at entry. For example, 5 USD-equivalent at rate 18 shows as 90 in that currency.
        row.amount = moneyWithCode(e.currencyUsed, e.amountUsdEquiv * e.rateAtEntry);
        row.amountColour = pos::kRed;
        // Every row offers delete; deleteExpense decides whether a supplier-payment row may
        // actually go.
        row.deletable = true;
        rows.push_back(std::move(row));
    }
    list()->rows()->setRows(std::move(rows));
    // The dashed box appears only when no expenses are listed. The month card stays visible either
    // way.
    emptyBox_->setVisible(expenses_.isEmpty());
    showPage();
}

void AdminExpensesScreen::addExpense() {
    QPointer<AdminExpensesScreen> self(this);
    AddExpenseDialog dialog(this, rates_);
    // The modal dialog may outlive the screen, so the screen is checked before the input is used.
    if (dialog.exec() != QDialog::Accepted || !self || !dialog.value()) return;
    const ExpenseInput input = *dialog.value();
    // The rate is read again from the same map the dialog checked. An unusable rate ends the add
    // without writing.
    const std::optional<double> usable = expenseRate(rates_, input.currency);
    if (!usable) return;
    const double rate = *usable;
    // A USD amount is stored unchanged. Any other amount is divided by its rate, so 90 ZAR at rate
    // 18 is stored as 5 USD-equivalent together with rate 18.
    const Expense expense{
        std::nullopt,   input.description,
        input.category, input.currency,
        rate,           isUsd(input.currency) ? input.amount : input.amount / rate,
        input.timestamp};
    if (!tryStore(this, QStringLiteral("Could not save the expense"),
                  [&] { DatabaseHelper::instance().insertExpense(expense); }))
        return;
    loadData();
}

void AdminExpensesScreen::deleteExpense(int row) {
    // The row comes from the list signal and indexes expenses_ directly, because refresh builds
    // one row per expense in the same order.
    if (row < 0 || row >= expenses_.size()) return;
    // A copy is taken so the description and id stay valid across the dialog below.
    const Expense expense = expenses_.at(row);
    if (!expense.id) return;
    QPointer<AdminExpensesScreen> self(this);
    if (supplierOf_.contains(*expense.id)) {
        // Deleting it here alone would leave the supplier marked as paid.
        noticeDialog(
            this, QStringLiteral("Supplier payment"),
            QStringLiteral("This expense was written by a payment to ") +
                supplierOf_.value(*expense.id) +
                QStringLiteral(". Remove it from that supplier's account (Suppliers): deleting the "
                               "payment there removes the expense too."));
        return;
    }
    if (!confirmDialog(
            this, QStringLiteral("Delete expense?"),
            QStringLiteral("Remove \"") + expense.description + QStringLiteral("\" permanently."),
            QStringLiteral("Delete"), true))
        return;
    // The confirm dialog is modal; the screen may be gone when it returns.
    if (!self) return;
    if (!tryStore(this, QStringLiteral("Could not delete the expense"),
                  [&] { DatabaseHelper::instance().deleteExpense(*expense.id); }))
        return;
    loadData();
}

}  // namespace kestrava
