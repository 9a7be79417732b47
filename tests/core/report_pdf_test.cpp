// The three report documents, read back with pdfinfo and pdftotext.
#include "app/db/database_helper.h"
#include "app/services/reports/period_report.h"
#include "app/services/reports/report_service.h"
#include "core/report_pdf_support.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTimeZone>

namespace kestrava {
namespace {

using testing::PdfReader;

// Milliseconds since the epoch for a local-clock time on `day`, the form every sale and expense
// timestamp takes in these tests.
std::int64_t at(const QDate& day, int hour, int minute = 0) {
    return QDateTime(day, QTime(hour, minute)).toMSecsSinceEpoch();
}

// A one-line sale in USD, so its currency amount and USD equivalent are the same `total`; `paidBy`
// lands in `ecocashCode`, and passing "CREDIT" there is what makes the daily history count the
// line as sold on credit.
SaleRecord line(std::int64_t productId, std::int64_t qty, double total, std::int64_t ts,
                std::int64_t cashier = 2, const QString& paidBy = QStringLiteral("CASH")) {
    SaleRecord s;
    // The id joins product and time, e.g. product 1 at 1000 ms gives "u-1-1000"; lines stay
    // distinct only while no two share both, which is why the long-day test adds i ms to each
    // line's time.
    s.saleUuid = QStringLiteral("u-%1-%2").arg(productId).arg(ts);
    s.productId = productId;
    s.qty = qty;
    s.currencyUsed = QStringLiteral("USD");
    s.totalUsdEquiv = total;
    s.ecocashCode = paidBy;
    s.timestamp = ts;
    s.cashierId = cashier;
    return s;
}

// With no category the history prints the description alone ("Tea — $1.50"); with one it goes in
// brackets after the description.
Expense expense(const QString& description, double amount, std::int64_t ts,
                std::optional<QString> category = {}) {
    Expense e;
    e.description = description;
    e.category = std::move(category);
    e.currencyUsed = QStringLiteral("USD");
    e.amountUsdEquiv = amount;
    e.timestamp = ts;
    return e;
}

// An empty name shows "Kestrava" at the top of the report instead, as the cashiers test checks.
BusinessSettings shop(const QString& name = QStringLiteral("Mai Tendai Groceries")) {
    BusinessSettings s;
    s.businessName = name;
    return s;
}

// The expected header "2025-06-05 to 2025-06-11" shows that the weekly range ends on the given
// date and covers the seven days up to it.
PeriodReport emptyWeek() {
    PeriodReport r;
    r.periodName = QStringLiteral("Weekly");
    r.range = periodRange(ReportPeriod::Weekly, QDate(2025, 6, 11));
    return r;
}

TEST(ReportFormat, DatesAndMoney) {
    EXPECT_EQ(ReportService::fmt(QDate(2025, 7, 4)), "2025-07-04");
    // A date-time is formatted by its date alone; year 987 has no leading zero.
    EXPECT_EQ(ReportService::fmt(QDateTime(QDate(987, 12, 25), QTime(23, 59))), "987-12-25");
    // The first and the last millisecond of one day match, but the last millisecond and the next
    // midnight do not.
    EXPECT_TRUE(ReportService::isSameDay(QDateTime(QDate(2025, 7, 4), QTime(0, 0)),
                                         QDateTime(QDate(2025, 7, 4), QTime(23, 59, 59, 999))));
    EXPECT_FALSE(ReportService::isSameDay(QDateTime(QDate(2025, 7, 4), QTime(23, 59, 59, 999)),
                                          QDateTime(QDate(2025, 7, 5), QTime(0, 0))));
    EXPECT_EQ(centsMoney(-0.004), "0.00");
    EXPECT_EQ(centsMoney(-0.0000001), "0.00");
    // Exactly half a cent rounds away from zero, so -0.005 becomes -0.01 and 0.125 becomes 0.13.
    EXPECT_EQ(centsMoney(-0.005), "-0.01");
    EXPECT_EQ(centsMoney(0.125), "0.13");
    // 3 * 1.10 is slightly above 3.3 as a double and must still print 3.30.
    EXPECT_EQ(centsMoney(3 * 1.10), "3.30");
    EXPECT_EQ(centsMoney(-30), "-30.00");
    const PdfCell c = ReportService::cell(QStringLiteral("Qty"), true);
    EXPECT_EQ(c.text, "Qty");
    EXPECT_TRUE(c.bold);
}

// The period name is lowercased and the raw millisecond stamp is kept; the weekly summary name
// gives the Monday and the date six days later.
TEST(ReportFormat, FileNames) {
    EXPECT_EQ(ReportService::reportFileName(QStringLiteral("Weekly"), 1718000000000),
              "kestrava_weekly_report_1718000000000.pdf");
    EXPECT_EQ(ReportService::dailyHistoryFileName(QDate(2025, 7, 4)),
              "kestrava_daily_history_2025-07-04.pdf");
    EXPECT_EQ(ReportService::weeklySummaryFileName(QDate(2025, 6, 30)),
              "kestrava_weekly_summary_2025-06-30_to_2025-07-06.pdf");
}

// With all credit figures at zero the Credit & Supplier Position section is left out, and each
// empty list prints a placeholder or nothing under its label.
TEST(PeriodReportPdf, AnEmptyPeriodShowsZerosAndNoPositionSection) {
    PeriodReport r = emptyWeek();
    // In order: cost value, retail value, units, matching "$12.50", "$40.00" and "9" below.
    r.stock = {12.5, 40.0, 9};
    const PdfReader pdf(ReportService::buildReportPdf(shop(), {}, r));
    EXPECT_TRUE(pdf.isA4());
    EXPECT_EQ(pdf.pages(), 1);
    const QStringList expected{
        "Mai Tendai Groceries",
        "Weekly Sales Report",
        "2025-06-05 to 2025-06-11",
        "Sales Summary",
        "Completed sales: 0",
        "Total value (USD-equivalent): $0.00",
        "Amount actually collected, by currency:",
        "Sales By Cashier",
        "No completed sales in this period.",
        "Voided Sales",
        "Voided sales: 0",
        "Voided value (USD-equivalent): $0.00",
        "Voided amount, by currency:",
        "Expenses",
        "Recorded expenses: 0",
        "Total value (USD-equivalent): $0.00",
        "Net Profit",
        "Revenue ($0.00) minus Expenses ($0.00) = $0.00",
        "Stock Summary (at time of report)",
        "Total units in stock: 9",
        "Stock value at cost: $12.50",
        "Stock value at retail: $40.00",
        "Page 1 of 1",
    };
    // The lines are joined into one string so that a failure prints the whole page as text rather
    // than element by element.
    EXPECT_EQ(pdf.lines().join('\n').toStdString(), expected.join('\n').toStdString());
}

// Mixed figures: the position section appears because `owedToYou` is set, even with no credit in
// the period.
TEST(PeriodReportPdf, FiguresCashiersCurrenciesAndThePosition) {
    PeriodReport r = emptyWeek();
    // The first two values are the completed count and total ($50.00 revenue); the last is the
    // credit figure printed as "Sold on credit this period" ($30.00).
    r.sales = {3, 50.0, 1, 4.0, 1, 30.0};
    r.expenses = {2, 80.0};
    // Each entry is id, sale count and total; the order given is kept (#7 before Tariro), and an
    // id missing from the name map prints as "Cashier #7".
    r.cashiers = {{7, 1, 10.0}, {2, 2, 40.0}};
    // Currencies print in the order given, ZiG ahead of USD, not sorted.
    r.collected = {{QStringLiteral("ZiG"), 125.0}, {QStringLiteral("USD"), 5.0}};
    r.credit = {0, 0.0};
    r.owedToYou = 12.0;  // an old balance: no credit in the period, yet the section shows
    const PdfReader pdf(
        ReportService::buildReportPdf(shop(QString()), {{2, QStringLiteral("Tariro")}}, r));
    const QStringList lines = pdf.lines();
    EXPECT_EQ(lines.first(), "Kestrava");  // no name set
    const auto indexOf = [&](const char* text) { return lines.indexOf(QString::fromUtf8(text)); };
    EXPECT_GE(indexOf("Cashier #7: 1 sale(s), $10.00"), 0);
    EXPECT_EQ(indexOf("Tariro: 2 sale(s), $40.00"), indexOf("Cashier #7: 1 sale(s), $10.00") + 1);
    EXPECT_EQ(indexOf("ZiG 125.00") + 1, indexOf("USD 5.00"));
    // Revenue 50 minus expenses 80 gives -30, printed with the sign after the dollar: "$-30.00".
    EXPECT_GE(indexOf("Revenue ($50.00) minus Expenses ($80.00) = $-30.00"), 0);
    EXPECT_GE(indexOf("Credit & Supplier Position"), 0);
    EXPECT_GE(indexOf("Sold on credit this period (included in sales above, not yet paid): $30.00"),
              0);
    EXPECT_GE(indexOf("Collected from customers on credit accounts: $0.00"), 0);
    EXPECT_GE(indexOf("Customers owe you right now: $12.00"), 0);
    EXPECT_GE(indexOf("You owe suppliers right now: $0.00"), 0);
    EXPECT_FALSE(pdf.text().contains("-0.00"));
}

// Expenses exceed revenue by 0.001, so the net -0.001 must print as "$0.00".
TEST(PeriodReportPdf, AnAmountBelowACentIsNeverMinusZero) {
    PeriodReport r = emptyWeek();
    r.sales.completedTotal = 10.0;
    r.expenses.total = 10.001;
    const QString text = PdfReader(ReportService::buildReportPdf(shop(), {}, r)).text();
    EXPECT_TRUE(text.contains("= $0.00")) << text.toStdString();
    EXPECT_FALSE(text.contains("-0.00"));
}

// --- daily history ---

const QDate kDay(2025, 7, 4);

// The day's lines, expenses and credit entries stored in a fresh store, then summed by it as the
// history screen does.
QByteArray dailyHistoryPdf(const BusinessSettings& settings, const NameMap& users,
                           const QList<CreditEntry>& credit, const QDate& day,
                           const QList<Expense>& expenses, const NameMap& products,
                           const QList<SaleRecord>& sales) {
    // The store is declared after the temporary directory, so it closes before the directory is
    // removed when the function returns.
    QTemporaryDir dir;
    DatabaseHelper store(dir.filePath(QStringLiteral("kestrava.db")));
    auto tx = store.transaction();
    for (const SaleRecord& s : sales) store.insertSale(s);
    for (const Expense& e : expenses) store.insertExpense(e);
    for (const CreditEntry& c : credit) store.insertCreditEntry(c);
    // The rows are committed before loading, so the history load reads them from the store.
    tx.commit();
    return ReportService::buildDailySalesHistoryPdf(settings, users, products,
                                                    loadDailyHistory(store, day));
}

// With an empty store every section prints its placeholder line and the day summary shows only
// zeros.
TEST(DailyHistoryPdf, ADayWithNothing) {
    const PdfReader pdf(dailyHistoryPdf(shop(), {}, {}, kDay, {}, {}, {}));
    const QStringList expected{
        "Mai Tendai Groceries",
        "Daily Sales History",
        "2025-07-04",
        "Products Sold",
        "No completed sales today.",
        "Voided Sales",
        "No voided sales today.",
        "Cashiers On Duty",
        "No sales recorded today.",
        "Expenses",
        "No expenses recorded today.",
        "Day Summary",
        "Sales revenue: $0.00",
        "Voided value: $0.00",
        "Expenses: $0.00",
        "Net for the day: $0.00",
        "Page 1 of 1",
    };
    EXPECT_EQ(pdf.lines().join('\n').toStdString(), expected.join('\n').toStdString());
}

TEST(DailyHistoryPdf, ProductsByRevenueVoidsCashiersExpensesAndCredit) {
    // Product 3 is named "Salt"; product 99 is absent from the map and prints as "Product #99",
    // and the empty void reason prints as "no reason given".
    SaleRecord voidedNoReason = line(3, 1, 2.5, at(kDay, 11), 2);
    voidedNoReason.voided = true;
    SaleRecord voidedWithReason = line(99, 2, 4.0, at(kDay, 12), 7);
    voidedWithReason.voided = true;
    voidedWithReason.voidReason = QStringLiteral("customer changed mind");
    const QList<SaleRecord> sales{line(1, 5, 5.0, at(kDay, 9), 2),
                                  line(2, 3, 30.0, at(kDay, 10), 7, "CREDIT"), voidedNoReason,
                                  voidedWithReason};
    // The $8.00 payment appears as received today but does not enter the net: 35.00 - 13.50 =
    // 21.50, and the voided 6.50 is not subtracted either.
    CreditEntry payment;
    payment.type = QStringLiteral("PAYMENT");
    payment.amountUsd = 8.0;
    payment.timestamp = at(kDay, 13);
    const NameMap products{{1, QStringLiteral("Bread")},
                           {2, QStringLiteral("Cooking oil 2L")},
                           {3, QStringLiteral("Salt")}};
    const NameMap users{{2, QStringLiteral("Tariro")}};
    const QList<Expense> expenses{
        expense("Electricity token", 12.0, at(kDay, 8), QStringLiteral("Utilities")),
        expense("Tea", 1.5, at(kDay, 15))};
    const PdfReader pdf(dailyHistoryPdf(shop(), users, {payment}, kDay,
                                                                 expenses, products, sales));
    const QStringList lines = pdf.lines();
    // Products are ordered by revenue: cooking oil at $30.00 comes before bread at $5.00 even
    // though fewer units were sold.
    const QStringList expectedTail{
        "Product Qty Revenue (USD)",
        "Cooking oil 2L 3 $30.00",
        "Bread 5 $5.00",
        "Day total: $35.00",
        "Voided Sales",
        "Salt x1 \u2014 $2.50 (Tariro) \u2014 no reason given",
        "Product #99 x2 \u2014 $4.00 (Cashier #7) \u2014 customer changed mind",
        "Voided total: $6.50",
        "Cashiers On Duty",
        "Tariro: 1 sale(s), $5.00",
        "Cashier #7: 1 sale(s), $30.00",
        "Expenses",
        "Electricity token (Utilities) \u2014 $12.00",
        "Tea \u2014 $1.50",
        "Expenses total: $13.50",
        "Day Summary",
        "Sales revenue: $35.00",
        "of which sold on credit (not yet paid): $30.00",
        "customer payments received today: $8.00",
        "Voided value: $6.50",
        "Expenses: $13.50",
        "Net for the day: $21.50",
        "Page 1 of 1",
    };
    // Only the tail is compared; the header lines above the table are left unchecked here.
    ASSERT_GE(lines.size(), expectedTail.size());
    EXPECT_EQ(lines.mid(lines.size() - expectedTail.size()).join('\n').toStdString(),
              expectedTail.join('\n').toStdString());
}

// A day's table over several pages: every page has the header, its own footer, the table's
// header row and nothing below the footer line; no product is lost at a page break.
TEST(DailyHistoryPdf, ALongDayRunsOverPagesWithoutLosingOrCuttingAnything) {
    QList<SaleRecord> sales;
    NameMap products;
    // 110 products: every tenth gets a name long enough to wrap, and revenue 1000 - i makes item 1
    // the highest earner.
    for (int i = 1; i <= 110; ++i) {
        products.insert(
            i,
            QStringLiteral("Item%1 ").arg(i, 3, 10, QLatin1Char('0')) +
                (i % 10 == 0 ? QStringLiteral("with a very long name that has to wrap inside its "
                                              "column rather than run into the next one")
                             : QStringLiteral("plain")));
        sales.append(line(i, 1, 1000.0 - i, at(kDay, 9) + i));
    }
    // A shop name long enough to need more than one line in every page's header.
    const QString longName = QStringLiteral(
        "The Extraordinarily Long-Named Family General Dealer and "
        "Hardware Emporium of Chitungwiza Unit L");
    const PdfReader pdf(dailyHistoryPdf(shop(longName), {}, {}, kDay, {},
                                                                 products, sales));
    const int pages = pdf.pages();
    ASSERT_GE(pages, 3);
    EXPECT_TRUE(pdf.isA4());
    for (int p = 1; p <= pages; ++p) {
        const QStringList lines = pdf.lines(p);
        EXPECT_TRUE(lines.contains("Daily Sales History")) << "page " << p;
        EXPECT_TRUE(lines.contains("2025-07-04")) << "page " << p;
        // The last line on each page must be its own footer, e.g. "Page 2 of 3".
        EXPECT_EQ(lines.last(), QStringLiteral("Page %1 of %2").arg(p).arg(pages));
        // The table's header row is required on every page but the last, which may hold only the
        // summary.
        if (p < pages) {
            EXPECT_TRUE(lines.contains("Product Qty Revenue (USD)")) << "page " << p;
        }
    }
    // Squeezing out whitespace joins a name wrapped over several lines, so a count of exactly 1
    // shows that no row was dropped or repeated at a break.
    const QString all = pdf.squeezed();
    EXPECT_TRUE(all.contains(QString(longName).remove(' ')));
    for (int i = 1; i <= 110; ++i) {
        const QString name = products.value(i);
        EXPECT_EQ(all.count(QString(name).remove(' ')), 1) << name.toStdString();
    }
    // The body stays above the footer on every page.
    const QList<testing::PdfWord> words = pdf.words();
    // footerTop is the highest top edge of a "Page" word. bodyBottom is the lowest bottom edge
    // among other words, skipping "of" and words that begin with a digit, which drops the footer's
    // numbers.
    for (int p = 1; p <= pages; ++p) {
        double footerTop = 1e9, bodyBottom = 0;
        for (const auto& w : words) {
            if (w.page != p) continue;
            if (w.text == "Page") {
                footerTop = std::min(footerTop, w.yMin);
            } else if (w.yMax > bodyBottom && w.text != "of" && !w.text.front().isDigit()) {
                bodyBottom = w.yMax;
            }
        }
        EXPECT_LT(bodyBottom, footerTop) << "page " << p;
        // 841.89 points is the A4 height, and pdftotext measures y downward from the top, so the
        // footer must start above the bottom 56 points.
        EXPECT_LT(footerTop, 841.89 - 56.0) << "footer inside the bottom margin on page " << p;
    }
}

// --- weekly summary ---

// The week's lines and expenses stored in a fresh store, then summed by it day by day.
QByteArray weeklySummaryPdf(const BusinessSettings& settings, const QList<Expense>& expenses,
                            const QList<SaleRecord>& sales, const QDate& weekStart) {
    // A fresh store again, holding only sales and expenses; the summary is then built from
    // loadWeeklySummary for the week that starts on weekStart.
    QTemporaryDir dir;
    DatabaseHelper store(dir.filePath(QStringLiteral("kestrava.db")));
    auto tx = store.transaction();
    for (const SaleRecord& s : sales) store.insertSale(s);
    for (const Expense& e : expenses) store.insertExpense(e);
    tx.commit();
    return ReportService::buildWeeklySalesSummaryPdf(settings, loadWeeklySummary(store, weekStart));
}

// Monday 23:59 counts on Monday (10.00 + 2.50 = 12.50), Sunday 00:00 counts on Sunday, and the
// next Monday at 00:00 falls outside the week.
TEST(WeeklySummaryPdf, AWeekAcrossAMonthEndWithTotals) {
    const QDate monday(2025, 5, 26);
    // The voided $3.00 shows only in Saturday's Voided column; that day's net stays $0.00.
    SaleRecord voided = line(1, 1, 3.0, at(QDate(2025, 5, 31), 10));
    voided.voided = true;
    const QList<SaleRecord> sales{line(1, 1, 10.0, at(monday, 9)),
                                  line(2, 1, 2.5, at(monday, 23, 59)),
                                  line(1, 1, 7.0, at(QDate(2025, 6, 1), 0, 0)), voided,
                                  line(1, 1, 99.0, at(QDate(2025, 6, 2), 0, 0))};  // the next week
    const QList<Expense> expenses{expense("Rent", 20.0, at(QDate(2025, 5, 28), 12))};
    const PdfReader pdf(weeklySummaryPdf(shop(), expenses, sales, monday));
    const QStringList expected{
        "Mai Tendai Groceries",
        "Weekly Sales Summary",
        "2025-05-26 to 2025-06-01",
        "Day Sales Voided Expenses Net",
        "Mon 2025-05-26 $12.50 $0.00 $0.00 $12.50",
        "Tue 2025-05-27 $0.00 $0.00 $0.00 $0.00",
        "Wed 2025-05-28 $0.00 $0.00 $20.00 $-20.00",
        "Thu 2025-05-29 $0.00 $0.00 $0.00 $0.00",
        "Fri 2025-05-30 $0.00 $0.00 $0.00 $0.00",
        "Sat 2025-05-31 $0.00 $3.00 $0.00 $0.00",
        "Sun 2025-06-01 $7.00 $0.00 $0.00 $7.00",
        "Week Total $19.50 $3.00 $20.00 $-0.50",
        "Page 1 of 1",
    };
    // Week net is 19.50 sales - 20.00 rent = -0.50; voided value is never subtracted.
    EXPECT_EQ(pdf.lines().join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_TRUE(pdf.isA4());
}

}  // namespace
}  // namespace kestrava
