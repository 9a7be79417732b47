// The cashier's cash-up from "Today's Summary", on the small screens shops use, and the till's
// refusal of a currency whose rate is not set.
#include "app/screens/till/cashier_pos_screen.h"
#include "app/screens/reports/cashup_screen.h"
#include "app/services/checkout_service.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/snackbar.h"
#include "gui/pos_test_support.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>
#include <string>

using namespace kestrava;
using namespace kestrava::test;

namespace {

class CashupDialogTest : public PosFixture {
  protected:
    void sellZar(double usd, int times) {
        store().setRate("ZAR", 18.5);
        Product bread = product("Bread", usd, 1000);
        for (int i = 0; i < times; ++i) {
            CheckoutRequest req;
            req.items = {{bread, 1}};
            req.paymentMethod = kPaymentCash;
            req.currency = "ZAR";
            req.rate = 18.5;
            req.cashierId = cashierId();
            req.timestamp = now() + i;
            CheckoutService(store()).record(req);
        }
    }
    void shoot(QWidget& w, const QString& name) {
        const QString out = qEnvironmentVariable("KESTRAVA_SHOTS");
        if (out.isEmpty()) return;
        const AppTheme::Theme theme = AppTheme::darkTheme();
        w.setPalette(theme.palette);
        w.setStyleSheet(theme.styleSheet);
        w.grab().save(QDir(out).filePath(name));
    }
};

struct ScreenSize {
    int width, height;
};

class CashupDialogSizes : public CashupDialogTest,
                          public ::testing::WithParamInterface<ScreenSize> {};

// All three drawers and "Print cash-up" fit across the dialog, with no sideways scrolling.
TEST_P(CashupDialogSizes, ShowsEveryDrawerAndThePrintButtonWithoutScrollingSideways) {
    const ScreenSize size = GetParam();
    sellZar(1.25, 3);
    QWidget window;
    window.resize(size.width, size.height);
    window.show();
    CashupDialog dialog(cashierId(), &window);
    dialog.show();
    settle();
    EXPECT_LE(dialog.width(), size.width);
    EXPECT_LE(dialog.height(), size.height);
    auto* scroll = dialog.findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "drawers cut at the side";
    for (const char* code : {"USD", "ZAR", "ZiG"}) {
        auto* card = dialog.findChild<QWidget*>(QStringLiteral("cashup_") + code);
        ASSERT_NE(card, nullptr);
        const QRect onScreen(card->mapTo(&dialog, QPoint(0, 0)), card->size());
        EXPECT_TRUE(dialog.rect().contains(onScreen)) << code;
    }
    auto* print = dialog.findChild<QPushButton*>("Print cash-up");
    ASSERT_NE(print, nullptr);
    EXPECT_TRUE(print->isVisible());
    EXPECT_TRUE(dialog.rect().contains(QRect(print->mapTo(&dialog, QPoint(0, 0)), print->size())));
    shoot(dialog, QStringLiteral("cashup_dialog_%1x%2.png").arg(size.width).arg(size.height));
}

INSTANTIATE_TEST_SUITE_P(Screens, CashupDialogSizes,
                         ::testing::Values(ScreenSize{1024, 600}, ScreenSize{1366, 768}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// 3 loaves at $1.25 in rand at 18.5: ZAR 23.13 charged each, 69.39 in the drawer with the float.
TEST_F(CashupDialogTest, TheFloatAndWhatWasChargedMakeTheExpectedDrawer) {
    sellZar(1.25, 3);
    CashupDialog dialog(cashierId());
    CashupView* view = dialog.view();
    QTest::keyClicks(view->floatField("ZAR"), "50");
    QTest::keyClicks(view->countedField("ZAR"), "119.39");
    EXPECT_EQ(view->differenceText("ZAR"), "Drawer matches");
    EXPECT_EQ(view->cashup().currency("ZAR").floatCents, 5000);

    view->countedField("ZAR")->setText("1e300");
    EXPECT_EQ(view->differenceText("ZAR"), "Too large: at most 1000000000");
    view->floatField("ZAR")->setText("abc");
    EXPECT_EQ(view->cashup().currency("ZAR").floatCents, 0);
    auto* floatError = dialog.findChild<QLabel*>("floatError_ZAR");
    ASSERT_NE(floatError, nullptr);
    EXPECT_FALSE(floatError->isHidden());
}

// Enter on "Today's Summary" is the log-out it asks for, not the cash-up.
TEST_F(CashupDialogTest, EnterOnTodaysSummaryLogsOut) {
    FakeNavigator nav;
    auto* screen = new CashierPosScreen(cashierId(), false, &nav);
    nav.resize(1024, 600);
    nav.show();
    screen->loadData();
    settle();
    DialogScript script;
    auto leftOpen = std::make_shared<bool>(false);
    script.then([leftOpen](QWidget* d) {
        QMetaObject::invokeMethod(
            d,
            [d] {
                QWidget* focused = d->focusWidget() ? d->focusWidget() : d;
                QTest::keyClick(focused, Qt::Key_Return);
            },
            Qt::QueuedConnection);
        // Still open a while later: Enter did not log out.
        QTimer::singleShot(3000, d, [d, leftOpen] {
            *leftOpen = true;
            QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
        });
    });
    screen->handleLogout();
    EXPECT_FALSE(*leftOpen) << "Enter left the summary open";
    EXPECT_EQ(script.titles().size(), 1) << "Enter opened another dialog";
    EXPECT_EQ(nav.signOuts, 1);
}

// A rand rate of exactly 1.0 (the seed) is no rate: the till will not sell at it.
TEST_F(CashupDialogTest, TheTillRefusesACurrencyWhoseRateIsNotSet) {
    FakeNavigator nav;
    auto* screen = new CashierPosScreen(cashierId(), false, &nav);
    nav.resize(1024, 600);
    nav.show();
    screen->loadData();
    settle();
    QTest::mouseClick(child<QPushButton>(screen, "chip_ZAR"), Qt::LeftButton);
    EXPECT_EQ(screen->activeCurrency(), "USD");
    EXPECT_EQ(currentSnackText(screen), "Set the ZAR rate first");
    EXPECT_TRUE(child<QPushButton>(screen, "chip_USD")->isChecked());
    EXPECT_FALSE(child<QPushButton>(screen, "chip_ZAR")->isChecked());

    store().setRate("ZAR", 18.5);
    screen->loadData();
    QTest::mouseClick(child<QPushButton>(screen, "chip_ZAR"), Qt::LeftButton);
    EXPECT_EQ(screen->activeCurrency(), "ZAR");
}

}  // namespace
