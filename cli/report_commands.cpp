// report and history: the same PDF documents as the reports screens, for owners' scripts.
#include "cli/cli.h"

#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/services/reports/period_report.h"
#include "app/utils/ledger/ledger_format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace kestrava::cli {
namespace {

// Writes the document whole or not at all, readable by this user only; says where it went.
// A target that is not a plain file (a pipe, a device) is written straight through, and every
// byte of it is checked all the same.
int savePdf(const ReportFile& file, const std::optional<QString>& target) {
    const QString path = target ? *target : QDir::current().filePath(file.fileName);
    const QFileInfo info(path);
    bool saved = false;
    QString why;
    if (info.exists() && !info.isFile()) {
        QFile f(path);
        saved = f.open(QIODevice::WriteOnly) && f.write(file.bytes) == file.bytes.size() && f.flush();
        why = f.errorString();
    } else {
        QSaveFile f(path);
        saved = f.open(QIODevice::WriteOnly) &&
                f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) &&
                f.write(file.bytes) == file.bytes.size() && f.commit();
        why = f.errorString();
    }
    if (!saved) {
        err(QStringLiteral("could not write %1: %2").arg(QDir::toNativeSeparators(path), why));
        return kExitFailed;
    }
    out(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    return kExitOk;
}

int runReport(Context& ctx) {
    const auto periodText = ctx.takeOption("--period");
    const auto target = ctx.takeOption("--out");
    const auto period = periodText ? periodFromName(*periodText) : std::nullopt;
    if (!period)
        return ctx.usageError(QStringLiteral("--period must be daily, weekly, monthly or yearly"));
    const auto atText = ctx.takeOption("--at");
    const std::int64_t now = platform().clock->nowMs();
    const QDate today = localDate(now);
    // The period of that kind ending on an earlier day: the day, the seven days to it, its
    // month to it, its year to it. Today by default.
    QDate at = today;
    if (atText) {
        at = QDate::fromString(*atText, Qt::ISODate);
        if (!at.isValid())
            return ctx.usageError(QStringLiteral("'%1' is not a date (YYYY-MM-DD)").arg(*atText));
        if (at > today)
            return ctx.usageError(QStringLiteral("'%1' is after today").arg(*atText));
    }
    return savePdf(makePeriodReportFile(DatabaseHelper::instance(), *period,
                                        periodRange(*period, at), now),
                   target);
}

int runHistory(Context& ctx) {
    const auto day = ctx.takeOption("--day");
    const auto week = ctx.takeOption("--week");
    const auto target = ctx.takeOption("--out");
    if (day.has_value() == week.has_value())
        return ctx.usageError(QStringLiteral("give either --day YYYY-MM-DD or --week YYYY-MM-DD"));
    const QDate date = QDate::fromString(day ? *day : *week, Qt::ISODate);
    if (!date.isValid())
        return ctx.usageError(
            QStringLiteral("'%1' is not a date (YYYY-MM-DD)").arg(day ? *day : *week));
    DatabaseHelper& store = DatabaseHelper::instance();
    return savePdf(day ? makeDailyHistoryFile(store, date) : makeWeeklySummaryFile(store, date),
                 target);
}

const Registration reportReg{
    "report",
    "report --period daily|weekly|monthly|yearly [--at YYYY-MM-DD] [--out FILE]   the period "
    "report PDF",
    &runReport, DatabaseUse::Checked,
    "--at YYYY-MM-DD: the period ending that day instead of today (that day; the 7 days ending "
    "that day; that day's month up to it; that day's year up to it)."};
const Registration historyReg{
    "history",
    "history --day|--week YYYY-MM-DD [--out FILE]   the sales history PDF of a day or week",
    &runHistory, DatabaseUse::Checked};

}  // namespace
}  // namespace kestrava::cli
