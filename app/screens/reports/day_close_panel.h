#pragma once

#include "app/db/counter/day_close_record.h"
#include "app/services/printing/print_service.h"
#include "app/services/reports/cashup_service.h"

#include <QDate>
#include <QFrame>
#include <QList>

#include <optional>
#include <vector>

class QLabel;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace kestrava {

// The cash-up's lines as the printer takes them.
QList<printing::PrintService::SlipLine> cashupSlip(const std::vector<CashupLine>& lines);

// Closes `day` as the cash-up of everyone's day holds it (its kept float and count), prints the
// close's slip on the chosen printer and keeps its number as printed on this device. Says what
// went wrong over `anchor` and answers none when nothing was stored.
std::optional<db::DayClose> closeDayFrom(QWidget* anchor, const QDate& day,
                                         const QString& closedBy);

// The administrator's list of every close on this device, newest first, with "Print copy" for
// the one chosen (its slip again, marked "COPY"), and which closes this device printed that the
// database no longer holds.
class DayClosesCard : public QFrame {
    Q_OBJECT
  public:
    explicit DayClosesCard(QWidget* parent);
    void reload();
    QTableView* list() const { return view_; }
    const QList<db::DayClose>& closes() const { return closes_; }
    // The chosen close's slip, marked "COPY"; empty when none is chosen.
    QList<printing::PrintService::SlipLine> copySlip() const;

  private:
    void printCopy();

    QList<db::DayClose> closes_;  // in the list's order
    QStandardItemModel* model_;
    QTableView* view_;
    QPushButton* copy_;
    QLabel* empty_;
    QLabel* missing_;
};

}  // namespace kestrava
