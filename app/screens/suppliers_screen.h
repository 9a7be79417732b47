#pragma once

#include "app/models/ledger.h"
#include "app/ui/screen.h"

#include <QList>

#include <cstdint>

class QLabel;
class QStackedWidget;

namespace kestrava {

class LedgerCard;
class LedgerListView;

// Everyone the shop buys from, with what it still owes them.
class SuppliersScreen : public Screen {
    Q_OBJECT
  public:
    explicit SuppliersScreen(QWidget* parent = nullptr);

    void loadData() override;
    void addSupplier();
    void openSupplier(std::int64_t supplierId);

    bool isLoading() const { return loading_; }
    const QList<SupplierSummary>& summaries() const { return summaries_; }
    LedgerListView* list() const { return list_; }
    LedgerCard* card() const { return card_; }

  private:
    void refresh();

    bool loading_ = true;
    QList<SupplierSummary> summaries_;
    QStackedWidget* body_;
    LedgerCard* card_;
    QStackedWidget* listStack_;
    LedgerListView* list_;
};

// The row a supplier gets in the supplier list.
struct LedgerRow;
LedgerRow supplierRow(const SupplierSummary& s);

}  // namespace kestrava
