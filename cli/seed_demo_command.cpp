/*
 * Registers seed-demo, which seeds a demo shop through seedDemoShop at the platform clock's
 * current time, passes --force on and prints the counts it returns. A DemoSeedRefused becomes a
 * failure exit that carries its message.
 */
#include "cli/cli.h"

#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/services/demo_seed.h"

namespace kestrava::cli {
namespace {

// Fills the database with a demo shop; refuses one that already has sales unless --force.
int runSeedDemo(Context& ctx) {
    const bool force = ctx.takeFlag("--force");
    try {
        const DemoSeedSummary s = seedDemoShop(DatabaseHelper::instance(), platform().clock->nowMs(), force);
        out(QStringLiteral("products %1, cashiers %2, items sold %3 (voided %4), credit sales %5, "
                           "customers %6, suppliers %7, expenses %8")
                .arg(s.products).arg(s.cashiers).arg(s.saleRows).arg(s.voidedRows).arg(s.creditSales)
                .arg(s.customers).arg(s.suppliers).arg(s.expenses));
        return kExitOk;
    } catch (const DemoSeedRefused& e) {
        return ctx.failure(QString::fromUtf8(e.what()));
    }
}

// Creates lets the command run on a path with no database file yet, as init does.
const Registration reg{"seed-demo", "seed-demo [--force]       fill the database with a demo shop",
                       &runSeedDemo, DatabaseUse::Creates};

}  // namespace
}  // namespace kestrava::cli
