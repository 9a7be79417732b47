#pragma once

#include "app/services/sheets/product_import.h"

#include <QDialog>

#include <functional>

class QPushButton;
class QTableView;

namespace kestrava {

// The preview of a catalogue import: how many products will be added and updated, every product
// that changes with its old and new values (one renamed through its barcode marked), the
// columns ignored, and every row that cannot be taken with its row number, column and reason.
// Accepted with "Import N products"; nothing is written by the dialog itself.
class ProductImportDialog : public QDialog {
    Q_OBJECT
  public:
    ProductImportDialog(const QString& fileName, const ImportPlan& plan, QWidget* parent = nullptr);

    QPushButton* importButton() const { return import_; }
    QTableView* problemsView() const { return problems_; }
    QTableView* changesView() const { return changes_; }

  private:
    QPushButton* import_ = nullptr;
    QTableView* problems_ = nullptr;
    QTableView* changes_ = nullptr;
};

// The products tab's "Import from spreadsheet…": picks a file, previews it off the UI thread,
// shows the preview and, when confirmed, writes the good rows in one transaction. Calls
// `imported` after anything was written.
void importProductsFromSpreadsheet(QWidget* screen, const std::function<void()>& imported);

// The "Import from spreadsheet…" button for a title bar.
QPushButton* makeImportProductsButton(QWidget* screen, std::function<void()> imported);

}  // namespace kestrava
