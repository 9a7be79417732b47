#pragma once

#include "app/services/sheets/sheet_table.h"
#include "app/utils/date_range.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

class QIODevice;

namespace kestrava {

class DatabaseHelper;

// What a spreadsheet export lists.
enum class ExportKind {
    Sales,      // every sale line of the period, voided or not; with expenses and a summary
    Expenses,   // the expenses of the period
    Customers,  // every customer with balance, oldest unpaid pay-by date and overdue flag,
                // and their credit entries
    Credit,     // credit entries of one customer or of all
    Suppliers,  // every supplier with what is owed, and their entries
    Products,   // the catalogue with its stock value at cost and at retail
};

// "sales", "expenses", ... as the command line names them.
QString exportKindName(ExportKind kind);
std::optional<ExportKind> exportKindFromName(const QString& name);
// Whether the kind lists rows of a period (the others are the state as it is now).
bool exportKindHasPeriod(ExportKind kind);

enum class SheetFormat { Xlsx, Csv };

struct ExportRequest {
    ExportKind kind = ExportKind::Sales;
    // Local calendar days, both included. Credit and supplier entries without a range: all.
    std::optional<DateRange> range;
    // Sales: also the expenses of the period and the period report's figures. Customers: also
    // every credit entry. (Tables after the first.)
    bool withRelatedTables = true;
    // Credit only: the entries of this customer.
    std::optional<std::int64_t> customerId;
};

// A request for `kind` with the defaults above.
inline ExportRequest exportRequest(ExportKind kind) {
    ExportRequest r;
    r.kind = kind;
    return r;
}

// From the first day's local midnight to the local midnight after the last day.
DateRange daysRange(const QDate& first, const QDate& last);

// The days of an export asked for by a first and a last day, either of which may be missing:
// both, those days; the first alone, from it to `today`; the last alone, that day. No range
// when neither is given, nor when the days run backwards (then `backwards` is set).
struct ExportDays {
    std::optional<DateRange> range;
    bool backwards = false;
};
ExportDays exportDays(const std::optional<QDate>& first, const std::optional<QDate>& last,
                      const QDate& today);

// Writes the export's tables to `sink`, reading the store as it goes: sale lines a page at a
// time, figures through the same store sums as the period report. `nowMs` decides overdue.
// Safe to call off the UI thread.
void writeExport(DatabaseHelper& store, const ExportRequest& request, SheetSink& sink,
                 std::int64_t nowMs);

// Saves the export under `path` (CSV: further tables beside it), each file whole or not at
// all. Returns the files written. Throws std::runtime_error when a file cannot be written.
QStringList saveExport(DatabaseHelper& store, const ExportRequest& request, SheetFormat format,
                       const QString& path, std::int64_t nowMs);

// The first table as CSV to `out` (standard output); returns the names of tables left out.
QStringList streamCsvExport(DatabaseHelper& store, const ExportRequest& request, QIODevice& out,
                            std::int64_t nowMs);

// "kestrava_sales_2025-07-01_to_2025-07-31.xlsx", "kestrava_products_2025-07-04.csv".
QString exportFileName(const ExportRequest& request, SheetFormat format, const QDate& today);

}  // namespace kestrava
