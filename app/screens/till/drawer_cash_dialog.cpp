/*
 * Records cash put into or taken out of the drawer outside a sale. The constructor builds the form
 * and wires the direction radio buttons and the expense checkbox to `showDirection`, which enables
 * the expense controls only for money taken out. `record` checks the amount and the reason,
 * disables Record, and passes a `DrawerCashRequest` to `recordDrawerCash`. On success it accepts
 * the dialog; on an exception it re-enables Record and shows the error. `showDrawerCashDialog`
 * runs the dialog modally and, once a move is recorded, opens the drawer and confirms the move in
 * a snackbar.
 */
#include "app/screens/till/drawer_cash_dialog.h"

#include "app/db/database_helper.h"
#include "app/models/sale_record.h"
#include "app/platform/platform.h"
#include "app/screens/ledgers/admin_expenses_screen.h"
#include "app/screens/till/receipt_printing.h"
#include "app/services/counter/drawer_cash.h"
#include "app/ui/guard.h"
#include "app/ui/snackbar.h"
#include "app/ui/widgets/amount_currency_row.h"
#include "app/utils/money.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <exception>

namespace kestrava {

DrawerCashDialog::DrawerCashDialog(std::optional<std::int64_t> userId, QString userName,
                                   QWidget* parent)
    : QDialog(parent), userId_(userId), userName_(std::move(userName)) {
    setObjectName(QStringLiteral("drawerCashDialog"));
    setWindowTitle(QStringLiteral("Cash in / out"));
    setModal(true);
    auto* root = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    root->addLayout(form);

    auto* way = new QHBoxLayout;
    in_ = new QRadioButton(QStringLiteral("Cash in"), this);
    in_->setObjectName(QStringLiteral("cashIn"));
    out_ = new QRadioButton(QStringLiteral("Cash out"), this);
    out_->setObjectName(QStringLiteral("cashOut"));
    auto* group = new QButtonGroup(this);
    group->addButton(in_);
    group->addButton(out_);
    // "Cash in" is the starting direction.
    in_->setChecked(true);
    way->addWidget(in_);
    way->addWidget(out_);
    way->addStretch();
    form->addRow(QStringLiteral("Money"), way);

    // The amount field, its error label and the currency selector all come from the shared amount
    // row; `record` reads the currency as the text shown in that selector.
    const AmountCurrencyRow row = makeAmountCurrencyRow(this, AmountRowAlignment::BothAtTop);
    amount_ = row.amount;
    amountError_ = row.amountError;
    currency_ = row.currency;
    form->addRow(QStringLiteral("Amount"), row.layout);

    // Typed freely; the usual reasons are offered.
    reason_ = new QComboBox(this);
    reason_->setObjectName(QStringLiteral("reason"));
    reason_->setEditable(true);
    reason_->addItems(drawerMoveReasons());
    // No reason is preselected, so the cashier must pick or type one. NoInsert keeps typed reasons
    // out of the list of offered ones.
    reason_->setCurrentIndex(-1);
    reason_->lineEdit()->setPlaceholderText(QStringLiteral("e.g. Bread delivery"));
    reason_->setAccessibleName(QStringLiteral("Reason"));
    reason_->setInsertPolicy(QComboBox::NoInsert);
    form->addRow(QStringLiteral("Reason"), reason_);

    asExpense_ = new QCheckBox(QStringLiteral("Also record it as an expense"), this);
    asExpense_->setObjectName(QStringLiteral("asExpense"));
    category_ = new QComboBox(this);
    category_->setObjectName(QStringLiteral("expenseCategory"));
    category_->addItems(expenseCategories());
    category_->setAccessibleName(QStringLiteral("Expense category"));
    // The category starts on "Other" when the list has that entry.
    category_->setCurrentText(QStringLiteral("Other"));
    auto* expenseRow = new QHBoxLayout;
    expenseRow->addWidget(asExpense_);
    expenseRow->addWidget(category_, 1);
    form->addRow(QString(), expenseRow);

    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("drawerCashError"));
    error_->setProperty("role", QStringLiteral("error"));
    error_->setWordWrap(true);
    error_->hide();
    root->addWidget(error_);

