// The administrator's red line while an initial PIN is in use, and the cashier's note.
#include "app/shell/first_start/initial_pin_banner.h"
#include "app/screens/settings/admin_settings_screen.h"
#include "app/shell/admin_home_screen.h"
#include "app/shell/cashier_home_screen.h"
#include "app/shell/kestrava_app.h"
#include "build_config.h"
#include "gui/products_support.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace kestrava::test {
namespace {

// Reads account ids from the fixture's store: the administrator and the first listed cashier.
class InitialPinBannerTest : public ShellFixture {
  protected:
    std::int64_t adminId() { return *store().getAdminUser()->id; }
    std::int64_t cashierId() { return *store().getAllCashiers().first().id; }
    // Returns "<no banner>" when no banner widget exists, so a missing banner is told apart from
    // one with empty text.
    static QString bannerText(KestravaApp& app) {
        auto* banner = app.findChild<InitialPinBanner*>();
        return banner ? banner->text() : QStringLiteral("<no banner>");
    }
};

// "Change PIN" opens the PIN dialog itself, for the first account named: the administrator's
// (typed twice), then the cashier's; the line goes when no initial PIN is left.
TEST_F(InitialPinBannerTest, ChangePinOpensThePinDialogForEachAccountInTurn) {
    KestravaApp app;
    app.resize(1024, 600);
    app.show();
    // The banner lives in the shell's admin home, so the app must be shown and on that home before
    // it is read.
    app.showHome(QString::fromLatin1(kRoleAdmin), adminId());
    settle();
    EXPECT_EQ(bannerText(app),
              "The initial PIN of Admin and Cashier is still in use — change it in Settings");

    QString refused;
    // The administrator's dialog asks for the PIN twice. The default cashier PIN is tried first
    // and refused because another account uses it, then 2580 is accepted.
    ModalSteps admin({{"changePinDialog", [&](QDialog* d) {
                           EXPECT_EQ(d->windowTitle(), "Change my PIN");
                           typeInto(d, "pinField", build::kDefaultCashierPin);
                           typeInto(d, "pinAgainField", build::kDefaultCashierPin);
                           press(d, "confirmButton");
                           refused = named<QLabel>(d, "pinError")->text();
                           typeInto(d, "pinField", "2580");
                           typeInto(d, "pinAgainField", "2580");
                           press(d, "confirmButton");
                       }}});
    // The banner's button opens the dialog in place; the screen count checked below shows no
    // settings screen was pushed.
    QTest::mouseClick(app.findChild<QPushButton*>("initialPinSettings"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(admin.done());
    EXPECT_EQ(refused, "That PIN is already in use by another account");
    EXPECT_EQ(app.screenCount(), 1) << "no other screen was opened";
    // Only the administrator's PIN changed, so the banner now names the cashier alone.
    EXPECT_TRUE(store().verifyPin("2580"));
    EXPECT_EQ(bannerText(app),
              "The initial PIN of Cashier is still in use — change it in Settings");

    // The cashier's dialog has a single PIN field. The default admin PIN is no longer anyone's,
    // but it is still refused as an initial PIN.
    ModalSteps cashier({{"changePinDialog", [&](QDialog* d) {
                             EXPECT_EQ(d->windowTitle(), "Change Cashier's PIN");
                             typeInto(d, "pinField", build::kDefaultAdminPin);  // free now
                             press(d, "confirmButton");
                             refused = named<QLabel>(d, "pinError")->text();
                             typeInto(d, "pinField", "1357");
                             press(d, "confirmButton");
                         }}});
    QTest::mouseClick(app.findChild<QPushButton*>("initialPinSettings"), Qt::LeftButton);
    settle();
    EXPECT_TRUE(cashier.done());
    EXPECT_EQ(refused, "Choose a PIN other than the initial one");
    EXPECT_TRUE(store().verifyUserPin(cashierId(), "1357"));
    // The banner widget is still found, since bannerText did not return "<no banner>", but its
    // text is now empty.
    EXPECT_EQ(bannerText(app), QString());
}

// A switched-off account cannot sign in, so its initial PIN is nobody's way in: only active
// accounts are named, whichever account took the PIN over.
TEST_F(InitialPinBannerTest, NamesOnlyActiveAccounts) {
    // With the seeded cashier switched off, only Admin is named. Rudo then takes the default
    // cashier PIN and, being active, is named.
    store().setCashierActive(cashierId(), false);
    {
        // The first home screen is destroyed at the end of this block so the second one builds its
        // banner fresh.
        AdminHomeScreen home(adminId());
        settle();
        EXPECT_EQ(home.findChild<InitialPinBanner*>()->text(),
                  "The initial PIN of Admin is still in use — change it in Settings");
    }
    const auto rudo = store().createCashier("Rudo", build::kDefaultCashierPin);
    ASSERT_TRUE(rudo);
    AdminHomeScreen home(adminId());
    settle();
    EXPECT_EQ(home.findChild<InitialPinBanner*>()->text(),
              "The initial PIN of Admin and Rudo is still in use — change it in Settings");
}

TEST_F(InitialPinBannerTest, NamesOnlyTheAccountsStillOnOne) {
    // Changing the administrator's PIN leaves only the cashier on an initial PIN.
    ASSERT_TRUE(store().updatePinHash(adminId(), "2580"));
    AdminHomeScreen home(adminId());
    settle();
    auto* banner = home.findChild<InitialPinBanner*>();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(banner->text(), "The initial PIN of Cashier is still in use — change it in Settings");
}

// The note is read from a new home screen each time. The second screen is built after the PIN
// change, and its note label must no longer exist.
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
