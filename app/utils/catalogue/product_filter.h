#pragma once

#include "app/models/product.h"

#include <QList>
#include <QString>
#include <QVector>

namespace kestrava {

// The products whose name contains a search, in the catalogue's order. Names are lower-cased
// once per catalogue, not once per keystroke, so a search over 10,000 products stays quick.
class ProductFilter {
  public:
    void setProducts(QList<Product> products);
    // `query` already trimmed and lower-cased; empty shows everything.
    void setQuery(const QString& query);
    const QString& query() const { return query_; }

    const QList<Product>& products() const { return all_; }
    int shownCount() const { return static_cast<int>(shown_.size()); }
    // The shown product `row`, and where it stands in the whole catalogue.
    const Product& shownAt(int row) const { return all_.at(shown_.at(row)); }
    int catalogueIndex(int row) const { return shown_.at(row); }

  private:
    void refilter();

    QList<Product> all_;
    QVector<QString> lowerNames_;
    QVector<int> shown_;
    QString query_;
};

}  // namespace kestrava
