/*
 * Turns a CSV product list into a plan of product additions and updates, checked against the
 * current catalogue, and applies such a plan. planProductImport maps header words to fields,
 * parses each row's cells and matches the row to an existing product by barcode, otherwise by
 * name. It collects the row's refusals, and a row with any refusal contributes no change. Preview
 * and apply both read the file and check the products table first. Apply plans again inside one
 * transaction against the catalogue as it is then, and writes exactly the changes that plan holds.
 */
#include "app/services/sheets/product_import.h"

#include "app/db/database_files.h"
#include "app/db/database_helper.h"
#include "app/services/sheets/csv_reader.h"
#include "app/services/sheets/csv_writer.h"
#include "app/services/sheets/sheet_cells.h"
#include "app/utils/ledger/ledger_format.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <variant>

namespace kestrava {

namespace {

// The byte cap readImportFile enforces, 64 MiB.
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

// Indexes into Columns::at and kFieldWords. FieldCount is the number of fields, not a field.
enum Field { Name, Barcode, Cost, Price, Stock, LowStock, Expiry, FieldCount };

// Must stay in the order of Field; importFieldOf returns these words.
const char* const kFieldWords[FieldCount] = {"name",  "barcode",   "cost",  "price",
                                             "stock", "low stock", "expiry"};

// Lower case, "(USD)" and the like dropped, anything between words one space.
QString headerKey(const QString& header) {
    // Parenthesised parts go first: "Cost Price (USD)" becomes "cost price". Each run of other
    // characters becomes one space, with none at either end: "  Low-stock_level " becomes "low
    // stock level".
    QString h = header.toLower();
    h.remove(QRegularExpression(QStringLiteral("\\([^)]*\\)")));
    QString out;
    bool space = false;
    for (const QChar c : h) {
        if (c.isLetterOrNumber()) {
            if (space && !out.isEmpty()) out += QLatin1Char(' ');
            out += c;
            space = false;
        } else {
            space = true;
        }
    }
    return out;
}

std::optional<Field> fieldOf(const QString& header) {
    // Built once on first use. The words are already in headerKey form, since they are looked up
    // by the key of the header.
    static const QHash<QString, Field> words = [] {
        QHash<QString, Field> w;
        for (const char* s :
             {"name", "product", "product name", "description", "item", "item name"})
            w.insert(QLatin1String(s), Name);
        for (const char* s :
             {"barcode", "bar code", "ean", "ean13", "ean 13", "code", "product code", "upc"})
            w.insert(QLatin1String(s), Barcode);
        for (const char* s : {"cost", "cost price", "unit cost", "buying price", "purchase price"})
            w.insert(QLatin1String(s), Cost);
        for (const char* s : {"price", "retail", "retail price", "selling price", "sell price",
                              "sale price", "unit price"})
            w.insert(QLatin1String(s), Price);
        for (const char* s :
             {"stock", "qty", "quantity", "stock qty", "qty in stock", "in stock", "on hand"})
            w.insert(QLatin1String(s), Stock);
        for (const char* s : {"low stock", "low stock level", "low stock threshold",
                              "reorder level", "reorder point", "min stock"})
            w.insert(QLatin1String(s), LowStock);
        for (const char* s :
             {"expiry", "expiry date", "expires", "expiration", "expiration date", "best before"})
            w.insert(QLatin1String(s), Expiry);
        return w;
    }();
    const auto it = words.constFind(headerKey(header));
    if (it == words.constEnd()) return std::nullopt;
    return *it;
}

// A cell's text inside a reason: quoted, line breaks shown, a long one cut short.
QString quoted(const QString& text) {
    // Text longer than 40 characters shows its first 40 followed by an ellipsis. Each CRLF, LF or
    // CR is shown as one arrow mark.
    constexpr qsizetype kShown = 40;
    QString shown = text.left(kShown + 1);
    shown.replace(QLatin1String("\r\n"), QStringLiteral("\u21B5"));
    shown.replace(QLatin1Char('\n'), QChar(0x21B5));
    shown.replace(QLatin1Char('\r'), QChar(0x21B5));
    if (text.size() > kShown) shown = shown.left(kShown) + QChar(0x2026);
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

bool holdsLineBreak(const QString& text) {
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}

// Names are compared as one Unicode form: a decomposed "é" is the same name.
QString nameKey(const QString& name) {
    // NFC makes composed and decomposed spellings key alike, both in the catalogue index and in
    // rows.
    return name.normalized(QString::NormalizationForm_C);
}

using Parsed = std::variant<double, QString>;  // the value, or why it is refused

// A price as typed into a spreadsheet: plain digits with a point, or a comma before one or two
// decimals ("1,50" as a semicolon file writes it). No currency signs, no thousands separators.
Parsed parsePrice(const QString& raw) {
    const QString t = raw.trimmed();
    static const QRegularExpression currency(
        QStringLiteral("^(US\\$|\\$|R|ZAR|ZiG|USD|€|£)\\s*|\\s*(USD|ZAR|ZiG|R|\\$)$"),
        QRegularExpression::CaseInsensitiveOption);
    // Currency marks are refused before any parsing, as a prefix or a suffix and in any case:
    // "$1.50", "r12" and "1.50 USD" are all refused.
    if (currency.match(t).hasMatch())
        return quoted(t) + QStringLiteral(
                               " has a currency sign: write the price in US dollars "
                               "as a plain number, such as 1.50");
    QString number = t;
    // A comma followed by exactly one or two digits is a decimal comma: "1,50" reads 1.50. "1,500"
    // has three digits after the comma and is refused as thousands-separated.
    static const QRegularExpression decimalComma(QStringLiteral("^[-+]?\\d+,\\d{1,2}$"));
    if (decimalComma.match(t).hasMatch())
        number.replace(QLatin1Char(','), QLatin1Char('.'));
    else if (t.contains(QLatin1Char(',')))
        return quoted(t) + QStringLiteral(
                               " is not a number (write it without thousands "
                               "separators, such as 1500.00)");
    const QString lower = number.toLower();
    // The words inf and nan are refused anywhere in the text, before any conversion could accept
    // them.
    if (lower.contains(QLatin1String("inf")) || lower.contains(QLatin1String("nan")))
        return quoted(t) + QStringLiteral(" is not a finite number");
    bool ok = false;
    const double loose = number.toDouble(&ok);
    if (ok && !std::isfinite(loose)) return quoted(t) + QStringLiteral(" is not a finite number");
    const auto value = parseDecimal(number);
    static const QRegularExpression exponent(
        QStringLiteral("^[-+]?(\\d+\\.?\\d*|\\.\\d+)[eE][-+]?\\d+$"));
    // Text in exponent form that parseDecimal does not accept is reported as not finite rather
    // than as not a number.
    if (!value && exponent.match(number).hasMatch())
        return quoted(t) + QStringLiteral(" is not a finite number");  // beyond any double
    if (!value) return quoted(t) + QStringLiteral(" is not a number");
    if (*value < 0) return quoted(t) + QStringLiteral(" is negative");
    if (*value > kImportPriceCapUsd)
        return quoted(t) + QStringLiteral(" is above the largest price allowed (%1)")
                               .arg(QString::number(kImportPriceCapUsd, 'f', 2));
    // A zero, including "-0", is returned as plain 0.0, so a negative zero never reaches the
    // product.
    return *value == 0 ? 0.0 : *value;
}

// A whole number; "12.0" as some programs write it is 12.
std::variant<std::int64_t, QString> parseWhole(const QString& raw, bool allowNegative) {
    const QString t = raw.trimmed();
    // At most 15 digits, so toLongLong always fits in int64. A tail of zeros after a point or
    // comma is allowed: "12.00" reads 12, while "12.5" is refused.
    static const QRegularExpression whole(QStringLiteral("^([-+]?\\d{1,15})([.,]0+)?$"));
    const auto m = whole.match(t);
    if (!m.hasMatch()) return quoted(t) + QStringLiteral(" is not a whole number");
    const std::int64_t v = m.captured(1).toLongLong();
    if (v < 0 && !allowNegative) return quoted(t) + QStringLiteral(" is negative");
    return v;
}

// An expiry as written: a day, and the time of day when one is given.
struct WrittenExpiry {
    QDate day;
    std::optional<QTime> time;
};

std::variant<WrittenExpiry, QString> parseExpiry(const QString& raw) {
    const QString t = raw.trimmed();
    // Date-only forms are tried first, and the first form that parses wins.
    for (const char* form : {"yyyy-MM-dd", "yyyy/MM/dd"}) {
        const QDate day = QDate::fromString(t, QLatin1String(form));
        if (day.isValid()) return WrittenExpiry{day, std::nullopt};
    }
    for (const char* form : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy/MM/dd HH:mm:ss",
                             "yyyy/MM/dd HH:mm", "yyyy-MM-dd'T'HH:mm:ss"}) {
        const QDateTime at = QDateTime::fromString(t, QLatin1String(form));
        if (at.isValid()) return WrittenExpiry{at.date(), at.time()};
    }
    return quoted(t) + QStringLiteral(" is not a date (write it as YYYY-MM-DD)");
}

// The stored instant of an expiry. A day alone leaves a time already stored on that day as it
// is (the products screen keeps one); otherwise it is the day's local midnight.
std::int64_t expiryInstant(const WrittenExpiry& e, const std::optional<std::int64_t>& stored) {
    // A written time is taken in local time.
    if (e.time) return QDateTime(e.day, *e.time).toMSecsSinceEpoch();
    if (stored && localDate(*stored) == e.day) return *stored;
    return localMidnightMs(e.day);
}

struct Columns {
    // Column index of each field in the file, or -1 when no header names it.
    int at[FieldCount];
    QStringList headers;
};

}  // namespace

int ImportPlan::addCount() const {
    int n = 0;
    // Every change that is not an update is an addition.
    for (const ImportChange& c : changes) n += c.isUpdate ? 0 : 1;
    return n;
}

int ImportPlan::updateCount() const {
    return static_cast<int>(changes.size()) - addCount();
}

int ImportPlan::renamedCount() const {
    int n = 0;
    for (const ImportChange& c : changes) n += c.renamedByBarcode ? 1 : 0;
    return n;
}

int rowsWithProblems(const QList<ImportProblem>& problems) {
    QSet<int> rows;
    // Distinct rows: a row with three problems counts once.
    for (const ImportProblem& p : problems) rows.insert(p.row);
    return static_cast<int>(rows.size());
}

int ImportPlan::refusedRows() const { return rowsWithProblems(problems); }

bool looksLikeWorkbook(const QByteArray& bytes, const QString& fileName) {
    // Either the leading four bytes or one of the three suffixes is enough. A CSV saved as .xls is
    // refused too.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return bytes.startsWith("PK\x03\x04") || suffix == QLatin1String("xlsx") ||
           suffix == QLatin1String("xls") || suffix == QLatin1String("ods");
}

ImportPlan planProductImport(const QByteArray& bytes, const QString& fileName,
                             const QList<Product>& catalogue) {
    ImportPlan plan;
    if (looksLikeWorkbook(bytes, fileName)) {
        plan.fatal = QStringLiteral(
            "This is a workbook, not a CSV file. Save the sheet as CSV "
            "(File, Save As, CSV) and import that file.");
        return plan;
    }
    const CsvTable table = parseCsv(bytes);
    plan.delimiter = table.delimiter;
    plan.encoding = table.encoding;
    if (table.records.isEmpty()) {
        plan.fatal = QStringLiteral("The file is empty.");
        return plan;
    }

    Columns cols;
    cols.headers = table.records.first();
    // The column cap is checked on the header record only.
    if (cols.headers.size() > kImportMaxColumns) {
        plan.fatal = QStringLiteral(
                         "The first row has %1 columns; a product list has at most %2. "
                         "Is this the right file?")
                         .arg(cols.headers.size())
                         .arg(kImportMaxColumns);
        return plan;
    }
    std::fill(std::begin(cols.at), std::end(cols.at), -1);
    int headed = 0;  // columns up to the last one the first row names
    // The first column naming a field takes it. Later columns naming the same field, and
    // unrecognised headers, go to unknownColumns. Empty headers are ignored but still move headed.
    // For "Name,Price,,Price,Notes": Name 0, Price 1, headed 5, unknown "Price" and "Notes".
    for (int c = 0; c < cols.headers.size(); ++c) {
        const QString header = cols.headers[c].trimmed();
        if (!header.isEmpty()) headed = c + 1;
        const auto field = fieldOf(header);
        if (field && cols.at[*field] < 0)
            cols.at[*field] = c;
        else if (!header.isEmpty())
            plan.unknownColumns.append(header);
    }
    QStringList missing;
    // Only name and price are required; every other field may be absent.
    if (cols.at[Name] < 0) missing << QStringLiteral("name");
    if (cols.at[Price] < 0) missing << QStringLiteral("price");
    if (!missing.isEmpty()) {
        plan.fatal = QStringLiteral(
                         "The file has no %1 column. The first row must name the "
                         "columns, such as Name, Barcode, Cost price, Price, Stock.")
                         .arg(missing.join(QStringLiteral(" or ")));
        // A fatal plan reports only the missing columns.
        plan.unknownColumns.clear();
        return plan;
    }

    // The catalogue by barcode and by name.
    QHash<QString, QList<const Product*>> byBarcode;
    QHash<QString, QList<const Product*>> byName;
    // Pointers into catalogue, which outlives this call. Lists rather than single entries let two
    // products sharing a barcode or a name be detected. Empty barcodes are not indexed.
    for (const Product& p : catalogue) {
        if (p.barcode && !p.barcode->isEmpty()) byBarcode[*p.barcode].append(&p);
        byName[nameKey(p.name)].append(&p);
    }
    // These three maps gain entries only for accepted rows, so a refused row never makes a later
    // row a duplicate. Row numbers start at 2, so value() returning 0 means absent.
    QHash<QString, int> barcodeRow;       // barcode -> the file row that has it
    QHash<std::int64_t, int> productRow;  // product id -> the file row that updates it
    QHash<QString, int> newNameRow;       // name of a new product without barcode -> row

    for (int r = 1; r < table.records.size(); ++r) {
        const QStringList& rec = table.records[r];
        // The record number, counting the header as 1. It differs from the file's line number when
        // a field spans lines.
        const int rowNo = r + 1;
        // Our own exports guard formulas with an apostrophe; the value is what follows it.
        auto cellAt = [&](int c) -> QString {
            // Out-of-range columns read as empty. The formula guard comes off before trimming, so
            // "'=1" reads "=1".
            return c >= 0 && c < rec.size() ? withoutFormulaGuard(rec[c]).trimmed() : QString();
        };
        auto cell = [&](Field f) { return cellAt(cols.at[f]); };
        bool blank = true;
        // A row whose every field is blank is skipped: it is neither a change, unchanged nor a
        // problem.
        for (const QString& v : rec) blank = blank && v.trimmed().isEmpty();
        if (blank) continue;

        // A field running over a line break is more often a quote left open than a name
        // written on two lines: a refusal says so.
        const bool unclosed = table.unclosedQuoteRecord == r;
        const QString unclosedNote = QStringLiteral(
            " (a quote in this row is never closed, so every line after it was read into one "
            "field)");
        QList<ImportProblem> rowProblems;
        // When the offending raw field holds a line break, the reason gains a hint. It names the
        // unclosed quote if this is the record the file ended in, and a possibly missing closing
        // quote otherwise.
        auto refuse = [&](int c, const QString& column, QString why) {
            if (c >= 0 && c < rec.size() && holdsLineBreak(rec[c]))
                why += unclosed ? unclosedNote
                                : QStringLiteral(" (a quoted field runs over a line break here: "
                                                 "is a closing quote missing?)");
            rowProblems.append({rowNo, column, why});
        };
        auto problem = [&](Field f, const QString& why) {
            // The column is labelled by its trimmed header. headers.value(-1) is empty, and refuse
            // skips its line-break check for -1.
            refuse(cols.at[f], cols.headers.value(cols.at[f]).trimmed(), why);
        };
        // A value under no heading: a comma in an unquoted number ("1,234.00") or name moved
        // every field after it, so the row cannot be read as meant.
        for (int c = headed; c < rec.size(); ++c) {
            if (rec[c].trimmed().isEmpty()) continue;
            refuse(c, QStringLiteral("Column %1").arg(c + 1),
                   QStringLiteral("%1 is beyond the columns the first row names: a comma in a "
                                  "number or a name moved the fields after it (put such a "
                                  "field in quotes, and write numbers without thousands "
                                  "separators)")
                       .arg(quoted(rec[c].trimmed())));
            break;
        }

        // The name is normalised before its length check and its lookup in byName.
        const QString name = nameKey(cell(Name));
        if (name.isEmpty())
            problem(Name, QStringLiteral("the name is empty"));
        else if (name.size() > kImportNameMaxChars)
            problem(Name, QStringLiteral("the name is %1 characters long; at most %2")
                              .arg(name.size())
                              .arg(kImportNameMaxChars));

        std::optional<double> price, cost;
        if (cell(Price).isEmpty())
            problem(Price, QStringLiteral("the price is empty"));
        else {
            const Parsed p = parsePrice(cell(Price));
            if (const auto* why = std::get_if<QString>(&p))
                problem(Price, *why);
            else
                price = std::get<double>(p);
        }
        if (cols.at[Cost] >= 0 && !cell(Cost).isEmpty()) {
            const Parsed p = parsePrice(cell(Cost));
            if (const auto* why = std::get_if<QString>(&p))
                problem(Cost, *why);
            else
                cost = std::get<double>(p);
        }
        // Leaves into empty when the column is absent or the cell blank, so the product keeps its
        // value.
        auto wholeCell = [&](Field f, bool allowNegative, std::optional<std::int64_t>& into) {
            if (cols.at[f] < 0 || cell(f).isEmpty()) return;
            const auto v = parseWhole(cell(f), allowNegative);
            if (const auto* why = std::get_if<QString>(&v))
                problem(f, *why);
            else
                into = std::get<std::int64_t>(v);
        };
        std::optional<std::int64_t> stock, low;
        // Stock may be negative at this stage; the check against the existing product comes below.
        // A low-stock level may not be negative.
        wholeCell(Stock, true, stock);
        wholeCell(LowStock, false, low);
        std::optional<WrittenExpiry> expiry;
        if (cols.at[Expiry] >= 0 && !cell(Expiry).isEmpty()) {
            const auto v = parseExpiry(cell(Expiry));
            if (const auto* why = std::get_if<QString>(&v))
                problem(Expiry, *why);
            else
                expiry = std::get<WrittenExpiry>(v);
        }
        const QString barcode = cell(Barcode);
        // Catches scientific notation a spreadsheet writes for long digit strings, such as
        // "5.0123E+12".
        static const QRegularExpression shortened(QStringLiteral("^\\d(\\.\\d+)?E\\+\\d+$"),
                                                  QRegularExpression::CaseInsensitiveOption);
        if (barcode.size() > kImportBarcodeMaxChars)
            problem(Barcode, QStringLiteral("the barcode is %1 characters long; at most %2")
                                 .arg(barcode.size())
                                 .arg(kImportBarcodeMaxChars));
        else if (!barcode.isEmpty() && shortened.match(barcode).hasMatch())
            problem(Barcode,
                    quoted(barcode) + QStringLiteral(" was shortened by a spreadsheet "
                                                     "program: format the column as text"));

        // Which product the row is: by barcode, else by name.
        const Product* existing = nullptr;
        bool byItsBarcode = false;
        // A barcode refused for its length takes no part in matching. A repeat of an accepted
        // row's barcode is refused, but the lookup still runs.
        if (!barcode.isEmpty() && barcode.size() <= kImportBarcodeMaxChars) {
            if (const int other = barcodeRow.value(barcode); other > 0)
                problem(
                    Barcode,
                    QStringLiteral("barcode %1 is also on row %2").arg(quoted(barcode)).arg(other));
            const auto owners = byBarcode.value(barcode);
            // When two catalogue products share the barcode, the row cannot say which it means;
            // the first two names are shown.
            if (owners.size() > 1)
                problem(Barcode, QStringLiteral("barcode %1 is used by more than one product "
                                                "already (%2 and %3)")
                                     .arg(quoted(barcode), quoted(owners[0]->name),
                                          quoted(owners[1]->name)));
            else if (owners.size() == 1) {
                existing = owners.first();
                // Marks a match made by barcode, so a differing name later counts as a rename.
                byItsBarcode = true;
            }
        }
        // The name is looked up whenever the barcode found no product, including a barcode new to
        // the catalogue. The named product is then updated and given that barcode.
        if (!existing && !name.isEmpty()) {
            const auto named = byName.value(name);
            if (named.size() > 1)
                problem(Name, QStringLiteral("more than one product is named %1; give the row "
                                             "a barcode to say which")
                                  .arg(quoted(name)));
            else if (named.size() == 1) {
                existing = named.first();
            }
        }
        // Two rows updating one product are refused. A catalogue product without an id is not
        // tracked for this.
        if (existing && existing->id) {
            if (const int other = productRow.value(*existing->id); other > 0)
                problem(Name, QStringLiteral("row %1 already updates %2")
                                  .arg(other)
                                  .arg(quoted(existing->name)));
        } else if (!existing && !name.isEmpty() && barcode.isEmpty()) {
            if (const int other = newNameRow.value(name); other > 0)
                problem(Name, QStringLiteral("%1 is also on row %2").arg(quoted(name)).arg(other));
        }
        // Stock below zero comes from selling what was never counted in; the export writes it
        // and may bring it back, but a file cannot set it.
        if (stock && *stock < 0 && !(existing && existing->qtyStock == *stock))
            problem(Stock, QStringLiteral("%1 is below zero; count the stock and write what is "
                                          "on the shelf")
                               .arg(quoted(cell(Stock))));

        // Any problem refuses the whole row. If this is the row the file ended in and no reason
        // yet says so, the first reason gains the unclosed-quote note.
        if (!rowProblems.isEmpty()) {
            const bool said = std::any_of(rowProblems.cbegin(), rowProblems.cend(),
                                          [&](const ImportProblem& p) {
                                              return p.reason.endsWith(unclosedNote);
                                          });
            if (unclosed && !said) rowProblems.first().reason += unclosedNote;
            plan.problems += rowProblems;
            continue;
        }
        // Only accepted rows reach this point, so the duplicate maps record accepted rows alone.
        if (!barcode.isEmpty()) barcodeRow.insert(barcode, rowNo);
        Product p;
        if (existing) {
            // An update starts from a copy of the existing product, so fields the file leaves out
            // keep their values.
            p = *existing;
            if (existing->id) productRow.insert(*existing->id, rowNo);
        } else if (barcode.isEmpty()) {
            newNameRow.insert(name, rowNo);
        }
        // An empty optional cell leaves what the product has; a new product gets none. A name
        // that differs only in its Unicode form is the product's own.
        if (!existing || nameKey(existing->name) != name) p.name = name;
        // Price is set unconditionally: a row without a valid price was refused above.
        p.retailPriceUsd = *price;
        if (cost) p.costPriceUsd = cost;
        if (stock) p.qtyStock = *stock;
        if (low) p.lowStockThreshold = low;
        if (expiry) p.expiryDate = expiryInstant(*expiry, existing ? existing->expiryDate
                                                                   : std::nullopt);
        if (!barcode.isEmpty()) p.barcode = barcode;
        // A row that leaves the product equal to itself counts as unchanged and adds no change.
        if (existing && p == *existing) {
            ++plan.unchanged;
            continue;
        }
        ImportChange change;
        change.row = rowNo;
        change.product = p;
        change.isUpdate = existing != nullptr;
        if (existing) change.before = *existing;
        // existing is non-null whenever byItsBarcode is true, so the dereference happens only for
        // barcode matches.
        change.renamedByBarcode = byItsBarcode && p.name != existing->name;
        plan.changes.append(change);
    }
    return plan;
}

QString importHeaderKey(const QString& header) {
    return headerKey(header);
}

QString importFieldOf(const QString& header) {
    const auto field = fieldOf(header);
    // The canonical word from kFieldWords, or an empty string for a header that names no field.
    return field ? QString::fromLatin1(kFieldWords[*field]) : QString();
}

// Failure is reported only through *error, with empty bytes returned. An empty file also returns
// empty bytes but leaves *error untouched, so callers must test the error, not the bytes.
QByteArray readImportFile(const QString& path, QString* error) {
    // The database is never opened but through SQLite: closing a descriptor drops its locks.
    if (db::namesOpenStoreFile(path)) {
        *error = QStringLiteral("That is the shop's database file, not a product list.");
        return {};
    }
    // A device or a pipe has no end to read to (and a pipe blocks the open).
    const QFileInfo info(path);
    // A path that does not exist passes this check and fails at open with the system's reason.
    if (info.exists() && !info.isFile()) {
        *error = QStringLiteral("%1 is not a regular file (a folder, a device or a pipe): "
                                "choose the CSV file itself.")
                     .arg(QDir::toNativeSeparators(path));
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Could not read the file: %1").arg(file.errorString());
        return {};
    }
    // Size is checked before reading, then at most one byte past the cap is read, so a file that
    // grew in between is still caught.
    if (file.size() > kMaxFileBytes) {
        *error = QStringLiteral("The file is too large to be a product list.");
        return {};
    }
    QByteArray bytes = file.read(kMaxFileBytes + 1);
    if (bytes.size() > kMaxFileBytes) {  // grew while being read
        *error = QStringLiteral("The file is too large to be a product list.");
        return {};
    }
    if (file.error() != QFileDevice::NoError) {
        *error = QStringLiteral("Could not read the file: %1").arg(file.errorString());
        return {};
    }
    return bytes;
}

namespace {

// The full check of the table an import writes: what it adds to a damaged file would be lost
// with it.
std::optional<QString> damagedCatalogue(DatabaseHelper& store) {
    // A returned message means the products table is damaged; preview reports it as fatal and
    // apply throws it.
    return checkTablesIntegrity(store, {QStringLiteral("products")});
}

QString priceText(double usd) {
    // Prices are shown the way the CSV export writes them.
    LocalClock clock;
    return csvCellText(SheetCell{usd}, CellKind::Price, clock);
}

QString optionalPrice(const std::optional<double>& usd) {
    return usd ? priceText(*usd) : QStringLiteral("none");
}

QString optionalWhole(const std::optional<std::int64_t>& v) {
    return v ? QString::number(*v) : QStringLiteral("none");
}

// A day, with its time when that is not midnight.
QString expiryText(const std::optional<std::int64_t>& ms) {
    if (!ms) return QStringLiteral("none");
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(*ms);
    // A local-midnight instant is shown as its date alone.
    return at.time() == QTime(0, 0) ? at.date().toString(Qt::ISODate)
                                     : at.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

}  // namespace

QStringList describeChange(const ImportChange& change) {
    const Product& p = change.product;
    QStringList lines;
    // A new product lists price and stock always, and each optional field only when set.
    if (!change.before) {
        lines << QStringLiteral("Price: %1").arg(priceText(p.retailPriceUsd));
        if (p.costPriceUsd) lines << QStringLiteral("Cost: %1").arg(priceText(*p.costPriceUsd));
        lines << QStringLiteral("Stock: %1").arg(p.qtyStock);
        if (p.barcode) lines << QStringLiteral("Barcode: %1").arg(*p.barcode);
        if (p.lowStockThreshold)
            lines << QStringLiteral("Low stock level: %1").arg(*p.lowStockThreshold);
        if (p.expiryDate) lines << QStringLiteral("Expiry: %1").arg(expiryText(p.expiryDate));
        return lines;
    }
    const Product& b = *change.before;
    const QString arrow = QStringLiteral(" \u2192 ");
    // Only fields whose shown text differs give a line, such as "Stock: 4 → 10". The comparison is
    // on shown text, not on stored values.
    auto line = [&](const char* label, const QString& was, const QString& now) {
        if (was != now) lines << QLatin1String(label) + QStringLiteral(": ") + was + arrow + now;
    };
    line("Name", b.name, p.name);
    line("Barcode", b.barcode.value_or(QStringLiteral("none")),
         p.barcode.value_or(QStringLiteral("none")));
    line("Price", priceText(b.retailPriceUsd), priceText(p.retailPriceUsd));
    line("Cost", optionalPrice(b.costPriceUsd), optionalPrice(p.costPriceUsd));
    line("Stock", QString::number(b.qtyStock), QString::number(p.qtyStock));
    line("Low stock level", optionalWhole(b.lowStockThreshold), optionalWhole(p.lowStockThreshold));
    line("Expiry", expiryText(b.expiryDate), expiryText(p.expiryDate));
    return lines;
}

// Every failure becomes the plan's fatal text; nothing is thrown for a bad file or a damaged
// table.
ImportPlan previewProductImport(DatabaseHelper& store, const QString& path) {
    QString error;
    const QByteArray bytes = readImportFile(path, &error);
    if (!error.isEmpty()) {
        ImportPlan plan;
        plan.fatal = error;
        return plan;
    }
    if (const auto damage = damagedCatalogue(store)) {
        ImportPlan plan;
        plan.fatal = *damage;
        return plan;
    }
    return planProductImport(bytes, path, store.getProducts());
}

ImportOutcome applyProductImport(DatabaseHelper& store, const QByteArray& bytes,
                                 const QString& fileName) {
    // The table is checked before the transaction opens.
    if (const auto damage = damagedCatalogue(store))
        throw std::runtime_error(damage->toStdString());
    DatabaseHelper::Transaction tx(store);
    ImportOutcome outcome;
    // The plan is rebuilt from the catalogue as read inside the transaction. What gets written may
    // therefore differ from an earlier preview if the products changed since.
    outcome.plan = planProductImport(bytes, fileName, store.getProducts());
    const ImportPlan& plan = outcome.plan;
    // Only a fatal plan stops the import. Rows with problems are left out while every acceptable
    // row is still written.
    if (!plan.fatal.isEmpty()) throw std::runtime_error(plan.fatal.toStdString());
    for (const ImportChange& c : plan.changes) {
        if (c.isUpdate) {
            store.updateProduct(c.product);
            ++outcome.updated;
        } else {
            store.insertProduct(c.product);
            ++outcome.added;
        }
    }
    // Commit is reached only after every change has been written without throwing.
    tx.commit();
    return outcome;
}

ImportOutcome applyProductImport(DatabaseHelper& store, const QString& path) {
    QString error;
    const QByteArray bytes = readImportFile(path, &error);
    if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
    // The path doubles as the file name, so its suffix takes part in the workbook check.
    return applyProductImport(store, bytes, path);
}

}  // namespace kestrava
