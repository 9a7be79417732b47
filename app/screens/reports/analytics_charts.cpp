/*
 * Builds the insights charts with Qt Charts. bareChart gives a chart with legend, backgrounds,
 * animation and most margins turned off, hiddenAxis gives an invisible value axis starting at
 * zero, and viewFor wraps a chart in a transparent, fixed-height, antialiased view that owns it.
 * makeTrendChart draws day revenues as a shaded area over point indexes; makeBarChart draws one
 * bar per value, labelled through uniqueBarLabels. Both scale their y axis with axisTop, so the
 * highest value stays below the top edge.
 */
#include "app/screens/reports/analytics_charts.h"

#include "app/services/reports/insights.h"
#include "app/ui/theme/app_theme.h"

#include <QtCharts/QAreaSeries>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <QGraphicsLayout>
#include <QLinearGradient>

#include <algorithm>

namespace kestrava {

namespace {

QChart* bareChart() {
    auto* chart = new QChart;
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setPlotAreaBackgroundVisible(false);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setAnimationOptions(QChart::NoAnimation);
    return chart;
}

// The range starts at 0, so bars and areas rise from the bottom edge even when every value is
// large.
QValueAxis* hiddenAxis(double top) {
    auto* axis = new QValueAxis;
    axis->setRange(0, top);
    axis->setVisible(false);
    axis->setGridLineVisible(false);
    axis->setLabelsVisible(false);
    return axis;
}

QChartView* viewFor(QChart* chart, int height, QWidget* parent) {
    auto* view = new QChartView(chart, parent);
    view->setRenderHint(QPainter::Antialiasing);
    view->setFixedHeight(height);
    view->setStyleSheet(QStringLiteral("background: transparent;"));
    view->setBackgroundBrush(Qt::NoBrush);
    view->setFrameShape(QFrame::NoFrame);
    return view;
}

}  // namespace

QStringList uniqueBarLabels(const QStringList& names) {
    // The category axis keeps one category per distinct text, so two names cut to the same
    // eight characters would share one bar. Zero-width spaces keep the texts apart unseen.
    QStringList labels;
    for (const QString& n : names) {
        // If barLabel gives the same text for two names, the second gets one zero-width space
        // appended and a third gets two.
        QString label = barLabel(n);
        while (labels.contains(label)) label += QChar(0x200B);
        labels << label;
    }
    return labels;
}

double axisTop(const QList<double>& values) {
    // Starts at 0, so negative values never set the top; an empty list or all values at or below 0
    // gives 1.0 rather than a 0-to-0 axis. Values 50 and 80 give a top of 96.
    double top = 0;
    for (double v : values) top = std::max(top, v);
    return top > 0 ? top * 1.2 : 1.0;
}

QChartView* makeTrendChart(const QList<DayRevenue>& days, QWidget* parent) {
    auto* chart = bareChart();
    auto* upper = new QLineSeries;
    QList<double> values;
    for (int i = 0; i < days.size(); ++i) {
        // x is the point's index, not its date, so points are spaced evenly whatever gaps lie
        // between the days.
        upper->append(i, days[i].revenue);
        values.append(days[i].revenue);
    }
    // With no lower series the area is filled down to the x axis, that is to zero.
    auto* area = new QAreaSeries(upper);
    QPen pen(AppTheme::accent());
    pen.setWidthF(2.5);
    area->setPen(pen);
    QLinearGradient fill(QPointF(0, 0), QPointF(0, 1));
    // Gradient stops 0 and 1 map to the top and bottom of the shaded shape, however tall it is.
    fill.setCoordinateMode(QGradient::ObjectBoundingMode);
    QColor top = AppTheme::accent();
    top.setAlpha(110);
    QColor bottom = AppTheme::accent();
    bottom.setAlpha(10);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    area->setBrush(fill);
    chart->addSeries(area);
    // The x axis runs from 0 to the last index; with one day, or none (size minus 1 is then -1),
    // it runs from 0 to 1 instead of collapsing.
    auto* x = hiddenAxis(std::max<double>(1, static_cast<double>(days.size() - 1)));
    auto* y = hiddenAxis(axisTop(values));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    area->attachAxis(x);
    area->attachAxis(y);
    return viewFor(chart, 160, parent);
}

QChartView* makeBarChart(const QStringList& names, const QList<double>& values, QWidget* parent) {
    auto* chart = bareChart();
    // One unnamed set holds every bar; the hidden legend means the name is never shown.
    auto* set = new QBarSet(QString());
    for (double v : values) set->append(v);
    set->setColor(AppTheme::secondary());
    set->setBorderColor(AppTheme::secondary());
    auto* series = new QBarSeries;
    series->append(set);
    // Bars take under half of each category's width.
    series->setBarWidth(0.45);
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append(uniqueBarLabels(names));
    x->setGridLineVisible(false);
    x->setLineVisible(false);
    x->setLabelsColor(AppTheme::mutedText());
    QFont font = x->labelsFont();
    font.setPointSizeF(9);
    x->setLabelsFont(font);
    auto* y = hiddenAxis(axisTop(values));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    return viewFor(chart, 180, parent);
}

}  // namespace kestrava
