// One checkout's charge read the same way by the period report, its document and the
// spreadsheets: what was collected, what voids gave back, and lines that add up to the charge.
#include "app/services/reports/period_report.h"
#include "app/services/reports/report_service.h"
#include "app/services/sheets/csv_reader.h"
#include "app/services/sheets/spreadsheet_export.h"
#include "core/report_pdf_support.h"
#include "core/store_fixture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QFile>

namespace kestrava {
namespace {

class CheckoutFiguresTest : public testing::StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        now_ = at(18);
    }
    std::int64_t at(int hour, int minute = 0) const {
        return QDateTime(day, QTime(hour, minute)).toMSecsSinceEpoch();
    }
    // One checkout of lines of these dollar amounts, paid in `currency` at `rate`.
    QStringList checkout(const QList<double>& usd, const QString& currency, double rate,
                         std::int64_t ts, const QString& paid = QStringLiteral("CASH")) {
        const QString group = QStringLiteral("checkout-%1").arg(++serial);
        QStringList uuids;
        for (double amount : usd) {
            SaleRecord s;
            s.saleUuid = QStringLiteral("line-%1").arg(++serial);
            s.productId = 1;
            s.qty = 1;
            s.totalUsdEquiv = amount;
            s.ecocashCode = paid;
            s.currencyUsed = currency;
            s.rateAtSale = rate;
            s.timestamp = ts;
            s.cashierId = 2;
            s.saleGroupId = group;
            store().insertSale(s);
            uuids << *s.saleUuid;
        }
        return uuids;
    }
    ExportRequest theDay() const {
        ExportRequest r;
        r.kind = ExportKind::Sales;
        r.range = daysRange(day, day);
        return r;
    }
    // The tables of the day's CSV export, each header first.
    QList<QList<QStringList>> exported() {
        QList<QList<QStringList>> tables;
        for (const QString& path :
             saveExport(store(), theDay(), SheetFormat::Csv, dir_.filePath("day.csv"), now_)) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
            tables << parseCsv(f.readAll()).records;
        }
        return tables;
    }

    const QDate day{2026, 3, 10};
    int serial = 0;
};

// $10 in rand at 18.5 voided whole and $5 in dollars kept: nothing was collected in rand, so
// no "ZAR 0.00" line; the voids gave back the ZAR 185.00 that was charged. The report, its
// document and the spreadsheet's summary say the same, in the same order.
TEST_F(CheckoutFiguresTest, ACheckoutVoidedWholeInAnotherCurrencyCollectedNothing) {
    const QStringList zar = checkout({10.0}, "ZAR", 18.5, at(9));
    checkout({5.0}, "USD", 1.0, at(10));
    store().voidSale(zar.first(), "wrong currency");

    const PeriodReport r = loadPeriodReport(store(), ReportPeriod::Daily, dayRange(day));
    EXPECT_EQ(r.collected, (QList<CurrencyAmount>{{"USD", 5.0}}));
    EXPECT_EQ(r.voidedCollected, (QList<CurrencyAmount>{{"ZAR", 185.0}}));
    EXPECT_EQ(r.checkouts, 1);

    const QStringList pdf =
        testing::PdfReader(ReportService::buildReportPdf({}, {}, r)).lines();
    const auto after = [&](const QString& heading) { return pdf.mid(pdf.indexOf(heading) + 1, 1); };
    EXPECT_EQ(after("Amount actually collected, by currency:"), QStringList{"USD 5.00"});
    EXPECT_EQ(after("Voided amount, by currency:"), QStringList{"ZAR 185.00"});

    const QList<QStringList> summary = exported().value(2);
    QList<QStringList> money;
    for (const QStringList& row : summary)
        if (row.value(1) == "Amount actually collected" || row.value(1) == "Voided amount")
            money << QStringList{row.value(0), row.value(1), row.value(3), row.value(4)};
    EXPECT_EQ(money, (QList<QStringList>{{"Sales", "Amount actually collected", "5.00", "USD"},
                                         {"Voided", "Voided amount", "185.00", "ZAR"}}));
}

