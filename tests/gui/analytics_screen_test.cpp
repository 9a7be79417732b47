/*
 * Drives the administrator's analytics screen over a store seeded through ReportsFixture's
 * product() and sell(), checking the trend total and note, the top-revenue, top-quantity, margin
 * and slow-mover cards, the period chips, and the yearly read behind a busy dialog. Card contents
 * are read as plain text from the "rowText" property of each "insightRow" child, so the
 * expectations do not depend on layout. Sale times come from at(day, hour) around the fixture's
 * today, which lets one test switch from the weekly to the daily period and see an earlier sale
 * drop out.
 */
#include "app/screens/reports/admin_analytics_screen.h"
#include "gui/reports_support.h"

#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>

#include <QApplication>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>

#include <atomic>
#include <thread>

using namespace kestrava;
using namespace kestrava::test;

namespace {

class AnalyticsScreenTest : public ReportsFixture {
  protected:
    // Rows are compared in the order findChildren returns them, so the expected lists below fix
    // that order.
    static QStringList rows(QWidget* card) {
        QStringList out;
        for (QWidget* w : card->findChildren<QWidget*>("insightRow"))
            out << w->property("rowText").toString();
        return out;
    }
    static QWidget* card(QWidget* screen, const char* name) {
        return screen->findChild<QWidget*>(name);
    }
};

// With no sales every card shows its empty note, and the slow-mover card lists the stocked
// products, Rice (30) before Salt (4); Matches, with 0 in stock, is not among them.
TEST_F(AnalyticsScreenTest, WithNoSalesEveryCardSaysSoAndSlowMoversAreTheStock) {
    product("Salt", 1.0, 4);
    product("Rice", 2.0, 30);
    product("Matches", 0.1, 0);
    AdminAnalyticsScreen screen;
    EXPECT_EQ(screen.period(), ReportPeriod::Weekly);
    EXPECT_FALSE(screen.isLoading());
    EXPECT_EQ(child<QLabel>(&screen, "trendTotal")->text(), "Total: $0.00");
    EXPECT_EQ(child<QLabel>(&screen, "trendNote")->text(), "Not enough data yet to chart a trend.");
    EXPECT_EQ(child<QLabel>(card(&screen, "topRevenueCard"), "emptyNote")->text(),
              "No sales in this period.");
    EXPECT_EQ(child<QLabel>(card(&screen, "topQuantityCard"), "emptyNote")->text(),
              "No sales in this period.");
    EXPECT_EQ(child<QLabel>(card(&screen, "marginCard"), "emptyNote")->text(),
              "No products with a cost price recorded yet.");
    EXPECT_EQ(rows(card(&screen, "slowCard")),
              QStringList({"Rice | 30 in stock", "Salt | 4 in stock"}));
}

TEST_F(AnalyticsScreenTest, SalesOnTwoDaysDrawTheTrendAndTheBarsWithCutLabels) {
    Product oil = product("Cooking oil 2L", 5.0, 10);
    // Saving a cost price puts oil in the margin card: (5.00 − 4.00) / 5.00 = 20%; Bread has no
    // cost price and stays out of it.
    oil.costPriceUsd = 4.0;
    store().updateProduct(oil);
    const Product bread = product("Bread", 1.0, 50);
    // Oil: 2 sold for $10 today; bread: 6 sold for $6 two days earlier, so the weekly total is 10
    // + 6 = $16.00.
    sell(oil, 2, 10.0, at(today, 9));
    sell(bread, 6, 6.0, at(today.addDays(-2), 9));
    store().voidSale(sell(bread, 100, 100.0, at(today, 10)),
                     QStringLiteral("x"));  // counts nowhere
    AdminAnalyticsScreen screen;
    screen.resize(1024, 600);
    screen.show();
    EXPECT_EQ(child<QLabel>(&screen, "trendTotal")->text(), "Total: $16.00");
    EXPECT_NE(screen.findChild<QChartView*>("trendChart"), nullptr);
    QWidget* revenue = card(&screen, "topRevenueCard");
    EXPECT_EQ(rows(revenue), QStringList({"Cooking oil 2L | $10.00", "Bread | $6.00"}));
    auto* bars = revenue->findChild<QChartView*>("barChart");
    ASSERT_NE(bars, nullptr);
    auto axes = bars->chart()->axes(Qt::Horizontal);
    ASSERT_EQ(axes.size(), 1);
    // Only the first eight characters of a long name are kept on the axis, followed by an
    // ellipsis; "Bread" is short enough to stay whole.
    EXPECT_EQ(static_cast<QBarCategoryAxis*>(axes.first())->categories(),
              QStringList({QStringLiteral("Cooking \u2026"), "Bread"}));
    EXPECT_EQ(rows(card(&screen, "topQuantityCard")),
              QStringList({"Bread | 6 sold", "Cooking oil 2L | 2 sold"}));
    EXPECT_EQ(rows(card(&screen, "marginCard")),
              QStringList({QStringLiteral("Cooking oil 2L | 20% margin \u00B7 2 sold")}));

    // The Daily chip leaves only today's oil sale, $10.00, and a single day is too little to chart
    // a trend.
    QTest::mouseClick(child<QPushButton>(&screen, "chip_Daily"), Qt::LeftButton);
    EXPECT_EQ(screen.period(), ReportPeriod::Daily);
    EXPECT_EQ(child<QLabel>(&screen, "trendTotal")->text(), "Total: $10.00");
    EXPECT_EQ(child<QLabel>(&screen, "trendNote")->text(), "Not enough data yet to chart a trend.");
}

// Names alike in their first eight characters still get a bar each, labelled alike.
TEST_F(AnalyticsScreenTest, ProductsWhoseCutNamesMatchKeepABarEach) {
    const QStringList names{"Mealie Meal 10kg", "Mealie Meal 2kg", "Mealie Meal 5kg", "Sugar",
                            "Salt"};
    for (int i = 0; i < names.size(); ++i) {
        const Product p = product(names[i], 1.0, 10);
        // Quantities run 5 down to 1 and totals $10 down to $6, so the revenue ranking follows the
        // order of names.
        sell(p, 5 - i, 10.0 - i, at(today, 9));
    }
    AdminAnalyticsScreen screen;
    QWidget* revenue = card(&screen, "topRevenueCard");
    EXPECT_EQ(rows(revenue).size(), 5);
    auto* bars = revenue->findChild<QChartView*>("barChart");
    ASSERT_NE(bars, nullptr);
    const auto axes = bars->chart()->axes(Qt::Horizontal);
    ASSERT_EQ(axes.size(), 1);
    QStringList shown;
    // QBarCategoryAxis does not keep duplicate categories, so three identically cut names can only
    // get a bar each if their category strings differ; zero-width spaces (U+200B) are stripped
    // before comparing what a person would see.
    for (QString label : static_cast<QBarCategoryAxis*>(axes.first())->categories())
        shown << label.remove(QChar(0x200B));
    const QString cut = QStringLiteral("Mealie M\u2026");
    EXPECT_EQ(shown, QStringList({cut, cut, cut, "Sugar", "Salt"}));
}

TEST_F(AnalyticsScreenTest, AYearIsReadBehindThePleaseWaitDialog) {
    product("Salt", 1.0, 4);
    AdminAnalyticsScreen screen;
    // Another thread holds the store while the year is asked for, so the reading is still
    // under way when the dialog is looked at.
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    // The holder opens a transaction and keeps it until release is set; the main thread waits for
    // held, so the yearly click happens while the store is busy.
    std::thread holder([&] {
        auto tx = DatabaseHelper::instance().transaction();
        held = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    });
    while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    bool sawModalDialog = false;
    // The probe takes the first window to come up, records whether it is the visible busy progress
    // dialog, and then lets the holder go so the reading can finish.
    const OnModal probe(
        [](QWidget*) { return true; },  // the first window on top, whatever it is
        [&](QWidget* d) {
            sawModalDialog = isBusyDialog(d) && qobject_cast<QProgressDialog*>(d) &&
                             d->isVisible();
            release = true;
        });
    QTest::mouseClick(child<QPushButton>(&screen, "chip_Yearly"), Qt::LeftButton);
    // Set again here in case the probe never ran, so join() cannot wait forever.
    release = true;
    holder.join();
    EXPECT_TRUE(sawModalDialog);
    EXPECT_EQ(screen.period(), ReportPeriod::Yearly);
    // By the time the click returns, the year has been read: no sales, so the total is $0.00.
    EXPECT_FALSE(screen.isLoading());
    EXPECT_EQ(child<QLabel>(&screen, "trendTotal")->text(), "Total: $0.00");
}

}  // namespace
