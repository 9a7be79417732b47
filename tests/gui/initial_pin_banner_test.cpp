// The administrator's red line while an initial PIN is in use, and the cashier's note.
#include "app/shell/first_start/initial_pin_banner.h"
#include "app/screens/settings/admin_settings_screen.h"
#include "app/shell/admin_home_screen.h"
#include "app/shell/cashier_home_screen.h"
#include "app/shell/kestrava_app.h"
#include "shell_support.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace kestrava::test {
namespace {

class InitialPinBannerTest : public ShellFixture {
  protected:
    std::int64_t adminId() { return *store().getAdminUser()->id; }
    std::int64_t cashierId() { return *store().getAllCashiers().first().id; }
    static QString bannerText(KestravaApp& app) {
        auto* banner = app.findChild<InitialPinBanner*>();
        return banner ? banner->text() : QStringLiteral("<no banner>");
    }
};

TEST_F(InitialPinBannerTest, ShowsUntilNoInitialPinIsLeftAndLeadsToSettings) {
    KestravaApp app;
    app.resize(1024, 600);
    app.show();
    app.showHome(QString::fromLatin1(kRoleAdmin), adminId());
    settle();
    EXPECT_EQ(bannerText(app),
              "The initial PIN of Admin and Cashier is still in use — change it in Settings");

    QTest::mouseClick(app.findChild<QPushButton*>("initialPinSettings"), Qt::LeftButton);
    settle();
    ASSERT_NE(qobject_cast<AdminSettingsScreen*>(app.currentScreen()), nullptr);

    // Changed in Settings: back on the home, the line has gone.
    ASSERT_TRUE(store().updatePinHash(adminId(), "2580"));
    ASSERT_TRUE(store().updatePinHash(cashierId(), "1357"));
    app.popScreen();
    settle();
    EXPECT_EQ(bannerText(app), QString());
}

TEST_F(InitialPinBannerTest, NamesOnlyTheAccountsStillOnOne) {
    ASSERT_TRUE(store().updatePinHash(adminId(), "2580"));
    AdminHomeScreen home(adminId());
    settle();
    auto* banner = home.findChild<InitialPinBanner*>();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->text(), "The initial PIN of Cashier is still in use — change it in Settings");
}

TEST_F(InitialPinBannerTest, ACashierOnTheInitialPinIsToldToAskForTheirOwn) {
    {
        CashierHomeScreen home(cashierId());
        settle();
        auto* note = home.findChild<QLabel*>("initialPinNoteText");
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->text().contains("Ask the owner for a PIN of your own"));
    }
    ASSERT_TRUE(store().updatePinHash(cashierId(), "1357"));
    CashierHomeScreen home(cashierId());
    settle();
    EXPECT_EQ(home.findChild<QLabel*>("initialPinNoteText"), nullptr);
}

}  // namespace
}  // namespace kestrava::test
