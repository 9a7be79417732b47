// The cashier's cash-up from "Today's Summary", on the small screens shops use; the float and
// count it keeps for the owner; and the till's refusal of a currency whose rate is not set.
#include "app/screens/reports/cashup_screen.h"
#include "app/screens/signin/login_screen.h"
#include "app/screens/till/cashier_pos_screen.h"
#include "app/screens/till/pos_side_menu.h"
#include "app/services/checkout_service.h"
#include "app/shell/home_screen.h"
#include "app/shell/kestrava_app.h"
#include "app/ui/theme/app_theme.h"
#include "app/ui/snackbar.h"
#include "gui/pos_test_support.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <memory>
#include <string>

using namespace kestrava;
using namespace kestrava::test;

namespace {

class CashierCashupTest : public PosFixture {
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
    CashierPosScreen* till(KestravaApp& app) {
        auto* home = qobject_cast<HomeScreen*>(app.rootScreen());
        return home ? qobject_cast<CashierPosScreen*>(home->tabScreen(0)) : nullptr;
    }
    // The cashier signed in asks to log out and takes "Cash-up" on the day's summary.
    CashupScreen* cashupFromSummary(KestravaApp& app) {
        app.showHome(QString::fromLatin1(kRoleCashier), cashierId());
        settle();
        CashierPosScreen* pos = till(app);
        if (!pos) return nullptr;
        DialogScript script;
        script.then([](QWidget* d) { clickLater(d->findChild<QAbstractButton*>("Cash-up")); });
        pos->handleLogout();
        settle();
        return qobject_cast<CashupScreen*>(app.currentScreen());
    }
};

struct ScreenSize {
    int width, height;
};

// Named in test lists by the case, not by its bytes.
void PrintTo(const ScreenSize& c, std::ostream* os) { *os << c.width << "x" << c.height; }

class CashierCashupSizes : public CashierCashupTest,
                          public ::testing::WithParamInterface<ScreenSize> {};

// The summary gives way to the cash-up, which takes the whole window: all three drawers,
// "Print cash-up" and the log-out in view, with no sideways scrolling.
TEST_P(CashierCashupSizes, TheCashupTakesTheWholeWindowInPlaceOfTheSummary) {
    const ScreenSize size = GetParam();
    sellZar(1.25, 3);
    KestravaApp app;
    app.resize(size.width, size.height);
    app.show();
    settle();
    CashupScreen* screen = cashupFromSummary(app);
    ASSERT_NE(screen, nullptr) << "the cash-up is not the window's screen";
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "Today's Summary stayed open";
    EXPECT_EQ(screen->size(), app.size());
    EXPECT_EQ(screen->view()->cashup().cashierId, cashierId());
    auto* scroll = screen->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible()) << "drawers cut at the side";
    const QRect window = screen->rect();
    const auto inView = [&](QWidget* w) {
        return w && w->isVisible() && window.contains(QRect(w->mapTo(screen, QPoint()), w->size()));
    };
    for (const char* code : {"USD", "ZAR", "ZiG"})
        EXPECT_TRUE(inView(screen->findChild<QWidget*>(QStringLiteral("cashup_") + code))) << code;
    EXPECT_TRUE(inView(screen->findChild<QPushButton*>("Print cash-up")));
    auto* logOut = screen->findChild<QPushButton*>("Log Out");
    EXPECT_TRUE(inView(logOut));
    shoot(*screen, QStringLiteral("cashier_cashup_%1x%2.png").arg(size.width).arg(size.height));

