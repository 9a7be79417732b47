// export: the spreadsheet exports of the screens, for owners' scripts.
#include "cli/cli.h"

#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/services/sheets/spreadsheet_export.h"
#include "app/utils/ledger/ledger_format.h"

#include <QDir>
#include <QFileInfo>

#include <stdexcept>

namespace kestrava::cli {
namespace {

// Used only in the message for an unknown kind.
constexpr const char* kKinds = "sales|expenses|customers|credit|suppliers|products";

// A --from or --to day; says so and sets `bad` when it is not one.
std::optional<QDate> dayOption(Context& ctx, const char* name, bool& bad) {
    // Unlike close's dateOption, a bad value answers none as well as setting `bad`.
    const auto value = ctx.takeOption(QLatin1String(name));
    if (!value) return std::nullopt;
    const QDate day = QDate::fromString(*value, Qt::ISODate);
    // The length check keeps the text to exactly ten characters, the length of YYYY-MM-DD.
    if (!day.isValid() || value->size() != 10) {
        ctx.usageError(
            QStringLiteral("%1 '%2' is not a date (YYYY-MM-DD)").arg(QLatin1String(name), *value));
        bad = true;
        return std::nullopt;
    }
    return day;
}

// csv unless asked otherwise or the target ends in .xlsx; none after saying what is wrong.
std::optional<SheetFormat> sheetFormat(const Context& ctx, const std::optional<QString>& text,
                                       const std::optional<QString>& target) {
    // Traces: no --format with --out "a.XLSX" gives Xlsx (case ignored); neither option gives Csv
    // to standard output; "--format xlsx" with no --out is refused; "--format csv --out a.xlsx" is
    // refused as ending in .xlsx.
    SheetFormat format = SheetFormat::Csv;
    if (text) {
        if (*text == QLatin1String("xlsx"))
            format = SheetFormat::Xlsx;
        else if (*text != QLatin1String("csv")) {
            ctx.usageError(QStringLiteral("--format must be xlsx or csv"));
            return std::nullopt;
        }
    } else if (target && target->endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
        format = SheetFormat::Xlsx;
    }
    // Standard output only ever gets CSV, so a workbook needs a file.
    if (format == SheetFormat::Xlsx && !target) {
        ctx.usageError(QStringLiteral("an .xlsx workbook needs --out FILE"));
        return std::nullopt;
    }
    // A workbook named .csv (or the reverse) would open as garbage.
    const QString other = format == SheetFormat::Xlsx ? QStringLiteral(".csv")
                                                      : QStringLiteral(".xlsx");
    if (target && target->endsWith(other, Qt::CaseInsensitive)) {
        ctx.usageError(QStringLiteral("--out %1 ends in %2, but the format is %3")
                           .arg(*target, other, format == SheetFormat::Xlsx
                                                    ? QStringLiteral("xlsx")
                                                    : QStringLiteral("csv")));
        return std::nullopt;
    }
    return format;
}

// The first table as CSV on standard output; the others are only named.
int streamToStandardOutput(const Context& ctx, DatabaseHelper& store, const ExportRequest& request,
                           std::int64_t now) {
    QStringList leftOut;
    // streamCsvExport answers the names of the tables it did not write; a failed write to standard
    // output makes the exit 1.
    if (const auto problem = streamOut(
            [&](QIODevice& device) { leftOut = streamCsvExport(store, request, device, now); }))
        return ctx.failure(*problem);
    // The tables left out are named on standard error, yet the exit stays 0 because the first
    // table was written.
    if (!leftOut.isEmpty())
        err(QStringLiteral("export: only the first table went to standard output; %1 need "
                           "--out FILE")
                .arg(leftOut.join(QStringLiteral(", "))));
    return kExitOk;
}

int runExport(Context& ctx) {
    bool bad = false;
    // Every option is taken before the `bad` check, so both bad dates are reported at once.
    const auto from = dayOption(ctx, "--from", bad);
    const auto to = dayOption(ctx, "--to", bad);
    const auto formatText = ctx.takeOption("--format");
    const auto target = ctx.takeOption("--out");
    const auto customerText = ctx.takeOption("--customer");
    if (bad) return kExitUsage;
    const auto kind = exportKindFromName(ctx.args.first());
    if (!kind)
        return ctx.usageError(
            QStringLiteral("'%1' is not one of %2").arg(ctx.args.first(), QLatin1String(kKinds)));
    // Kinds without a period refuse --from and --to rather than ignore them.
    if ((from || to) && !exportKindHasPeriod(*kind))
        return ctx.usageError(
            QStringLiteral("%1 lists things as they are now; --from and --to do not apply")
                .arg(exportKindName(*kind)));
    const auto format = sheetFormat(ctx, formatText, target);
    if (!format) return kExitUsage;

    ExportRequest request;
    request.kind = *kind;
    // The platform clock gives "now" for the default range, for today's date in messages and for
    // the export itself.
    const std::int64_t now = platform().clock->nowMs();
    const ExportDays days = exportDays(from, to, localDate(now));
    // With --to given, a backwards range means --to is before --from; without it, only a --from
    // after today can make the range backwards.
    if (days.backwards)
        return ctx.usageError(to ? QStringLiteral("--to is before --from")
                                 : QStringLiteral("--from is after today (%1)")
                                       .arg(localDate(now).toString(Qt::ISODate)));
    request.range = days.range;
    DatabaseHelper& store = DatabaseHelper::instance();
    if (customerText) {
        bool ok = false;
        const qlonglong id = customerText->toLongLong(&ok);
        // The id must be a whole number and the kind credit; a well-formed id with no such
        // customer is a failure (exit 1), not wrong usage.
        if (*kind != ExportKind::Credit || !ok)
            return ctx.usageError(QStringLiteral("--customer ID goes with credit only"));
        if (!store.getCustomer(id))
            return ctx.failure(QStringLiteral("there is no customer %1").arg(id));
        request.customerId = id;
    }

    // A year of lines passes through once: a large page cache would only hold the process above
    // 100 MB for pages it never reads again.
    store.database().exec("PRAGMA cache_size = -16384");
    // With no --out, only the first table goes to standard output, as CSV.
    if (!target) return streamToStandardOutput(ctx, store, request, now);
    QStringList written;
    // saveExport reports its problems as runtime_error, and its text becomes the failure line.
    try {
        written = saveExport(store, request, *format, *target, now);
    } catch (const std::runtime_error& e) {
        return ctx.failure(QString::fromUtf8(e.what()));
    }
    // One line for each file written, as an absolute path with native separators.
    for (const QString& path : written)
        out(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    return kExitOk;
}

// Default use, Existing: the store opens the file, bringing an older one up to date, when export
// first reaches it.
const Registration exportReg{
    "export",
    "export sales|expenses|customers|credit|suppliers|products [--from YYYY-MM-DD] "
    "[--to YYYY-MM-DD] [--format xlsx|csv] [--out FILE] [--customer ID]   a spreadsheet",
    &runExport};

}  // namespace
}  // namespace kestrava::cli
