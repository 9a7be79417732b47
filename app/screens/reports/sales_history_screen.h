#pragma once

#include "app/models/sale_record.h"
#include "app/ui/screen.h"

#include <QList>
#include <QMap>
#include <QString>

#include <cstdint>
#include <optional>

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace kestrava {

// The sale rows of one checkout, in the order the store returned them; the first describes it.
struct SaleGroup {
    QList<SaleRecord> rows;
};

// "CASH" -> "Cash", "CREDIT" -> "Credit", anything else (an approval code) -> "EcoCash".
QString paymentName(const QString& ecocashCode);
// Rows grouped by checkout: by sale_group_id, else sale_uuid, else each row alone. Groups in
// the order of their first row; rows keep list order.
QList<SaleGroup> groupSales(const QList<SaleRecord>& rows);

// The newest sales as one card per checkout; any item can be voided with a reason.
class SalesHistoryScreen : public Screen {
    Q_OBJECT
public:
    // A cashier's id shows only their sales; none shows everyone's with the seller's name (the
    // administrator's view). Voids are journaled under that cashier's or the administrator's name.
    explicit SalesHistoryScreen(std::optional<std::int64_t> cashierFilter, QWidget* parent = nullptr);

    void loadData() override;
    void voidSale(const SaleRecord& row);
    // The checkout's receipt rebuilt from its stored lines, offered for printing and sharing.
    void reprintReceipt(const SaleGroup& group);
    // "Return items" on a checkout, and "Find a sale" for one of any day or reference.
    void returnItems(const SaleGroup& group);
    void findSaleToReturn();

    bool isLoading() const { return loading_; }
    const QList<SaleGroup>& groups() const { return groups_; }

private:
    void rebuild();
    QWidget* buildCard(const SaleGroup& group, QWidget* parent);
    QString productName(std::int64_t id) const;
    // Who returns and voids from this list: the cashier, or the administrator.
    std::optional<std::int64_t> actingUserId() const;
    void addReturnButton(const SaleGroup& group, QHBoxLayout* row, QWidget* card);

    std::optional<std::int64_t> cashierFilter_;
    bool loading_ = true;
    QList<SaleGroup> groups_;
    QMap<std::int64_t, QString> productNames_;
    QMap<std::int64_t, QString> userNames_;
    QStackedWidget* body_;
    QScrollArea* scroll_;
    QLabel* emptyLabel_;
};

}  // namespace kestrava
