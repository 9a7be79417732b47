#include "cli/cli.h"

#include "app/db/database_helper.h"
#include "app/services/reports/cashup_service.h"
#include "app/utils/money.h"

#include <QDateTime>

namespace kestrava::cli {
namespace {

// Prints the day's cash-up as it comes off the receipt printer.
int runCashup(Context& ctx) {
    const auto dayText = ctx.takeOption("--day");
    // The drawer's opening float per currency, typed as on the cash-up screen.
    QList<std::pair<QString, std::int64_t>> floats;
    for (const char* code : {"USD", "ZAR", "ZiG"}) {
        const QString option = QStringLiteral("--float-") + QString::fromLatin1(code).toLower();
        const auto text = ctx.takeOption(option);
        if (!text) continue;
        const MoneyInput input = parseMoneyInput(*text);
        if (!input.ok())
            return ctx.usageError(
                QStringLiteral("%1 takes an amount from 0 to 1000000000, not '%2'")
                    .arg(option, *text));
        floats.append({QString::fromLatin1(code), toCents(input.value)});
    }
    const QDate day =
        dayText ? QDate::fromString(*dayText, QStringLiteral("yyyy-MM-dd")) : QDate::currentDate();
    if (!day.isValid())
        return ctx.usageError(
            QStringLiteral("--day takes a date as YYYY-MM-DD, not '%1'").arg(*dayText));
    auto& store = DatabaseHelper::instance();
    // A float given here is the day's float, kept like one typed in the window's cash-up of
    // everyone's day; without one, the kept float is printed.
    for (const auto& [code, cents] : floats)
        store.setDrawerFloat(day, kWholeDayDrawer, code, cents);
    const Cashup c = buildCashup(store, day);
    write(cashupText(c, store.getBusinessSettings().businessName, QDateTime::currentDateTime()));
    return kExitOk;
}

const Registration reg{"cashup",
                       "cashup [--day YYYY-MM-DD] [--float-usd N] [--float-zar N] [--float-zig N]"
                       "  the day's cash-up per currency",
                       &runCashup, DatabaseUse::Checked};

}  // namespace
}  // namespace kestrava::cli
