#pragma once

#include "app/models/product.h"
#include "app/screens/catalogue/product_list.h"
#include "app/ui/widgets/tap_list_view.h"

#include <QAbstractListModel>
#include <QHash>
#include <QList>
#include <QStyledItemDelegate>
#include <QVector>

#include <cstdint>
#include <optional>

namespace kestrava {

// The catalogue as the point-of-sale list shows it: the products that pass the search, with
// what the cart holds of each.
class PosProductModel : public ProductRowsModel {
    Q_OBJECT
public:
    enum Role {
        StockRole = Qt::UserRole + 1,
        PriceRole,
        InCartQtyRole,  // 0 when not in the cart
        FlashRole,      // true while the row is the one just added
        CatalogueIndexRole,
    };

    explicit PosProductModel(QObject* parent = nullptr);

    // `query` already trimmed and lower-cased; empty shows everything.
    void setSearch(const QString& query) { applyQuery(query); }
    void setCartQuantities(QHash<std::int64_t, std::int64_t> quantities);
    void setFlash(std::optional<std::int64_t> productId);

    QList<Product> visibleProducts() const;

    QVariant data(const QModelIndex& index, int role) const override;

private:
    void repaintAll();

    QHash<std::int64_t, std::int64_t> cartQty_;
    std::optional<std::int64_t> flashId_;
};

// Paints one product row: name, stock, in-cart check and badge, price, and the row's fill.
class PosProductDelegate : public FixedRowDelegate {
    Q_OBJECT
public:
    static constexpr int kRowHeight = 66;
    explicit PosProductDelegate(QObject* parent = nullptr) : FixedRowDelegate(kRowHeight, parent) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// The product list of the till: every press on a row adds one unit, and so do Enter and Space
// (with no modifier held) on the focused row.
class PosProductListView : public TapListView {
    Q_OBJECT
public:
    explicit PosProductListView(QWidget* parent = nullptr)
        : TapListView({.space = true, .plainOnly = true}, parent) {}
};

}  // namespace kestrava
