// The till on the screens of cheap laptops and touch panels, and where its messages appear.
#include "app/screens/till/cashier_pos_screen.h"
#include "app/screens/till/pos_cart_strip.h"
#include "app/screens/till/pos_product_list.h"
#include "app/shell/cashier_home_screen.h"
#include "app/ui/snackbar.h"
#include "gui/pos_test_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

using namespace kestrava;
using namespace kestrava::test;

namespace {

struct ScreenSize {
    const char* name;
    int width;
    int height;
};

void PrintTo(const ScreenSize& s, std::ostream* os) { *os << s.name << ' ' << s.width << 'x' << s.height; }

class PosLayoutTest : public PosFixture, public ::testing::WithParamInterface<ScreenSize> {
  protected:
    // The window's area on that screen, less a title bar and a task bar.
    static QSize windowArea(const ScreenSize& s) { return {s.width, s.height - 70}; }
    static QRect inWindow(QWidget* w) { return QRect(w->mapTo(w->window(), QPoint()), w->size()); }
};

TEST_P(PosLayoutTest, TillIsUsableWithACart) {
    const ScreenSize size = GetParam();
    for (int i = 0; i < 12; ++i) product(QStringLiteral("Product %1").arg(i), 1.0 + i, 20);
    CashierHomeScreen home(cashierId());
    home.resize(windowArea(size));
    home.show();
    settle();
    auto* till = qobject_cast<CashierPosScreen*>(home.tabScreen(0));
    ASSERT_NE(till, nullptr);
    till->loadData();
    for (int i = 0; i < 4; ++i) till->addToCart(till->products().at(i));
    settle();

    EXPECT_LE(home.minimumSizeHint().height(), windowArea(size).height());
    EXPECT_EQ(home.size(), windowArea(size));
    const QRect window = home.rect();
    auto* complete = till->findChild<QPushButton*>("completeSale");
    auto* total = till->findChild<QLabel*>("totalLabel");
    auto* list = till->findChild<QListView*>("productList");
    EXPECT_TRUE(window.contains(inWindow(complete))) << "Complete Sale cut off";
    EXPECT_TRUE(window.contains(inWindow(total)));
    // At least three product rows to tap, and every cart line in view beside them.
    EXPECT_GE(list->viewport()->height(), 3 * PosProductDelegate::kRowHeight);
    auto* cart = till->findChild<QWidget*>("cartStrip");
    ASSERT_NE(cart, nullptr);
    EXPECT_GE(cart->height(), 2 * 40);
}

// A long order tapped in from the product list: the cart takes the column's height down to the
// total, and the line just tapped is always in view, even after the cashier scrolled the cart.
TEST_P(PosLayoutTest, TheCartFillsTheColumnAndShowsTheLineJustTapped) {
    const ScreenSize size = GetParam();
    for (int i = 0; i < 21; ++i) product(QStringLiteral("Item %1").arg(i, 2, 10, QChar('0')), 1.0, 20);
    CashierHomeScreen home(cashierId());
    home.resize(windowArea(size));
    home.show();
    settle();
    auto* till = qobject_cast<CashierPosScreen*>(home.tabScreen(0));
    ASSERT_NE(till, nullptr);
    till->loadData();
    settle();
    auto* list = till->findChild<QListView*>("productList");
    auto* cart = till->findChild<QScrollArea*>("cartStrip");
    ASSERT_NE(list, nullptr);
    ASSERT_NE(cart, nullptr);
    const auto name = [](int i) { return QStringLiteral("Item %1").arg(i, 2, 10, QChar('0')); };
    const auto tap = [&](const QString& wanted) {
        for (int row = 0; row < list->model()->rowCount(); ++row) {
            const QModelIndex index = list->model()->index(row, 0);
            if (index.data().toString() != wanted) continue;
            list->scrollTo(index);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                              list->visualRect(index).center());
            settle();
            return;
        }
        ADD_FAILURE() << "no product row " << wanted.toStdString();
    };
    // The line of `name` lies wholly inside the cart's visible part.
    const auto lineInView = [&](const QString& name) {
        for (QWidget* line : cart->widget()->findChildren<QWidget*>("cartLine")) {
            const auto* label = line->findChild<QLabel*>("cartName");
            if (!label || label->toolTip() != name) continue;
            return cart->viewport()->rect().contains(
                QRect(line->mapTo(cart->viewport(), QPoint()), line->size()));
        }
        return false;
    };
    for (int i = 0; i < 20; ++i) {
        tap(name(i));
        ASSERT_EQ(till->cart().size(), i + 1);
        EXPECT_TRUE(lineInView(name(i))) << "line " << i + 1;
    }
    // Down to the total, not a fixed strip above empty space.
    auto* total = till->findChild<QWidget*>("bottomPanel");
    const int gap = total->mapTo(till, QPoint()).y() - (cart->mapTo(till, QPoint()).y() + cart->height());
    EXPECT_LE(gap, 12) << "cart " << cart->height() << " px high";
    EXPECT_GT(cart->height(), PosCartStrip::kMaxHeight);
    // A shorter window (a keyboard panel, a task bar) keeps the end of the order in view.
    home.resize(windowArea(size) - QSize(0, 120));
    settle();
    EXPECT_TRUE(lineInView(name(19))) << "the last line after the window shrank";
    home.resize(windowArea(size));
    settle();

