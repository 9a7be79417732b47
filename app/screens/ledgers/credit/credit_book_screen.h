#pragma once

#include "app/models/ledger.h"
#include "app/screens/ledgers/account_list_screen.h"

#include <QList>
#include <QString>
#include <QVector>

#include <cstdint>

class QLabel;
class QLineEdit;

namespace kestrava {

class LedgerCard;
class SingleDeviceBanner;

// The customers who buy on credit: what they owe in all, who is overdue, a search, and each
// customer's row leading to their account.
class CreditBookScreen : public AccountListScreen {
    Q_OBJECT
  public:
    CreditBookScreen(bool isAdmin, std::int64_t userId, QWidget* parent = nullptr);

    void loadData() override;
    void setSearch(const QString& text);
    void addCustomer();
    void openCustomer(std::int64_t customerId);

    const QList<CustomerSummary>& summaries() const { return summaries_; }
    // The summaries the search lets through, in list order.
    QList<CustomerSummary> filtered() const;
  protected:
    void addRecord() override { addCustomer(); }

  private:
    void refresh();
    void refilter();

    bool isAdmin_;
    std::int64_t userId_;
    QList<CustomerSummary> summaries_;
    QVector<QString> lowerNames_;
    QString search_;

    SingleDeviceBanner* banner_;
    LedgerCard* card_;
    QLineEdit* searchField_;
    QLabel* emptyLabel_;
};

}  // namespace kestrava
