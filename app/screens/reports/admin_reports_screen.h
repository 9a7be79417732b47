#pragma once

#include "app/services/reports/period_report.h"
#include "app/ui/screen.h"

#include <QList>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace kestrava {

class ChipButton;

// "Sales Reports": what sold, what was voided, what was spent and the net profit for a period,
// and the same period as a PDF report.
class AdminReportsScreen : public Screen {
    Q_OBJECT
  public:
    explicit AdminReportsScreen(QWidget* parent = nullptr);
    void loadData() override;

    void choosePeriod(ReportPeriod period);
    void generatePdf();

    ReportPeriod period() const { return period_; }
    bool isLoading() const { return loading_; }
    bool isGenerating() const { return generating_; }
    const PeriodSummary& summary() const { return summary_; }

  private:
    QWidget* buildCard();
    void refresh();
    void setGenerating(bool generating);

    ReportPeriod period_ = ReportPeriod::Daily;
    bool loading_ = true;
    bool loaded_ = false;
    bool generating_ = false;
    PeriodSummary summary_;

    QStackedWidget* stack_ = nullptr;
    QList<ChipButton*> chips_;
    QLabel* completedCount_ = nullptr;
    QLabel* completedTotal_ = nullptr;
    QLabel* voidedCount_ = nullptr;
    QLabel* voidedTotal_ = nullptr;
    QLabel* expenseCount_ = nullptr;
    QLabel* expenseTotal_ = nullptr;
    QLabel* netProfit_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* generate_ = nullptr;
};

}  // namespace kestrava
