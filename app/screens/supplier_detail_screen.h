#pragma once

#include "app/models/ledger.h"
#include "app/ui/screen.h"
#include "app/utils/ledger_format.h"

#include <QList>

#include <cstdint>
#include <optional>

class QLabel;
class QStackedWidget;
class QToolButton;
class QWidget;

namespace kestrava {

class LedgerCard;
class LedgerListView;

// One supplier's account: what is owed, what was bought, the history, and recording purchases
// (with what was paid at the time) and payments, each payment also an expense.
class SupplierDetailScreen : public Screen {
    Q_OBJECT
  public:
    explicit SupplierDetailScreen(std::int64_t supplierId, QWidget* parent = nullptr);

    void loadData() override;
    void recordPurchase();
    void recordPayment();
    void deleteEntry(int row);
    void editSupplier();
    void deleteSupplier();

    bool isLoading() const { return loading_; }
    const std::optional<Supplier>& supplier() const { return supplier_; }
    const QList<SupplierEntry>& entries() const { return entries_; }
    double owed() const;
    LedgerListView* history() const { return history_; }
    LedgerCard* headerCard() const { return card_; }

  private:
    void refresh();

    std::int64_t supplierId_;
    bool loading_ = true;
    std::optional<Supplier> supplier_;
    QList<SupplierEntry> entries_;
    RatesMap rates_{{QStringLiteral("USD"), 1.0}};

    QLabel* title_;
    QToolButton* editButton_;
    QToolButton* deleteButton_;
    QStackedWidget* body_;
    LedgerCard* card_;
    QLabel* totalPurchased_;
    QLabel* lastPurchase_;
    QWidget* phoneRow_;
    QLabel* phone_;
    QLabel* notes_;
    QStackedWidget* historyStack_;
    LedgerListView* history_;
};

}  // namespace kestrava
