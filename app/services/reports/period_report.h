#pragma once

#include "app/models/app_user.h"
#include "app/models/product.h"
#include "app/services/reports/report_service.h"
#include "app/utils/date_range.h"

namespace kestrava {

class DatabaseHelper;

// The figures of the reports screen for one period.
struct PeriodSummary {
    DateRange range;
    SalesTotals sales;
    ExpenseTotals expenses;
    ReturnTotals returns;  // apart; sales is net of them already
    StockAdjustments stockAdjustments;  // the stocktakes applied in the period
    double netProfit() const { return sales.completedTotal - expenses.total; }
};

// Two sums in the store, however long the period.
PeriodSummary loadPeriodSummary(DatabaseHelper& store, const DateRange& range);

// Everything the period report document needs, read now.
PeriodReport loadPeriodReport(DatabaseHelper& store, ReportPeriod period, const DateRange& range);

// The daily sales history's figures for one local day, from the store's sums in one snapshot.
DailyHistory loadDailyHistory(DatabaseHelper& store, const QDate& day);

// The weekly sales summary's figures for the Monday-to-Sunday week holding the day, each day
// from the store's sums, all in one snapshot.
WeeklySummary loadWeeklySummary(DatabaseHelper& store, const QDate& anyDayOfWeek);

// Id to name; users and products without an id are left out.
NameMap userNames(const QList<AppUser>& users);
NameMap productNames(const QList<Product>& products);

// A document and the name it is shared under.
struct ReportFile {
    QByteArray bytes;
    QString fileName;
};

// The three documents, read from the store and built; safe to call off the UI thread.
ReportFile makePeriodReportFile(DatabaseHelper& store, ReportPeriod period, const DateRange& range,
                                std::int64_t nowMs);
ReportFile makeDailyHistoryFile(DatabaseHelper& store, const QDate& day);
ReportFile makeWeeklySummaryFile(DatabaseHelper& store, const QDate& anyDayOfWeek);

}  // namespace kestrava
