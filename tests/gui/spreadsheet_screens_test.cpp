// "Import from spreadsheet…" on the products tab, its preview, and "Export spreadsheet" on the
// reports screen, through the real widgets.
#include "app/screens/catalogue/admin_products_screen.h"
#include "app/screens/reports/admin_reports_screen.h"
#include "app/screens/catalogue/product_import_dialog.h"

#include "app/ui/theme/pos_style.h"
#include "gui/products_support.h"

#include <QColor>
#include <QRegularExpression>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace kestrava::test {
namespace {

// Holds an existing product, Milk (barcode 600100, price 1.20), and a semicolon-separated CSV with
// decimal commas that the fake file picker returns.
class SpreadsheetScreensTest : public ShellFixture {
  protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // Replaces the platform's file picker with PickedFile, so the import opens the path set
        // below without a real dialog.
        platform().filePicker = picker;
        Product milk;
        milk.name = "Milk";
        milk.retailPriceUsd = 1.2;
        milk.barcode = "600100";
        milkId = store().insertProduct(milk);
        // Default file for every test; tests that need another format overwrite picker->path
        // before pressing the button.
        picker->path = dir.filePath("list.csv");
        QFile f(*picker->path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        // Header is row 1. Row 2 carries Milk's barcode under a new name, row 3 is new, and row 4
        // has no name. Tea's "$1.50" row is the second problem, since only rows 2 and 3 appear as
        // changes. The Supplier column is reported as ignored.
        f.write(
            "Name;Barcode;Price;Stock;Supplier\r\n"
            "Milk 1L;600100;1,30;12;Dairy Co\r\n"
            "Rice 5kg;;6,00;4;\r\n"
            ";;1,00;;\r\n"
            "Tea;;$1.50;2;\r\n");
    }
    // Names of all stored products in the store's order, joined by commas for one-line
    // comparisons.
    QString productNames() {
        QStringList names;
        for (const Product& p : store().getProducts()) names << p.name;
        return names.join(", ");
    }
    // Shared with the platform in SetUp; tests read back the path and the filters the picker was
    // given.
    std::shared_ptr<PickedFile> picker = std::make_shared<PickedFile>();
    std::int64_t milkId = 0;
};

TEST_F(SpreadsheetScreensTest, PreviewNamesEveryBadRowAndImportWritesTheGoodOnes) {
    AdminProductsScreen screen;
    settle();
    int problemRows = 0;
    QString summary, ignored, firstProblem, confirm;
    // ModalSteps answers the dialog whose object name is productImportDialog; every value is read
    // while the dialog is still open.
    ModalSteps steps({{"productImportDialog", [&](QDialog* d) {
                           summary = named<QLabel>(d, "importSummary")->text();
                           ignored = named<QLabel>(d, "importIgnored")->text();
                           auto* view = named<QTableView>(d, "importProblems");
                           problemRows = view->model()->rowCount();
                           const auto* m = view->model();
                           // Columns are the spreadsheet row number (counting the header as row
                           // 1), the column name and the reason.
                           firstProblem = m->index(0, 0).data().toString() + " | " +
                                          m->index(0, 1).data().toString() + " | " +
                                          m->index(0, 2).data().toString();
                           confirm = named<QPushButton>(d, "importConfirm")->text();
                           press(d, "importConfirm");
                       }}});
    press(&screen, "importProducts");
    settle();
    EXPECT_TRUE(steps.done());
    // Milk 1L updates Milk and Rice 5kg is added; the nameless row and Tea are counted in neither.
    EXPECT_EQ(summary, "1 product will be added and 1 updated.");
    EXPECT_EQ(ignored, "Ignored columns: Supplier");
    EXPECT_EQ(problemRows, 2);
    EXPECT_EQ(firstProblem, "4 | Name | the name is empty");
    // The button counts both writes: 1 added plus 1 updated gives 2.
    EXPECT_EQ(confirm, "Import 2 products");
    EXPECT_EQ(productNames(), "Milk 1L, Rice 5kg");
    // Same id: the update renamed Milk's own record instead of inserting a new one.
    EXPECT_EQ(store().getProductByBarcode("600100")->id, milkId);
    EXPECT_EQ(currentSnackText(&screen), "Imported: 1 added, 1 updated");
}

TEST_F(SpreadsheetScreensTest, PreviewListsEveryChangeWithItsOldAndNewValuesAndMarksARename) {
    AdminProductsScreen screen;
    settle();
    QStringList rows;
    QString renamed;
    QColor renamedColour, addedColour;
    ModalSteps steps({{"productImportDialog", [&](QDialog* d) {
                           renamed = named<QLabel>(d, "importRenamed")->text();
                           const auto* m = named<QTableView>(d, "importChanges")->model();
                           for (int r = 0; r < m->rowCount(); ++r)
                               rows << m->index(r, 0).data().toString() + " | " +
                                           m->index(r, 1).data().toString() + " | " +
                                           m->index(r, 2).data().toString();
                           // Row 0 is the rename and is coloured amber, while the plain addition
                           // in row 1 is not.
                           renamedColour = m->index(0, 2).data(Qt::ForegroundRole).value<QColor>();
                           addedColour = m->index(1, 2).data(Qt::ForegroundRole).value<QColor>();
                           // Cancelling here lets the check below prove that the preview alone
                           // wrote nothing.
                           press(d, "importCancel");
                       }}});
    press(&screen, "importProducts");
    settle();
    EXPECT_TRUE(steps.done());
    // Milk's barcode is on the row of "Milk 1L": the barcode's product is renamed, and it shows.
    EXPECT_EQ(rows, (QStringList{QString::fromUtf8("2 | Milk | Renamed by its barcode: Name: Milk "
                                                   "\u2192 Milk 1L; Price: 1.20 \u2192 1.30; "
                                                   "Stock: 0 \u2192 12"),
                                 "3 | Rice 5kg | New: Price: 6.00; Stock: 4"}));
    EXPECT_TRUE(renamed.startsWith("1 product is renamed")) << renamed.toStdString();
    EXPECT_EQ(renamedColour, pos::kAmber);
    EXPECT_NE(addedColour, pos::kAmber);
    EXPECT_EQ(productNames(), "Milk");
}

TEST_F(SpreadsheetScreensTest, TheFilePickerShowsTabSeparatedFilesAndTheyImport) {
    picker->path = dir.filePath("list.tsv");
    QFile f(*picker->path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Name\tPrice\r\nTea\t1.50\r\n");
    f.close();
    AdminProductsScreen screen;
    settle();
    ModalSteps steps({{"productImportDialog", [](QDialog* d) { press(d, "importConfirm"); }}});
    press(&screen, "importProducts");
    settle();
    EXPECT_TRUE(steps.done());
    // The first filter, the one the picker opens with, shows the file.
    ASSERT_FALSE(picker->filters.isEmpty());
    // Filters look like a label followed by patterns in brackets; each pattern between the
    // brackets is tried as a wildcard.
    const QString first = picker->filters.first();
    bool shown = false;
    // mid() skips past "(" and chopped(1) drops ")", so for example "Sheets (*.csv *.tsv)" yields
    // "*.csv" and "*.tsv".
    for (const QString& pattern : first.mid(first.indexOf('(') + 1).chopped(1).split(' '))
        shown = shown || QRegularExpression(QRegularExpression::wildcardToRegularExpression(pattern))
                             .match("list.tsv")
                             .hasMatch();
    EXPECT_TRUE(shown) << first.toStdString();
    EXPECT_EQ(productNames(), "Milk, Tea");
}

TEST_F(SpreadsheetScreensTest, CancellingThePreviewWritesNothing) {
    AdminProductsScreen screen;
    settle();
    ModalSteps steps({{"productImportDialog", [](QDialog* d) { press(d, "importCancel"); }}});
    press(&screen, "importProducts");
    settle();
    EXPECT_TRUE(steps.done());
    EXPECT_EQ(productNames(), "Milk");
}

// Only the zip signature is written, and no ModalSteps is set, so the screen is expected to answer
// with a snack message alone.
TEST_F(SpreadsheetScreensTest, AWorkbookIsRefusedWithARequestForCsv) {
    picker->path = dir.filePath("list.xlsx");
    QFile f(*picker->path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("PK\x03\x04 not read");
    f.close();
    AdminProductsScreen screen;
    settle();
    press(&screen, "importProducts");
    settle();
    EXPECT_TRUE(currentSnackText(&screen).contains("Save the sheet as CSV"));
    EXPECT_EQ(productNames(), "Milk");
}

TEST_F(SpreadsheetScreensTest, ReportsScreenExportsTheDayAsAWorkbookInDocuments) {
    AdminReportsScreen screen;
    settle();
    QString suggested;
    const QString target = dir.filePath("today.xlsx");
    ModalSteps steps({{"exportSpreadsheetDialog",
                       [&](QDialog* d) {
                           // The export dialog is a QFileDialog, so the suggested path is its
                           // preselected file.
                           auto* files = static_cast<QFileDialog*>(d);
                           suggested = files->selectedFiles().value(0);
                           // Typed into the name field, as a person does: selectFile() leaves a
                           // field that has the focus as it was.
                           named<QLineEdit>(d, "fileNameEdit")->setText(target);
                           d->accept();  // QFileDialog checks the name as its Save button does
                       }},
                      {"spreadsheetSaved", [](QDialog* d) { d->reject(); }}});
    press(&screen, "exportSpreadsheet");
    settle();
    EXPECT_TRUE(steps.done());
    // Documents, and a name with the period's day.
    EXPECT_EQ(suggested, dir.filePath("Documents/kestrava_sales_2023-11-14.xlsx"));
    QFile book(target);
    ASSERT_TRUE(book.open(QIODevice::ReadOnly));
    // An xlsx workbook is a zip archive, so the saved file must begin with the zip signature.
    EXPECT_EQ(book.read(4), QByteArray("PK\x03\x04", 4));
}

}  // namespace
}  // namespace kestrava::test
