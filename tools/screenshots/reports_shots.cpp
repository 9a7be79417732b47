// The reports: the period report screen, the sales history PDF screen, the insights tab and
// the first page of each document.
#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/screens/reports/admin_analytics_screen.h"
#include "app/screens/reports/admin_reports_screen.h"
#include "app/screens/reports/sales_history_report_screen.h"
#include "app/services/reports/period_report.h"
#include "app/shell/home_screen.h"
#include "app/ui/navigation.h"
#include "app/utils/ledger/ledger_format.h"
#include "tools/screenshots/shooter.h"

#include <QScrollArea>
#include <QScrollBar>

#include <exception>

namespace shots {

// The monthly period report screen is pushed, shot for the current period and the one before, then
// popped.
void shootReports(Shooter& shooter, KestravaApp& window, const ShotContext& ctx) {
    auto* reports = new AdminReportsScreen;
    pushScreen(&window, reports);
    reports->choosePeriod(ReportPeriod::Monthly);
    shooter.shot(QStringLiteral("91_reports_monthly"));
    // Last month's books: one period back.
    reports->showEarlier();
    shooter.shot(QStringLiteral("91_reports_monthly_past_period"));
    popScreen(&window);

    // The sales history report screen is shot as it first opens.
    auto* history = new SalesHistoryReportScreen;
    pushScreen(&window, history);
    shooter.shot(QStringLiteral("92_sales_history_pdf"));
    popScreen(&window);

    if (auto* home = qobject_cast<HomeScreen*>(window.rootScreen())) {
        // Shoots the insights tab with the monthly period, at the top and then scrolled fully
        // down. It then goes back to tab 0, so later groups start at the till.
        home->selectTab(4);
        if (auto* insights = qobject_cast<AdminAnalyticsScreen*>(home->tabScreen(4))) {
            insights->choosePeriod(ReportPeriod::Monthly);
            shooter.shot(QStringLiteral("93_insights_monthly"));
            if (auto* scroll = insights->findChild<QScrollArea*>()) {
                scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
                shooter.shot(QStringLiteral("94_insights_monthly_lower"));
            }
        }
        home->selectTab(0);
    }

    // The three documents are built for today's date from the platform clock. If one throws, the
    // error is printed and the documents after it are skipped, but the run is not marked failed.
    try {
        auto& store = DatabaseHelper::instance();
        const QDate today = localDate(platform().clock->nowMs());
        // The monthly report covers the range periodRange gives for today, and the current clock
        // time is passed as the last argument.
        shooter.savePdfPage(QStringLiteral("95_report_pdf_monthly"),
                            makePeriodReportFile(store, ReportPeriod::Monthly, periodRange(ReportPeriod::Monthly, today),
                                                 platform().clock->nowMs())
                                .bytes,
                            ctx.scratch);
        shooter.savePdfPage(QStringLiteral("96_daily_history_pdf"), makeDailyHistoryFile(store, today).bytes,
                            ctx.scratch);
        shooter.savePdfPage(QStringLiteral("97_weekly_summary_pdf"), makeWeeklySummaryFile(store, today).bytes,
                            ctx.scratch);
    } catch (const std::exception& e) {
        QTextStream(stderr) << "report documents: " << e.what() << '\n';
    }
}

}  // namespace shots
