#pragma once

#include "app/screens/ledgers/account_screen.h"

#include <QList>

#include <cstdint>
#include <optional>

class QLabel;
class QWidget;

namespace kestrava {

// One supplier's account: what is owed, what was bought, the history, and recording purchases
// (with what was paid at the time) and payments, each payment also an expense.
class SupplierDetailScreen : public AccountScreen {
    Q_OBJECT
  public:
    explicit SupplierDetailScreen(std::int64_t supplierId, QWidget* parent = nullptr);

    void recordPurchase();
    void recordPayment();

    const std::optional<Supplier>& supplier() const { return supplier_; }
    const QList<SupplierEntry>& entries() const { return entries_; }
    double owed() const;

  protected:
    std::function<void()> readAccount(DatabaseHelper& store) override;
    const Party* party() const override;
    void fillCard() override;
    QVector<LedgerRow> historyRows() const override;
    void firstEntry() override { recordPurchase(); }
    void secondEntry() override { recordPayment(); }
    bool deleteIfEmpty(DatabaseHelper& store) override;
    void saveContact(DatabaseHelper& store, const Party& updated) override;
    std::optional<EntryRemoval> removalOf(int row) const override;

  private:
    std::int64_t supplierId_;
    std::optional<Supplier> supplier_;
    QList<SupplierEntry> entries_;

    QLabel* totalPurchased_;
    QLabel* lastPurchase_;
    QWidget* phoneRow_;
    QLabel* phone_;
    QLabel* notes_;
};

}  // namespace kestrava