    QTest::mouseClick(logOut, Qt::LeftButton);
    settle();
    EXPECT_NE(qobject_cast<LoginScreen*>(app.rootScreen()), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Screens, CashierCashupSizes,
                         ::testing::Values(ScreenSize{1024, 600}, ScreenSize{1366, 768}),
                         [](const auto& info) {
                             return std::to_string(info.param.width) + "x" +
                                    std::to_string(info.param.height);
                         });

// 3 loaves at $1.25 in rand at 18.5: ZAR 23.13 charged each, 69.39 in the drawer with the float.
TEST_F(CashierCashupTest, TheFloatAndWhatWasChargedMakeTheExpectedDrawer) {
    sellZar(1.25, 3);
    CashupView view(cashierId());
    view.loadData();
    QTest::keyClicks(view.floatField("ZAR"), "50");
    QTest::keyClicks(view.countedField("ZAR"), "119.39");
    EXPECT_EQ(view.differenceText("ZAR"), "Drawer matches");
    EXPECT_EQ(view.cashup().currency("ZAR").floatCents, 5000);

    view.countedField("ZAR")->setText("1e300");
    EXPECT_EQ(view.differenceText("ZAR"), "Too large: at most 1000000000");
    view.floatField("ZAR")->setText("abc");
    EXPECT_EQ(view.cashup().currency("ZAR").floatCents, 0);
    auto* floatError = view.findChild<QLabel*>("floatError_ZAR");
    ASSERT_NE(floatError, nullptr);
    EXPECT_FALSE(floatError->isHidden());
    // What meant nothing was not kept: the last good figures were.
    const DrawerCount kept = store().getDrawerCount(view.cashup().day, cashierId(), "ZAR");
    EXPECT_EQ(kept.floatCents, 5000);
    EXPECT_EQ(kept.countedCents, 11939);
}

// The cashier's float and count outlive the cash-up: the owner's cash-up shows what was
// counted and what it came to, and the cashier finds the figures again.
TEST_F(CashierCashupTest, TheOwnerSeesWhatTheCashierCounted) {
    sellZar(1.25, 3);
    KestravaApp app;
    app.resize(1366, 768);
    app.show();
    settle();
    clock().advance(60'000);  // the drawer counted a minute after the last sale
    CashupScreen* mine = cashupFromSummary(app);
    ASSERT_NE(mine, nullptr);
    QTest::keyClicks(mine->view()->floatField("ZAR"), "50");
    QTest::keyClicks(mine->view()->countedField("ZAR"), "117.95");
    EXPECT_EQ(mine->view()->differenceText("ZAR"), "Short by ZAR 1.44");
    QTest::mouseClick(child<QToolButton>(mine, "backButton"), Qt::LeftButton);  // to the till
    settle();
    ASSERT_EQ(app.screenCount(), 1);

    app.showHome(QString::fromLatin1(kRoleAdmin), adminId());
    settle();
    CashierPosScreen* pos = till(app);
    ASSERT_NE(pos, nullptr);
    QTest::mouseClick(child(pos, "Menu"), Qt::LeftButton);
    QTest::mouseClick(child(pos->findChild<PosSideMenu*>(), "Cash-up"), Qt::LeftButton);
    settle();
    auto* owners = qobject_cast<CashupScreen*>(app.currentScreen());
    ASSERT_NE(owners, nullptr);
    auto* table = owners->findChild<QTableView*>("cashupDrawers");
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->isVisible());
    const QAbstractItemModel* rows = table->model();
    ASSERT_EQ(rows->rowCount(), 1);
    const auto cell = [&](int column) { return rows->index(0, column).data().toString(); };
    EXPECT_EQ(cell(0), store().getUserById(cashierId())->name);
    EXPECT_EQ(cell(1), "ZAR");
    EXPECT_EQ(cell(2), "ZAR 50.00");
    EXPECT_EQ(cell(3), "ZAR 117.95 at " +
                           QDateTime::fromMSecsSinceEpoch(now()).toString(QStringLiteral("HH:mm")));
    EXPECT_EQ(cell(4), "Short by ZAR 1.44");
    // The owner's own drawer for everyone's day is another one: empty.
    EXPECT_TRUE(owners->view()->floatField("ZAR")->text().isEmpty());

    CashupView again(cashierId());
    again.loadData();
    EXPECT_EQ(again.floatField("ZAR")->text(), "50.00");
    EXPECT_EQ(again.countedField("ZAR")->text(), "117.95");
    EXPECT_EQ(again.differenceText("ZAR"), "Short by ZAR 1.44");
}

// Enter on "Today's Summary" is the log-out it asks for, not the cash-up.
TEST_F(CashierCashupTest, EnterOnTodaysSummaryLogsOut) {
    FakeNavigator nav;
    auto* screen = new CashierPosScreen(cashierId(), false, &nav);
    nav.resize(1024, 600);
    nav.show();
    screen->loadData();
    settle();
    DialogScript script;
    bool leftOpen = false;
    script.then([&leftOpen](QWidget* d) {
        QPointer<QWidget> summary(d);
        QWidget* focused = d->focusWidget() ? d->focusWidget() : d;
        QTest::keyClick(focused, Qt::Key_Return);
        // Still open once the key has been handled: Enter did not log out.
        if (summary && summary->isVisible()) {
            leftOpen = true;
            QMetaObject::invokeMethod(d, "reject", Qt::QueuedConnection);
        }
    });
    screen->handleLogout();
    EXPECT_FALSE(leftOpen) << "Enter left the summary open";
    EXPECT_EQ(script.titles().size(), 1) << "Enter opened another dialog";
    EXPECT_EQ(nav.signOuts, 1);
}

// A rand rate of exactly 1.0 (the seed) is no rate: the till will not sell at it.
TEST_F(CashierCashupTest, TheTillRefusesACurrencyWhoseRateIsNotSet) {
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
