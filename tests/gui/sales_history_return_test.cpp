// Voiding from a long history, and coming back to the till afterwards.
#include "app/screens/till/cashier_pos_screen.h"
#include "app/screens/reports/sales_history_screen.h"
#include "app/services/checkout_service.h"
#include "gui/pos_test_support.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

using namespace kestrava;
using namespace kestrava::test;

namespace {

// A window with a real screen stack, as the home window has.
class StackNavigator : public QStackedWidget, public Navigator {
  public:
    // Adding the screen and then making it current puts a pushed screen, such as the history
    // opened from the till, on top and in view.
    void pushScreen(QWidget* screen) override {
        addWidget(screen);
        setCurrentWidget(screen);
    }
    void popScreen() override {
        // The bottom page is never removed, so the till added straight with addWidget stays once
        // the history is popped.
        if (count() <= 1) return;
        QWidget* top = widget(count() - 1);
        removeWidget(top);
        // deleteLater defers the deletion until control returns to the Qt event loop, so the
        // popped screen is not destroyed inside the call that popped it.
        top->deleteLater();
    }
    void signOut() override {}
};

class SalesHistoryReturnTest : public PosFixture {
  protected:
    // Stamps the checkout with the clock's time and only then advances the clock by 1000, so
    // back-to-back sales get distinct, increasing timestamps.
    void sell(const Product& p, int qty) {
        CheckoutRequest req;
        req.items = {{p, qty}};
        req.paymentMethod = kPaymentCash;
        req.cashierId = cashierId();
        req.timestamp = now();
        clock().advance(1000);
        CheckoutService(store()).record(req);
    }
    // The reason must be filled in before the click. The click is posted with clickLater, so it
    // lands once the dialog is running rather than at once.
    static DialogScript::Answer voidWith(const char* reason) {
        return [reason](QWidget* d) {
            d->findChild<QPlainTextEdit*>("reasonField")->setPlainText(reason);
            clickLater(d->findChild<QAbstractButton*>("Void item"));
        };
    }
};

TEST_F(SalesHistoryReturnTest, VoidKeepsTheListWhereItWas) {
    const Product bread = product("Bread", 1.0, 500);
    for (int i = 0; i < 40; ++i) sell(bread, 1);
    SalesHistoryScreen screen(std::nullopt);
    screen.resize(800, 600);
    screen.show();
    screen.loadData();
    settle();
    auto* scroll = screen.findChild<QScrollArea*>();
    QScrollBar* bar = scroll->verticalScrollBar();
    // setValue clamps to the maximum, so a maximum above 1200 makes sure the value 1000 is really
    // reached, with some room left below the end.
    ASSERT_GT(bar->maximum(), 1200);
    bar->setValue(1000);
    // The first card showing at this place.
    QToolButton* target = nullptr;
    // Takes the first void button whose top lies below the viewport's top edge, which is a card on
    // screen at the scrolled position.
    for (auto* b : screen.findChildren<QToolButton*>("voidButton"))
        if (b->mapTo(scroll->viewport(), QPoint()).y() > 0) {
            target = b;
            break;
        }
    ASSERT_NE(target, nullptr);
    DialogScript script;
    script.then(voidWith("Wrong item"));
    QTest::mouseClick(target, Qt::LeftButton);
    settle();
    // Zero unanswered steps proves the dialog opened and the void went through, so the position
    // check below follows a real reload.
    EXPECT_EQ(script.unanswered(), 0);
    // Allows two pixels of drift after the void redraws the cards.
    EXPECT_NEAR(bar->value(), 1000, 2);
}

TEST_F(SalesHistoryReturnTest, VoidDialogGrowsToShowTheError) {
    // The long name makes the prompt wrap over several lines, so the dialog must grow to fit both
    // the text and the error.
    const Product bread = product("A product with a long name that wraps the dialog text", 1.0, 5);
    sell(bread, 1);
    SalesHistoryScreen screen(std::nullopt);
    screen.resize(800, 600);
    screen.show();
    screen.loadData();
    settle();
    bool textWhole = false, errorWhole = false;
    DialogScript script;
    script.then([&](QWidget* d) {
        // Confirming with an empty reason leaves the dialog open and shows the error label, which
        // is then measured.
        QTest::mouseClick(d->findChild<QAbstractButton*>("Void item"), Qt::LeftButton);
        settle();
        auto* text = d->findChild<QLabel*>("voidText");
        auto* error = d->findChild<QLabel*>("errorText");
        // heightForWidth gives the height the wrapped text needs at the label's current width, so
        // a shorter label would cut text off.
        textWhole = text->height() >= text->heightForWidth(text->width());
        errorWhole = error->isVisible() && error->height() >= error->sizeHint().height() &&
                     error->geometry().bottom() < d->height();
        // Cancelling ends the dialog without voiding anything.
        clickLater(d->findChild<QAbstractButton*>("Cancel"));
    });
    QTest::mouseClick(screen.findChild<QToolButton*>("voidButton"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(textWhole);
    EXPECT_TRUE(errorWhole);
}

TEST_F(SalesHistoryReturnTest, TillShowsRestoredStockOnReturnFromTheHistory) {
    const Product bread = product("Bread", 1.0, 10);
    sell(bread, 3);
    StackNavigator window;
    window.resize(1280, 720);
    // The till is added as the first page rather than pushed, so it is the page popScreen keeps.
    auto* till = new CashierPosScreen(cashierId(), false);
    window.addWidget(till);
    window.show();
    till->loadData();
    settle();
    ASSERT_EQ(till->products().first().qtyStock, 7);
    QTest::mouseClick(till->findChild<QToolButton*>("Sales history"), Qt::LeftButton);
    settle();
    // The history screen is found among the window's children because the till's button pushed it
    // into this navigator.
    auto* history = window.findChild<SalesHistoryScreen*>();
    ASSERT_NE(history, nullptr);
    DialogScript script;
    script.then(voidWith("Returned"));
    QTest::mouseClick(history->findChild<QToolButton*>("voidButton"), Qt::LeftButton);
    settle();
    // Voiding the one line of 3 puts all 3 back: 7 + 3 = 10 in the store.
    ASSERT_EQ(stockOf(*bread.id), 10);
    popScreen(history);
    settle();
    EXPECT_EQ(window.currentWidget(), till);
    // The till must show the store's new stock after the history is popped, not the 7 it loaded
    // before.
    EXPECT_EQ(till->products().first().qtyStock, 10);
}

}  // namespace
