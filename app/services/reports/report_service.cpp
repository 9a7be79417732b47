/*
 * Turns figures that were already read into the three report PDFs: the period sales report, the
 * daily sales history and the weekly sales summary. Each builder opens a ReportDocument with the
 * business name, a title and a date line, appends its sections in a fixed order, and returns
 * render()'s bytes, so any std::runtime_error thrown by render reaches the caller. Shared helpers
 * handle money text, section blocks, and names for cashiers and products that fall back to a
 * numbered label when no name is known. The file-name and date helpers format dates as
 * year-month-day in local time, so the file names and date lines match the days the figures cover.
 */
#include "app/services/reports/report_service.h"
#include "app/services/reports/stock_adjustments.h"

#include "app/utils/ledger/ledger_format.h"


#include <cmath>

namespace kestrava {

namespace {

const QColor kRed(0xc6, 0x28, 0x28);
const QColor kNoteGrey(0x75, 0x75, 0x75);
const QString kIndent = QStringLiteral("   ");
const QString kDash = QStringLiteral(" \u2014 ");

// A point size of 0 and an invalid colour, the defaults, mean the body's default size and ink
// colour.
LineStyle styled(double points, bool bold = false, bool italic = false, const QColor& colour = {}) {
    LineStyle style;
    style.pointSize = points;
    style.bold = bold;
    style.italic = italic;
    style.colour = colour;
    return style;
}

QString dollars(double amount) {
    return QStringLiteral("$") + centsMoney(amount);
}

// What the stocktakes applied in the period changed, at cost; only when one was applied, so a
// shop that never counts keeps the report it knows.
void stockAdjustmentsBlock(ReportDocument& doc, const StockAdjustments& a) {
    // Without any applied stocktake the whole section, heading included, is left out.
    if (a.counts == 0) return;
    doc.heading(QStringLiteral("Stock Adjustments"));
    for (const QString& line : stockAdjustmentLines(a)) doc.line(line);
}

QString businessName(const BusinessSettings& settings) {
    const QString name = settings.businessName.trimmed();
    // A blank or whitespace-only name falls back to "Kestrava"; other names are shown trimmed.
    return name.isEmpty() ? QStringLiteral("Kestrava") : name;
}

// A missing id, or a name of only spaces, gives the fallback and the id: cashier 7 with no name
// becomes "Cashier #7". A usable name is returned as stored, untrimmed.
QString nameOr(const NameMap& names, std::int64_t id, const char* fallback) {
    const auto it = names.constFind(id);
    if (it != names.constEnd() && !it->trimmed().isEmpty()) return *it;
    return QLatin1String(fallback) + QString::number(id);
}

QString cashierName(const NameMap& names, std::int64_t id) {
    return nameOr(names, id, "Cashier #");
}
QString productName(const NameMap& names, std::int64_t id) {
    return nameOr(names, id, "Product #");
}

void currencyBlock(ReportDocument& doc, const QString& heading,
                   const QList<CurrencyAmount>& amounts) {
    // The heading is printed even when the list is empty; each currency then follows on its own
    // indented line in the default style.
    doc.line(kIndent + heading,
             styled(9, false, true, kNoteGrey));
    for (const CurrencyAmount& a : amounts)
        doc.line(kIndent + a.currency + QLatin1Char(' ') + centsMoney(a.amount));
}

bool owing(double amount) {
    // Only a balance strictly above kOwingThreshold counts as owing.
    return amount > kOwingThreshold;
}

// What came back, shown apart; the sales, revenue and profit above are already net of it.
void returnLines(ReportDocument& doc, const ReturnTotals& returns) {
    doc.line(QStringLiteral("Returned items: %1 (%2 unit(s))")
                 .arg(returns.count)
                 .arg(returns.units));
    doc.line(QStringLiteral("Returned value (USD-equivalent): ") + dollars(returns.total));
    doc.line(QStringLiteral("Units sold, net of returns: %1").arg(returns.netUnits));
    doc.line(QStringLiteral("Sales and profit in this report are net of returns."),
             styled(9, false, true, kNoteGrey));
}


}  // namespace

double DailyHistory::returnedTotal() const {
    double total = 0.0;
    // Each record's total is subtracted, so records of -12.50 and -3.00 give 15.50.
    for (const SaleRecord& s : returns) total -= s.totalUsdEquiv;
    return total;
}

bool PeriodReport::showsPosition() const {
    // The position section appears when the period had any credit rows or credit sales, or when
    // either balance counts as owing.
    return credit.rowCount > 0 || sales.creditCount > 0 || owing(owedToYou) || owing(youOwe);
}

QString ReportService::fmt(const QDate& d) {
    // Month and day are padded to two digits, so month 3 and day 9 give "03" and "09"; the year is
    // not padded.
    return QStringLiteral("%1-%2-%3")
        .arg(d.year())
        .arg(d.month(), 2, 10, QLatin1Char('0'))
        .arg(d.day(), 2, 10, QLatin1Char('0'));
}

QString ReportService::fmt(const QDateTime& dateTime) {
    // Converted to local time first, so a timestamp stored in UTC near midnight falls on the local
    // day.
    return fmt(dateTime.toLocalTime().date());
}

bool ReportService::isSameDay(const QDateTime& a, const QDateTime& b) {
    return a.toLocalTime().date() == b.toLocalTime().date();
}

QString ReportService::reportFileName(const QString& periodName, std::int64_t nowMs) {
    // The period name is lowercased and the millisecond timestamp makes the name differ per
    // moment: "Weekly" with nowMs 1000 gives "kestrava_weekly_report_1000.pdf".
    return QStringLiteral("kestrava_%1_report_%2.pdf").arg(periodName.toLower()).arg(nowMs);
}

QString ReportService::dailyHistoryFileName(const QDate& day) {
    return QStringLiteral("kestrava_daily_history_%1.pdf").arg(fmt(day));
}

QString ReportService::weeklySummaryFileName(const QDate& weekStart) {
    // The end date is six days after the start, covering a seven-day week.
    return QStringLiteral("kestrava_weekly_summary_%1_to_%2.pdf")
        .arg(fmt(weekStart), fmt(weekStart.addDays(6)));
}

QByteArray ReportService::buildReportPdf(const BusinessSettings& settings, const NameMap& userNames,
                                         const PeriodReport& r) {
    ReportDocument doc(businessName(settings), r.periodName + QStringLiteral(" Sales Report"),
                       fmt(r.range.firstDay) + QStringLiteral(" to ") + fmt(r.range.lastDay));

    doc.heading(QStringLiteral("Sales Summary"));
    doc.line(QStringLiteral("Completed sales: %1").arg(r.sales.completedCount));
    doc.line(QStringLiteral("Total value (USD-equivalent): ") + dollars(r.sales.completedTotal));
    currencyBlock(doc, QStringLiteral("Amount actually collected, by currency:"), r.collected);

    doc.heading(QStringLiteral("Sales By Cashier"));
    // An empty cashier list gets a placeholder line, so the section heading never stands alone.
    if (r.cashiers.isEmpty()) doc.line(QStringLiteral("No completed sales in this period."));
    for (const CashierTotal& c : r.cashiers)
        doc.line(kIndent + cashierName(userNames, c.cashierId) +
                 QStringLiteral(": %1 sale(s), ").arg(c.count) + dollars(c.total));

    doc.heading(QStringLiteral("Voided Sales"));
    doc.line(QStringLiteral("Voided sales: %1").arg(r.sales.voidedCount));
    doc.line(QStringLiteral("Voided value (USD-equivalent): ") + dollars(r.sales.voidedTotal));
    currencyBlock(doc, QStringLiteral("Voided amount, by currency:"), r.voidedCollected);

    // The Returns section appears only when the period had any return.
    if (r.returns.any()) {
        doc.heading(QStringLiteral("Returns"));
        returnLines(doc, r.returns);
        currencyBlock(doc, QStringLiteral("Paid back, by currency:"), r.returnedCollected);
    }

    doc.heading(QStringLiteral("Expenses"));
    doc.line(QStringLiteral("Recorded expenses: %1").arg(r.expenses.count));
    doc.line(QStringLiteral("Total value (USD-equivalent): ") + dollars(r.expenses.total));

    doc.heading(QStringLiteral("Net Profit"));
    doc.line(QStringLiteral("Revenue (%1) minus Expenses (%2) = %3")
                 .arg(dollars(r.sales.completedTotal), dollars(r.expenses.total),
                      dollars(r.netProfit())),
             styled(0, true));

    // The credit section is shown only under the conditions in showsPosition.
    if (r.showsPosition()) {
        doc.heading(QStringLiteral("Credit & Supplier Position"));
        doc.line(
            QStringLiteral("Sold on credit this period (included in sales above, not yet paid): ") +
            dollars(r.sales.creditTotal));
        doc.line(QStringLiteral("Collected from customers on credit accounts: ") +
                 dollars(r.credit.payments));
        doc.line(QStringLiteral("Customers owe you right now: ") + dollars(r.owedToYou));
        doc.line(QStringLiteral("You owe suppliers right now: ") + dollars(r.youOwe));
    }

    doc.heading(QStringLiteral("Stock Summary (at time of report)"));
    doc.line(QStringLiteral("Total units in stock: %1").arg(r.stock.totalUnits));
    doc.line(QStringLiteral("Stock value at cost: ") + dollars(r.stock.atCost));
    doc.line(QStringLiteral("Stock value at retail: ") + dollars(r.stock.atRetail));
    // The adjustments section comes last, after the stock figures, and is added only when a
    // stocktake was applied.
    stockAdjustmentsBlock(doc, r.stockAdjustments);
    return doc.render();
}

QByteArray ReportService::buildDailySalesHistoryPdf(const BusinessSettings& settings,
                                                    const NameMap& userNames,
                                                    const NameMap& productNames,
                                                    const DailyHistory& h) {
    const double dayTotal = h.sales.completedTotal;
    const double voidedTotal = h.sales.voidedTotal;
    const double expensesTotal = h.expenseTotals.total;
    ReportDocument doc(businessName(settings), QStringLiteral("Daily Sales History"), fmt(h.day));

    doc.heading(QStringLiteral("Products Sold"));
    if (!h.anySales()) {
        doc.line(QStringLiteral("No completed sales today."));
    } else {
        QList<QList<PdfCell>> rows;
        rows.reserve(h.products.size());
        for (const ProductTotal& p : h.products)
            rows.append({cell(productName(productNames, p.productId)), cell(QString::number(p.qty)),
                         cell(dollars(p.revenue))});
        // Product, quantity and revenue columns in the ratio 3 : 1 : 1.5; quantity and revenue are
        // right-aligned by the table.
        doc.table({3, 1, 1.5},
                  {cell(QStringLiteral("Product"), true), cell(QStringLiteral("Qty"), true),
                   cell(QStringLiteral("Revenue (USD)"), true)},
                  rows);
        // The 6 points go into the top margin of the bold total line that follows the table.
        doc.space(6);
        doc.line(QStringLiteral("Day total: ") + dollars(dayTotal), styled(0, true));
    }

    doc.heading(QStringLiteral("Voided Sales"));
    if (h.voided.isEmpty()) {
        doc.line(QStringLiteral("No voided sales today."));
    } else {
        for (const SaleRecord& s : h.voided) {
            // A missing or blank reason is shown as "no reason given".
            const QString reason = s.voidReason && !s.voidReason->trimmed().isEmpty()
                                       ? *s.voidReason
                                       : QStringLiteral("no reason given");
            doc.line(kIndent + productName(productNames, s.productId) +
                         QStringLiteral(" x%1").arg(s.qty) + kDash + dollars(s.totalUsdEquiv) +
                         QStringLiteral(" (") + cashierName(userNames, s.cashierId) +
                         QStringLiteral(")") + kDash + reason,
                     styled(10));
        }
        doc.space(6);
        doc.line(QStringLiteral("Voided total: ") + dollars(voidedTotal),
                 styled(0, true, false, kRed));
    }

    if (!h.returns.isEmpty()) {
        doc.heading(QStringLiteral("Returns"));
        for (const SaleRecord& s : h.returns)
            doc.line(kIndent + productName(productNames, s.productId) +
                         QStringLiteral(" x%1").arg(-s.qty) + kDash + dollars(s.totalUsdEquiv) +
                         QStringLiteral(" (") + cashierName(userNames, s.cashierId) +
                         QStringLiteral(")"),
                     styled(10));
        doc.space(6);
        doc.line(QStringLiteral("Returned total: ") + dollars(-h.returnedTotal()),
                 styled(0, true, false, kRed));
    }

    doc.heading(QStringLiteral("Cashiers On Duty"));
    if (!h.anySales()) doc.line(QStringLiteral("No sales recorded today."));
    for (const CashierTotal& c : h.cashiers)
        doc.line(kIndent + cashierName(userNames, c.cashierId) +
                 QStringLiteral(": %1 sale(s), ").arg(c.count) + dollars(c.total));

    doc.heading(QStringLiteral("Expenses"));
    if (h.expenses.isEmpty()) {
        doc.line(QStringLiteral("No expenses recorded today."));
    } else {
        for (const Expense& e : h.expenses) {
            QString text = kIndent + e.description;
            // The category is added in parentheses only when present and not empty.
            if (e.category && !e.category->isEmpty())
                text += QStringLiteral(" (") + *e.category + QLatin1Char(')');
            doc.line(text + kDash + dollars(e.amountUsdEquiv), styled(10));
        }
        doc.space(6);
        doc.line(QStringLiteral("Expenses total: ") + dollars(expensesTotal), styled(0, true));
    }

    doc.heading(QStringLiteral("Day Summary"));
    doc.line(QStringLiteral("Sales revenue: ") + dollars(dayTotal));
    // The two credit lines appear only when showsCredit allows them.
    if (h.showsCredit()) {
        doc.line(kIndent + QStringLiteral("of which sold on credit (not yet paid): ") +
                     dollars(h.sales.creditTotal),
                 styled(10));
        doc.line(kIndent + QStringLiteral("customer payments received today: ") +
                     dollars(h.credit.payments),
                 styled(10));
    }
    doc.line(QStringLiteral("Voided value: ") + dollars(voidedTotal));
    if (!h.returns.isEmpty())
        doc.line(QStringLiteral("Returned value (taken out of the revenue): ") +
                 dollars(h.returnedTotal()));
    doc.line(QStringLiteral("Expenses: ") + dollars(expensesTotal));
    doc.space(4);
    doc.line(QStringLiteral("Net for the day: ") + dollars(h.net()),
             styled(0, true));
    return doc.render();
}

QByteArray ReportService::buildWeeklySalesSummaryPdf(const BusinessSettings& settings,
                                                     const WeeklySummary& week) {
    // QDate numbers Monday as 1 and Sunday as 7, hence the index minus one below.
    static const char* const kDayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
    struct Day {
        QDate date;
        double sales = 0, voided = 0, expenses = 0;
    };
    QList<Day> days;
    // Each day is reduced to the four figures the table shows.
    for (const WeeklySummary::Day& d : week.days)
        days.append({d.date, d.sales.completedTotal, d.sales.voidedTotal, d.expenses.total});

    Day total;
    QList<QList<PdfCell>> rows;
    for (const Day& d : days) {
        // Totals are added up in the same loop that builds the rows; a day's net is sales minus
        // expenses with voided sales not subtracted, so sales 100, voided 20 and expenses 30 give
        // 70.
        total.sales += d.sales;
        total.voided += d.voided;
        total.expenses += d.expenses;
        rows.append({cell(QLatin1String(kDayNames[d.date.dayOfWeek() - 1]) + QLatin1Char(' ') +
                          fmt(d.date)),
                     cell(dollars(d.sales)), cell(dollars(d.voided)), cell(dollars(d.expenses)),
                     cell(dollars(d.sales - d.expenses))});
    }
    ReportDocument doc(businessName(settings), QStringLiteral("Weekly Sales Summary"),
                       fmt(week.weekStart) + QStringLiteral(" to ") + fmt(week.weekEnd));
    // This report is only the table, with no section headings; the week total goes in the bold
    // last row on the grey ground.
    doc.table({2, 1.5, 1.5, 1.5, 1.5},
              {cell(QStringLiteral("Day"), true), cell(QStringLiteral("Sales"), true),
               cell(QStringLiteral("Voided"), true), cell(QStringLiteral("Expenses"), true),
               cell(QStringLiteral("Net"), true)},
              rows,
              {cell(QStringLiteral("Week Total"), true), cell(dollars(total.sales), true),
               cell(dollars(total.voided), true), cell(dollars(total.expenses), true),
               cell(dollars(total.sales - total.expenses), true)});
    return doc.render();
}

}  // namespace kestrava
