#pragma once

#include "app/models/product.h"
#include "app/utils/product_filter.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPersistentModelIndex>
#include <QHash>
#include <QList>
#include <QStyledItemDelegate>
#include <QVector>

#include <cstdint>
#include <optional>

namespace kestrava {

// The catalogue as the point-of-sale list shows it: the products that pass the search, with
// what the cart holds of each. One model row per visible product; nothing per-row is a widget.
class PosProductModel : public QAbstractListModel {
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

    void setProducts(QList<Product> products);
    // `query` already trimmed and lower-cased; empty shows everything.
    void setSearch(const QString& query);
    void setCartQuantities(QHash<std::int64_t, std::int64_t> quantities);
    void setFlash(std::optional<std::int64_t> productId);

    const QList<Product>& products() const { return filter_.products(); }
    const Product& productAt(int row) const { return filter_.shownAt(row); }
    QList<Product> visibleProducts() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void repaintAll();

    ProductFilter filter_;
    QHash<std::int64_t, std::int64_t> cartQty_;
    std::optional<std::int64_t> flashId_;
};

// Paints one product row: name, stock, in-cart check and badge, price, and the row's fill.
class PosProductDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kRowHeight = 66;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The product list of the till. Every press on a row is one tap, however quickly it follows
// the last (QAbstractItemView::clicked swallows the second press of a double-click), and
// Enter or Space on the focused row is a tap too.
class PosProductListView : public QListView {
    Q_OBJECT
public:
    explicit PosProductListView(QWidget* parent = nullptr);

signals:
    void rowTapped(int row);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void notePress(QMouseEvent* event);
    QPersistentModelIndex pressed_;
};

}  // namespace kestrava
