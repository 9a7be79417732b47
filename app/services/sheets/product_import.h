#pragma once

#include "app/models/product.h"
#include "app/utils/money.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace kestrava {

class DatabaseHelper;

// The largest price a catalogue row may carry, in US dollars: the cap of every typed amount.
inline constexpr double kImportPriceCapUsd = kMaxMoneyInput;
// Longer names and barcodes are refused: such a cell is a quote left open, never a product.
inline constexpr int kImportNameMaxChars = 200;
inline constexpr int kImportBarcodeMaxChars = 64;
// A product list has a handful of columns; a wider first row is not one.
inline constexpr int kImportMaxColumns = 256;

// A row that cannot be taken: its row number in the sheet (the header is row 1), the column
// as headed in the file, and why, in plain words.
struct ImportProblem {
    int row = 0;
    QString column;
    QString reason;
    bool operator==(const ImportProblem&) const = default;
};

// One good row and what it does to the catalogue.
struct ImportChange {
    int row = 0;
    Product product;  // as it will be, with the existing id when it updates one
    bool isUpdate = false;
    std::optional<Product> before;  // the product as it is, when the row updates one
    // Matched by its barcode and given a name other than the product's: worth a second look.
    bool renamedByBarcode = false;
};

// What a change does, field by field, for people: "Price: 4.50 → 9.99", "Stock: 46 → 5"; for
// a new product its values ("Price: 1.50").
QStringList describeChange(const ImportChange& change);

// What importing a file would do, worked out before anything is written.
struct ImportPlan {
    // Set when the file cannot be imported at all (no name or price column, not a CSV file);
    // nothing else is then filled in.
    QString fatal;
    QChar delimiter;
    QString encoding;
    QStringList unknownColumns;   // headers that match no field: listed and ignored
    QList<ImportChange> changes;  // adds and updates, in file order
    int unchanged = 0;            // rows that match a product and change nothing
    QList<ImportProblem> problems;

    int addCount() const;
    int updateCount() const;
    int renamedCount() const;
    // Rows left out (a row may have several problems).
    int refusedRows() const;
    // Rows that go in or match a product as it is.
    int takenRows() const { return static_cast<int>(changes.size()) + unchanged; }
};

// Works the plan out from a file's bytes against the catalogue as it is. `fileName` only helps
// recognise a workbook, which is refused with a request for CSV.
ImportPlan planProductImport(const QByteArray& bytes, const QString& fileName,
                             const QList<Product>& catalogue);

// Reads the file and the store's catalogue. A file that cannot be read (or is not a regular
// file) and a store whose catalogue is damaged give a fatal plan.
ImportPlan previewProductImport(DatabaseHelper& store, const QString& path);

struct ImportOutcome {
    int added = 0;
    int updated = 0;
    ImportPlan plan;  // as written
};

// Writes the plan's good rows in one transaction, worked out again against the catalogue as it
// is inside that transaction (so a product changed since the preview is not overwritten by a
// stale copy). A damaged catalogue is not written to; any failed write rolls everything back;
// both are raised.
ImportOutcome applyProductImport(DatabaseHelper& store, const QString& path);
ImportOutcome applyProductImport(DatabaseHelper& store, const QByteArray& bytes,
                                 const QString& fileName);

// The pieces other sheet readers share. A header as matched against the usual words: lower
// case, "(USD)" and the like dropped, words one space apart.
QString importHeaderKey(const QString& header);
// Which field of a product list a header names ("barcode", "name", "stock"...), or empty.
QString importFieldOf(const QString& header);
// The bytes of a list the user picked (the database itself, devices and oversized files are
// refused, with `error` saying why).
QByteArray readImportFile(const QString& path, QString* error);

// How many rows have at least one problem.
int rowsWithProblems(const QList<ImportProblem>& problems);
// A workbook (by its bytes or its name) where a CSV file was expected.
bool looksLikeWorkbook(const QByteArray& bytes, const QString& fileName);

}  // namespace kestrava
