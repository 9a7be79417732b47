/*
 * Turns a CSV of stock counts into stocktake lines and applies them as one count. planCounts works
 * in four steps. It parses the bytes and maps the header row to barcode, name and count columns.
 * It then indexes the catalogue by barcode and by normalized name. Finally it walks each record,
 * refusing rows with a problem and merging rows of one product into a single line. previewCounts
 * plans against the catalogue without writing. applyCounts plans again inside a transaction,
 * passes the counts to the stocktake store, and commits only after that call returns.
 */
#include "app/services/stocktake/counts_file.h"

#include "app/db/stocktake_store.h"
#include "app/db/database_helper.h"
#include "app/services/sheets/csv_reader.h"
#include "app/services/sheets/csv_writer.h"

#include <QHash>
#include <QRegularExpression>

#include <stdexcept>

namespace kestrava {

namespace {

enum Column { BarcodeCol, NameCol, CountCol, ColumnCount };

// Count words are matched on the import key before importFieldOf is consulted, so "Qty" becomes
// the count column. Barcode and name come from the product import's field mapping, and any other
// header yields nullopt and is ignored.
std::optional<Column> columnOf(const QString& header) {
    const QString key = importHeaderKey(header);
    for (const char* w : {"counted", "count", "qty", "quantity", "counted qty", "units"})
        if (key == QLatin1String(w)) return CountCol;
    const QString field = importFieldOf(header);
    if (field == QLatin1String("barcode")) return BarcodeCol;
    if (field == QLatin1String("name")) return NameCol;
    return std::nullopt;
}

// A 50-character cell shows its first 40 characters followed by an ellipsis, all inside double
// quotes.
QString quoted(const QString& text) {
    constexpr qsizetype kShown = 40;
    return QLatin1Char('"') +
           (text.size() > kShown ? text.left(kShown) + QChar(0x2026) : text) +
           QLatin1Char('"');
}

// Both catalogue names and name cells pass through NFC, so a name typed with a combining accent
// matches the same name stored precomposed.
QString nameKey(const QString& name) {
    return name.normalized(QString::NormalizationForm_C);
}

}  // namespace

int CountsPlan::refusedRows() const { return rowsWithProblems(problems); }

CountsPlan planCounts(const QByteArray& bytes, const QString& fileName,
                      const QList<Product>& catalogue) {
    CountsPlan plan;
    // A workbook is refused before any parsing, with advice to save it as CSV. A fatal plan leaves
    // every other field at its default.
    if (looksLikeWorkbook(bytes, fileName)) {
        plan.fatal = QStringLiteral(
            "This is a workbook, not a CSV file. Save the sheet as CSV and use that file.");
        return plan;
    }
    const CsvTable table = parseCsv(bytes);
    if (table.records.isEmpty()) {
        plan.fatal = QStringLiteral("The file is empty.");
        return plan;
    }
    // Holds each column's index in the record, or -1 when the column is absent. Only the first
    // matching header claims a column, and headers past kImportMaxColumns are never examined.
    int at[ColumnCount] = {-1, -1, -1};
    const QStringList headers = table.records.first();
    bool anyHeader = false;
    for (int c = 0; c < headers.size() && c < kImportMaxColumns; ++c) {
        const auto col = columnOf(headers[c].trimmed());
        if (!col) continue;
        anyHeader = true;
        if (at[*col] < 0) at[*col] = c;
    }
    int firstRecord = 1;
    // With no recognized header, only a one-column file is accepted, as a bare scanner list.
    // Record 0 is then data, and its single column serves as both barcode and name, so each value
    // is tried as a barcode first and then as a name.
    if (!anyHeader) {
        if (headers.size() != 1) {
            plan.fatal = QStringLiteral(
                "The file has no barcode or name column. The first row must name the columns, "
                "such as Barcode, Name, Counted.");
            return plan;
        }
        // A scanner's bare list: one code or name a row, each one unit.
        firstRecord = 0;
        at[BarcodeCol] = 0;
        at[NameCol] = 0;
    } else if (at[BarcodeCol] < 0 && at[NameCol] < 0) {
        plan.fatal = QStringLiteral(
            "The file has no barcode or name column: each row must say which product it "
            "counts, by its barcode or its exact name.");
        return plan;
    }

    // Every product is kept under its key so that a shared barcode or name can be refused rather
    // than resolved to an arbitrary product. Products with no barcode, or an empty one, never
    // enter byBarcode.
    QHash<QString, QList<const Product*>> byBarcode;
    QHash<QString, QList<const Product*>> byName;
    for (const Product& p : catalogue) {
        if (p.barcode && !p.barcode->isEmpty()) byBarcode[*p.barcode].append(&p);
        byName[nameKey(p.name)].append(&p);
    }
    // Lets a later row for the same product add to its first line instead of starting a new one.
    QHash<std::int64_t, qsizetype> lineOf;  // product id -> index in plan.lines

    for (qsizetype r = firstRecord; r < table.records.size(); ++r) {
        const QStringList& rec = table.records[r];
        // Row numbers match the sheet, counting the header: record 1, the first row under a
        // header, is reported as row 2. In a bare list, record 0 is row 1.
        const int rowNo = static_cast<int>(r) + 1;
        bool blank = true;
        for (const QString& v : rec) blank = blank && v.trimmed().isEmpty();
        // Rows that are empty or contain only whitespace are skipped silently and produce no
        // problem.
        if (blank) continue;
        // Yields the trimmed cell with its formula guard removed. It is empty when the column is
        // absent or the record is shorter than the column index.
        auto cell = [&](Column c) {
            return at[c] >= 0 && at[c] < rec.size() ? withoutFormulaGuard(rec[at[c]]).trimmed()
                                                    : QString();
        };
        auto header = [&](Column c) {
            // A bare list has no header text, so its problems name "Column 1".
            return firstRecord == 0 ? QStringLiteral("Column 1") : headers.value(at[c]).trimmed();
        };
        auto refuse = [&](Column c, const QString& why) {
            plan.problems.append({rowNo, header(c), why});
        };

        std::int64_t units = 1;
        if (at[CountCol] >= 0) {
            const QString raw = cell(CountCol);
            // Accepts one to nine digits, with an optional leading plus and optional zero decimals
            // after a point or comma. So "+12", "12.00" and "12,0" all give 12, while "12.5", "-3"
            // and a ten-digit value are refused.
            static const QRegularExpression whole(QStringLiteral("^\\+?(\\d{1,9})([.,]0+)?$"));
            const auto m = whole.match(raw);
            if (raw.isEmpty()) {
                refuse(CountCol, QStringLiteral("the count is empty"));
                continue;
            }
            if (!m.hasMatch()) {
                // A leading minus gets its own message; anything else that fails the pattern is
                // reported as not a whole number.
                refuse(CountCol, quoted(raw) + (raw.startsWith(QLatin1Char('-'))
                                                    ? QStringLiteral(" is below zero")
                                                    : QStringLiteral(" is not a whole number")));
                continue;
            }
            units = m.captured(1).toLongLong();
        }

        const QString barcode = cell(BarcodeCol);
        const QString name = nameKey(cell(NameCol));
        const Product* product = nullptr;
        // A unique barcode decides the product, and a barcode on several products refuses the row.
        // An unknown barcode falls through to the name lookup.
        if (!barcode.isEmpty()) {
            const auto owners = byBarcode.value(barcode);
            if (owners.size() == 1) product = owners.first();
            if (owners.size() > 1) {
                refuse(BarcodeCol, QStringLiteral("barcode %1 is on more than one product")
                                       .arg(quoted(barcode)));
                continue;
            }
        }
        // The name is tried only when no barcode matched: an ambiguous name refuses the row, and a
        // unique name decides it.
        if (!product && !name.isEmpty()) {
            const auto named = byName.value(name);
            if (named.size() > 1) {
                refuse(NameCol, QStringLiteral("more than one product is named %1; give the "
                                               "row a barcode to say which")
                                    .arg(quoted(name)));
                continue;
            }
            if (named.size() == 1) product = named.first();
        }
        // A matched product without an id is treated as unmatched. The message picks the most
        // specific case: a bare-list value, a row naming nothing, a barcode alone, or a name.
        if (!product || !product->id) {
            if (firstRecord == 0)
                refuse(BarcodeCol, QStringLiteral("no product has the barcode or name %1")
                                       .arg(quoted(barcode)));
            else if (barcode.isEmpty() && name.isEmpty())
                refuse(at[BarcodeCol] >= 0 ? BarcodeCol : NameCol,
                       QStringLiteral("the row names no product"));
            else if (name.isEmpty())
                refuse(BarcodeCol,
                       QStringLiteral("no product has barcode %1").arg(quoted(barcode)));
            else
                refuse(NameCol, QStringLiteral("no product is named %1").arg(quoted(name)));
            continue;
        }

        // Counts accepted rows, not distinct products, so each merged row adds one.
        ++plan.takenRows;
        if (const auto it = lineOf.constFind(*product->id); it != lineOf.constEnd()) {
            StocktakeLine& l = plan.lines[*it];
            // Rows "ABC,3" and "ABC,2" make one line counted 5. counted is always set when a line
            // is created below, so it holds a value here.
            l.counted = *l.counted + units;
            continue;
        }
        StocktakeLine l;
        l.productId = *product->id;
        l.name = product->name;
        l.barcode = product->barcode;
        l.counted = units;
        // Expected is the stock at planning time. Because applyCounts plans again, the applied
        // expectation is the stock as its transaction sees it.
        l.expected = product->qtyStock;
        l.costPriceUsd = product->costPriceUsd;
        l.retailPriceUsd = product->retailPriceUsd;
        lineOf.insert(l.productId, plan.lines.size());
        plan.lines.append(l);
    }
    return plan;
}

// Reports a read error as a fatal plan instead of throwing, and writes nothing.
CountsPlan previewCounts(DatabaseHelper& store, const QString& path) {
    QString error;
    const QByteArray bytes = readImportFile(path, &error);
    if (!error.isEmpty()) {
        CountsPlan plan;
        plan.fatal = error;
        return plan;
    }
    return planCounts(bytes, path, store.getProducts());
}

// Unlike preview, a read error or fatal plan throws. Planning happens inside the transaction, so
// the lines are built from the catalogue the write will see.
CountsOutcome applyCounts(DatabaseHelper& store, const QString& path, const QString& by) {
    QString error;
    const QByteArray bytes = readImportFile(path, &error);
    if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
    DatabaseHelper::Transaction tx(store);
    CountsOutcome outcome;
    outcome.plan = planCounts(bytes, path, store.getProducts());
    if (!outcome.plan.fatal.isEmpty()) throw std::runtime_error(outcome.plan.fatal.toStdString());
    QList<QPair<std::int64_t, std::int64_t>> counts;
    for (const StocktakeLine& l : outcome.plan.lines) counts.append({l.productId, *l.counted});
    // When every row was refused, no stocktake is written and stocktakeId stays 0, but the
    // transaction is still committed.
    if (!counts.isEmpty()) outcome.stocktakeId = StocktakeStore(store).applyAtOnce(by, counts);
    tx.commit();
    return outcome;
}

}  // namespace kestrava
