#pragma once

#include "app/services/reports/cashup_service.h"
#include "app/ui/screen.h"

#include <QWidget>

#include <cstdint>
#include <optional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QStandardItemModel;
class QTableView;
class QBoxLayout;
class QPushButton;

namespace kestrava {

class DayClosesCard;

// The day's cash-up: per currency the opening float, the cash, EcoCash and credit taken, the
// amounts voided today, the cash refunded for voids and returns, the cash put in and taken out,
// the cash the drawer should hold and the cash counted, showing over or short; the voids and
// returns with who did and who approved them; "Close the day"; counts, per cashier for everyone's day, and "Print cash-up" (the float goes on the
// slip). The float and the count are kept for the day and this drawer as they are typed, so
// the cash-up opens with them again; everyone's day also shows what each cashier counted.
class CashupView : public QWidget {
    Q_OBJECT
  public:
    // cashierId: only that cashier's own sales and drawer; none: everyone's, with a line per
    // cashier and the cashiers' own counts.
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
    // Who "Close the day" records as having closed it: the signed-in user's name.
    void setSignedIn(const QString& name) { signedIn_ = name; }
    // "Close the day": stores the whole day's cash-up as the next close and prints its slip.
    void closeDay();
    // Every close, for everyone's day only (none in a cashier's own).
    DayClosesCard* closesCard() const { return closesCard_; }
    QTableView* eventsList() const { return events_; }

  private:
    struct CurrencyBox {
        QString currency;
        QLabel* figures = nullptr;
        QLineEdit* openingFloat = nullptr;
        QLabel* floatError = nullptr;
        QLineEdit* counted = nullptr;
        QLabel* difference = nullptr;
        QLabel* keepError = nullptr;
    };
    void build();
    QWidget* buildDrawersCard(QWidget* page);
    void fillKept();
    void showFigures();
    void showDrawers();
    void updateDifference(CurrencyBox& box);
    void keep(CurrencyBox& box, bool counted);
    void print();
    QWidget* buildEventsCard(QWidget* page);
    void showEvents();

    std::optional<std::int64_t> cashierId_;
    QString signedIn_;
    QPushButton* closeButton_ = nullptr;
    DayClosesCard* closesCard_ = nullptr;
    QTableView* events_ = nullptr;
    QStandardItemModel* eventModel_ = nullptr;
    QLabel* noEvents_ = nullptr;
    Cashup cashup_;
    bool filling_ = false;  // the kept figures are being put into the fields, not typed
    QDateEdit* day_;
    QBoxLayout* boxes_;
    QList<CurrencyBox> currencies_;
    QLabel* totals_;
    QTableView* cashiers_ = nullptr;
    QStandardItemModel* cashierModel_ = nullptr;
    QTableView* drawers_ = nullptr;
    QStandardItemModel* drawerModel_ = nullptr;
    QLabel* noDrawers_ = nullptr;
};

// The cash-up as a whole window: the administrator's for everyone's day (side menu), or a
// cashier's own (from "Today's Summary"), which also offers the log-out it was opened on the
// way to.
class CashupScreen : public Screen {
    Q_OBJECT
  public:
    explicit CashupScreen(std::optional<std::int64_t> cashierId = std::nullopt,
                          QWidget* parent = nullptr);
    void loadData() override;
    CashupView* view() const { return view_; }

  private:
    CashupView* view_;
};

}  // namespace kestrava
