/*
 * Collects the figures for one date range from DatabaseHelper and turns them into report files
 * through ReportService. loadPeriodSummary and loadPeriodReport only query; the make*File
 * functions also read the business settings and the id-to-name maps, build the PDF bytes and pair
 * them with a file name in a ReportFile. Every ranged query for one report gets the same startMs
 * and endMs, so all its totals cover the same span.
 */
#include "app/services/period_report.h"

#include "app/db/database_helper.h"

namespace kestrava {

// Only the sales and expense totals, for callers that do not need the full report.
PeriodSummary loadPeriodSummary(DatabaseHelper& store, const DateRange& range) {
    PeriodSummary summary;
    summary.range = range;
    summary.sales = store.getSalesTotalsBetween(range.startMs, range.endMs);
    summary.expenses = store.getExpenseTotalsBetween(range.startMs, range.endMs);
    return summary;
}

PeriodReport loadPeriodReport(DatabaseHelper& store, ReportPeriod period, const DateRange& range) {
    PeriodReport r;
    r.periodName = periodName(period);
    r.range = range;
    r.sales = store.getSalesTotalsBetween(range.startMs, range.endMs);
    r.expenses = store.getExpenseTotalsBetween(range.startMs, range.endMs);
    r.credit = store.getCreditTotalsBetween(range.startMs, range.endMs);
    r.cashiers = store.getCashierTotalsBetween(range.startMs, range.endMs);
    // The same query twice: false gives what the report stores as collected, true what it keeps
    // apart in voidedCollected.
    r.collected = store.getCollectedByCurrencyBetween(range.startMs, range.endMs, false);
    r.voidedCollected = store.getCollectedByCurrencyBetween(range.startMs, range.endMs, true);
    // The amounts owed each way and the stock totals take no range: they are the standing figures
    // at the moment the report is made, whatever period it covers.
    r.owedToYou = store.getTotalOwedToUs();
    r.youOwe = store.getTotalWeOwe();
    r.stock = store.getStockTotals();
    return r;
}

// Maps ids to names for the PDF builders; a user without an id has nothing to key on and is left
// out.
NameMap userNames(const QList<AppUser>& users) {
    NameMap names;
    for (const AppUser& u : users)
        if (u.id) names.insert(*u.id, u.name);
    return names;
}

NameMap productNames(const QList<Product>& products) {
    NameMap names;
    for (const Product& p : products)
        if (p.id) names.insert(*p.id, p.name);
    return names;
}

ReportFile makePeriodReportFile(DatabaseHelper& store, ReportPeriod period, const DateRange& range,
                                std::int64_t nowMs) {
    const BusinessSettings settings = store.getBusinessSettings();
    const NameMap users = userNames(store.getAllUsers());
    const PeriodReport report = loadPeriodReport(store, period, range);
    return {ReportService::buildReportPdf(settings, users, report),
            ReportService::reportFileName(periodName(period), nowMs)};
}

ReportFile makeDailyHistoryFile(DatabaseHelper& store, const QDate& day) {
    const BusinessSettings settings = store.getBusinessSettings();
    const DateRange range = dayRange(day);
    const QList<SaleRecord> sales = store.getSalesBetween(range.startMs, range.endMs);
    const QList<Expense> expenses = store.getExpensesBetween(range.startMs, range.endMs);
    // Every product is named, not only those sold that day, so any sale line can find its
    // product's name.
    const NameMap products = productNames(store.getProducts());
    const NameMap users = userNames(store.getAllUsers());
    const QList<CreditEntry> credit = store.getCreditEntriesBetween(range.startMs, range.endMs);
    return {ReportService::buildDailySalesHistoryPdf(settings, users, credit, day, expenses,
                                                     products, sales),
            ReportService::dailyHistoryFileName(day)};
}

ReportFile makeWeeklySummaryFile(DatabaseHelper& store, const QDate& anyDayOfWeek) {
    const BusinessSettings settings = store.getBusinessSettings();
    // weekRange widens the given day to its whole week; the file is named after that week's first
    // day, whichever day was passed.
    const DateRange range = weekRange(anyDayOfWeek);
    const QList<SaleRecord> sales = store.getSalesBetween(range.startMs, range.endMs);
    const QList<Expense> expenses = store.getExpensesBetween(range.startMs, range.endMs);
    return {ReportService::buildWeeklySalesSummaryPdf(settings, expenses, sales, range.lastDay,
                                                      range.firstDay),
            ReportService::weeklySummaryFileName(range.firstDay)};
}

}  // namespace kestrava
