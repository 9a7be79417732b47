#pragma once

#include <QList>
#include <QWidget>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrava {

// The panel inside the product dialogs that works out a unit's cost from a pack's price and
// size, writes it into the dialog's cost field, offers three marked-up retail prices and, when
// given the stock field, fills the starting stock from the number of packs bought.
class PackCalculator : public QWidget {
    Q_OBJECT
  public:
    PackCalculator(QLineEdit* costField, QLineEdit* retailField, QLineEdit* stockField,
                   QWidget* parent = nullptr);

    bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);

    QLineEdit* packPriceField() const { return packPrice_; }
    QLineEdit* unitsField() const { return units_; }
    QLineEdit* packsField() const { return packs_; }  // null without a stock field
    QList<QPushButton*> markupChips() const { return chips_; }

  private:
    void recompute();

    QLineEdit* cost_;
    QLineEdit* retail_;
    QLineEdit* stock_;
    bool expanded_ = false;

    QPushButton* opener_ = nullptr;
    QFrame* box_ = nullptr;
    QLineEdit* packPrice_ = nullptr;
    QLineEdit* units_ = nullptr;
    QLineEdit* packs_ = nullptr;
    QLabel* hint_ = nullptr;
    QLabel* unitCost_ = nullptr;
    QLabel* startingStock_ = nullptr;
    QLabel* markupPrompt_ = nullptr;
    QWidget* chipRow_ = nullptr;
    QList<QPushButton*> chips_;
};

}  // namespace kestrava
