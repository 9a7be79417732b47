#pragma once

#include "app/models/ledger.h"
#include "app/screens/ledgers/account_list_screen.h"
#include "app/utils/ledger/ledger_format.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrava {

class LedgerCard;

// The expense categories in the order offered; the first is the default.
const QStringList& expenseCategories();

// What the "Add Expense" dialog hands back.
struct ExpenseInput {
    QString description;
    QString category;
    QString currency;
    double amount = 0.0;  // in `currency`
    std::int64_t timestamp = 0;
};

// Description, category, amount in a currency and the day. Invalid input keeps it open and
// says why in red under the field: an empty description, a bad or too large amount, or a
// currency whose rate is not set.
class AddExpenseDialog : public QDialog {
    Q_OBJECT
  public:
    AddExpenseDialog(QWidget* parent, const RatesMap& rates);
    const std::optional<ExpenseInput>& value() const { return value_; }
    void setDate(const QDate& day);  // a picked day: its local midnight

  private:
    void save();
    void pickDate();

    RatesMap rates_;
    std::int64_t timestamp_;
    std::optional<ExpenseInput> value_;
    QLineEdit* description_;
    QLabel* descriptionError_;
    QComboBox* category_;
    QLineEdit* amount_;
    QComboBox* currency_;
    QLabel* amountError_;
    QPushButton* date_;
};

// The administrator's "Expenses" tab: this month's total and the latest expenses.
class AdminExpensesScreen : public AccountListScreen {
    Q_OBJECT
  public:
    static constexpr int kListed = 200;

    explicit AdminExpensesScreen(QWidget* parent = nullptr);

    void loadData() override;
    void addExpense();
    void deleteExpense(int row);

    const QList<Expense>& expenses() const { return expenses_; }
    double monthTotal() const { return monthTotal_; }
    LedgerCard* monthCard() const { return card_; }

  protected:
    void addRecord() override { addExpense(); }

  private:
    void refresh();

    QList<Expense> expenses_;
    double monthTotal_ = 0.0;
    QMap<std::int64_t, QString> supplierOf_;  // expense id -> supplier, for supplier payments
    RatesMap rates_;

    LedgerCard* card_;
    QLabel* emptyBox_;
};

}  // namespace kestrava
