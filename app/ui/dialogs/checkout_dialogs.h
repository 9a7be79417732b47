#pragma once

#include "app/ui/widgets/date_picker.h"

#include "app/models/ledger.h"

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QToolButton;
class QFrame;

namespace kestrava {

// --- Payment Method: "CASH", "ECOCASH" or "CREDIT", none when dismissed. ---
std::optional<QString> choosePaymentMethod(QWidget* parent);

// Parses an amount typed by the cashier: a point as decimal separator, optional sign and
// exponent, no thousands separators. None for anything else (also for infinities).
std::optional<double> parseAmount(const QString& text);

// --- Cash Received ---
class CashReceivedDialog : public QDialog {
    Q_OBJECT
public:
    CashReceivedDialog(double totalDue, const QString& currency, QWidget* parent = nullptr);
    double amount() const { return amount_; }

private:
    void refresh();
    void confirm();

    double totalDue_;
    QString symbol_;
    double amount_ = 0.0;
    QLineEdit* field_;
    QLabel* error_;
    QFrame* changePanel_;
    QLabel* changeTitle_;
    QLabel* changeValue_;
};
std::optional<double> promptCashTendered(QWidget* parent, double totalDue, const QString& currency);

// --- EcoCash Approval Code ---
class EcoCashDialog : public QDialog {
    Q_OBJECT
public:
    explicit EcoCashDialog(QWidget* parent = nullptr);
    QString code() const { return code_; }

private:
    void confirm();
    QLineEdit* field_;
    QLabel* error_;
    QString code_;
};
std::optional<QString> promptEcoCashCode(QWidget* parent);

// --- Credit customer picker ---
struct CreditChoice {
    Customer customer;
    std::optional<QDate> dueDate;  // the pay-by day; its local midnight is stored
    std::optional<std::int64_t> dueDateMs() const;
};

class CreditCustomerPicker : public QDialog {
    Q_OBJECT
public:
    using LoadSummaries = std::function<QList<CustomerSummary>()>;
    using NewCustomer = std::function<std::optional<Customer>(QWidget*)>;
    // `today` is the first day the pay-by picker offers.
    CreditCustomerPicker(LoadSummaries load, NewCustomer newCustomer, QDate today,
                         QWidget* parent = nullptr);
    std::optional<CreditChoice> choice() const;
    void setDueDate(std::optional<QDate> date);

private:
    void rebuildList();
    void pickDate();
    void addCustomer();
    void refreshDueRow();
    void refreshChoice();

    LoadSummaries load_;
    NewCustomer newCustomer_;
    QDate today_;
    QList<CustomerSummary> summaries_;
    std::optional<Customer> selected_;
    std::optional<QDate> dueDate_;
    QString search_;
    QLineEdit* searchField_;
    QListWidget* list_;
    QLabel* emptyLabel_;
    QPushButton* dueButton_;
    QToolButton* clearDue_;
    QPushButton* sellButton_;
    QLabel* chosenLabel_ = nullptr;
    bool rebuilding_ = false;
};
std::optional<CreditChoice> showCreditCustomerPicker(QWidget* parent,
                                                     CreditCustomerPicker::LoadSummaries load,
                                                     CreditCustomerPicker::NewCustomer newCustomer,
                                                     QDate today);


// --- Sale completed: the receipt offer ---
class ReceiptOfferDialog : public QDialog {
    Q_OBJECT
public:
    // `changeText` is shown in a CHANGE DUE panel for cash sales (empty: no panel).
    ReceiptOfferDialog(const QString& receiptText, const QString& changeText,
                       std::function<void()> print, std::function<void()> share,
                       QWidget* parent = nullptr,
                       const QString& title = QStringLiteral("Sale completed"));
};

}  // namespace kestrava
