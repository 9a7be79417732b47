#include "app/services/sheets/product_import.h"

#include "app/db/database_files.h"
#include "app/db/database_helper.h"
#include "app/services/sheets/csv_reader.h"
#include "app/utils/ledger/ledger_format.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <cmath>
#include <stdexcept>
#include <variant>

namespace kestrava {

namespace {

constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;

enum Field { Name, Barcode, Cost, Price, Stock, LowStock, Expiry, FieldCount };

const char* const kFieldWords[FieldCount] = {"name",  "barcode",   "cost",  "price",
                                             "stock", "low stock", "expiry"};

// Lower case, "(USD)" and the like dropped, anything between words one space.
QString headerKey(const QString& header) {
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

QString quoted(const QString& text) {
    return QLatin1Char('"') + text + QLatin1Char('"');
}

using Parsed = std::variant<double, QString>;  // the value, or why it is refused

// A price as typed into a spreadsheet: plain digits with a point, or a comma before one or two
// decimals ("1,50" as a semicolon file writes it). No currency signs, no thousands separators.
Parsed parsePrice(const QString& raw) {
    const QString t = raw.trimmed();
    static const QRegularExpression currency(
        QStringLiteral("^(US\\$|\\$|R|ZAR|ZiG|USD|€|£)\\s*|\\s*(USD|ZAR|ZiG|R|\\$)$"),
        QRegularExpression::CaseInsensitiveOption);
    if (currency.match(t).hasMatch())
        return quoted(t) + QStringLiteral(
                               " has a currency sign: write the price in US dollars "
                               "as a plain number, such as 1.50");
    QString number = t;
    static const QRegularExpression decimalComma(QStringLiteral("^[-+]?\\d+,\\d{1,2}$"));
    if (decimalComma.match(t).hasMatch())
        number.replace(QLatin1Char(','), QLatin1Char('.'));
    else if (t.contains(QLatin1Char(',')))
        return quoted(t) + QStringLiteral(
                               " is not a number (write it without thousands "
                               "separators, such as 1500.00)");
    const QString lower = number.toLower();
    if (lower.contains(QLatin1String("inf")) || lower.contains(QLatin1String("nan")))
        return quoted(t) + QStringLiteral(" is not a finite number");
    bool ok = false;
    const double loose = number.toDouble(&ok);
    if (ok && !std::isfinite(loose)) return quoted(t) + QStringLiteral(" is not a finite number");
    const auto value = parseDecimal(number);
    static const QRegularExpression exponent(
        QStringLiteral("^[-+]?(\\d+\\.?\\d*|\\.\\d+)[eE][-+]?\\d+$"));
    if (!value && exponent.match(number).hasMatch())
        return quoted(t) + QStringLiteral(" is not a finite number");  // beyond any double
    if (!value) return quoted(t) + QStringLiteral(" is not a number");
    if (*value < 0) return quoted(t) + QStringLiteral(" is negative");
    if (*value > kImportPriceCapUsd)
        return quoted(t) + QStringLiteral(" is above the largest price allowed (%1)")
                               .arg(QString::number(kImportPriceCapUsd, 'f', 2));
    return *value == 0 ? 0.0 : *value;
}

// A whole number; "12.0" as some programs write it is 12.
std::variant<std::int64_t, QString> parseWhole(const QString& raw, bool allowNegative) {
    const QString t = raw.trimmed();
    static const QRegularExpression whole(QStringLiteral("^([-+]?\\d{1,15})([.,]0+)?$"));
    const auto m = whole.match(t);
    if (!m.hasMatch()) return quoted(t) + QStringLiteral(" is not a whole number");
    const std::int64_t v = m.captured(1).toLongLong();
    if (v < 0 && !allowNegative) return quoted(t) + QStringLiteral(" is negative");
    return v;
}

std::variant<std::int64_t, QString> parseDay(const QString& raw) {
    const QString t = raw.trimmed();
    QDate day;
    for (const char* form :
         {"yyyy-MM-dd", "yyyy/MM/dd", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm"}) {
        day = QDateTime::fromString(t, QLatin1String(form)).date();
        if (!day.isValid()) day = QDate::fromString(t, QLatin1String(form));
        if (day.isValid()) break;
    }
    if (!day.isValid())
        return quoted(t) + QStringLiteral(" is not a date (write it as YYYY-MM-DD)");
    return localMidnightMs(day);
}

struct Columns {
    int at[FieldCount];
    QStringList headers;
};

}  // namespace

int ImportPlan::addCount() const {
    int n = 0;
    for (const ImportChange& c : changes) n += c.isUpdate ? 0 : 1;
    return n;
}

int ImportPlan::updateCount() const {
    return static_cast<int>(changes.size()) - addCount();
}

ImportPlan planProductImport(const QByteArray& bytes, const QString& fileName,
                             const QList<Product>& catalogue) {
    ImportPlan plan;
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (bytes.startsWith("PK\x03\x04") || suffix == QLatin1String("xlsx") ||
        suffix == QLatin1String("xls") || suffix == QLatin1String("ods")) {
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
    std::fill(std::begin(cols.at), std::end(cols.at), -1);
    for (int c = 0; c < cols.headers.size(); ++c) {
        const QString header = cols.headers[c].trimmed();
        const auto field = fieldOf(header);
        if (field && cols.at[*field] < 0)
            cols.at[*field] = c;
        else if (!header.isEmpty())
            plan.unknownColumns.append(header);
    }
    QStringList missing;
    if (cols.at[Name] < 0) missing << QStringLiteral("name");
    if (cols.at[Price] < 0) missing << QStringLiteral("price");
    if (!missing.isEmpty()) {
        plan.fatal = QStringLiteral(
                         "The file has no %1 column. The first row must name the "
                         "columns, such as Name, Barcode, Cost price, Price, Stock.")
                         .arg(missing.join(QStringLiteral(" or ")));
        plan.unknownColumns.clear();
        return plan;
    }

    // The catalogue by barcode and by exact name.
    QHash<QString, QList<const Product*>> byBarcode;
    QHash<QString, QList<const Product*>> byName;
    for (const Product& p : catalogue) {
        if (p.barcode && !p.barcode->isEmpty()) byBarcode[*p.barcode].append(&p);
        byName[p.name].append(&p);
    }
    QHash<QString, int> barcodeRow;       // barcode -> the file row that has it
    QHash<std::int64_t, int> productRow;  // product id -> the file row that updates it
    QHash<QString, int> newNameRow;       // name of a new product without barcode -> row

    for (int r = 1; r < table.records.size(); ++r) {
        const QStringList& rec = table.records[r];
        const int rowNo = r + 1;
        auto cell = [&](Field f) -> QString {
            const int c = cols.at[f];
            return c >= 0 && c < rec.size() ? rec[c].trimmed() : QString();
        };
        bool blank = true;
        for (const QString& v : rec) blank = blank && v.trimmed().isEmpty();
        if (blank) continue;

        QList<ImportProblem> rowProblems;
        auto problem = [&](Field f, const QString& why) {
            rowProblems.append({rowNo, cols.headers.value(cols.at[f]).trimmed(), why});
        };
        const QString name = cell(Name);
        if (name.isEmpty()) problem(Name, QStringLiteral("the name is empty"));

        std::optional<double> price, cost;
        std::optional<std::int64_t> stock, low, expiry;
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
        auto wholeCell = [&](Field f, bool allowNegative, std::optional<std::int64_t>& into) {
            if (cols.at[f] < 0 || cell(f).isEmpty()) return;
            const auto v = parseWhole(cell(f), allowNegative);
            if (const auto* why = std::get_if<QString>(&v))
                problem(f, *why);
            else
                into = std::get<std::int64_t>(v);
        };
        wholeCell(Stock, true, stock);
        wholeCell(LowStock, false, low);
        if (cols.at[Expiry] >= 0 && !cell(Expiry).isEmpty()) {
            const auto v = parseDay(cell(Expiry));
            if (const auto* why = std::get_if<QString>(&v))
                problem(Expiry, *why);
            else
                expiry = std::get<std::int64_t>(v);
        }
        const QString barcode = cell(Barcode);
        static const QRegularExpression shortened(QStringLiteral("^\\d(\\.\\d+)?E\\+\\d+$"),
                                                  QRegularExpression::CaseInsensitiveOption);
        if (!barcode.isEmpty() && shortened.match(barcode).hasMatch())
            problem(Barcode,
                    quoted(barcode) + QStringLiteral(" was shortened by a spreadsheet "
                                                     "program: format the column as text"));

        // Which product the row is: by barcode, else by exact name.
        const Product* existing = nullptr;
        if (!barcode.isEmpty()) {
            if (const int other = barcodeRow.value(barcode); other > 0)
                problem(
                    Barcode,
                    QStringLiteral("barcode %1 is also on row %2").arg(quoted(barcode)).arg(other));
            const auto owners = byBarcode.value(barcode);
            if (owners.size() > 1)
                problem(Barcode, QStringLiteral("barcode %1 is used by more than one product "
                                                "already (%2 and %3)")
                                     .arg(quoted(barcode), quoted(owners[0]->name),
                                          quoted(owners[1]->name)));
            else if (owners.size() == 1)
                existing = owners.first();
        }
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
        if (existing && existing->id) {
            if (const int other = productRow.value(*existing->id); other > 0)
                problem(Name, QStringLiteral("row %1 already updates %2")
                                  .arg(other)
                                  .arg(quoted(existing->name)));
        } else if (!existing && !name.isEmpty() && barcode.isEmpty()) {
            if (const int other = newNameRow.value(name); other > 0)
                problem(Name, QStringLiteral("%1 is also on row %2").arg(quoted(name)).arg(other));
        }

        if (!rowProblems.isEmpty()) {
            plan.problems += rowProblems;
            continue;
        }
        if (!barcode.isEmpty()) barcodeRow.insert(barcode, rowNo);
        Product p;
        if (existing) {
            p = *existing;
            if (existing->id) productRow.insert(*existing->id, rowNo);
        } else if (barcode.isEmpty()) {
            newNameRow.insert(name, rowNo);
        }
        // An empty optional cell leaves what the product has; a new product gets none.
        p.name = name;
        p.retailPriceUsd = *price;
        if (cost) p.costPriceUsd = cost;
        if (stock) p.qtyStock = *stock;
        if (low) p.lowStockThreshold = low;
        if (expiry) p.expiryDate = expiry;
        if (!barcode.isEmpty()) p.barcode = barcode;
        if (existing && p == *existing) {
            ++plan.unchanged;
            continue;
        }
        plan.changes.append({rowNo, p, existing != nullptr});
    }
    return plan;
}

namespace {

QByteArray readImportFile(const QString& path, QString* error) {
    // The database is never opened but through SQLite: closing a descriptor drops its locks.
    if (db::namesOpenStoreFile(path)) {
        *error = QStringLiteral("That is the shop's database file, not a product list.");
        return {};
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Could not read the file: %1").arg(file.errorString());
        return {};
    }
    if (file.size() > kMaxFileBytes) {
        *error = QStringLiteral("The file is too large to be a product list.");
        return {};
    }
    return file.readAll();
}

}  // namespace

ImportPlan previewProductImport(DatabaseHelper& store, const QString& path) {
    QString error;
    const QByteArray bytes = readImportFile(path, &error);
    if (!error.isEmpty()) {
        ImportPlan plan;
        plan.fatal = error;
        return plan;
    }
    return planProductImport(bytes, path, store.getProducts());
}

ImportOutcome applyProductImport(DatabaseHelper& store, const QByteArray& bytes,
                                 const QString& fileName) {
    DatabaseHelper::Transaction tx(store);
    const ImportPlan plan = planProductImport(bytes, fileName, store.getProducts());
    if (!plan.fatal.isEmpty()) throw std::runtime_error(plan.fatal.toStdString());
    ImportOutcome outcome;
    for (const ImportChange& c : plan.changes) {
        if (c.isUpdate) {
            store.updateProduct(c.product);
            ++outcome.updated;
        } else {
            store.insertProduct(c.product);
            ++outcome.added;
        }
    }
    tx.commit();
    return outcome;
}

ImportOutcome applyProductImport(DatabaseHelper& store, const QString& path) {
    QString error;
    const QByteArray bytes = readImportFile(path, &error);
    if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
    return applyProductImport(store, bytes, path);
}

}  // namespace kestrava
