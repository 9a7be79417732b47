#pragma once

#include "app/models/ledger.h"
#include "app/ui/screen.h"
#include "app/utils/ledger_format.h"

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QWidget;

namespace kestrava {

class LedgerCard;
class LedgerListView;

// The customer statement as shared: business name, customer, date, every row oldest first in
// US dollars, and the balance ("Balance: settled" also for a customer in credit).
QString customerStatementText(const QString& businessName, const Customer& customer,
                              const QList<CreditEntry>& newestFirst, std::int64_t nowMs);

// One customer's account: balance and pay-by date, contact details, the full history, and
// recording a payment, adding a debt, editing, deleting and sharing a statement.
class CustomerDetailScreen : public Screen {
    Q_OBJECT
  public:
    CustomerDetailScreen(std::int64_t customerId, bool isAdmin, std::int64_t userId,
                         QWidget* parent = nullptr);

    void loadData() override;
    void recordPayment();
    void addDebt();
    void deleteEntry(int row);
    void editCustomer();
    void deleteCustomer();
    void shareStatement();

    bool isLoading() const { return loading_; }
    const std::optional<Customer>& customer() const { return customer_; }
    const QList<CreditEntry>& entries() const { return entries_; }
    CustomerSummary summary() const;
    LedgerListView* history() const { return history_; }
    LedgerCard* headerCard() const { return card_; }

  private:
    void refresh();
    void insertEntry(const CreditEntry& entry);

    std::int64_t customerId_;
    bool isAdmin_;
    std::int64_t userId_;
    bool loading_ = true;
    std::optional<Customer> customer_;
    QList<CreditEntry> entries_;
    QMap<std::int64_t, QString> userNames_;
    RatesMap rates_{{QStringLiteral("USD"), 1.0}};

    QLabel* title_;
    QToolButton* shareButton_;
    QToolButton* editButton_;
    QToolButton* deleteButton_;
    QStackedWidget* body_;
    LedgerCard* card_;
    QLabel* dueLine_;
    QWidget* contact_;
    QLabel* phone_;
    QWidget* phoneRow_;
    QLabel* notes_;
    QStackedWidget* historyStack_;
    LedgerListView* history_;
};

}  // namespace kestrava
