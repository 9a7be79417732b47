#pragma once

#include "app/services/sheets/spreadsheet_export.h"

#include <QString>

#include <functional>
#include <optional>

class QPushButton;
class QWidget;

namespace kestrava {

// Asks where to save (Documents, a file name with the period; the file type chosen in the
// dialog: Excel workbook or CSV), builds the file off the UI thread behind the busy dialog and
// offers to open it. Failures are shown as a red message on `anchor`.
void exportSpreadsheet(QWidget* anchor, const ExportRequest& request);
// The same steps for sheets of another kind: `save` writes them under the path chosen, in the
// format chosen, off the UI thread (capturing values only), and answers the files written.
void exportSheets(QWidget* anchor, const QString& suggestedName,
                  const std::function<QStringList(SheetFormat, const QString&)>& save);

// The "Export spreadsheet" button. `request` is asked at the moment of the click, so it sees
// the screen's current period.
QPushButton* makeExportSpreadsheetButton(QWidget* screen, std::function<ExportRequest()> request);

// A flat version for a title bar.
QPushButton* makeExportSpreadsheetTitleButton(QWidget* screen,
                                              std::function<ExportRequest()> request);

// The expenses screen's export: the month so far.
ExportRequest expensesOfThisMonth();

}  // namespace kestrava
