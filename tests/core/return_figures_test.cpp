// Returns in the figures: every reader of the sales lines shows what came back apart and takes
// it out of what was sold, reading the return lines alone (negative qty and total), as the
// other device does after a sync.
#include "app/services/reports/insights.h"
#include "app/services/reports/period_report.h"
#include "app/services/reports/report_service.h"
#include "app/services/sheets/csv_reader.h"
#include "app/services/sheets/spreadsheet_export.h"
#include "core/report_pdf_support.h"
#include "core/store_fixture.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>

namespace kestrava {
namespace {

// What comes back in a case: part of the rand checkout, all of it, or part of it when the
// checkout was rung up the day before.
enum class Returned { Part, Whole, PartOfYesterdays };

struct NetQuantity {
    const char* name;
    std::int64_t qty;
    const char* revenue;
};

struct DayCase {
    const char* name;
    Returned returned;
    const char* revenue;  // net of returns, USD
    std::int64_t itemsSold;
    std::int64_t netUnits;
    std::int64_t returnLines;
    std::int64_t returnUnits;
    const char* returnValue;
    QList<CurrencyAmount> collected;
    QList<CurrencyAmount> paidBack;
    std::int64_t checkouts;
    std::int64_t returnCheckouts;
    const char* profit;  // revenue less the day's $1.00 expense
    QList<CashierTotal> cashiers;
    QList<NetQuantity> byQuantity;  // insights: net quantity, most first
};

void PrintTo(const DayCase& c, std::ostream* os) { *os << c.name; }

class ReturnFiguresTest : public testing::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        now_ = at(18);
        bread_ = addProduct("Bread", 0.5, 1.25);
        milk_ = addProduct("Milk", 0.8, 1.0);
    }
    std::int64_t at(int hour, const QDate& on = {}) const {
        return QDateTime(on.isValid() ? on : day, QTime(hour, 0)).toMSecsSinceEpoch();
    }
    std::int64_t addProduct(const char* name, double cost, double price) {
        Product p;
        p.name = QString::fromLatin1(name);
        p.costPriceUsd = cost;
        p.retailPriceUsd = price;
        p.qtyStock = 50;
        return store().insertProduct(p);
    }
    QString line(const QString& group, std::int64_t product, std::int64_t qty, double usd,
                 const QString& currency, double rate, std::int64_t ts, std::int64_t cashier = 2) {
        SaleRecord s;
        s.saleUuid = QStringLiteral("line-%1").arg(++serial);
        s.productId = product;
        s.qty = qty;
        s.totalUsdEquiv = usd;
        s.ecocashCode = QStringLiteral("CASH");
        s.currencyUsed = currency;
        s.rateAtSale = rate;
        s.timestamp = ts;
        s.cashierId = cashier;
        s.saleGroupId = group;
        store().insertSale(s);
        return *s.saleUuid;
    }

    // Bread x3 and Milk x1 in rand at 18.5 (ZAR 87.88); Milk x2 and Bread x1 in dollars with
    // the bread voided; a $1.00 expense on the day; then the case's return, by cashier 3, of
    // rand lines at the sale's rate: each return checkout's own charge is minus its refund.
    void trade(Returned returned) {
        const QDate saleDay = returned == Returned::PartOfYesterdays ? day.addDays(-1) : day;
        line("A", bread_, 3, 3.75, "ZAR", 18.5, at(9, saleDay));
        line("A", milk_, 1, 1.0, "ZAR", 18.5, at(9, saleDay));
        line("B", milk_, 2, 2.0, "USD", 1.0, at(10, saleDay));
        store().voidSale(line("B", bread_, 1, 1.25, "USD", 1.0, at(10, saleDay)), "not wanted");
        Expense e;
        e.description = "Transport";
        e.currencyUsed = "USD";
        e.amountUsdEquiv = 1.0;
        e.timestamp = at(12);
        store().insertExpense(e);
        line("R", bread_, returned == Returned::Whole ? -3 : -1,
             returned == Returned::Whole ? -3.75 : -1.25, "ZAR", 18.5, at(15), 3);
        if (returned == Returned::Whole) line("R", milk_, -1, -1.0, "ZAR", 18.5, at(15), 3);
    }
    ExportRequest theDay(ExportKind kind) const {
        ExportRequest r;
        r.kind = kind;
        r.range = daysRange(day, day);
        return r;
    }
    // The tables of the day's CSV export, each header first.
    QList<QList<QStringList>> exported(ExportKind kind) {
        QList<QList<QStringList>> tables;
        for (const QString& path : saveExport(store(), theDay(kind), SheetFormat::Csv,
                                              dir_.filePath("day.csv"), now_)) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            tables << parseCsv(f.readAll()).records;
        }
        return tables;
    }

    const QDate day{2026, 3, 10};
    std::int64_t bread_ = 0, milk_ = 0;
    int serial = 0;
};

