// The stocktake through its widgets: a scanner typing into the sheet, a search that only jumps,
// a count typed in place, the blind sheet, the review's totals and Apply.
#include "app/db/stocktake_store.h"
#include "app/screens/catalogue/stocktake/stocktake_model.h"
#include "app/screens/catalogue/stocktake/stocktake_record_screen.h"
#include "app/screens/catalogue/stocktake/stocktake_review_view.h"
#include "app/screens/catalogue/stocktake/stocktake_screen.h"
#include "app/screens/reports/admin_reports_screen.h"
#include "app/services/sync/sync_service.h"

#include "gui/products_support.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTableWidget>
#include <QTest>

namespace kestrava::test {
namespace {

class StocktakeScreenTest : public ShellFixture {
  protected:
    std::int64_t add(const QString& name, std::optional<double> cost, double retail,
                     std::int64_t qty, std::optional<QString> barcode = std::nullopt) {
        return store().insertProduct(
            Product{std::nullopt, name, cost, retail, qty, barcode, std::nullopt, std::nullopt});
    }
    std::int64_t stockOf(std::int64_t id) {
        for (const Product& p : store().getProducts())
            if (p.id == id) return p.qtyStock;
        return -1;
    }
    QString cell(StocktakeScreen& s, int row, int column) {
        return s.sheet()->index(row, column).data().toString();
    }
};

TEST_F(StocktakeScreenTest, AScannerAddsOneASearchJumpsAndATypedCountReplaces) {
    const auto soap = add("Soap", 1.0, 2.0, 10, QStringLiteral("600100"));
    const auto tea = add("Tea", 2.0, 3.0, 10, QStringLiteral("600200"));
    const auto oil = add("Oil", std::nullopt, 5.0, 4);
    StocktakeScreen screen(QStringLiteral("Owner"));
    screen.resize(1024, 600);
    screen.show();
    screen.loadData();
    ASSERT_EQ(screen.page(), StocktakeScreen::StartPage);
    press(&screen, "startAll");
    ASSERT_EQ(screen.page(), StocktakeScreen::SheetPage);
    // Blind by default: the expected stock is not on the sheet.
    EXPECT_EQ(cell(screen, 2, StocktakeModel::ExpectedColumn), QString::fromUtf8("\u2014"));
    EXPECT_EQ(cell(screen, 2, StocktakeModel::CountedColumn), "not counted");

    // Three scans of Soap, the scanner typing each code and Enter.
    for (int i = 0; i < 3; ++i) {
        QTest::keyClicks(screen.scanField(), "600100");
        QTest::keyClick(screen.scanField(), Qt::Key_Return);
    }
    EXPECT_EQ(cell(screen, 1, StocktakeModel::CountedColumn), "3");  // rows: Oil, Soap, Tea
    EXPECT_TRUE(screen.scanField()->text().isEmpty());

    // A search jumps to the product and counts nothing.
    QTest::keyClicks(screen.scanField(), "tea");
    QTest::keyClick(screen.scanField(), Qt::Key_Return);
    EXPECT_EQ(screen.sheetView()->currentIndex().row(), 2);
    EXPECT_EQ(cell(screen, 2, StocktakeModel::CountedColumn), "not counted");

    // Enter on the list opens Tea's count; a number and Enter set it.
    screen.sheetView()->setFocus();
    QTest::keyClick(screen.sheetView(), Qt::Key_Return);
    auto* editor = screen.sheetView()->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, "7");
    QTest::keyClick(editor, Qt::Key_Return);
    // The view commits a typed value once control is back in the event loop.
    waitFor([&] { return cell(screen, 2, StocktakeModel::CountedColumn) == "7"; }, "the typed count");
    EXPECT_EQ(cell(screen, 2, StocktakeModel::CountedColumn), "7");

    // A scanner's digits while the list has focus go to the scan field, not into a count.
    screen.sheetView()->setFocus();
    QTest::keyClicks(screen.sheetView(), "600200");
    QTest::keyClick(screen.scanField(), Qt::Key_Return);
    EXPECT_EQ(cell(screen, 2, StocktakeModel::CountedColumn), "8");

