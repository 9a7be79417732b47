// The day's closes from the command line: listing them, and closing a day from a script.
#include "cli/cli.h"

#include "app/db/counter/day_close_record.h"
#include "app/db/database_files.h"
#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/services/reports/day_close.h"
#include "app/services/safety/day_close_check.h"
#include "app/utils/money.h"

#include <QDateTime>

#include <stdexcept>

namespace kestrava::cli {
namespace {

// The currency codes whose float and counted options close takes, lowercased into names such as
// "--counted-zig".
const char* const kCodes[] = {"USD", "ZAR", "ZiG"};

// A --from/--to/--day value; none and an error said when it is not a date.
std::optional<QDate> dateOption(Context& ctx, const char* name, bool& bad) {
    // A bad date is reported and sets `bad`, but the invalid QDate is still returned, so callers
    // test `bad` before using any value.
    const auto text = ctx.takeOption(QString::fromLatin1(name));
    if (!text) return std::nullopt;
    const QDate day = QDate::fromString(*text, QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid()) {
        ctx.usageError(QStringLiteral("%1 takes a date as YYYY-MM-DD, not '%2'")
                           .arg(QString::fromLatin1(name), *text));
        bad = true;
    }
    return day;
}

// Read-only: listing the closes writes nothing.
int runCloses(Context& ctx) {
    bool bad = false;
    // Both bounds are read before returning, so a bad --from and a bad --to each get their own
    // error line.
    const auto from = dateOption(ctx, "--from", bad);
    const auto to = dateOption(ctx, "--to", bad);
    if (bad) return kExitUsage;
    // Either the file itself or a private copy brought up to date; the database file is not
    // written.
    const auto path = ctx.currentVersionFile();
    if (!path) return kExitFailed;
    db::Connection conn = db::openForReading(*path);
    // Bounds go on as ISO text (YYYY-MM-DD); an absent bound stays absent.
    const auto key = [](const std::optional<QDate>& d) {
        return d ? std::optional<QString>(d->toString(Qt::ISODate)) : std::nullopt;
    };
    const QList<db::DayClose> closes = db::readDayCloses(conn, key(from), key(to));
    // An empty list still goes on to the check of printed closes below.
    if (closes.isEmpty()) out(QStringLiteral("No day closes"));
    for (const db::DayClose& c : closes) out(dayCloseRow(c));
    // Closes printed here that the database lost are named whatever the days asked for.
    if (const auto& prefs = platform().preferences) {
        const DayCloseReport report =
            checkDayCloses(conn, highestPrintedClose(*prefs, readIdentity(conn)));
        if (report.missing) out(*report.missing);
    }
    return kExitOk;
}

// Closes a day as the cash-up's "Close the day" does and prints its slip.
int runClose(Context& ctx) {
    bool bad = false;
    const auto dayOption = dateOption(ctx, "--day", bad);
    if (bad) return kExitUsage;
    // One instant serves the default day, the not-yet-begun check, closeDay and the time on the
    // slip, so all of them agree.
    const std::int64_t nowMs = clockNowMs();
    const QDate day = dayOption.value_or(QDateTime::fromMSecsSinceEpoch(nowMs).date());
    if (day > QDateTime::fromMSecsSinceEpoch(nowMs).date())
        return ctx.usageError(
            QStringLiteral("%1 has not come yet: only a day that has begun can be closed")
                .arg(day.toString(Qt::ISODate)));
    // Floats and counted amounts start empty; only amounts given as options are put in them.
    DayCloseInput in{day, QString::fromLatin1(db::kClosedByCommandLine), {}, {}};
    for (const char* code : kCodes) {
        // For each code this reads two options, e.g. "--float-usd" then "--counted-usd"; what[0]
        // == 'f' sends an amount to the floats, any other to the counted cash.
        for (const char* what : {"float", "counted"}) {
            const QString option = QStringLiteral("--%1-%2")
                                       .arg(QString::fromLatin1(what),
                                            QString::fromLatin1(code).toLower());
            const auto text = ctx.takeOption(option);
            if (!text) continue;
            const MoneyInput input = parseMoneyInput(*text);
            // A bad amount ends the command before anything reaches the store.
            if (!input.ok())
                return ctx.usageError(
                    QStringLiteral("%1 takes an amount from 0 to 1000000000, not '%2'")
                        .arg(option, *text));
            (what[0] == 'f' ? in.floats : in.counted)
                .insert(QString::fromLatin1(code), toCents(input.value));
        }
    }
    // Floats not given are the day's kept ones, as in the window.
    auto& store = DatabaseHelper::instance();
    const db::DayClose close = closeDay(store, in, nowMs);
    // The identity ties the printed close number to this database, as highestPrintedClose reads it
    // back in closes and verify.
    const std::int32_t identity = databaseIdentity(store);
    write(dayCloseSlipText(close, store.getBusinessSettings().businessName, identity,
                           QDateTime::fromMSecsSinceEpoch(nowMs), false));
    // Noted only after the slip is written; closes later names any printed close the database no
    // longer has.
    if (const auto& prefs = platform().preferences) notePrintedClose(*prefs, identity, close.number);
    return kExitOk;
}

// Unopened: listing reads the file without the store opening it.
const Registration closesReg{
    "closes",
    "closes [--from YYYY-MM-DD] [--to YYYY-MM-DD]  list the day closes: number, day, time, who, "
    "expected and counted cash per currency",
    &runCloses, DatabaseUse::Unopened};
// Checked: a damaged file is refused before a day is closed in it.
const Registration closeReg{
    "close",
    "close [--day YYYY-MM-DD] [--float-usd N] [--float-zar N] [--float-zig N] [--counted-usd N] "
    "[--counted-zar N] [--counted-zig N]  close the day and print its slip",
    &runClose, DatabaseUse::Checked};

}  // namespace
}  // namespace kestrava::cli
