#include "cli/cli.h"

#include "app/db/database_helper.h"
#include "app/services/cashup_service.h"

#include <QDateTime>

namespace kestrava::cli {
namespace {

// Prints the day's cash-up as it comes off the receipt printer.
int runCashup(Context& ctx) {
    const auto dayText = ctx.takeOption("--day");
    if (!ctx.args.isEmpty()) {
        err(QStringLiteral("cashup: unexpected argument '%1'").arg(ctx.args.first()));
        return 2;
    }
    const QDate day =
        dayText ? QDate::fromString(*dayText, QStringLiteral("yyyy-MM-dd")) : QDate::currentDate();
    if (!day.isValid()) {
        err(QStringLiteral("cashup: --day takes a date as YYYY-MM-DD, not '%1'").arg(*dayText));
        return 2;
    }
    auto& store = DatabaseHelper::instance();
    const Cashup c = buildCashup(store, day);
    write(cashupText(c, store.getBusinessSettings().businessName, QDateTime::currentDateTime()));
    return 0;
}

const Registration reg{"cashup", "cashup [--day YYYY-MM-DD]  the day's cash-up per currency",
                       &runCashup, DatabaseUse::Checked};

}  // namespace
}  // namespace kestrava::cli
