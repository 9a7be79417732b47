#pragma once

#include "app/models/stocktake.h"
#include "app/ui/screen.h"

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QStandardItemModel;
class QTableView;

namespace kestrava {

class StocktakeModel;
class StocktakeReviewView;

// The administrator's stocktake: start a count (of every product or of those picked), count
// on the sheet (a scanned barcode adds one, a search only jumps, a number is typed into the
// Counted column), review what it comes to and apply it; past counts are listed below the start.
// A count left open is there to resume the next time the screen opens.
class StocktakeScreen : public Screen {
    Q_OBJECT
  public:
    enum Page { StartPage, SheetPage, ReviewPage };

    // `who` is recorded as the one who started and applied a count.
    explicit StocktakeScreen(QString who, QWidget* parent = nullptr);
    void loadData() override;

    Page page() const;
    std::optional<Stocktake> openCount() const { return open_; }
    StocktakeModel* sheet() const { return model_; }
    QTableView* sheetView() const { return sheetView_; }
    QLineEdit* scanField() const { return scan_; }
    QCheckBox* blindBox() const { return blind_; }
    StocktakeReviewView* review() const { return review_; }
    QTableView* pastCounts() const { return pastView_; }
    QLabel* patchWarning() const { return patchWarning_; }

    // The actions behind the buttons; those that ask first take `confirmed` in tests.
    void startCount(const QList<std::int64_t>& productIds = {});
    void pickAndStartCount();
    // A scanner's or a person's Enter in the scan field.
    void scanOrSearch(const QString& text);
    void showReview();
    void backToSheet();
    void apply(bool confirmed = false);
    void discard(bool confirmed = false);
    void openPastCount(int row);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* buildStart();
    QWidget* buildSheet();
    QWidget* buildReview();
    void showSheet();
    void selectRow(int row);
    void refreshProgress();

    QString who_;
    std::optional<Stocktake> open_;
    QStackedWidget* pages_ = nullptr;
    QCheckBox* blindAtStart_ = nullptr;
    QStandardItemModel* past_ = nullptr;
    QTableView* pastView_ = nullptr;
    QList<std::int64_t> pastIds_;
    StocktakeModel* model_ = nullptr;
    QTableView* sheetView_ = nullptr;
    QLineEdit* scan_ = nullptr;
    // A scanner typing into the list starts a fresh entry, not one after the last search.
    bool scanFromList_ = false;
    QLabel* status_ = nullptr;
    QLabel* progress_ = nullptr;
    QCheckBox* blind_ = nullptr;
    StocktakeReviewView* review_ = nullptr;
    QLabel* patchWarning_ = nullptr;
    QPushButton* applyButton_ = nullptr;
};

// The Products area's "Stocktake" button: opens the stocktake over the screen and reloads
// `reload` when it closes (the stock may have changed).
QPushButton* makeStocktakeButton(Screen* screen);

}  // namespace kestrava