    cart->verticalScrollBar()->setValue(0);
    tap(name(20));
    EXPECT_TRUE(lineInView(name(20))) << "a new line below the fold";
    cart->verticalScrollBar()->setValue(cart->verticalScrollBar()->maximum());
    tap(name(0));
    EXPECT_EQ(till->cart().first().qty, 2);
    EXPECT_TRUE(lineInView(name(0))) << "the first line, tapped again";
}

TEST_P(PosLayoutTest, MessagesCoverNoControlTheCashierNeedsNext) {
    const ScreenSize size = GetParam();
    for (int i = 0; i < 6; ++i) product(QStringLiteral("Product %1").arg(i), 1.0 + i, 1);
    CashierHomeScreen home(cashierId());
    home.resize(windowArea(size));
    home.show();
    settle();
    auto* till = qobject_cast<CashierPosScreen*>(home.tabScreen(0));
    till->loadData();
    till->addToCart(till->products().at(0));
    till->addToCart(till->products().at(0));  // "Only 1 in stock"
    settle();
    QWidget* bar = home.findChild<QWidget*>("kestravaSnack");
    ASSERT_NE(bar, nullptr);
    ASSERT_TRUE(bar->isVisible());
    const QRect snack = bar->geometry();
    QList<QWidget*> controls{till->findChild<QPushButton*>("completeSale"),
                             till->findChild<QLabel*>("totalLabel"),
                             till->findChild<QWidget*>("cartStrip"),
                             till->findChild<QLineEdit*>("productSearch"),
                             till->findChild<QToolButton*>("Menu"),
                             till->findChild<QToolButton*>("Scan barcode"),
                             till->findChild<QToolButton*>("Sales history")};
    for (QPushButton* chip : till->findChildren<QPushButton*>())
        if (chip->objectName().startsWith("chip_")) controls << chip;
    for (QWidget* w : controls) {
        ASSERT_NE(w, nullptr);
        EXPECT_FALSE(snack.intersects(inWindow(w))) << w->objectName().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, PosLayoutTest,
                         ::testing::Values(ScreenSize{"Panel1024x600", 1024, 600},
                                           ScreenSize{"Laptop1366x768", 1366, 768},
                                           ScreenSize{"Hd1280x720", 1280, 720},
                                           ScreenSize{"Netbook900x600", 900, 600}),
                         [](const auto& info) { return std::string(info.param.name); });

// Each kind of message stands apart from the cards it floats over, with a border.
TEST(SnackLooks, EveryKindIsReadableOverTheCards) {
    QWidget window;
    window.resize(1024, 600);
    window.setStyleSheet("background: #1A273B;");
    window.show();
    for (SnackKind kind :
         {SnackKind::Info, SnackKind::Success, SnackKind::Warning, SnackKind::Error}) {
        showSnack(&window, "Only 3 in stock", kind);
        settle();
        QWidget* bar = window.findChild<QWidget*>("kestravaSnack");
        ASSERT_NE(bar, nullptr);
        const QImage img = window.grab(bar->geometry()).toImage();
        const QColor fill = img.pixelColor(img.width() / 2, img.height() - 4);
        const QColor edge = img.pixelColor(img.width() / 2, 0);
        const QColor card(0x1A, 0x27, 0x3B);
        auto distance = [](const QColor& a, const QColor& b) {
            return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) +
                   std::abs(a.blue() - b.blue());
        };
        EXPECT_GT(distance(fill, card), 60) << int(kind);
        EXPECT_GT(distance(edge, fill), 60) << int(kind);  // a lighter border
    }
}

}  // namespace
