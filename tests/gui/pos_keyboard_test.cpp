// The till as a cashier drives it: quick taps, Enter and Space, a scanner typing into the
// search box, and the keys that complete a sale.
#include "app/screens/till/cashier_pos_screen.h"
#include "app/screens/till/pos_product_list.h"
#include "app/ui/snackbar.h"
#include "gui/pos_test_support.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

using namespace kestrava;
using namespace kestrava::test;

namespace {

class PosKeyboardTest : public PosFixture {
  protected:
    std::unique_ptr<CashierPosScreen> open() {
        auto screen = std::make_unique<CashierPosScreen>(cashierId(), false);
        screen->resize(1280, 720);
        screen->show();
        // Makes the screen the active window, so key presses, including F12, reach it.
        QApplication::setActiveWindow(screen.get());
        screen->loadData();
        settle();
        return screen;
    }
    static QListView* list(CashierPosScreen& s) { return s.findChild<QListView*>("productList"); }
    static QPoint rowCentre(CashierPosScreen& s, int row) {
        QListView* l = list(s);
        // The row's centre in viewport coordinates, where the mouse events are sent.
        return l->visualRect(l->model()->index(row, 0)).center();
    }
    // Returns 0 when the product has no line in the cart.
    static std::int64_t qtyInCart(const CashierPosScreen& s, const QString& name) {
        for (const CartItem& c : s.cart())
            if (c.product.name == name) return c.qty;
        return 0;
    }
    // Settles after every key, so queued work finishes before the next key or check.
    static void key(QWidget* target, int k) {
        QTest::keyClick(target, static_cast<Qt::Key>(k));
        settle();
    }
    Product withBarcode(const QString& name, double price, std::int64_t stock,
                        const QString& code) {
        Product p;
        p.name = name;
        p.retailPriceUsd = price;
        p.qtyStock = stock;
        p.barcode = code;
        // The id comes from the insert, so the returned product matches the stored one.
        p.id = store().insertProduct(p);
        return p;
    }
    // Counts the payment dialogs that open, and closes each.
    struct PaymentWatch {
        DialogScript script;
        // Queues expected answers; each one checks the title and rejects the dialog through a
        // queued call, so the cart is left as it was.
        explicit PaymentWatch(int expected) {
            for (int i = 0; i < expected; ++i)
                script.then([](QWidget* d) {
                    EXPECT_EQ(d->windowTitle(), "Payment Method");
                    QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
                });
        }
        // Every dialog that opened, answered or not.
        int opened() const { return static_cast<int>(script.titles().size()) + script.strays(); }
    };
};

// Three quick taps on one row: the second arrives as a double-click, as a real mouse sends it
// when it follows within the double-click interval.
TEST_F(PosKeyboardTest, EveryPressOnARowCountsOnceHoweverQuick) {
    product("Bread", 1.10, 10);
    auto screen = open();
    QWidget* viewport = list(*screen)->viewport();
    const QPoint at = rowCentre(*screen, 0);
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    QTest::mousePress(viewport, Qt::LeftButton, {}, at);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, at);
    settle();
    EXPECT_EQ(qtyInCart(*screen, "Bread"), 3);
}

TEST_F(PosKeyboardTest, PressDraggedOffTheRowAddsNothing) {
    product("Bread", 1.10, 10);
    product("Milk", 0.90, 10);
    auto screen = open();
    QWidget* viewport = list(*screen)->viewport();
    QTest::mousePress(viewport, Qt::LeftButton, {}, rowCentre(*screen, 0));
    // The press is on row 0 and the release on row 1, so neither row counts as clicked.
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, rowCentre(*screen, 1));
    settle();
    EXPECT_TRUE(screen->cart().isEmpty());
}

TEST_F(PosKeyboardTest, EnterAndSpaceOnTheFocusedRowAddItAndOpenNoPayment) {
    product("Bread", 1.10, 10);
    product("Milk", 0.90, 10);
    auto screen = open();
    // With a line already in the cart, a misrouted Enter could open a payment, which the watch
    // would count.
    screen->addToCart(screen->products().at(0));  // the cart has a line, so a sale could start
    QListView* l = list(*screen);
    l->setFocus();
    l->setCurrentIndex(l->model()->index(1, 0));
    PaymentWatch watch(0);
    key(l, Qt::Key_Return);
    key(l, Qt::Key_Enter);
    key(l, Qt::Key_Space);
    // Return, Enter and Space each add one Milk, for a total of 3.
    EXPECT_EQ(qtyInCart(*screen, "Milk"), 3);
    EXPECT_EQ(watch.opened(), 0);
}