    auto* buttons = new QDialogButtonBox(this);
    // As the default button, Record is what Enter presses.
    recordButton_ = buttons->addButton(QStringLiteral("Record"), QDialogButtonBox::AcceptRole);
    recordButton_->setObjectName(QStringLiteral("Record"));
    recordButton_->setDefault(true);
    auto* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    cancel->setAutoDefault(false);
    root->addWidget(buttons);

    connect(in_, &QRadioButton::toggled, this, guarded(this, [this] { showDirection(); }));
    connect(asExpense_, &QCheckBox::toggled, this, guarded(this, [this] { showDirection(); }));
    connect(recordButton_, &QPushButton::clicked, this, guarded(this, [this] { record(); }));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Run once at start so the expense controls are disabled while "Cash in" is checked.
    showDirection();
    amount_->setFocus();
}

void DrawerCashDialog::showDirection() {
    // Only money taken out can be an expense.
    const bool out = out_->isChecked();
    asExpense_->setEnabled(out);
    // Switching back to "Cash in" disables the checkbox but leaves its tick; `record` ignores that
    // tick for an in.
    category_->setEnabled(out && asExpense_->isChecked());
}

void DrawerCashDialog::fail(const QString& text) {
    error_->setText(text);
    // An empty text hides the label, which is how `record` clears an earlier error.
    error_->setVisible(!text.isEmpty());
}

void DrawerCashDialog::record() {
    // A second press (or Enter) while the first is being recorded records nothing more.
    if (recorded_ || !recordButton_->isEnabled()) return;
    fail({});
    amountError_->hide();
    const MoneyInput input = parseMoneyInput(amount_->text());
    // Unparseable, zero and negative amounts are refused. For example "0.00" converts to 0 cents
    // and shows the example hint. A too-large input gets its own message instead.
    if (!input.ok() || toCents(input.value) <= 0) {
        amountError_->setText(input.error == MoneyInputError::TooLarge
                                  ? tooLargeMessage()
                                  : QStringLiteral("Enter the amount, for example 20.00"));
        amountError_->show();
        amount_->setFocus();
        return;
    }
    // The reason is trimmed first, so a reason of spaces only is refused.
    const QString reason = reason_->currentText().trimmed();
    if (reason.isEmpty()) {
        fail(QStringLiteral("Say why the money goes in or out"));
        reason_->setFocus();
        return;
    }
    DrawerCashRequest request;
    request.direction = out_->isChecked() ? DrawerMove::Out : DrawerMove::In;
    request.currency = currency_->currentText();
    request.amountCents = toCents(input.value);
    request.reason = reason;
    // The expense category is sent only for an out with the box ticked.
    if (request.direction == DrawerMove::Out && asExpense_->isChecked())
        request.expenseCategory = category_->currentText();
    request.userId = userId_;
    request.userName = userName_;
    recordButton_->setEnabled(false);
    try {
        // If `recordDrawerCash` returns no move, the dialog is still accepted, but
        // `showDrawerCashDialog` then skips the drawer and the snackbar.
        recorded_ = recordDrawerCash(DatabaseHelper::instance(), request, clockNowMs());
    } catch (const std::exception& e) {
        // Re-enabled so the cashier can try again after the error.
        recordButton_->setEnabled(true);
        fail(QStringLiteral("Not recorded: ") + QString::fromUtf8(e.what()));
        return;
    }
    accept();
}

void showDrawerCashDialog(QWidget* anchor, std::optional<std::int64_t> userId,
                          const QString& userName) {
    // The anchor may be deleted while the modal dialog's loop runs; the pointer becomes null then.
    QPointer<QWidget> self(anchor);
    DrawerCashDialog dialog(userId, userName, anchor);
    // The drawer opens and the snackbar shows only when the dialog was accepted, a move was
    // recorded and the anchor still exists.
    if (dialog.exec() != QDialog::Accepted || !dialog.recorded() || !self) return;
    const DrawerMove& m = *dialog.recorded();
    // The drawer is opened the same way as after a cash sale, for both cash in and cash out.
    openDrawerAfterSale(anchor, QString::fromLatin1(kPaymentCash));
    showSnack(anchor,
              QStringLiteral("%1 %2 %3 recorded")
                  .arg(m.direction == DrawerMove::In ? QStringLiteral("Cash in:")
                                                     : QStringLiteral("Cash out:"),
                       m.currency, centsText(m.amountCents)),
              SnackKind::Success);
}

}  // namespace kestrava
