#pragma once

#include "app/models/stocktake.h"

#include <QWidget>

class QLabel;
class QTableWidget;

namespace kestrava {

// What a count comes to, as the review and a past count show it: the totals at the top
// ("Missing: 14 items, $83.20 at cost"), then each product whose stock it changes with its
// expected, counted and variance and the variance's worth at cost and at retail, the largest
// loss first.
class StocktakeReviewView : public QWidget {
    Q_OBJECT
  public:
    explicit StocktakeReviewView(QWidget* parent = nullptr);
    void showCount(const QList<StocktakeLine>& lines);

    QLabel* missingLabel() const { return missing_; }
    QTableWidget* table() const { return table_; }

  private:
    QLabel* missing_ = nullptr;
    QLabel* found_ = nullptr;
    QLabel* counted_ = nullptr;
    QLabel* noCost_ = nullptr;
    QTableWidget* table_ = nullptr;
};

}  // namespace kestrava