class ReturnDayTest : public ReturnFiguresTest, public ::testing::WithParamInterface<DayCase> {};

TEST_P(ReturnDayTest, TheReportAndInsightsNetReturnsOutAndShowThemApart) {
    const DayCase& c = GetParam();
    trade(c.returned);

    const PeriodReport r = loadPeriodReport(store(), ReportPeriod::Daily, dayRange(day));
    EXPECT_EQ(centsMoney(r.sales.completedTotal), c.revenue);
    EXPECT_EQ(r.sales.completedCount, c.itemsSold);
    EXPECT_EQ(r.returns.netUnits, c.netUnits);
    EXPECT_EQ(r.returns.count, c.returnLines);
    EXPECT_EQ(r.returns.units, c.returnUnits);
    EXPECT_EQ(centsMoney(r.returns.total), c.returnValue);
    EXPECT_EQ(r.collected, c.collected);
    EXPECT_EQ(r.returnedCollected, c.paidBack);
    EXPECT_EQ(r.checkouts, c.checkouts);
    EXPECT_EQ(r.returnCheckouts, c.returnCheckouts);
    EXPECT_EQ(centsMoney(r.netProfit()), c.profit);
    EXPECT_EQ(r.cashiers, c.cashiers);

    // The reports screen's figures are the same sums.
    const PeriodSummary summary = loadPeriodSummary(store(), dayRange(day));
    EXPECT_EQ(centsMoney(summary.sales.completedTotal), c.revenue);
    EXPECT_EQ(summary.returns.count, c.returnLines);
    EXPECT_EQ(centsMoney(summary.netProfit()), c.profit);

    const QList<ProductStat> stats = topByQuantity(loadInsights(store(), dayRange(day)).stats);
    ASSERT_EQ(stats.size(), c.byQuantity.size());
    for (qsizetype i = 0; i < stats.size(); ++i) {
        EXPECT_EQ(stats[i].product.name, c.byQuantity[i].name) << i;
        EXPECT_EQ(stats[i].qty, c.byQuantity[i].qty) << i;
        EXPECT_EQ(centsMoney(stats[i].revenue), c.byQuantity[i].revenue) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    ADay, ReturnDayTest,
    ::testing::Values(
        // The bread's refund is ZAR 87.88 less what remains (3.50 x 18.5 = 64.75): 23.13.
        DayCase{"PartReturn", Returned::Part, "5.50", 3, 5, 1, 1, "1.25",
                {{"ZAR", 64.75}, {"USD", 2.0}}, {{"ZAR", 23.13}}, 2, 1, "4.50",
                {{2, 3, 6.75}, {3, 0, -1.25}},
                {{"Milk", 3, "3.00"}, {"Bread", 2, "2.50"}}},
        // Everything back refunds exactly what was charged: nothing stays collected in rand.
        DayCase{"WholeCheckoutReturned", Returned::Whole, "2.00", 3, 2, 2, 4, "4.75",
                {{"ZAR", 0.0}, {"USD", 2.0}}, {{"ZAR", 87.88}}, 2, 1, "1.00",
                {{2, 3, 6.75}, {3, 0, -4.75}},
                {{"Milk", 2, "2.00"}, {"Bread", 0, "0.00"}}},
        // The sale was yesterday: today only gives back.
        DayCase{"ReturnOfYesterdaysSale", Returned::PartOfYesterdays, "-1.25", 0, -1, 1, 1,
                "1.25", {{"ZAR", -23.13}}, {{"ZAR", 23.13}}, 0, 1, "-2.25", {{3, 0, -1.25}},
                {{"Bread", -1, "-1.25"}}}),
    [](const auto& info) { return std::string(info.param.name); });

// The documents and the spreadsheets say what the report says: returns in a section of their
// own, return lines marked among the sale lines with the refund as negative amounts.
TEST_F(ReturnFiguresTest, DocumentsAndSpreadsheetsShowThePartReturnApart) {
    trade(Returned::Part);
    const PeriodReport r = loadPeriodReport(store(), ReportPeriod::Daily, dayRange(day));
    const QStringList pdf = testing::PdfReader(ReportService::buildReportPdf({}, {}, r)).lines();
    const qsizetype returns = pdf.indexOf("Returns");
    ASSERT_GE(returns, 0) << pdf.join('\n').toStdString();
    EXPECT_EQ(pdf.mid(returns + 1, 4),
              (QStringList{"Returned items: 1 (1 unit(s))", "Returned value (USD-equivalent): $1.25",
                           "Units sold, net of returns: 5",
                           "Sales and profit in this report are net of returns."}));
    const auto after = [&](const QString& heading) { return pdf.mid(pdf.indexOf(heading) + 1, 2); };
    EXPECT_EQ(after("Amount actually collected, by currency:"),
              (QStringList{"ZAR 64.75", "USD 2.00"}));
    EXPECT_EQ(after("Paid back, by currency:").first(), "ZAR 23.13");
    EXPECT_TRUE(pdf.contains("Revenue ($5.50) minus Expenses ($1.00) = $4.50"));

    const QStringList history = testing::PdfReader(makeDailyHistoryFile(store(), day).bytes).lines();
    EXPECT_TRUE(history.contains("Day total: $5.50")) << history.join('\n').toStdString();
    const qsizetype returned = history.indexOf("Returns");
    ASSERT_GE(returned, 0);
    EXPECT_TRUE(history.value(returned + 1).startsWith(QString::fromUtf8("Bread x1 \u2014 $-1.25")))
        << history.value(returned + 1).toStdString();
    EXPECT_TRUE(history.contains("Returned total: $-1.25"));
    EXPECT_TRUE(history.contains("Returned value (taken out of the revenue): $1.25"));

    const QList<QStringList> sales = exported(ExportKind::Sales).value(0);
    ASSERT_EQ(sales.size(), 6);  // the header and five lines
    const auto col = [&](const char* column) { return sales[0].indexOf(QLatin1String(column)); };
    QList<QStringList> rows;
    for (const QStringList& row : sales.mid(1))
        rows << QStringList{row[col("Product")], row[col("Quantity")], row[col("Total (USD)")],
                            row[col("Amount in currency")], row[col("Return")], row[col("Voided")]};
    EXPECT_EQ(rows, (QList<QStringList>{{"Bread", "3", "3.75", "69.38", "No", "No"},
                                        {"Milk", "1", "1.00", "18.50", "No", "No"},
                                        {"Milk", "2", "2.00", "2.00", "No", "No"},
                                        {"Bread", "1", "1.25", "1.25", "No", "Yes"},
                                        {"Bread", "-1", "-1.25", "-23.13", "Yes", "No"}}));

    QList<QStringList> figures;
    for (const QStringList& row : exported(ExportKind::Sales).value(2))
        if (row.value(0) == "Returns" || row.value(1) == "Items sold, not voided" ||
            row.value(1) == "Amount actually collected" || row.value(0) == "Net profit")
            figures << row.mid(1);
    EXPECT_EQ(figures, (QList<QStringList>{{"Items sold, not voided", "3", "5.50", "USD"},
                                           {"Amount actually collected", "", "64.75", "ZAR"},
                                           {"Amount actually collected", "", "2.00", "USD"},
                                           {"Return checkouts", "1", "", ""},
                                           {"Items returned", "1", "1.25", "USD"},
                                           {"Units returned", "1", "", ""},
                                           {"Amount paid back", "", "23.13", "ZAR"},
                                           {"Units sold, net of returns", "5", "", ""},
                                           {"Revenue minus expenses", "", "4.50", "USD"}}));
}

}  // namespace
}  // namespace kestrava
