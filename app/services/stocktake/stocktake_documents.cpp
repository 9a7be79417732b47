/*
 * Renders a stocktake as a PDF report or as sheets, and names its files. The PDF uses reviewOf to
 * list only the changed products; the sheets list every line, followed by a totals table.
 * saveStocktakeSheets reads the count and its lines within one read snapshot, then writes them
 * through a CSV or xlsx sink. Titles and file names use the day the count was applied, or the day
 * it started while it is still open.
 */
#include "app/services/stocktake/stocktake_documents.h"

#include "app/db/stocktake_store.h"
#include "app/db/database_helper.h"
#include "app/services/reports/report_document.h"
#include "app/services/sheets/csv_writer.h"
#include "app/services/sheets/xlsx_writer.h"
#include "app/services/stocktake/stocktake_review.h"
#include "app/utils/money.h"

#include <QDateTime>
#include <QFileInfo>

#include <stdexcept>

namespace kestrava {

namespace {

// fromMSecsSinceEpoch gives the time in the local zone, so titles and the PDF show local days and
// times.
QDateTime localTime(std::int64_t ms) {
    return QDateTime::fromMSecsSinceEpoch(ms);
}

// An applied count belongs to the day it was applied; an open count belongs to the day it started.
std::int64_t countDay(const Stocktake& count) {
    return count.appliedAtMs.value_or(count.startedAtMs);
}

PdfCell cell(const QString& text, bool bold = false) {
    return {text, bold};
}

// A missing price becomes an empty cell rather than 0.00.
SheetCell optionalMoney(const std::optional<double>& v) {
    if (!v) return std::monostate{};
    return *v;
}

}  // namespace

// Yields "Count 4 of" followed by the ISO date of the count's local day.
QString stocktakeTitle(const Stocktake& count) {
    return QStringLiteral("Count %1 of %2")
        .arg(count.id)
        .arg(localTime(countDay(count)).date().toString(Qt::ISODate));
}

QByteArray buildStocktakePdf(const BusinessSettings& settings, const Stocktake& count,
                             const QList<StocktakeLine>& lines) {
    // A blank or whitespace-only business name falls back to the fixed application name.
    const QString business = settings.businessName.trimmed().isEmpty()
                                 ? QStringLiteral("Kestrava")
                                 : settings.businessName.trimmed();
    // An applied count shows when and by whom it was applied; an open count shows when and by whom
    // it was started. Both are given to the minute.
    const QString when =
        count.applied()
            ? QStringLiteral("Applied %1 by %2")
                  .arg(localTime(*count.appliedAtMs).toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                       count.appliedBy)
            : QStringLiteral("Open, started %1 by %2")
                  .arg(localTime(count.startedAtMs).toString(QStringLiteral("yyyy-MM-dd HH:mm")),
                       count.startedBy);
    ReportDocument doc(business, QStringLiteral("Stocktake: ") + stocktakeTitle(count), when);
    const StocktakeReview review = reviewOf(lines);
    const StocktakeTotals& t = review.totals;
    doc.heading(QStringLiteral("Totals"));
    // The missing figure is always printed with retail values. The found and without-cost lines
    // appear only when their text is non-empty.
    doc.line(missingText(t, true), LineStyle{0, true, false, {}});
    if (const QString found = foundText(t, true); !found.isEmpty()) doc.line(found);
    doc.line(QStringLiteral("Net at cost: ") + usd(t.netAtCost()) +
             QStringLiteral("; at retail: ") + usd(t.netAtRetail()));
    doc.line(QStringLiteral("Products counted: %1; not counted (left as they were): %2")
                 .arg(t.countedProducts)
                 .arg(t.notCounted));
    if (const QString none = withoutCostText(t); !none.isEmpty()) doc.line(none);

    doc.heading(QStringLiteral("Products whose stock changed"));
    // When no counted product changed, the report ends after this note and has no table.
    if (review.changes.isEmpty()) {
        doc.line(QStringLiteral("Every counted product matched its stock."));
        return doc.render();
    }
    QList<QList<PdfCell>> rows;
    rows.reserve(review.changes.size());
    // Rows follow reviewOf's order, largest loss first. reviewOf keeps only counted lines, so
    // dereferencing counted here is sound.
    for (const StocktakeLine& l : review.changes)
        rows.append({cell(l.name), cell(QString::number(l.expected)),
                     cell(QString::number(*l.counted)), cell(QString::number(l.variance())),
                     cell(costValueText(l)), cell(centsMoney(l.valueAtRetail()))});
    // Relative column widths: the product column is 3.2 times as wide as a count column.
    doc.table({3.2, 1, 1, 1, 1.4, 1.4},
              {cell(QStringLiteral("Product"), true), cell(QStringLiteral("Expected"), true),
               cell(QStringLiteral("Counted"), true), cell(QStringLiteral("Variance"), true),
               cell(QStringLiteral("At cost (USD)"), true),
               cell(QStringLiteral("At retail (USD)"), true)},
              rows);
    return doc.render();
}

void writeStocktakeSheets(const Stocktake& count, const QList<StocktakeLine>& lines,
                          SheetSink& sink) {
    // Unit prices use the Price kind, while variance values use Money.
    sink.beginSheet(stocktakeTitle(count),
                    {{QStringLiteral("Product"), CellKind::Text},
                     {QStringLiteral("Barcode"), CellKind::Text},
                     {QStringLiteral("Expected"), CellKind::Integer},
                     {QStringLiteral("Counted (empty: not counted)"), CellKind::Integer},
                     {QStringLiteral("Variance"), CellKind::Integer},
                     {QStringLiteral("Cost price (USD)"), CellKind::Price},
                     {QStringLiteral("Retail price (USD)"), CellKind::Price},
                     {QStringLiteral("Variance at cost (USD)"), CellKind::Money},
                     {QStringLiteral("Variance at retail (USD)"), CellKind::Money}});
    for (const StocktakeLine& l : lines) {
        SheetRow row;
        row.emplace_back(l.name);
        // A product without a barcode gets an empty barcode cell.
        row.emplace_back(l.barcode ? SheetCell{*l.barcode} : SheetCell{});
        row.emplace_back(l.expected);
        // An uncounted line keeps its expected stock, but its counted, variance and both
        // variance-value cells stay empty, so "not counted" does not read as zero.
        if (l.counted) {
            row.emplace_back(*l.counted);
            row.emplace_back(l.variance());
        } else {
            row.emplace_back(std::monostate{});  // not counted: left as it was
            row.emplace_back(std::monostate{});
        }
        row.emplace_back(optionalMoney(l.costPriceUsd));
        // The retail price is always written; the cost price may be empty.
        row.emplace_back(l.retailPriceUsd);
        row.emplace_back(l.counted ? optionalMoney(l.valueAtCost()) : SheetCell{});
        row.emplace_back(l.counted ? SheetCell{l.valueAtRetail()} : SheetCell{});
        sink.addRow(row);
    }
    sink.endSheet();

    // Net units are found minus missing: found 2 and missing 14 give -12. The product-count rows
    // leave both money cells empty.
    const StocktakeTotals t = totalsOf(lines);
    sink.beginSheet(QStringLiteral("Totals"), {{QStringLiteral("Figure"), CellKind::Text},
                                               {QStringLiteral("Units"), CellKind::Integer},
                                               {QStringLiteral("At cost (USD)"), CellKind::Money},
                                               {QStringLiteral("At retail (USD)"), CellKind::Money}});
    sink.addRow({QStringLiteral("Missing"), t.missingUnits, t.missingAtCost, t.missingAtRetail});
    sink.addRow({QStringLiteral("Found"), t.foundUnits, t.foundAtCost, t.foundAtRetail});
    sink.addRow({QStringLiteral("Net"), t.foundUnits - t.missingUnits, t.netAtCost(),
                 t.netAtRetail()});
    sink.addRow({QStringLiteral("Products counted"), t.countedProducts, std::monostate{},
                 std::monostate{}});
    sink.addRow({QStringLiteral("Products not counted"), t.notCounted, std::monostate{},
                 std::monostate{}});
    sink.addRow({QStringLiteral("Changed products without a cost price"), t.withoutCost,
                 std::monostate{}, std::monostate{}});
    sink.endSheet();
}

QStringList saveStocktakeSheets(DatabaseHelper& store, std::int64_t stocktakeId,
                                SheetFormat format, const QString& path) {
    Stocktake count;
    QList<StocktakeLine> lines;
    {
        // The count and its lines come from one snapshot so they agree with each other. File
        // writing starts only after this block ends.
        const DatabaseHelper::ReadSnapshot snapshot(store);
        const auto found = StocktakeStore(store).count(stocktakeId);
        if (!found) throw std::runtime_error("That count no longer exists.");
        count = *found;
        lines = StocktakeStore(store).lines(stocktakeId);
    }
    // The target is checked before either format writes anything.
    refuseUnlessRegularFile(path);
    if (format == SheetFormat::Csv) {
        // CSV writes one file per sheet, so the totals land in a second file beside path.
        // writtenPaths lists every file written.
        CsvFilesSink sink(path);
        writeStocktakeSheets(count, lines, sink);
        return sink.writtenPaths();
    }
    // Clears hidden part files left in the folder by killed exports. XlsxSink publishes under path
    // only in finish, so a throw while writing leaves path untouched.
    removeUnfinishedWorkbooks(QFileInfo(path).absolutePath());
    XlsxSink sink(path);
    writeStocktakeSheets(count, lines, sink);
    sink.finish();
    return {path};
}

// For id 4 and "csv", this gives "kestrava_stocktake_4_" followed by the count's local day and
// ".csv".
QString stocktakeFileName(const Stocktake& count, const QString& extension) {
    return QStringLiteral("kestrava_stocktake_%1_%2.%3")
        .arg(count.id)
        .arg(localTime(countDay(count)).date().toString(Qt::ISODate), extension);
}

}  // namespace kestrava
