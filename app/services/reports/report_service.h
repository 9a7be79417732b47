#pragma once

#include "app/models/ledger.h"
#include "app/models/product.h"
#include "app/models/report_totals.h"
#include "app/models/sale_record.h"
#include "app/models/stocktake.h"
#include "app/utils/money.h"
#include "app/services/reports/report_document.h"
#include "app/utils/date_range.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>

namespace kestrava {

using NameMap = QHash<std::int64_t, QString>;

// The return lines (negative qty and total) of a span of time, counted apart. The sales sums
// hold them already, so every total there is net of them.
struct ReturnTotals {
    std::int64_t count = 0;     // return lines
    std::int64_t units = 0;     // units taken back
    double total = 0.0;         // US dollars given back, as a positive amount
    std::int64_t netUnits = 0;  // units of the lines not voided: sold less returned
    bool any() const { return count > 0; }
};

// Everything the period report shows, summed by the store (see loadPeriodReport).
struct PeriodReport {
    QString periodName;  // "Daily" ... "Yearly"
    DateRange range;
    SalesTotals sales;
    ExpenseTotals expenses;
    CreditTotals credit;
    QList<CashierTotal> cashiers;
    ReturnTotals returns;
    // Each checkout's charge (app/services/checkout_charge.h), per currency in the order first
    // met, credit sales left out: what remains of it, and what its voids gave back.
    // Collected is net of returns; returnedCollected is what the return checkouts paid back.
    QList<CurrencyAmount> collected;
    QList<CurrencyAmount> voidedCollected;
    QList<CurrencyAmount> returnedCollected;
    std::int64_t checkouts = 0;  // checkouts with an item not voided, returns not counted
    std::int64_t returnCheckouts = 0;
    double owedToYou = 0.0;
    double youOwe = 0.0;
    StockTotals stock;
    // The stocktakes applied in the period (the stock they added or took away).
    StockAdjustments stockAdjustments;

    double netProfit() const { return sales.completedTotal - expenses.total; }
    // The credit position is worth a section when anything moved on credit or anyone owes.
    bool showsPosition() const;
};

// What the daily sales history shows, summed by the store (see loadDailyHistory).
struct DailyHistory {
    QDate day;
    SalesTotals sales;
    QList<ProductTotal> products;  // completed lines per product, highest revenue first
    QList<SaleRecord> voided;      // the voided lines, in stored order
    QList<SaleRecord> returns;     // the return lines (negative qty and total), in stored order
    QList<CashierTotal> cashiers;  // completed lines per cashier, in the order first met
    QList<Expense> expenses;
    ExpenseTotals expenseTotals;
    CreditTotals credit;

    double net() const { return sales.completedTotal - expenseTotals.total; }
    // What went on credit is worth two lines when anything moved on credit that day.
    bool showsCredit() const { return credit.rowCount > 0 || sales.creditCount > 0; }
    // Products or returns to list.
    bool anySales() const { return sales.completedCount > 0 || !returns.isEmpty(); }
    double returnedTotal() const;  // what the return lines gave back, US dollars, positive
};

// What the weekly sales summary shows: each day's store sums, Monday first.
struct WeeklySummary {
    struct Day {
        QDate date;
        SalesTotals sales;
        ExpenseTotals expenses;
    };
    QDate weekStart;
    QDate weekEnd;
    QList<Day> days;
};

// The three documents of the reports, as PDF bytes. Each builder is a pure function of its
// inputs; they throw std::runtime_error when the document cannot be written.
class ReportService {
  public:
    // 2025-07-04: the local date, month and day in two digits.
    static QString fmt(const QDate& date);
    static QString fmt(const QDateTime& dateTime);
    static PdfCell cell(const QString& text, bool bold = false) { return {text, bold}; }
    static bool isSameDay(const QDateTime& a, const QDateTime& b);

    static QByteArray buildReportPdf(const BusinessSettings& settings, const NameMap& userNames,
                                     const PeriodReport& report);

    static QByteArray buildDailySalesHistoryPdf(const BusinessSettings& settings,
                                                const NameMap& userNames,
                                                const NameMap& productNames,
                                                const DailyHistory& history);

    static QByteArray buildWeeklySalesSummaryPdf(const BusinessSettings& settings,
                                                 const WeeklySummary& week);

    // The file names the documents are shared under.
    static QString reportFileName(const QString& periodName, std::int64_t nowMs);
    static QString dailyHistoryFileName(const QDate& day);
    static QString weeklySummaryFileName(const QDate& weekStart);
};

}  // namespace kestrava
