#pragma once

#include "app/services/reports/insights.h"
#include "app/ui/screen.h"

#include <QList>

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace kestrava {

class ChipButton;

// "Insights", the administrator's fifth tab: the sales trend, best sellers, slow movers and
// margins of a period. It only reads.
class AdminAnalyticsScreen : public Screen {
    Q_OBJECT
  public:
    explicit AdminAnalyticsScreen(QWidget* parent = nullptr);
    void loadData() override;
    void choosePeriod(ReportPeriod period);

    ReportPeriod period() const { return period_; }
    bool isLoading() const { return loading_; }
    const Insights& insights() const { return insights_; }

  private:
    void rebuild();
    QWidget* trendCard(QWidget* parent);
    QWidget* topCard(QWidget* parent, bool byRevenue);
    QWidget* slowCard(QWidget* parent);
    QWidget* marginCard(QWidget* parent);

    ReportPeriod period_ = ReportPeriod::Weekly;
    bool loading_ = true;
    Insights insights_;

    QStackedWidget* stack_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QList<ChipButton*> chips_;
};

}  // namespace kestrava
