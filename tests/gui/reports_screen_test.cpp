/*
 * Drives the admin reports screen and the sales-history report screen through their widgets. Each
 * test seeds sales, returns and expenses at fixed times around the fixture's fixed today, then
 * builds a screen. It clicks period chips, the period arrows and the generate button with QTest,
 * and reads the named child labels and buttons. The PDF checks parse the bytes that FakePdfShare
 * kept from sharePdf, so a screen must reach the platform share service for them to pass. Share
 * failures are checked through the snack text and the restored generate button.
 */
#include "app/screens/settings/admin_rates_screen.h"
#include "app/screens/reports/admin_reports_screen.h"
#include "app/screens/reports/sales_history_report_screen.h"
#include "app/ui/snackbar.h"
#include "core/report_pdf_support.h"
#include "gui/reports_support.h"

#include <QCalendarWidget>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace kestrava;
using namespace kestrava::test;

namespace {

class ReportsScreenTest : public ReportsFixture {
  protected:
    // Reads the displayed text of the QLabel child with the given object name, so assertions
    // compare exactly what the screen renders, currency sign included.
    QString value(QWidget* screen, const char* name) { return child<QLabel>(screen, name)->text(); }
    QPushButton* generate(QWidget* screen) { return child<QPushButton>(screen, "generatePdf"); }
};

// With an empty store the screen opens on the daily period and is not loading, and every count and
// total reads zero. A zero net is not flagged with the "negative" property, so it keeps the
// non-negative style.
TEST_F(ReportsScreenTest, ADayWithNothingShowsZerosAndANetOfZeroInTheAccent) {
    AdminReportsScreen screen;
    EXPECT_FALSE(screen.isLoading());
    EXPECT_EQ(screen.period(), ReportPeriod::Daily);
    EXPECT_EQ(value(&screen, "completedCount"), "0");
    EXPECT_EQ(value(&screen, "completedTotal"), "$0.00");
    EXPECT_EQ(value(&screen, "voidedCount"), "0");
    EXPECT_EQ(value(&screen, "voidedTotal"), "$0.00");
    EXPECT_EQ(value(&screen, "expenseCount"), "0");
    EXPECT_EQ(value(&screen, "expenseTotal"), "$0.00");
    EXPECT_EQ(value(&screen, "netProfit"), "$0.00");
    EXPECT_FALSE(child<QLabel>(&screen, "netProfit")->property("negative").toBool());
    EXPECT_TRUE(child<QPushButton>(&screen, "chip_Daily")->isChecked());
}

// On the button, the icon and the words have clear room between them.
TEST_F(ReportsScreenTest, GeneratePdfIconStandsClearOfItsText) {
    AdminReportsScreen screen;
    screen.resize(1024, 600);
    screen.show();
    QPushButton* button = generate(&screen);
    const QImage image = button->grab().toImage();
    // Samples the button's ground at x = 6, mid-height, which this check assumes lies left of the
    // icon.
    const QColor ground = image.pixelColor(6, image.height() / 2);
    // Columns with anything drawn on the button's ground, across its middle band.
    QList<bool> ink;
    for (int x = 0; x < image.width(); ++x) {
        bool any = false;
        for (int y = image.height() / 4; y < image.height() * 3 / 4 && !any; ++y) {
            const QColor c = image.pixelColor(x, y);
            // A pixel counts as ink when its red, green and blue differences from the ground sum
            // to more than 90, so faint antialiased fringes close to the ground stay blank.
            any = std::abs(c.red() - ground.red()) + std::abs(c.green() - ground.green()) +
                      std::abs(c.blue() - ground.blue()) > 90;
        }
        ink << any;
    }
    // The first ink column is taken as the icon's start. The next blank column is where the icon
    // ends, and the next ink after that is where the text starts. For example, icon ink in 10 to
    // 29 and text from 36 gives 36 − 30 = 6 blank columns, just enough.
    const int iconStart = ink.indexOf(true);
    ASSERT_GE(iconStart, 0);
    const int iconEnd = ink.indexOf(false, iconStart);
    const int textStart = ink.indexOf(true, iconEnd);
    ASSERT_GT(textStart, iconEnd);
    EXPECT_GE(textStart - iconEnd, 6) << "icon ends at " << iconEnd << ", text starts at "
                                      << textStart;
}

// Today's sales come to 50 and today's expense to 80, so the daily net is 50 − 80 = −30, shown as
// "$-30.00" and flagged negative. Yesterday's voided sale counts on its own day, not on the day of
// the void.
TEST_F(ReportsScreenTest, SalesBelowExpensesShowANegativeNetInRedAndChipsReload) {
    const Product bread = product("Bread", 1.0, 100);
    sell(bread, 50, 50.0, at(today, 9));
    sell(bread, 5, 5.0, at(today.addDays(-3), 9));
    const QString yesterdays = sell(bread, 7, 7.0, at(today.addDays(-1), 9));
    store().voidSale(yesterdays, QStringLiteral("wrong"));  // voided today: not today's
    spend(80.0, at(today, 10));
    AdminReportsScreen screen;
    screen.show();
    EXPECT_EQ(value(&screen, "netProfit"), "$-30.00");
    EXPECT_TRUE(child<QLabel>(&screen, "netProfit")->property("negative").toBool());
    EXPECT_EQ(value(&screen, "voidedCount"), "0");

    // The weekly chip reloads at once. The 50 from today and the 5 from three days back are the
    // two completed sales ($55.00), and yesterday's voided 7 is shown apart.
    QTest::mouseClick(child<QPushButton>(&screen, "chip_Weekly"), Qt::LeftButton);
    EXPECT_EQ(screen.period(), ReportPeriod::Weekly);
    EXPECT_EQ(value(&screen, "completedCount"), "2");
    EXPECT_EQ(value(&screen, "completedTotal"), "$55.00");
    EXPECT_EQ(value(&screen, "voidedTotal"), "$7.00");
    EXPECT_TRUE(child<QPushButton>(&screen, "chip_Weekly")->isChecked());
    EXPECT_FALSE(child<QPushButton>(&screen, "chip_Daily")->isChecked());
}

// A return (negative qty and total) is taken out of the sales and the profit and shown apart.
TEST_F(ReportsScreenTest, AReturnIsNettedOutOfSalesAndProfitAndShownApart) {
    // The sales are 5.00 + 1.25 = 6.25, and the return of −2 units at −2.50 brings completed sales
    // to 3.75 over 2 sales. The return is reported as "1 (2)", one return of 2 units, with its
    // total shown as a positive $2.50. Net is 3.75 − 1.00 expense = 2.75.
    const Product bread = product("Bread", 1.25, 100);
    sell(bread, 4, 5.0, at(today, 9));
    sell(bread, 1, 1.25, at(today, 10));
    sell(bread, -2, -2.5, at(today, 11));
    spend(1.0, at(today, 10));
    AdminReportsScreen screen;
    screen.show();
    EXPECT_EQ(value(&screen, "completedCount"), "2");
    EXPECT_EQ(value(&screen, "completedTotal"), "$3.75");
    EXPECT_EQ(value(&screen, "returnCount"), "1 (2)");
    EXPECT_EQ(value(&screen, "returnTotal"), "$2.50");
    EXPECT_EQ(value(&screen, "netProfit"), "$2.75");
}

// Last month's books from the screen: back a period of the same kind, the PDF and the
// spreadsheet of what is shown, forward again no further than today.
TEST_F(ReportsScreenTest, StepsBackToEarlierPeriodsAndTheDocumentsFollow) {
    const Product bread = product("Bread", 1.0, 100);
    sell(bread, 50, 50.0, at(today, 9));
    sell(bread, 3, 3.0, at(today.addDays(-1), 9));
    sell(bread, 7, 7.0, at(QDate(2025, 5, 20), 9));
    // The expense at 23:59 on 31 May still falls inside May, so May's net is 7 − 2 = 5.
    spend(2.0, at(QDate(2025, 5, 31), 23, 59));
    AdminReportsScreen screen;
    screen.resize(1024, 600);
    screen.show();
    // The "(today)" suffix marks a range that ends on today. Nothing later exists, so Later is
    // disabled and Today is hidden.
    EXPECT_EQ(value(&screen, "periodRange"), "2025-06-11 (today)");
    EXPECT_EQ(value(&screen, "completedTotal"), "$50.00");
    EXPECT_FALSE(child<QPushButton>(&screen, "periodLater")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(&screen, "periodToday")->isVisibleTo(&screen));

    QTest::mouseClick(child<QPushButton>(&screen, "periodEarlier"), Qt::LeftButton);
    EXPECT_EQ(value(&screen, "periodRange"), "2025-06-10");
    EXPECT_EQ(value(&screen, "completedTotal"), "$3.00");
    EXPECT_TRUE(child<QPushButton>(&screen, "periodLater")->isEnabled());
    EXPECT_TRUE(child<QPushButton>(&screen, "periodToday")->isVisibleTo(&screen));

    // Another kind keeps the day shown: the month up to 10 June, then the whole of May.
    QTest::mouseClick(child<QPushButton>(&screen, "chip_Monthly"), Qt::LeftButton);
    // Switching to monthly keeps 10 June as the shown day, so the range stops there and today's 50
    // is left out.
    EXPECT_EQ(value(&screen, "periodRange"), "2025-06-01 to 2025-06-10");
    EXPECT_EQ(value(&screen, "completedTotal"), "$3.00");
    QTest::mouseClick(child<QPushButton>(&screen, "periodEarlier"), Qt::LeftButton);
    EXPECT_EQ(value(&screen, "periodRange"), "2025-05-01 to 2025-05-31");
    EXPECT_EQ(value(&screen, "completedTotal"), "$7.00");
    EXPECT_EQ(value(&screen, "netProfit"), "$5.00");

    // The PDF describes the period on screen (May), not the current one, and counts May's single
    // sale.
    QTest::mouseClick(generate(&screen), Qt::LeftButton);
    ASSERT_EQ(share->calls, 1);
    const kestrava::testing::PdfReader pdf(share->lastPdf);
    EXPECT_TRUE(pdf.lines().contains("Monthly Sales Report"));
    EXPECT_TRUE(pdf.lines().contains("2025-05-01 to 2025-05-31"));
    EXPECT_TRUE(pdf.lines().contains("Completed sales: 1"));

    QString suggested;
    DialogScript files;
    // The script only captures the save dialog's preselected path and then cancels. The file name
    // carries the shown range.
    files.then([&](QWidget* d) {
        suggested = static_cast<QFileDialog*>(d)->selectedFiles().value(0);
        static_cast<QDialog*>(d)->reject();
    });
    QTest::mouseClick(child<QPushButton>(&screen, "exportSpreadsheet"), Qt::LeftButton);
    settle();
    EXPECT_EQ(files.unanswered(), 0);
    EXPECT_TRUE(suggested.endsWith("/kestrava_sales_2025-05-01_to_2025-05-31.xlsx"))
        << suggested.toStdString();

    // Forward: June, up to today and no further.
    QTest::mouseClick(child<QPushButton>(&screen, "periodLater"), Qt::LeftButton);
    // Stepping forward from May lands on June up to today: 50 + 3 = 53. Later is disabled again.
    EXPECT_EQ(value(&screen, "periodRange"), "2025-06-01 to 2025-06-11 (today)");
    EXPECT_EQ(value(&screen, "completedTotal"), "$53.00");
    EXPECT_FALSE(child<QPushButton>(&screen, "periodLater")->isEnabled());

    QTest::mouseClick(child<QPushButton>(&screen, "periodEarlier"), Qt::LeftButton);
    // Today returns to the period containing today and keeps the monthly kind chosen earlier.
    QTest::mouseClick(child<QPushButton>(&screen, "periodToday"), Qt::LeftButton);
    EXPECT_EQ(value(&screen, "periodRange"), "2025-06-01 to 2025-06-11 (today)");
}

TEST_F(ReportsScreenTest, GeneratePdfSharesOneDocumentEvenWhenTappedAgainMeanwhile) {
    const Product bread = product("Bread", 1.0, 100);
    sell(bread, 2, 2.0, at(today, 9));
    AdminReportsScreen screen;
    screen.show();
    QTest::mouseClick(child<QPushButton>(&screen, "chip_Monthly"), Qt::LeftButton);
    // whileSharing runs inside sharePdf while the first document is still being shared. It checks
    // the busy label and disabled button, then calls generatePdf again, and calls must stay at 1.
    share->whileSharing = [&] {
        EXPECT_EQ(generate(&screen)->text(), QStringLiteral("Generating\u2026"));
        EXPECT_FALSE(generate(&screen)->isEnabled());
        screen.generatePdf();  // a second tap while the first document is on its way
    };
    QTest::mouseClick(generate(&screen), Qt::LeftButton);
    EXPECT_EQ(share->calls, 1);
    // The suggested name embeds the value of now(), and the PDF's range runs from the month's
    // start to today.
    EXPECT_EQ(share->lastName, QStringLiteral("kestrava_monthly_report_%1.pdf").arg(now()));
    const kestrava::testing::PdfReader pdf(share->lastPdf);
    EXPECT_TRUE(pdf.lines().contains("Monthly Sales Report"));
    EXPECT_TRUE(pdf.lines().contains("2025-06-01 to 2025-06-11"));
    EXPECT_EQ(generate(&screen)->text(), "Generate PDF");
    EXPECT_TRUE(generate(&screen)->isEnabled());
}

TEST_F(ReportsScreenTest, AFailedShareIsShownInRedAndTheButtonComesBack) {
    // sharePdf throws "disk full". The message must reach the snack, and the generating state and
    // button label must be reset.
    share->fail = true;
    AdminReportsScreen screen;
    screen.show();
    QTest::mouseClick(generate(&screen), Qt::LeftButton);
    EXPECT_TRUE(currentSnackText(&screen).contains("disk full"))
        << currentSnackText(&screen).toStdString();
    EXPECT_FALSE(screen.isGenerating());
    EXPECT_EQ(generate(&screen)->text(), "Generate PDF");
    EXPECT_TRUE(generate(&screen)->isEnabled());
}

TEST_F(ReportsScreenTest, TheRatesScreenOpensTheReports) {
    FakeNavigator window;
    auto* rates = new AdminRatesScreen(adminId(), &window);
    window.show();
    settle();
    QTest::mouseClick(child<QAbstractButton>(rates, "reportsButton"), Qt::LeftButton);
    // Clicking the reports button asks the navigator to push exactly one screen, identified by
    // that object name.
    EXPECT_EQ(window.pushed, QStringList{"adminReportsScreen"});
}

// --- sales history documents ---

TEST_F(ReportsScreenTest, HistoryScreenDayModeSharesTheDailyDocument) {
    const Product bread = product("Bread", 1.0, 100);
    sell(bread, 3, 3.0, at(today, 9));
    SalesHistoryReportScreen screen;
    screen.show();
    // Day mode labels the box "DATE" and defaults to today, and the shared file is named after
    // that day. Its lines list each product with quantity and total, here "Bread 3 $3.00".
    EXPECT_EQ(child<QLabel>(&screen, "dateLabel")->text(), "DATE");
    EXPECT_EQ(child<QPushButton>(&screen, "dateBox")->text(), "2025-06-11");
    QTest::mouseClick(generate(&screen), Qt::LeftButton);
    ASSERT_EQ(share->calls, 1);
    EXPECT_EQ(share->lastName, "kestrava_daily_history_2025-06-11.pdf");
    const QStringList lines = kestrava::testing::PdfReader(share->lastPdf).lines();
    EXPECT_TRUE(lines.contains("Daily Sales History"));
    EXPECT_TRUE(lines.contains("Bread 3 $3.00"));
}

TEST_F(ReportsScreenTest, HistoryScreenWeekModeFromASundayAndAMonday) {
    SalesHistoryReportScreen screen;
    screen.show();
    QTest::mouseClick(child<QPushButton>(&screen, "chip_week"), Qt::LeftButton);
    EXPECT_EQ(child<QLabel>(&screen, "dateLabel")->text(), "WEEK CONTAINING");
    // Weeks run Monday to Sunday. A Sunday closes the week that began six days earlier, and a
    // Monday opens a new one.
    screen.setChosenDate(QDate(2025, 6, 8));  // Sunday
    EXPECT_EQ(child<QPushButton>(&screen, "dateBox")->text(), "2025-06-02  to  2025-06-08");
    screen.setChosenDate(QDate(2025, 6, 9));  // Monday
    EXPECT_EQ(child<QPushButton>(&screen, "dateBox")->text(), "2025-06-09  to  2025-06-15");
    // 1 June 2025 is a Sunday, so its week is 26 May to 1 June, which names the file. With no
    // sales, the week's total row is all zeros.
    screen.setChosenDate(QDate(2025, 6, 1));
    QTest::mouseClick(generate(&screen), Qt::LeftButton);
    EXPECT_EQ(share->lastName, "kestrava_weekly_summary_2025-05-26_to_2025-06-01.pdf");
    EXPECT_TRUE(kestrava::testing::PdfReader(share->lastPdf)
                    .lines()
                    .contains("Week Total $0.00 $0.00 $0.00 $0.00"));
}

TEST_F(ReportsScreenTest, TheDatePickerRunsFrom2020ToTodayAndTakesThePickedDay) {
    SalesHistoryReportScreen screen;
    screen.show();
    DialogScript script;
    script.then([](QWidget* dialog) {
        auto* calendar = dialog->findChild<QCalendarWidget*>("historyCalendar");
        ASSERT_NE(calendar, nullptr);
        // The calendar's allowed range starts on 1 January 2020 and ends on the fixture's today,
        // which is also preselected.
        EXPECT_EQ(calendar->minimumDate(), QDate(2020, 1, 1));
        EXPECT_EQ(calendar->maximumDate(), QDate(2025, 6, 11));
        EXPECT_EQ(calendar->selectedDate(), QDate(2025, 6, 11));
        calendar->setSelectedDate(QDate(2024, 2, 29));
        // Accept is queued so this callback returns before the dialog closes. The leap day then
        // appears in chosenDate and in the box text.
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
    });
    QTest::mouseClick(child<QPushButton>(&screen, "dateBox"), Qt::LeftButton);
    EXPECT_EQ(script.unanswered(), 0);
    EXPECT_EQ(screen.chosenDate(), QDate(2024, 2, 29));
    EXPECT_EQ(child<QPushButton>(&screen, "dateBox")->text(), "2024-02-29");
}

TEST_F(ReportsScreenTest, AHistoryFailureIsShownInRed) {
    // The history screen takes the same failure path: the thrown message is shown and the button
    // is enabled again.
    share->fail = true;
    SalesHistoryReportScreen screen;
    screen.show();
    QTest::mouseClick(generate(&screen), Qt::LeftButton);
    EXPECT_TRUE(currentSnackText(&screen).contains("disk full"));
    EXPECT_TRUE(generate(&screen)->isEnabled());
}

}  // namespace
