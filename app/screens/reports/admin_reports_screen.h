#pragma once

#include "app/services/reports/period_report.h"
#include "app/ui/screen.h"

#include <QDate>
#include <QList>

#include <optional>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace kestrava {

class ChipButton;

// "Sales Reports": what sold, what was voided, what was spent and the net profit for a period,
// and the same period as a PDF report and a spreadsheet. The period ends today unless the owner
// steps back to an earlier one of the same kind (the day before, the seven days before, the
// month before, the year before) and forward again.
class AdminReportsScreen : public Screen {
    Q_OBJECT
  public:
    explicit AdminReportsScreen(QWidget* parent = nullptr);
    void loadData() override;

    void choosePeriod(ReportPeriod period);
    // One period of the same kind back or forward; never past today.
    void showEarlier();
    void showLater();
    void showToday();
    void generatePdf();

    ReportPeriod period() const { return period_; }
    // The last day of the period shown (today unless the owner stepped back).
    QDate shownDay() const;
    bool isLoading() const { return loading_; }
    bool isGenerating() const { return generating_; }
    const PeriodSummary& summary() const { return summary_; }

  private:
    QWidget* buildCard();
    void refresh();
    void setGenerating(bool generating);
    // Shows the period ending on `day`; today and later: the period ending today.
    void showPeriodEnding(const QDate& day);

    ReportPeriod period_ = ReportPeriod::Daily;
    // None: the period ends today, whichever day that is when the screen loads.
    std::optional<QDate> pastDay_;
    bool loading_ = true;
    bool loaded_ = false;
    bool generating_ = false;
    PeriodSummary summary_;

    QStackedWidget* stack_ = nullptr;
    QList<ChipButton*> chips_;
    QLabel* periodLabel_ = nullptr;
    QPushButton* earlier_ = nullptr;
    QPushButton* later_ = nullptr;
    QPushButton* today_ = nullptr;
    QLabel* completedCount_ = nullptr;
    QLabel* completedTotal_ = nullptr;
    QLabel* voidedCount_ = nullptr;
    QLabel* voidedTotal_ = nullptr;
    QLabel* returnCount_ = nullptr;
    QLabel* returnTotal_ = nullptr;
    QLabel* expenseCount_ = nullptr;
    QLabel* expenseTotal_ = nullptr;
    QLabel* netProfit_ = nullptr;
    QLabel* stockAdjustments_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* generate_ = nullptr;
};

}  // namespace kestrava
