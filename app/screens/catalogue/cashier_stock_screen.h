/*
 * Declares the cashier's read-only Stock screen, which owns its catalogue model and exposes the
 * loading flag, search field, list view and model. loading_ starts true and becomes false only
 * after a successful loadData.
 */
#pragma once

#include "app/models/product.h"
#include "app/ui/screen.h"

class QLabel;
class QLineEdit;
class QListView;
class QStackedWidget;

namespace kestrava {

class CatalogueModel;

// The cashier's "Stock" tab: what is in stock and at what price, searchable, read-only.
class CashierStockScreen : public Screen {
    Q_OBJECT
  public:
    explicit CashierStockScreen(QWidget* parent = nullptr);
    void loadData() override;

    bool isLoading() const { return loading_; }
    QLineEdit* searchField() const { return search_; }
    QListView* listView() const { return list_; }
    CatalogueModel* model() const { return model_; }

  private:
    void refresh();

    bool loading_ = true;
    CatalogueModel* model_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QStackedWidget* listStack_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLabel* emptyText_ = nullptr;
    QListView* list_ = nullptr;
};

}  // namespace kestrava
