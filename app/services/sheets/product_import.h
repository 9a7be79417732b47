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
    Product product;  // with the existing id when it updates one
    bool isUpdate = false;
};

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
};

// Works the plan out from a file's bytes against the catalogue as it is. `fileName` only helps
// recognise a workbook, which is refused with a request for CSV.
ImportPlan planProductImport(const QByteArray& bytes, const QString& fileName,
                             const QList<Product>& catalogue);

// Reads the file and the store's catalogue. A file that cannot be read gives a fatal plan.
ImportPlan previewProductImport(DatabaseHelper& store, const QString& path);

struct ImportOutcome {
    int added = 0;
    int updated = 0;
};

// Writes the plan's good rows in one transaction, worked out again against the catalogue as it
// is inside that transaction (so a product changed since the preview is not overwritten by a
// stale copy). Any failed write rolls everything back and is raised.
ImportOutcome applyProductImport(DatabaseHelper& store, const QString& path);
ImportOutcome applyProductImport(DatabaseHelper& store, const QByteArray& bytes,
                                 const QString& fileName);

}  // namespace kestrava