    // Showing the expected stock; Oil counted by typing.
    screen.blindBox()->setChecked(false);
    EXPECT_EQ(cell(screen, 2, StocktakeModel::ExpectedColumn), "10");
    EXPECT_TRUE(screen.sheet()->setData(screen.sheet()->index(0, StocktakeModel::CountedColumn),
                                        QStringLiteral("2"), Qt::EditRole));

    press(&screen, "reviewCount");
    ASSERT_EQ(screen.page(), StocktakeScreen::ReviewPage);
    EXPECT_EQ(screen.review()->missingLabel()->text(),
              "Missing: 11 items, $11.00 at cost, $30.00 at retail");
    QTableWidget* changes = screen.review()->table();
    ASSERT_EQ(changes->rowCount(), 3);
    // By value lost: Oil's $10.00 at retail (it has no cost price), then Soap's $7.00 at cost.
    EXPECT_EQ(changes->item(0, 0)->text(), "Oil");
    EXPECT_EQ(changes->item(0, 4)->text(), "no cost price");
    EXPECT_EQ(changes->item(1, 0)->text(), "Soap");
    EXPECT_EQ(changes->item(1, 3)->text(), "-7");
    EXPECT_TRUE(screen.patchWarning()->isHidden());

    store().decrementStock(soap, 1);  // a sale while the review is open
    screen.apply(true);
    EXPECT_EQ(stockOf(soap), 2);
    EXPECT_EQ(stockOf(tea), 8);
    EXPECT_EQ(stockOf(oil), 2);
    ASSERT_EQ(screen.page(), StocktakeScreen::StartPage);
    ASSERT_EQ(screen.pastCounts()->model()->rowCount(), 1);
    EXPECT_EQ(screen.pastCounts()->model()->index(0, 3).data().toString(), "11 items");

    StocktakeRecordScreen record(StocktakeStore(store()).applied().first().count.id);
    record.loadData();
    EXPECT_EQ(record.review()->missingLabel()->text(),
              "Missing: 11 items, $11.00 at cost, $30.00 at retail");
    EXPECT_TRUE(record.heading()->text().contains("applied")) << record.heading()->text().toStdString();
}

TEST_F(StocktakeScreenTest, ABadTypedCountIsRefusedAndAPatchedDeviceIsWarned) {
    add("Soap", 1.0, 2.0, 10, QStringLiteral("600100"));
    applyStockPatch(store(), store().getProducts());
    StocktakeScreen screen(QStringLiteral("Owner"));
    screen.resize(1366, 768);
    screen.show();
    screen.loadData();
    screen.startCount();
    const QModelIndex counted = screen.sheet()->index(0, StocktakeModel::CountedColumn);
    for (const char* bad : {"-1", "2.5", "ten"})
        EXPECT_FALSE(screen.sheet()->setData(counted, QString::fromLatin1(bad), Qt::EditRole))
            << bad;
    EXPECT_EQ(counted.data().toString(), "not counted");
    press(&screen, "reviewCount");
    EXPECT_FALSE(screen.patchWarning()->isHidden());
    EXPECT_TRUE(screen.patchWarning()->text().contains("stock patch"));

    // Leaving and coming back resumes the same count.
    StocktakeScreen again(QStringLiteral("Owner"));
    again.loadData();
    EXPECT_EQ(again.page(), StocktakeScreen::SheetPage);
    EXPECT_EQ(again.openCount()->id, screen.openCount()->id);
}

TEST_F(StocktakeScreenTest, TheReportsScreenShowsTheDaysStockAdjustments) {
    const auto tea = add("Tea", 2.0, 3.0, 10);
    AdminReportsScreen reports;
    reports.loadData();
    auto* line = named<QLabel>(&reports, "stockAdjustments");
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->text(), "No stocktake applied in this period.");
    StocktakeStore(store()).applyAtOnce(QStringLiteral("command line"), {{tea, 6}});
    reports.loadData();
    EXPECT_TRUE(line->text().contains("Missing: 4 units, $8.00 at cost")) << line->text().toStdString();
}

}  // namespace
}  // namespace kestrava::test
