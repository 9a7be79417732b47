// Opening "Sales Reports" and the "Insights" tab on a busy till (bench/busy_till.h) for each
// period: the time from choosing the period to the painted screen, and what the process holds
// afterwards (and at its peak) beyond what it held before the screen opened, the store opened
// afresh each time so that its page cache counts too.
// Build with -DKESTRAVA_BUILD_BENCH=ON and run kestrava_ui_bench --benchmark_filter=Reports.
#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/platform/preferences.h"
#include "app/screens/reports/admin_analytics_screen.h"
#include "app/screens/reports/admin_reports_screen.h"
#include "bench/busy_till.h"

#include "bench/ui/ui_bench.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace {

using kestrava::bench::hostWindow;
using kestrava::bench::settleEvents;

using kestrava::DatabaseHelper;
using kestrava::ReportPeriod;

// Resident memory of this process in MiB ("VmRSS", or "VmHWM" for the peak since the last reset).
double residentMiB(const char* field = "VmRSS:") {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0.0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(static_cast<int>(qstrlen(field))).trimmed().split(' ')[0].toDouble() /
                   1024.0;
    return 0.0;
}

// Starts the peak count again from what is resident now.
void resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

struct ReportsShop {
    QTemporaryDir dir;
    std::int64_t now = 1'767'225'600'000 + 353LL * 86'400'000;  // 2026-12-20: the year is nearly whole

    ReportsShop() {
        activate();  // the store opens at its first use, after the file is in place
        kestrava::bench::keptFixture(
            dir.filePath(kestrava::kDatabaseFileName),
            QStringLiteral("reports-busy-till-v1-%1").arg(now), [this](const QString& at) {
                DatabaseHelper seeded(at);
                kestrava::bench::seedBusyTill(seeded, now);
                seeded.database().exec("ANALYZE");
            });
    }

    void activate() {
        kestrava::Platform p;
        p.clock = std::make_shared<kestrava::FakeClock>(now);
        p.folders = std::make_shared<kestrava::FixedFolders>(dir.path());
        p.preferences = std::make_shared<kestrava::MemoryStore>();
        p.version = QStringLiteral("bench");
        kestrava::setPlatform(p);
        DatabaseHelper::configureInstance(dir.filePath(kestrava::kDatabaseFileName));
    }

    static ReportsShop& get() {
        static ReportsShop shop;
        shop.activate();
        return shop;
    }
};

template <typename ScreenT>
void openScreen(benchmark::State& state) {
    ReportsShop& shop = ReportsShop::get();
    const auto period = static_cast<ReportPeriod>(state.range(0));
    double heldMiB = 0.0;
    double peakMiB = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        // A store opened afresh, as after a start: its page cache fills from the screen's reads.
        shop.activate();
        DatabaseHelper::instance().database();
        settleEvents();
        const double before = residentMiB();
        resetPeak();
        auto* screen = new ScreenT(&hostWindow());
        screen->setGeometry(hostWindow().rect());
        screen->show();
        state.ResumeTiming();

        screen->choosePeriod(period);
        screen->repaint();
        QCoreApplication::processEvents();

        state.PauseTiming();
        heldMiB = std::max(heldMiB, residentMiB() - before);
        peakMiB = std::max(peakMiB, residentMiB("VmHWM:") - before);
        delete screen;
        settleEvents();
        state.ResumeTiming();
    }
    state.counters["held_MiB"] = heldMiB;
    state.counters["peak_MiB"] = peakMiB;
    state.SetLabel(kestrava::periodName(period).toStdString());
}

void BM_ReportsScreenOpen(benchmark::State& state) {
    openScreen<kestrava::AdminReportsScreen>(state);
}
BENCHMARK(BM_ReportsScreenOpen)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

void BM_ReportsInsightsTabOpen(benchmark::State& state) {
    openScreen<kestrava::AdminAnalyticsScreen>(state);
}
BENCHMARK(BM_ReportsInsightsTabOpen)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
