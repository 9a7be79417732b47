/*
 * Keeps a catalogue, its lower-cased names and the indexes of the products matching the current
 * query; setting either the products or the query rebuilds that index list.
 */
#include "app/utils/catalogue/product_filter.h"

namespace kestrava {

void ProductFilter::setProducts(QList<Product> products) {
    all_ = std::move(products);
    lowerNames_.clear();
    lowerNames_.reserve(all_.size());
    for (const Product& p : all_) lowerNames_.push_back(p.name.toLower());
    refilter();
}

void ProductFilter::setQuery(const QString& query) {
    query_ = query;
    refilter();
}

void ProductFilter::refilter() {
    shown_.clear();
    shown_.reserve(all_.size());
    for (int i = 0; i < all_.size(); ++i)
        if (query_.isEmpty() || lowerNames_.at(i).contains(query_)) shown_.push_back(i);
}

}  // namespace kestrava
