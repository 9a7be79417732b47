// The cashier's stock view: search, the quantity badge's colour, "Low stock", and reloading.
#include "app/screens/catalogue/cashier_stock_screen.h"
#include "app/screens/catalogue/product_list.h"
#include "app/ui/theme/pos_style.h"

#include "gui/products_support.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>

namespace kestrava::test {
namespace {

// Inserts products and reads back the stock list's model and its painted rows.
class StockScreenTest : public ShellFixture {
  protected:
    void add(const QString& name, std::int64_t qty,
             std::optional<std::int64_t> threshold = std::nullopt) {
        // Prices are fixed and there is no id; only name, quantity and threshold vary between
        // calls.
        store().insertProduct(
            Product{std::nullopt, name, 1.0, 2.5, qty, std::nullopt, threshold, std::nullopt});
    }
    QStringList shown(CashierStockScreen& screen) {
        QStringList names;
        auto* model = screen.listView()->model();
        // Column 0's display text is the product name.
        for (int r = 0; r < model->rowCount(); ++r) names << model->index(r, 0).data().toString();
        return names;
    }
    // The row as painted, to see the badge's colour.
    QImage paintRow(CashierStockScreen& screen, int row) {
        QListView* list = screen.listView();
        // Painted off-screen at the delegate's own row height over the app background, so colour
        // counts do not depend on the window.
        QImage image(600, StockProductDelegate::kRowHeight, QImage::Format_RGB32);
        image.fill(pos::kBackground);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.initFrom(list);
        option.rect = image.rect();
        // Calls the view's delegate directly, bypassing the view's own painting.
        list->itemDelegate()->paint(&painter, option, list->model()->index(row, 0));
        return image;
    }
    // Counts pixels in the right half only whose channels each differ from colour by less than 12;
    // for example, (210,45,55) counts against (200,50,50) because the differences are 10, 5 and 5.
    static int pixelsNear(const QImage& image, const QColor& colour) {
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = image.width() / 2; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::abs(c.red() - colour.red()) < 12 &&
                    std::abs(c.green() - colour.green()) < 12 &&
                    std::abs(c.blue() - colour.blue()) < 12)
                    ++n;
            }
        return n;
    }
};

TEST_F(StockScreenTest, SearchIsTrimmedCaseFreeAndClearingShowsAll) {
    add("Brown sugar 1kg", 3);
    add("Bread", 4);
    CashierStockScreen screen;
    // Loading is reported until settle() lets the data arrive.
    EXPECT_TRUE(screen.isLoading());
    settle();
    // Surrounding spaces and capitals must not matter.
    screen.searchField()->setText("  SUGAR  ");
    EXPECT_EQ(shown(screen), QStringList{"Brown sugar 1kg"});
    screen.searchField()->setText("milk");
    EXPECT_TRUE(shown(screen).isEmpty());
    EXPECT_EQ(named<QLabel>(&screen, "stockEmpty")->text(), "No products match your search");
    screen.searchField()->clear();
    // Clearing shows every product in name order, not in insertion order.
    EXPECT_EQ(shown(screen), (QStringList{"Bread", "Brown sugar 1kg"}));
}

TEST_F(StockScreenTest, EmptyCatalogueSaysSo) {
    CashierStockScreen screen;
    settle();
    EXPECT_EQ(named<QLabel>(&screen, "stockEmpty")->text(), "No products yet");
}

TEST_F(StockScreenTest, BadgeIsGreenAboveZeroAndRedAtZeroOrBelow) {
    // Names start with A, B and C so rows 0, 1 and 2 follow this order.
    add("A none", 0);
    add("B minus", -2);
    add("C one", 1);
    CashierStockScreen screen;
    settle();
    const QImage none = paintRow(screen, 0);
    const QImage minus = paintRow(screen, 1);
    const QImage one = paintRow(screen, 2);
    // The badge's fill: its tone over the card.
    const QColor red = pos::blend(pos::kCard, pos::kRed, 0.22);
    const QColor green = pos::blend(pos::kCard, pos::kGreen, 0.22);
    // Over 200 matching pixels means a filled badge; a count of zero proves the other colour is
    // absent.
    EXPECT_GT(pixelsNear(none, red), 200);
    EXPECT_GT(pixelsNear(minus, red), 200);
    EXPECT_EQ(pixelsNear(one, red), 0);
    EXPECT_GT(pixelsNear(one, green), 200);
    EXPECT_EQ(pixelsNear(none, green), 0);
}

TEST_F(StockScreenTest, LowStockOnlyAtOrBelowAThreshold) {
    // With threshold 5, quantity 5 is low and 6 is not; a product with no threshold is not low
    // even at 0.
    add("A at threshold", 5, 5);
    add("B above", 6, 5);
    add("C none", 0);
    CashierStockScreen screen;
    settle();
    auto* model = screen.listView()->model();
    EXPECT_TRUE(model->index(0, 0).data(CatalogueModel::LowStockRole).toBool());
    EXPECT_FALSE(model->index(1, 0).data(CatalogueModel::LowStockRole).toBool());
    EXPECT_FALSE(model->index(2, 0).data(CatalogueModel::LowStockRole).toBool());
    // The low row must show some orange.
    EXPECT_GT(pixelsNear(paintRow(screen, 0), pos::kOrange) + 0, 0);
}

TEST_F(StockScreenTest, ReloadPicksUpNewProductsAndKeepsTheSearch) {
    add("Bread", 4);
    CashierStockScreen screen;
    settle();
    screen.searchField()->setText("rice");
    EXPECT_TRUE(shown(screen).isEmpty());
    add("Rice 2kg", 7);
    // Reload must find the new product while keeping "rice" as the filter.
    press(&screen, "reloadButton");
    EXPECT_EQ(shown(screen), QStringList{"Rice 2kg"});
}

}  // namespace
}  // namespace kestrava::test
