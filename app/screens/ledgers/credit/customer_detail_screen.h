#pragma once

#include "app/screens/ledgers/account_screen.h"

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

class QLabel;
class QWidget;

namespace kestrava {

// The customer statement as shared: business name, customer, date, every row oldest first in
// US dollars, and the balance ("Balance: settled" also for a customer in credit).
QString customerStatementText(const QString& businessName, const Customer& customer,
                              const QList<CreditEntry>& newestFirst, std::int64_t nowMs);

// One customer's account: balance and pay-by date, contact details, the full history, and
// recording a payment, adding a debt, editing, deleting and sharing a statement. Only the
// administrator deletes, and never the rows written by a checkout sale.
class CustomerDetailScreen : public AccountScreen {
    Q_OBJECT
  public:
    CustomerDetailScreen(std::int64_t customerId, bool isAdmin, std::int64_t userId,
                         QWidget* parent = nullptr);

    void recordPayment();
    void addDebt();
    void shareStatement() override;
    // The administrator sets or removes the customer's credit limit.
    void editCreditLimit();
    const std::optional<double>& creditLimit() const { return limit_; }

    const std::optional<Customer>& customer() const { return customer_; }
    const QList<CreditEntry>& entries() const { return entries_; }
    CustomerSummary summary() const;

  protected:
    std::function<void()> readAccount(DatabaseHelper& store) override;
    const Party* party() const override;
    void fillCard() override;
    QVector<LedgerRow> historyRows() const override;
    void firstEntry() override { recordPayment(); }
    void secondEntry() override { addDebt(); }
    bool deleteIfEmpty(DatabaseHelper& store) override;
    void saveContact(DatabaseHelper& store, const Party& updated) override;
    std::optional<EntryRemoval> removalOf(int row) const override;
    bool mayDeleteAccount() const override { return isAdmin_; }

  private:
    void insertEntry(const CreditEntry& entry);

    std::int64_t customerId_;
    bool isAdmin_;
    std::int64_t userId_;
    std::optional<Customer> customer_;
    QList<CreditEntry> entries_;
    QMap<std::int64_t, QString> userNames_;
    std::optional<double> limit_;

    QLabel* dueLine_;
    QLabel* limitLine_;
    QWidget* contact_;
    QLabel* phone_;
    QWidget* phoneRow_;
    QLabel* notes_;
};

}  // namespace kestrava
