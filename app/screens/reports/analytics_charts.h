#pragma once

#include "app/models/report_totals.h"

#include <QList>
#include <QString>

class QChartView;
class QWidget;

namespace kestrava {

// The insights' charts, drawn in the dark theme: no legend, grid or axis labels.

// Sales per day with the area under the line shaded; one point per day that had sales.
QChartView* makeTrendChart(const QList<DayRevenue>& days, QWidget* parent);

// One bar per product, its name cut to 8 characters under the bar.
QChartView* makeBarChart(const QStringList& names, const QList<double>& values, QWidget* parent);

// The names cut for the bars, one distinct label per bar even when the cut names are alike.
QStringList uniqueBarLabels(const QStringList& names);

// 1.2 times the highest value, or 1 when nothing is above 0.
double axisTop(const QList<double>& values);

}  // namespace kestrava
