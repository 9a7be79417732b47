#pragma once

#include "app/models/product.h"
#include "app/models/stocktake.h"
#include "app/services/sheets/spreadsheet_export.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kestrava {

class DatabaseHelper;

// A count's number and day as people name it: "Count 4 of 2026-12-15".
QString stocktakeTitle(const Stocktake& count);

// The count as an A4 document: who and when, the totals, then every product whose stock it
// changed, the largest loss first. Throws std::runtime_error when it cannot be written.
QByteArray buildStocktakePdf(const BusinessSettings& settings, const Stocktake& count,
                             const QList<StocktakeLine>& lines);

// The count's products, one row each (counted or not), then its totals, as tables.
void writeStocktakeSheets(const Stocktake& count, const QList<StocktakeLine>& lines,
                          SheetSink& sink);

// Reads the count from the store and saves it (CSV: the totals beside it). Returns the files
// written; throws std::runtime_error when a file cannot be written or the count is unknown.
QStringList saveStocktakeSheets(DatabaseHelper& store, std::int64_t stocktakeId,
                                SheetFormat format, const QString& path);

// "kestrava_stocktake_4_2026-12-15.pdf" and the like, for "pdf", "xlsx" or "csv".
QString stocktakeFileName(const Stocktake& count, const QString& extension);

}  // namespace kestrava
