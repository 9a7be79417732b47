// export: the spreadsheet exports of the screens, for owners' scripts.
#include "cli/cli.h"

#include "app/db/database_helper.h"
#include "app/platform/platform.h"
#include "app/services/spreadsheet_export.h"
#include "app/utils/ledger_format.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace kestrava::cli {
namespace {

std::optional<QDate> dayOption(Context& ctx, const char* name, bool& bad) {
    const auto value = ctx.takeOption(QLatin1String(name));
    if (!value) return std::nullopt;
    const QDate day = QDate::fromString(*value, Qt::ISODate);
    if (!day.isValid() || value->size() != 10) {
        err(QStringLiteral("export: %1 '%2' is not a date (YYYY-MM-DD)")
                .arg(QLatin1String(name), *value));
        bad = true;
        return std::nullopt;
    }
    return day;
}

int runExport(Context& ctx) {
    bool bad = false;
    const auto from = dayOption(ctx, "--from", bad);
    const auto to = dayOption(ctx, "--to", bad);
    const auto formatText = ctx.takeOption("--format");
    const auto target = ctx.takeOption("--out");
    const auto customerText = ctx.takeOption("--customer");
    if (bad) return 2;
    if (ctx.args.size() != 1) {
        err(ctx.args.isEmpty()
                ? QStringLiteral("export: say what to export: "
                                 "sales|expenses|customers|credit|suppliers|products")
                : QStringLiteral("export: unexpected argument '%1'")
                      .arg(ctx.args.value(1, ctx.args.first())));
        return 2;
    }
    const auto kind = exportKindFromName(ctx.args.first());
    if (!kind) {
        err(QStringLiteral("export: '%1' is not one of "
                           "sales|expenses|customers|credit|suppliers|products")
                .arg(ctx.args.first()));
        return 2;
    }
    if ((from || to) && !exportKindHasPeriod(*kind)) {
        err(QStringLiteral("export: %1 lists things as they are now; --from and --to do not apply")
                .arg(exportKindName(*kind)));
        return 2;
    }
    SheetFormat format = SheetFormat::Csv;
    if (formatText) {
        if (*formatText == QLatin1String("xlsx"))
            format = SheetFormat::Xlsx;
        else if (*formatText != QLatin1String("csv")) {
            err("export: --format must be xlsx or csv");
            return 2;
        }
    } else if (target && target->endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
        format = SheetFormat::Xlsx;
    }
    if (format == SheetFormat::Xlsx && !target) {
        err("export: an .xlsx workbook needs --out FILE");
        return 2;
    }

    ExportRequest request;
    request.kind = *kind;
    const std::int64_t now = platform().clock->nowMs();
    const QDate today = localDate(now);
    if (from || to) {
        const QDate first = from ? *from : *to;
        const QDate last = to ? *to : today;
        if (last < first) {
            err("export: --to is before --from");
            return 2;
        }
        request.range = daysRange(first, last);
    }
    if (customerText) {
        bool ok = false;
        const qlonglong id = customerText->toLongLong(&ok);
        if (*kind != ExportKind::Credit || !ok) {
            err("export: --customer ID goes with credit only");
            return 2;
        }
        if (!DatabaseHelper::instance().getCustomer(id)) {
            err(QStringLiteral("export: there is no customer %1").arg(id));
            return 1;
        }
        request.customerId = id;
    }

    DatabaseHelper& store = DatabaseHelper::instance();
    // A year of lines passes through once: a large page cache would only hold the process above
    // 100 MB for pages it never reads again.
    store.database().exec("PRAGMA cache_size = -16384");
    if (!target) {
        QFile stdOut;
        if (!stdOut.open(stdout, QIODevice::WriteOnly)) {
            err("export: cannot write to standard output");
            return 1;
        }
        const QStringList leftOut = streamCsvExport(store, request, stdOut, now);
        if (!stdOut.flush() || std::fflush(stdout) != 0 || std::ferror(stdout)) {
            err("export: could not write to standard output");
            return 1;
        }
        if (!leftOut.isEmpty())
            err(QStringLiteral("export: only the first table went to standard output; %1 need "
                               "--out FILE")
                    .arg(leftOut.join(QStringLiteral(", "))));
        return 0;
    }
    for (const QString& path : saveExport(store, request, format, *target, now))
        out(QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath()));
    return 0;
}

const Registration exportReg{
    "export",
    "export sales|expenses|customers|credit|suppliers|products [--from YYYY-MM-DD] "
    "[--to YYYY-MM-DD] [--format xlsx|csv] [--out FILE] [--customer ID]   a spreadsheet",
    &runExport};

}  // namespace
}  // namespace kestrava::cli
