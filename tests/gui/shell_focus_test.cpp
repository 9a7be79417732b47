// Signing in from the keyboard, and the marks the sign-in screen shares with the till.
#include "shell_support.h"

#include "app/screens/till/cashier_pos_screen.h"
#include "app/screens/signin/login_screen.h"
#include "app/shell/cashier_home_screen.h"
#include "app/shell/kestrava_app.h"
#include "build_config.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

#include <cstdlib>

namespace kestrava::test {
namespace {

class ShellFocusTest : public ShellFixture {
  protected:
    std::int64_t seededCashierId() {
        for (const AppUser& u : store().getAllCashiers())
            if (u.name == QLatin1String("Cashier")) return *u.id;
        return 0;
    }
};

// "Tap your name, type the PIN, Enter": the digits go where the keyboard focus is.
TEST_F(ShellFocusTest, TapNameTypePinEnterSignsIn) {
    KestravaApp app;
    app.resize(1024, 600);
    app.show();
    QApplication::setActiveWindow(&app);
    settle();
    auto* login = qobject_cast<LoginScreen*>(app.rootScreen());
    ASSERT_NE(login, nullptr);
    auto* pin = login->findChild<QLineEdit*>("pinField");
    EXPECT_EQ(app.focusWidget(), pin);  // at start

    QTest::mouseClick(login->findChild<QPushButton*>("segment1"), Qt::LeftButton);
    EXPECT_EQ(app.focusWidget(), pin);  // after a role
    QTest::mouseClick(login->findChild<QPushButton*>("segment0"), Qt::LeftButton);
    settle();
    QTest::mouseClick(
        login->findChild<QPushButton*>(QStringLiteral("cashierChip_%1").arg(seededCashierId())),
        Qt::LeftButton);
    ASSERT_EQ(app.focusWidget(), pin);  // after a name
    QTest::keyClicks(app.focusWidget(), kestrava::build::kDefaultCashierPin);
    QTest::keyClick(app.focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_NE(qobject_cast<CashierHomeScreen*>(app.rootScreen()), nullptr);
}

// The same maker's mark in the sign-in footer and the till's footer.
TEST_F(ShellFocusTest, SignInAndTillShowTheSameMakerMark) {
    LoginScreen login;
    CashierPosScreen till(*store().getAllCashiers().first().id, false);
    auto* loginMark = login.findChild<QLabel*>("makerMark");
    auto* tillMark = till.findChild<QLabel*>("makerMark");
    ASSERT_NE(loginMark, nullptr);
    ASSERT_NE(tillMark, nullptr);
    EXPECT_EQ(loginMark->pixmap().toImage(), tillMark->pixmap().toImage());
}

}  // namespace
}  // namespace kestrava::test
