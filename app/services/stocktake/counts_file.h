#pragma once

#include "app/models/product.h"
#include "app/models/stocktake.h"
#include "app/services/sheets/product_import.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>

namespace kestrava {

class DatabaseHelper;

// A list of counts as a scanner or a phone writes it: read like a product list (separator and
// encoding found, headers by the usual words, rows numbered as the sheet's), each row naming a
// product by its barcode or its exact name, with its count under "Counted", "Count" or "Qty".
// Rows of one product add up; without a count column each row counts one. A file whose first
// row names no column at all is a bare list of barcodes or names, one a row.
struct CountsPlan {
    QString fatal;  // the file cannot be read as counts; nothing else is filled in
    // The products counted, in the order first met, with the stock now as their expected.
    QList<StocktakeLine> lines;
    QList<ImportProblem> problems;
    int takenRows = 0;

    int refusedRows() const;
};

CountsPlan planCounts(const QByteArray& bytes, const QString& fileName,
                      const QList<Product>& catalogue);

// Reads the file and the catalogue now.
CountsPlan previewCounts(DatabaseHelper& store, const QString& path);

struct CountsOutcome {
    std::int64_t stocktakeId = 0;
    CountsPlan plan;  // as applied
};

// Plans the file again against the catalogue inside one transaction and applies its counts
// as one count (the expected stock is the stock then). Raises the file's fatal reason, a
// StocktakeRefused or a store error; nothing is written then.
CountsOutcome applyCounts(DatabaseHelper& store, const QString& path, const QString& by);

}  // namespace kestrava
