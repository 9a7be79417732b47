#pragma once

#include "app/ui/screen.h"

#include <cstdint>

class QLabel;

namespace kestrava {

class StocktakeReviewView;

// A past count, as it was applied: who and when, its totals and its products; printed as a
// PDF or exported as a spreadsheet. It is read only.
class StocktakeRecordScreen : public Screen {
    Q_OBJECT
  public:
    explicit StocktakeRecordScreen(std::int64_t stocktakeId, QWidget* parent = nullptr);
    void loadData() override;

    StocktakeReviewView* review() const { return review_; }
    QLabel* heading() const { return heading_; }

  private:
    std::int64_t id_;
    QLabel* heading_ = nullptr;
    StocktakeReviewView* review_ = nullptr;
};

}  // namespace kestrava