TEST_F(PosKeyboardTest, FocusedRowIsMarked) {
    product("Bread", 1.10, 10);
    product("Milk", 0.90, 10);
    auto screen = open();
    QListView* l = list(*screen);
    l->setFocus();
    l->setCurrentIndex(l->model()->index(1, 0));
    const QRect focused = l->visualRect(l->model()->index(1, 0));
    const QRect other = l->visualRect(l->model()->index(0, 0));
    // The focused row is grabbed right after setCurrentIndex; the coordinates are scaled to the
    // image as in the ring check below.
    const QImage shot = l->viewport()->grab().toImage();
    // The ring is drawn just inside the row's top edge; the other row has none there.
    auto ringAt = [&](const QRect& r) {
        int marked = 0;
        for (int x = r.left() + 20; x < r.right() - 20; ++x) {
            const QColor c =
                shot.pixelColor(x * shot.width() / l->viewport()->width(),
                                (r.top() + 2) * shot.height() / l->viewport()->height());
            // Counts bluish pixels: blue above 180 with red below 160.
            if (c.blue() > 180 && c.red() < 160) ++marked;
        }
        return marked;
    };
    EXPECT_GT(ringAt(focused), 20);
    EXPECT_EQ(ringAt(other), 0);
}

TEST_F(PosKeyboardTest, ScannerTypingABarcodeAndEnterInTheSearchBoxAddsItAndClears) {
    withBarcode("Bread", 1.10, 10, "6001234567890");
    withBarcode("Milk", 0.90, 10, "6009876543210");
    auto screen = open();
    // Milk is in the cart first, so an Enter that started a sale would open a payment dialog.
    screen->addToCart(screen->products().at(1));
    auto* search = screen->findChild<QLineEdit*>("productSearch");
    search->setFocus();
    PaymentWatch watch(0);
    // keyClicks types the code a character at a time, as a scanner does; two scans give Bread a
    // quantity of 2.
    QTest::keyClicks(search, "6001234567890");
    key(search, Qt::Key_Return);
    QTest::keyClicks(search, "6001234567890");
    key(search, Qt::Key_Enter);
    EXPECT_EQ(qtyInCart(*screen, "Bread"), 2);
    EXPECT_EQ(search->text(), "");
    EXPECT_EQ(watch.opened(), 0);
}

TEST_F(PosKeyboardTest, EnterInTheSearchBoxAddsTheOnlyMatchAndNothingWhenSeveral) {
    product("White bread", 1.10, 10);
    product("Brown bread", 1.20, 10);
    product("Milk", 0.90, 10);
    auto screen = open();
    auto* search = screen->findChild<QLineEdit*>("productSearch");
    search->setFocus();
    // "bread" matches two products, so Enter adds nothing; the "whi" check below shows matching
    // ignores case.
    QTest::keyClicks(search, "bread");
    key(search, Qt::Key_Return);
    EXPECT_TRUE(screen->cart().isEmpty());
    search->clear();
    QTest::keyClicks(search, "whi");
    key(search, Qt::Key_Return);
    EXPECT_EQ(qtyInCart(*screen, "White bread"), 1);
    EXPECT_EQ(search->text(), "whi");  // a search is kept: Enter again adds another
}

TEST_F(PosKeyboardTest, CompleteSaleByF12AnywhereAndEnterOnlyOnTheOrderSide) {
    product("Bread", 1.10, 10);
    auto screen = open();
    screen->addToCart(screen->products().at(0));
    auto* complete = screen->findChild<QPushButton*>("completeSale");
    EXPECT_TRUE(complete->toolTip().contains("F12"));
    // Expects two payment dialogs, both rejected, so the cart line stays.
    PaymentWatch watch(2);
    auto* search = screen->findChild<QLineEdit*>("productSearch");
    search->setFocus();
    // F12 opens the payment even while the search box has focus.
    key(search, Qt::Key_F12);
    EXPECT_EQ(watch.opened(), 1) << "F12";
    QApplication::setActiveWindow(screen.get());  // back from the dialog
    complete->setFocus();
    key(complete, Qt::Key_Return);
    EXPECT_EQ(watch.opened(), 2) << "Enter on the order side";
    EXPECT_EQ(watch.script.titles(), QStringList({"Payment Method", "Payment Method"}));
    // Both dialogs were rejected, so the sale never went ahead and the line is kept.
    EXPECT_EQ(screen->cart().size(), 1);
}

}  // namespace
