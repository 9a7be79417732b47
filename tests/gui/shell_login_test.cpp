/*
 * Drives the sign-in screen and the app's switch from it to a home screen and back. LoginTest adds
 * helpers that find the PIN field, the per-cashier chips (object name cashierChip_<id>) and the
 * chip texts, and that type a PIN into a cleared field. The screen loads its cashier list and
 * checks PINs as queued work, so tests call settle() before reading what follows, and
 * isLoadingCashiers or isSigningIn stays true until then. AppSignInTest first marks the shop as
 * set up, so an admin with kOwnAdminPin goes straight home instead of through the set-up guide.
 */
#include "shell_support.h"

#include "app/screens/signin/login_screen.h"
#include "app/shell/admin_home_screen.h"
#include "app/shell/cashier_home_screen.h"
#include "app/shell/kestrava_app.h"
#include "app/ui/navigation.h"
#include "app/ui/widgets/widgets.h"
#include "build_config.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

namespace kestrava::test {
namespace {

class LoginTest : public ShellFixture {
protected:
    // The cashier seeded with a new database.
    std::int64_t seededCashierId() {
        // Relies on a new database seeding exactly one cashier named "Cashier"; its id is
        // dereferenced unchecked.
        for (const AppUser& u : store().getAllCashiers())
            if (u.name == QLatin1String("Cashier")) return *u.id;
        // ADD_FAILURE does not stop the test. Returning 0 lets it go on, and chipFor(0) then finds
        // no chip.
        ADD_FAILURE() << "no seeded cashier";
        return 0;
    }
    static QLineEdit* pinField(LoginScreen& s) { return s.findChild<QLineEdit*>("pinField"); }
    static QPushButton* chipFor(LoginScreen& s, std::int64_t id) {
        return s.findChild<QPushButton*>(QStringLiteral("cashierChip_%1").arg(id));
    }
    static QStringList chipNames(LoginScreen& s) {
        QStringList names;
        // Texts come in findChildren order, which the tests compare with the expected order on
        // screen. Cut names appear cut here.
        for (auto* chip : s.findChildren<ChipButton*>()) names << chip->text();
        return names;
    }
    static void typePin(LoginScreen& s, const QString& pin) {
        // The field is cleared first so the keys replace the old PIN instead of appending to it.
        pinField(s)->clear();
        QTest::keyClicks(pinField(s), pin);
    }
};

TEST_F(LoginTest, StartsAsCashierAndListsActiveCashiersByName) {
    const auto zed = store().createCashier("Zed", "1111");
    const auto amy = store().createCashier("Amy", "2222");
    ASSERT_TRUE(zed && amy);
    // Zed is made inactive, so only Amy and the seeded Cashier show. They are listed by name, not
    // in creation order.
    store().setCashierActive(*zed->id, false);

    LoginScreen screen;
    // The list is loaded after construction, so the flag is still set until settle runs the load.
    EXPECT_TRUE(screen.isLoadingCashiers());
    settle();
    EXPECT_FALSE(screen.isLoadingCashiers());
    EXPECT_EQ(screen.role(), "CASHIER");
    EXPECT_EQ(chipNames(screen), (QStringList{"Amy", "Cashier"}));
    EXPECT_NE(screen.findChild<QLabel*>("whoCaption"), nullptr);
}

TEST_F(LoginTest, WithoutActiveCashiersShowsTheNoteAndAsksForAName) {
    store().setCashierActive(seededCashierId(), false);
    LoginScreen screen;
    settle();
    auto* note = screen.findChild<QLabel*>("noCashiersNote");
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->text(), "No cashier accounts yet — ask your admin to add one in Settings.");
    EXPECT_TRUE(chipNames(screen).isEmpty());
    // A correct cashier PIN with no chip chosen is still refused. Unlike an incorrect PIN, the
    // field keeps its text.
    typePin(screen, kestrava::build::kDefaultCashierPin);
    screen.signIn();
    EXPECT_EQ(screen.errorText(), "Tap your name first");
    EXPECT_EQ(pinField(screen)->text(), kestrava::build::kDefaultCashierPin);  // left as it was
}

// A very long name is cut in its chip; every chip stays inside the column, above the PIN.
TEST_F(LoginTest, LongCashierNamesAreCutAndKeepTheChipsAboveThePin) {
    const QString longName =
        QStringLiteral("Bartholomew Tendai Chiwenga-Mutasa of Eastern Highlands Stores");
    // Guards the premise that this name is long enough to be cut in a 1024-wide window.
    ASSERT_EQ(longName.size(), 62);
    ASSERT_TRUE(store().createCashier(longName, "2222"));
    ASSERT_TRUE(store().createCashier("Amy", "3333"));
    LoginScreen screen;
    screen.resize(1024, 600);
    // The screen is shown so the layout assigns the real geometry that the checks below read.
    screen.show();
    settle();
    // The PIN field's parent is taken as the column that every chip must fit inside.
    QWidget* column = pinField(screen)->parentWidget();
    const QRect columnRect(column->mapTo(&screen, QPoint(0, 0)), column->size());
    const int pinTop = pinField(screen)->mapTo(&screen, QPoint(0, 0)).y();
    const auto chips = screen.findChildren<ChipButton*>();
    // The three chips are the seeded Cashier, the long name and Amy.
    ASSERT_EQ(chips.size(), 3);
    for (ChipButton* chip : chips) {
        const QRect r(chip->mapTo(&screen, QPoint(0, 0)), chip->size());
        EXPECT_TRUE(columnRect.contains(r)) << chip->accessibleName().toStdString();
        // QRect::bottom() is top + height - 1, so EXPECT_LT requires each chip to end strictly
        // above the PIN field's first row.
        EXPECT_LT(r.bottom(), pinTop) << chip->accessibleName().toStdString();
    }
    ChipButton* cut = nullptr;
    for (ChipButton* chip : chips)
        if (chip->accessibleName() == longName) cut = chip;
    ASSERT_NE(cut, nullptr);
    // The visible text is cut and ends in U+2026, while the full name stays in the tooltip and in
    // accessibleName, by which the chip was found.
    EXPECT_TRUE(cut->text().endsWith(QChar(0x2026)));
    EXPECT_EQ(cut->toolTip(), longName);
}

TEST_F(LoginTest, EmptyOrBlankPinAsksForIt) {
    LoginScreen screen;
    settle();
    QTest::mouseClick(chipFor(screen, seededCashierId()), Qt::LeftButton);
    // Both the empty string and two spaces count as no PIN. The field keeps exactly what was
    // typed, and no sign-in starts.
    for (const QString& pin : {QString(), QStringLiteral("  ")}) {
        typePin(screen, pin);
        screen.signIn();
        EXPECT_EQ(screen.errorText(), "Enter PIN") << pin.toStdString();
        EXPECT_EQ(pinField(screen)->text(), pin);
        EXPECT_FALSE(screen.isSigningIn());
    }
}

// One wrong-PIN scenario: admin picks the role segment, otherwise the seeded cashier's chip is
// tapped. The pin is read as Latin-1.
struct WrongPinCase {
    const char* name;
    bool admin;
    const char* pin;
};
// Test names and failure messages show the case, not its bytes.
void PrintTo(const WrongPinCase& c, std::ostream* os) { *os << c.name; }

// Combines the LoginTest helpers with gtest's value parameters.
class WrongPinTest : public LoginTest, public ::testing::WithParamInterface<WrongPinCase> {};

TEST_P(WrongPinTest, IsRefusedAndEmptiesTheField) {
    const WrongPinCase c = GetParam();
    LoginScreen screen;
    QSignalSpy signedIn(&screen, &LoginScreen::signedIn);
    settle();
    if (c.admin) {
        // segment1 switches the role to ADMIN, as RoleSwitchClearsSelectionPinAndError shows.
        // Admin sign-in needs no chip.
        QTest::mouseClick(screen.findChild<QPushButton*>("segment1"), Qt::LeftButton);
    } else {
        QTest::mouseClick(chipFor(screen, seededCashierId()), Qt::LeftButton);
    }
    typePin(screen, QString::fromLatin1(c.pin));
    // Return in the PIN field starts sign-in like the button does. The check is queued, so the
    // screen reads as busy with the button disabled until settle delivers the result.
    QTest::keyClick(pinField(screen), Qt::Key_Return);
    EXPECT_TRUE(screen.isSigningIn());
    EXPECT_FALSE(screen.findChild<QPushButton*>("signInButton")->isEnabled());
    settle();
    EXPECT_FALSE(screen.isSigningIn());
    EXPECT_TRUE(screen.findChild<QPushButton*>("signInButton")->isEnabled());
    EXPECT_EQ(screen.errorText(), "Incorrect PIN");
    EXPECT_TRUE(pinField(screen)->text().isEmpty());
    EXPECT_EQ(signedIn.count(), 0);
}

// Each role's default PIN must fail for the other role, and plain wrong digits and letters must
// fail too.
INSTANTIATE_TEST_SUITE_P(
    Login, WrongPinTest,
    ::testing::Values(WrongPinCase{"CashierWrongDigits", false, "0000"},
                      WrongPinCase{"CashierGivesAdminPin", false, kestrava::build::kDefaultAdminPin},
                      WrongPinCase{"AdminGivesCashierPin", true, kestrava::build::kDefaultCashierPin},
                      WrongPinCase{"AdminLetters", true, "abcd"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LoginTest, PinFieldIsMaskedAndLimitedToFourCharacters) {
    LoginScreen screen;
    settle();
    QLineEdit* pin = pinField(screen);
    EXPECT_EQ(pin->echoMode(), QLineEdit::Password);
    EXPECT_EQ(pin->placeholderText(), "••••");
    // Of six typed digits only the first four are kept.
    QTest::keyClicks(pin, "123456");
    EXPECT_EQ(pin->text(), "1234");
}

TEST_F(LoginTest, RoleSwitchClearsSelectionPinAndError) {
    LoginScreen screen;
    settle();
    const std::int64_t id = seededCashierId();
    QTest::mouseClick(chipFor(screen, id), Qt::LeftButton);
    EXPECT_TRUE(chipFor(screen, id)->isChecked());
    typePin(screen, "0000");
    screen.signIn();
    settle();
    // Typing after the failure leaves the error in place, so the clearing checked below comes from
    // the role switch alone.
    typePin(screen, "12");
    ASSERT_EQ(screen.errorText(), "Incorrect PIN");

    QTest::mouseClick(screen.findChild<QPushButton*>("segment1"), Qt::LeftButton);
    EXPECT_EQ(screen.role(), "ADMIN");
    EXPECT_TRUE(screen.findChild<QWidget*>("cashierPicker")->isHidden());
    QTest::mouseClick(screen.findChild<QPushButton*>("segment0"), Qt::LeftButton);
    EXPECT_EQ(screen.role(), "CASHIER");
    // Returning to the cashier role does not restore the chip that was chosen before.
    EXPECT_FALSE(screen.selectedCashier().has_value());
    EXPECT_FALSE(chipFor(screen, id)->isChecked());
    EXPECT_TRUE(pinField(screen)->text().isEmpty());
    EXPECT_TRUE(screen.errorText().isEmpty());
}

TEST_F(LoginTest, TappingACashierClearsTheErrorButKeepsThePin) {
    LoginScreen screen;
    settle();
    // No chip has been tapped, so signIn stops at the missing name.
    typePin(screen, "12");
    screen.signIn();
    ASSERT_EQ(screen.errorText(), "Tap your name first");
    QTest::mouseClick(chipFor(screen, seededCashierId()), Qt::LeftButton);
    EXPECT_TRUE(screen.errorText().isEmpty());
    EXPECT_EQ(pinField(screen)->text(), "12");
}

TEST_F(LoginTest, PinWithBlanksAroundItIsCheckedWithoutThem) {
    // A two-digit PIN is accepted at creation. " 77 " still fits the four-character field, and
    // sign-in succeeds only if the blanks are dropped before checking.
    const auto shortPin = store().createCashier("Bea", "77");
    ASSERT_TRUE(shortPin);
    LoginScreen screen;
    QSignalSpy signedIn(&screen, &LoginScreen::signedIn);
    settle();
    QTest::mouseClick(chipFor(screen, *shortPin->id), Qt::LeftButton);
    typePin(screen, " 77 ");
    screen.signIn();
    settle();
    // On failure the screen's error text is printed to explain why no signal came.
    ASSERT_EQ(signedIn.count(), 1) << screen.errorText().toStdString();
    // The signal's second argument carries the signed-in user's id.
    EXPECT_EQ(signedIn.at(0).at(1).toLongLong(), *shortPin->id);
}

class AppSignInTest : public LoginTest {
protected:
    void SetUp() override {
        LoginTest::SetUp();
        // Runs after the base SetUp so the database already exists when the shop details and admin
        // PIN are saved.
        markShopSetUp();
    }
    // Yields null as soon as the root screen is no longer a LoginScreen.
    LoginScreen* login(KestravaApp& app) { return qobject_cast<LoginScreen*>(app.rootScreen()); }
};

TEST_F(AppSignInTest, AdminSignInReplacesTheScreenWithTheAdminHome) {
    KestravaApp app;
    EXPECT_EQ(app.windowTitle(), "kestrava");
    LoginScreen* screen = login(app);
    ASSERT_NE(screen, nullptr);
    settle();
    QTest::mouseClick(screen->findChild<QPushButton*>("segment1"), Qt::LeftButton);
    typePin(*screen, kOwnAdminPin);
    QTest::keyClick(pinField(*screen), Qt::Key_Return);
    settle();
    auto* home = qobject_cast<AdminHomeScreen*>(app.rootScreen());
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(app.screenCount(), 1);  // the sign-in screen is not kept underneath
    // The expected id is found by verifying the same PIN against the store.
    EXPECT_EQ(home->userId(), *store().verifyPin(kOwnAdminPin)->id);
    EXPECT_TRUE(app.findChildren<LoginScreen*>().isEmpty());
}

TEST_F(AppSignInTest, CashierSignInOpensTheCashierHomeAndLogOutStartsAfresh) {
    KestravaApp app;
    settle();
    LoginScreen* screen = login(app);
    const std::int64_t id = seededCashierId();
    QTest::mouseClick(chipFor(*screen, id), Qt::LeftButton);
    typePin(*screen, kestrava::build::kDefaultCashierPin);
    QTest::mouseClick(screen->findChild<QPushButton*>("signInButton"), Qt::LeftButton);
    settle();
    auto* home = qobject_cast<CashierHomeScreen*>(app.rootScreen());
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->userId(), id);

    // A cashier added meanwhile shows up on the new sign-in screen.
    ASSERT_TRUE(store().createCashier("Amy", "4321"));
    // Signs out from the POS tab. After settle a new LoginScreen replaces the home and reloads the
    // cashiers, which is how Amy, created while the home was open, appears.
    signOut(home->tabScreen(0));
    settle();
    LoginScreen* fresh = login(app);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(app.screenCount(), 1);
    EXPECT_TRUE(app.findChildren<HomeScreen*>().isEmpty());
    EXPECT_EQ(fresh->role(), "CASHIER");
    EXPECT_FALSE(fresh->selectedCashier().has_value());
    EXPECT_TRUE(pinField(*fresh)->text().isEmpty());
    EXPECT_TRUE(fresh->errorText().isEmpty());
    EXPECT_EQ(chipNames(*fresh), (QStringList{"Amy", "Cashier"}));
}

TEST_F(AppSignInTest, ButtonsFieldsAndTabsHaveAccessibleNames) {
    KestravaApp app;
    settle();
    // Gathers "ClassName#objectName" for every button or line edit under root that has neither an
    // accessible name nor non-blank button text.
    auto unnamed = [](QWidget& root) {
        QStringList missing;
        for (QWidget* w : root.findChildren<QWidget*>()) {
            // Assistive tools read a button's visible text when it has no accessible name;
            // Qt's own clear button inside a line edit is named by Qt.
            auto* button = qobject_cast<QAbstractButton*>(w);
            const bool interactive = button || qobject_cast<QLineEdit*>(w);
            const bool named = !w->accessibleName().isEmpty() ||
                               (button && !button->text().trimmed().isEmpty()) ||
                               w->inherits("QLineEditIconButton");
            if (interactive && !named)
                missing << w->metaObject()->className() + QStringLiteral("#") + w->objectName();
        }
        return missing;
    };
    EXPECT_EQ(unnamed(app), QStringList());
    EXPECT_EQ(pinField(*login(app))->accessibleName(), "PIN");

    // Opens the admin home directly, without a sign-in, so the same check can run on its widgets.
    app.showHome("ADMIN", 1);
    settle();
    EXPECT_EQ(unnamed(app), QStringList());
    auto* home = qobject_cast<HomeScreen*>(app.rootScreen());
    ASSERT_NE(home, nullptr);
    QStringList labels;
    for (int i = 0; i < home->tabCount(); ++i) labels << home->tabButton(i)->accessibleName();
    EXPECT_EQ(labels, (QStringList{"POS", "Products", "Rates", "Expenses", "Insights"}));
}

}  // namespace
}  // namespace kestrava::test
