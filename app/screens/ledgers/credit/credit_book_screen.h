#pragma once

#include "app/models/ledger.h"
#include "app/screens/ledgers/account_list_screen.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QVector>

#include <cstdint>

class QCheckBox;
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

    // Customers over their credit limit come first (in their usual order), then the rest.
    void setOverLimitFirst(bool on);
    bool isOverLimit(int index) const { return overLimit_.value(index, false); }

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
    QHash<std::int64_t, double> limits_;
    QVector<bool> overLimit_;  // by index into summaries_
    QString search_;
    bool overLimitFirst_ = false;

    SingleDeviceBanner* banner_;
    LedgerCard* card_;
    QLineEdit* searchField_;
    QCheckBox* overLimitFirstBox_;
    QLabel* emptyLabel_;
};

}  // namespace kestrava
