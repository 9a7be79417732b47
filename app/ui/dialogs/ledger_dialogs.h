#pragma once

#include "app/ui/widgets/date_picker.h"

#include "app/models/ledger.h"
#include "app/utils/ledger/ledger_format.h"

#include <QDate>
#include <QDialog>
#include <QString>

#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QToolButton;

namespace kestrava {

class DatabaseHelper;

// What the contact dialog hands back; every text trimmed, the name never empty.
struct ContactInput {
    QString name;
    QString phone;
    QString notes;
};

// The values the contact dialog opens with (the edit callers pass the record's own).
struct ContactInitial {
    QString initialName;
    QString initialPhone;
    QString initialNotes;
};

// The notes hint of a supplier's contact dialog.
QString supplierNotesHint();


// The one dialog for every money movement on a ledger: description, amount in a chosen
// currency (converted to US dollars at the caller's rates), optional paid-now and pay-by date.
// Invalid input shows its message under the field and keeps the dialog open.
class LedgerEntryDialog : public QDialog {
    Q_OBJECT
public:
    LedgerEntryDialog(QWidget* parent, const QString& descriptionHint, const RatesMap& rates,
                      const QString& confirmLabel, const QString& title,
                      const LedgerEntryOptions& options = {});

    // Set once the dialog was confirmed with valid input.
    const std::optional<LedgerEntryInput>& value() const { return value_; }

    QDate entryDate() const { return entryDate_; }
    void setEntryDate(const QDate& day);
    std::optional<QDate> dueDay() const { return dueDay_; }
    void setDueDay(const std::optional<QDate>& day);
    QString currency() const { return currency_; }

private:
    void confirm();
    void pickEntryDate();
    void pickDueDate();
    void currencyChosen(int index);
    void showErrors(const LedgerEntryErrors& errors);
    QString descriptionText() const;

    RatesMap rates_;
    LedgerEntryOptions options_;
    QString currency_ = QStringLiteral("USD");
    QDate entryDate_;
    std::optional<QDate> dueDay_;
    std::optional<LedgerEntryInput> value_;

    QLineEdit* descriptionLine_ = nullptr;
    QPlainTextEdit* descriptionBox_ = nullptr;
    QLabel* descriptionError_ = nullptr;
    QLineEdit* amount_ = nullptr;
    QLabel* amountError_ = nullptr;
    QComboBox* currencyBox_ = nullptr;
    QLineEdit* paidNow_ = nullptr;
    QLabel* paidNowError_ = nullptr;
    QPushButton* dateButton_ = nullptr;
    QPushButton* dueButton_ = nullptr;
    QToolButton* clearDue_ = nullptr;
};

std::optional<LedgerEntryInput> showLedgerEntryDialog(QWidget* context,
                                                      const QString& descriptionHint,
                                                      const RatesMap& rates,
                                                      const QString& confirmLabel,
                                                      const QString& title,
                                                      const LedgerEntryOptions& options = {});

// Name, phone and notes of a customer or supplier.
class ContactDialog : public QDialog {
    Q_OBJECT
public:
    // `notesHint` is the notes field's hint; empty: the customer's ("… what they buy…").
    ContactDialog(QWidget* parent, const QString& title, const ContactInitial& initial = {},
                  const QString& notesHint = {});
    const std::optional<ContactInput>& value() const { return value_; }

private:
    void save();

    QLineEdit* name_ = nullptr;
    QLabel* nameError_ = nullptr;
    QLineEdit* phone_ = nullptr;
    QPlainTextEdit* notes_ = nullptr;
    std::optional<ContactInput> value_;
};

std::optional<ContactInput> promptContactDetails(QWidget* context, const QString& title,
                                                 const ContactInitial& initial = {},
                                                 const QString& notesHint = {});

// Asks for a new customer ("New Customer"), stores it and returns it with its new id; none
// when cancelled. A failing insert is raised to the caller.
std::optional<Customer> promptNewCustomer(QWidget* context, DatabaseHelper& store);
std::optional<Customer> promptNewCustomer(QWidget* context);  // DatabaseHelper::instance()

}  // namespace kestrava
