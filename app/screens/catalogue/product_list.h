#pragma once

#include "app/models/product.h"
#include "app/utils/catalogue/product_filter.h"

#include <QAbstractListModel>
#include <QListView>
#include <QList>
#include <QStyledItemDelegate>
#include <QVector>

namespace kestrava {

// The products that pass a search, one model row each in the store's order; rows are
// painted, not widgets. The till's list and the catalogue lists read their products this way.
class ProductRowsModel : public QAbstractListModel {
    Q_OBJECT
  public:
    void setProducts(QList<Product> products);
    const QList<Product>& products() const { return filter_.products(); }
    const Product& productAt(int row) const { return filter_.shownAt(row); }
    int rowCount(const QModelIndex& parent = {}) const override;

  protected:
    explicit ProductRowsModel(QObject* parent);
    // `query` already trimmed and lower-cased; empty shows everything.
    void applyQuery(const QString& query);

    ProductFilter filter_;
};

// A delegate whose rows all have one height and take the list's width (a width of their own
// would add a horizontal scroll bar whenever the vertical one takes its share).
class FixedRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    FixedRowDelegate(int rowHeight, QObject* parent);
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

  private:
    int rowHeight_;
};

// The catalogue as the products and stock lists show it: the products whose name contains the
// search.
class CatalogueModel : public ProductRowsModel {
    Q_OBJECT
  public:
    enum Role {
        QtyRole = Qt::UserRole + 1,
        PriceRole,
        LowStockRole,
        ExpiryTextRole,  // "2025-03-07", or empty when the product has no expiry date
        CatalogueIndexRole,
    };

    explicit CatalogueModel(QObject* parent = nullptr);

    // The search as typed: it is trimmed and lower-cased here; empty shows everything.
    void setSearch(const QString& text);
    const QString& query() const { return filter_.query(); }

    QVariant data(const QModelIndex& index, int role) const override;
};

// Reads the catalogue from the store into `model`; a store failure is said in red over
// `anchor` and leaves the model as it was. True when read.
bool loadCatalogue(CatalogueModel& model, QWidget* anchor);

// A painted catalogue list: one uniform row per product, scrolled by pixel, nothing selected,
// no horizontal scroll bar, on the screen's own background.
void setUpCatalogueView(QListView* view, CatalogueModel* model, QStyledItemDelegate* delegate);

// The administrator's product row: name; "Qty n" (orange and marked when low); the expiry date;
// the price and a chevron at the right. A low product's card has a thicker orange border.
class AdminProductDelegate : public FixedRowDelegate {
    Q_OBJECT
  public:
    static constexpr int kRowHeight = 80;
    explicit AdminProductDelegate(QObject* parent = nullptr) : FixedRowDelegate(kRowHeight, parent) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

// The cashier's stock row: name in bold with "Low stock" under it when low; the price and a
// quantity badge (green above zero, red at zero or below) at the right.
class StockProductDelegate : public FixedRowDelegate {
    Q_OBJECT
  public:
    static constexpr int kRowHeight = 66;
    explicit StockProductDelegate(QObject* parent = nullptr) : FixedRowDelegate(kRowHeight, parent) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
};

}  // namespace kestrava
