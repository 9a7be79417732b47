#pragma once

#include "app/services/reports/cashup_service.h"
#include "app/ui/screen.h"

#include <QDialog>
#include <QWidget>

#include <cstdint>
#include <optional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QStandardItemModel;
class QTableView;
class QBoxLayout;

namespace kestrava {

// The day's cash-up: per currency a typed opening float, the cash, EcoCash and credit taken,
// the amounts voided today, the cash the drawer should hold, an optional "Counted" figure
// showing over or short (on screen only), counts, per cashier for everyone's day, and
// "Print cash-up" (the float goes on the slip).
class CashupView : public QWidget {
    Q_OBJECT
  public:
    // cashierId: only that cashier's own sales; none: everyone's, with a line per cashier.
    explicit CashupView(std::optional<std::int64_t> cashierId, QWidget* parent = nullptr);

    void setDay(const QDate& day);
    void loadData();
    const Cashup& cashup() const { return cashup_; }
    // The over/short text shown under a currency ("" until something is counted).
    QString differenceText(const QString& currency) const;
    QLineEdit* countedField(const QString& currency) const;
    QLineEdit* floatField(const QString& currency) const;
    // The printed slip as a PDF page of the given paper width.
    QByteArray slipPdf(int paperWidthMm) const;

  private:
    struct CurrencyBox {
        QString currency;
        QLabel* figures = nullptr;
        QLineEdit* openingFloat = nullptr;
        QLabel* floatError = nullptr;
        QLineEdit* counted = nullptr;
        QLabel* difference = nullptr;
    };
    void build();
    void showFigures();
    void updateDifference(CurrencyBox& box);
    void print();

    std::optional<std::int64_t> cashierId_;
    Cashup cashup_;
    QDateEdit* day_;
    QBoxLayout* boxes_;
    QList<CurrencyBox> currencies_;
    QLabel* totals_;
    QTableView* cashiers_ = nullptr;
    QStandardItemModel* cashierModel_ = nullptr;
};

// The administrator's cash-up, opened from the side menu.
class CashupScreen : public Screen {
    Q_OBJECT
  public:
    explicit CashupScreen(QWidget* parent = nullptr);
    void loadData() override;
    CashupView* view() const { return view_; }

  private:
    CashupView* view_;
};

// A cashier's own cash-up, from "Today's Summary".
class CashupDialog : public QDialog {
    Q_OBJECT
  public:
    CashupDialog(std::int64_t cashierId, QWidget* parent = nullptr);
    CashupView* view() const { return view_; }

  private:
    CashupView* view_;
};

}  // namespace kestrava
