#pragma once

#include "app/models/ledger.h"
#include "app/screens/ledgers/account_list_screen.h"

#include <QList>

#include <cstdint>

class QStackedWidget;

namespace kestrava {

class LedgerCard;

// Everyone the shop buys from, with what it still owes them.
class SuppliersScreen : public AccountListScreen {
    Q_OBJECT
  public:
    explicit SuppliersScreen(QWidget* parent = nullptr);

    void loadData() override;
    void addSupplier();
    void openSupplier(std::int64_t supplierId);

    const QList<SupplierSummary>& summaries() const { return summaries_; }
    LedgerCard* card() const { return card_; }

  protected:
    void addRecord() override { addSupplier(); }

  private:
    void refresh();

    QList<SupplierSummary> summaries_;
    LedgerCard* card_;
    QStackedWidget* listStack_;
};

// The row a supplier gets in the supplier list.
struct LedgerRow;
LedgerRow supplierRow(const SupplierSummary& s);

}  // namespace kestrava
