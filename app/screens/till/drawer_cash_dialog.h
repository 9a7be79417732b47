#pragma once

#include "app/db/counter/drawer_moves.h"

#include <QDialog>

#include <cstdint>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kestrava {

class DatabaseHelper;

// "Cash in / out": money put into or taken out of the drawer without a sale, in USD, ZAR or
// ZiG, with a reason; an out may also go into the expense book. Enter records, Escape leaves
// without recording; a second press while the first is recorded records nothing more.
class DrawerCashDialog : public QDialog {
    Q_OBJECT
  public:
    DrawerCashDialog(std::optional<std::int64_t> userId, QString userName, QWidget* parent);

    // The move recorded, once the dialog was accepted.
    const std::optional<DrawerMove>& recorded() const { return recorded_; }

  private:
    void record();
    void showDirection();
    void fail(const QString& text);

    std::optional<std::int64_t> userId_;
    QString userName_;
    std::optional<DrawerMove> recorded_;
    QRadioButton* in_;
    QRadioButton* out_;
    QLineEdit* amount_;
    QLabel* amountError_;
    QComboBox* currency_;
    QComboBox* reason_;
    QCheckBox* asExpense_;
    QComboBox* category_;
    QLabel* error_;
    QPushButton* recordButton_;
};

// Shows the dialog over `anchor`; when a move was recorded, opens the drawer (the drawer pulse
// of a cash sale) and says what was recorded.
void showDrawerCashDialog(QWidget* anchor, std::optional<std::int64_t> userId,
                          const QString& userName);

}  // namespace kestrava
