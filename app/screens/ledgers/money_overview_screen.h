#pragma once

#include "app/models/ledger.h"
#include "app/ui/screen.h"

#include <QList>

#include <cstdint>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace kestrava {

class LedgerCard;
class LedgerListView;

// The two ledgers side by side: what customers owe, what the shop owes its suppliers, the
// difference, the largest debtors and every owed supplier.
class MoneyOverviewScreen : public Screen {
    Q_OBJECT
  public:
    static constexpr int kDebtorsShown = 8;

    explicit MoneyOverviewScreen(std::int64_t userId, QWidget* parent = nullptr);

    void loadData() override;
    void openCreditBook();
    void openSuppliers();
    void openDebtor(int row);
    void openOwedSupplier(int row);

    bool isLoading() const { return loading_; }
    LedgerCard* owedToYouCard() const { return owedToYou_; }
    LedgerCard* youOweCard() const { return youOwe_; }
    LedgerCard* netCard() const { return net_; }
    LedgerListView* debtorList() const { return debtorList_; }
    LedgerListView* supplierList() const { return supplierList_; }
    const QList<CustomerSummary>& debtors() const { return debtors_; }
    const QList<SupplierSummary>& owedSuppliers() const { return owedSuppliers_; }

  private:
    void refresh();

    std::int64_t userId_;
    bool loading_ = true;
    QList<CustomerSummary> debtors_;        // owing customers, largest first
    QList<SupplierSummary> owedSuppliers_;  // owed suppliers, largest first

    QStackedWidget* body_;
    LedgerCard* owedToYou_;
    LedgerCard* youOwe_;
    LedgerCard* net_;
    QStackedWidget* debtorStack_;
    LedgerListView* debtorList_;
    QStackedWidget* supplierStack_;
    LedgerListView* supplierList_;
};

}  // namespace kestrava