// Two half-dollar lines at 18.35 of which one was voided: the checkout still holds ZAR 9.18,
// and the void gave back the difference, 9.17, not the half alone (9.18).
TEST_F(CheckoutFiguresTest, AVoidGivesBackWhatItTookOffTheCharge) {
    const QStringList lines = checkout({0.5, 0.5}, "ZAR", 18.35, at(9));
    store().voidSale(lines.first(), "returned");
    const PeriodReport r = loadPeriodReport(store(), ReportPeriod::Daily, dayRange(day));
    EXPECT_EQ(r.collected, (QList<CurrencyAmount>{{"ZAR", 9.18}}));
    EXPECT_EQ(r.voidedCollected, (QList<CurrencyAmount>{{"ZAR", 9.17}}));
}

// The spreadsheet lists a checkout's lines one by one in its currency: each shows what it
// added to the charge, so a day's lines add up to what the till charged.
TEST_F(CheckoutFiguresTest, TheLinesInTheirCurrencyAddUpToWhatWasCharged) {
    checkout({0.6, 0.7}, "ZAR", 18.35, at(9));                       // charged ZAR 23.86
    checkout({0.333, 0.333, 0.333, 0.333, 0.333}, "ZAR", 18.35, at(10));  // ZAR 30.55
    const QStringList voided = checkout({0.5, 0.5}, "ZAR", 18.35, at(11));  // ZAR 18.35
    store().voidSale(voided.last(), "returned");

    const QList<QStringList> sales = exported().value(0);
    ASSERT_EQ(sales.size(), 10);
    const int amount = sales[0].indexOf("Amount in currency");
    QStringList shown;
    double total = 0;
    for (const QStringList& row : sales.mid(1)) {
        shown << row[amount];
        total += row[amount].toDouble();
    }
    EXPECT_EQ(shown, (QStringList{"11.01", "12.85", "6.11", "6.11", "6.11", "6.11", "6.11",
                                  "9.18", "9.17"}));
    // As sold: a void does not change what the line was charged.
    EXPECT_EQ(QString::number(total, 'f', 2), "72.76");
}

// An expense paid in rand is written in rand and in dollars.
TEST_F(CheckoutFiguresTest, AnExpenseInRandShowsBothAmounts) {
    Expense e;
    e.description = "Transport";
    e.currencyUsed = "ZAR";
    e.rateAtEntry = 18.5;
    e.amountUsdEquiv = 10.0;
    e.timestamp = at(12);
    store().insertExpense(e);
    ExportRequest request;
    request.kind = ExportKind::Expenses;
    request.range = daysRange(day, day);
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    streamCsvExport(store(), request, out, now_);
    const QList<QStringList> rows = parseCsv(out.data()).records;
    ASSERT_EQ(rows.size(), 2);
    const auto cell = [&](const char* column) {
        return rows[1].value(rows[0].indexOf(QLatin1String(column)));
    };
    EXPECT_EQ(cell("Currency"), "ZAR");
    EXPECT_EQ(cell("Amount in currency"), "185.00");
    EXPECT_EQ(cell("Amount (USD)"), "10.00");
}

// The summary counts sales as checkouts and lines as items, and says which.
TEST_F(CheckoutFiguresTest, TheSummarySaysWhetherItCountsSalesOrItems) {
    checkout({1.0, 2.0, 3.0}, "USD", 1.0, at(9));
    const QStringList second = checkout({4.0}, "USD", 1.0, at(10));
    checkout({5.0, 6.0}, "USD", 1.0, at(11));
    store().voidSale(second.first(), "returned");  // a sale with nothing left in it

    QHash<QString, QString> counts;
    for (const QStringList& row : exported().value(2)) counts.insert(row.value(1), row.value(2));
    EXPECT_EQ(counts.value("Sales (checkouts with an item not voided)"), "2");
    EXPECT_EQ(counts.value("Items sold, not voided"), "5");
    EXPECT_EQ(counts.value("Items voided"), "1");
    EXPECT_FALSE(counts.contains("Completed sales"));
}

}  // namespace
}  // namespace kestrava
