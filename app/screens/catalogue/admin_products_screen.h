#pragma once

#include "app/models/product.h"
#include "app/ui/screen.h"
#include "app/utils/catalogue/product_form.h"

#include <QList>
#include <QModelIndex>

class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

namespace kestrava {

class CatalogueModel;
class ScrollingHeader;

// The administrator's "Products" tab: the stock's worth at cost and at retail, and every product,
// searchable, with its low-stock and expiry marks. Products are added with "+" and edited or
// deleted by opening their row.
class AdminProductsScreen : public Screen {
    Q_OBJECT
  public:
    explicit AdminProductsScreen(QWidget* parent = nullptr);
    void loadData() override;

    bool isLoading() const { return loading_; }
    const QList<Product>& products() const;
    StockValuation valuation() const { return StockValuation::fromProducts(products()); }
    QListView* listView() const { return list_; }
    // The rows as filtered by the search (the list shows them under its header row).
    CatalogueModel* catalogue() const { return model_; }
    // Where the product in row `row` of catalogue() is shown in the list.
    QModelIndex listIndex(int row) const;
    QLineEdit* searchField() const { return search_; }

    // The actions behind "+" and a row.
    void addProduct();
    void editProduct(const Product& product);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void refresh();
    void placeAddButton();

    bool loading_ = true;
    CatalogueModel* model_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QLabel* atCost_ = nullptr;
    QLabel* atRetail_ = nullptr;
    QLabel* units_ = nullptr;
    QLineEdit* search_ = nullptr;
    ScrollingHeader* header_ = nullptr;
    QLabel* emptyText_ = nullptr;
    QListView* list_ = nullptr;
    QPushButton* addButton_ = nullptr;
};

}  // namespace kestrava
