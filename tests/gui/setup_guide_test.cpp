// The set-up guide on a new database, through its widgets, with the database checked after
// each step.
#include "app/utils/money.h"
#include "app/shell/first_start/setup_guide.h"
#include "app/screens/signin/login_screen.h"
#include "app/shell/admin_home_screen.h"
#include "app/shell/first_start/initial_pin_banner.h"
#include "app/shell/kestrava_app.h"
#include "app/services/demo_seed.h"
#include "build_config.h"
#include "gui/products_support.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace kestrava::test {
namespace {

// The build's initial PINs as Latin-1 strings. Tests check these still verify, or no longer do, to
// see whether a step wrote a new PIN.
const QString kAdminPin = QString::fromLatin1(build::kDefaultAdminPin);
const QString kCashierPin = QString::fromLatin1(build::kDefaultCashierPin);

// Drives the guide only through widgets found by object name, then reads store() to see what each
// step wrote. Each helper either clicks, types or reads a widget, and none of them changes the
// store directly.
class SetupGuideTest : public ShellFixture {
  protected:
    // Dereferences the administrator's id with no check, so it needs a database that already holds
    // an administrator with an id.
    std::int64_t adminId() { return *store().getAdminUser()->id; }
    // Takes the first cashier listed. On a new database this is the seeded one, whose PIN is
    // kCashierPin, as the skip test checks.
    std::int64_t cashierId() { return *store().getAllCashiers().first().id; }

    // What the administrator does at the sign-in screen.
    static void signInAsAdmin(KestravaApp& app, const QString& pin = kAdminPin) {
        // Settles first so the root screen is the sign-in screen before it is cast.
        settle();
        auto* login = qobject_cast<LoginScreen*>(app.rootScreen());
        ASSERT_NE(login, nullptr);
        // "segment1" is the role button the administrator sign-in uses. The cashier sign-in uses
        // "segment0" together with a name chip.
        QTest::mouseClick(login->findChild<QPushButton*>("segment1"), Qt::LeftButton);
        QTest::keyClicks(login->findChild<QLineEdit*>("pinField"), pin);
        // Return submits the PIN. The settle after it lets the shell replace its root screen
        // before the caller inspects it.
        QTest::keyClick(login->findChild<QLineEdit*>("pinField"), Qt::Key_Return);
        settle();
    }
    // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only compile in functions
    // returning void. A missing field is reported by name and null is returned.
    static QLineEdit* field(QWidget& w, const char* name) {
        auto* f = w.findChild<QLineEdit*>(name);
        EXPECT_NE(f, nullptr) << name;
        return f;
    }
    // Clears first so the typed text replaces what the step shows, for example a saved rate like
    // "18.45", instead of being appended to it.
    static void type(QWidget& w, const char* name, const QString& text) {
        QLineEdit* f = field(w, name);
        f->clear();
        QTest::keyClicks(f, text);
    }
    static void click(QWidget& w, const char* name) {
        auto* b = w.findChild<QPushButton*>(name);
        ASSERT_NE(b, nullptr) << name;
        // Requires a visible button only when the widget itself is visible. A guide built on its
        // own is never shown, and then every child reports not visible.
        ASSERT_TRUE(b->isVisible() || !w.isVisible()) << name;
        QTest::mouseClick(b, Qt::LeftButton);
        settle();
    }
    // Error labels are named after their field plus "Error", so "guideZarRate" looks up
    // "guideZarRateError". A missing label gives a placeholder that equals no expected message.
    static QString errorUnder(QWidget& w, const char* fieldName) {
        auto* label =
            w.findChild<QLabel*>(QString::fromLatin1(fieldName) + QStringLiteral("Error"));
        return label ? label->text() : QStringLiteral("<no error line>");
    }
    // Linear search of the stored rates. Returns -1 when the currency is absent, which is distinct
    // from the 1.0 that unwritten rates read in these tests.
    double rate(const char* currency) {
        for (const ExchangeRate& r : store().getRates())
            if (r.currency == QLatin1String(currency)) return r.rate;
        return -1;
    }
    // Uses isVisibleTo(&guide) so the check also works on a guide never shown. A hidden or missing
    // note reads as empty, meaning that step is not marked saved.
    static QString savedNote(QWidget& guide) {
        auto* note = guide.findChild<QLabel*>("guideSaved");
        return note && note->isVisibleTo(&guide) ? note->text() : QString();
    }
    // Searches the whole app for the banner. Empty text means no initial PIN is left; a missing
    // banner gives a placeholder.
    static QString bannerText(KestravaApp& app) {
        auto* banner = app.findChild<InitialPinBanner*>();
        return banner ? banner->text() : QStringLiteral("<no banner>");
    }
};

// Walks all four steps with Next. Each step's input is in the store right after its click, before
// the next step is shown. The name "  Mbare Hardware " is saved trimmed as "Mbare Hardware".
TEST_F(SetupGuideTest, OnANewDatabaseEachStepTakenIsWrittenWhenConfirmed) {
    KestravaApp app;
    app.resize(1024, 600);
    app.show();
    signInAsAdmin(app);
    auto* guide = qobject_cast<SetupGuide*>(app.rootScreen());
    ASSERT_NE(guide, nullptr) << "the guide opens before the home";
    // While the guide is open, no administrator home exists anywhere in the app, not merely off
    // screen.
    EXPECT_TRUE(app.findChildren<AdminHomeScreen*>().isEmpty());
    EXPECT_EQ(guide->findChild<QLabel*>("guideTitle")->text(), "Set up your shop");
    // Back is disabled on the first step, since no step comes before it.
    EXPECT_FALSE(guide->findChild<QPushButton*>("guideBack")->isEnabled());

    type(*guide, "guideBusinessName", "  Mbare Hardware ");
    type(*guide, "guideAddress", "14 Mbare Musika, Harare");
    type(*guide, "guidePhone", "+263 77 123 4567");
    click(*guide, "guideNext");
    const BusinessSettings saved = store().getBusinessSettings();
    EXPECT_EQ(saved.businessName, "Mbare Hardware");
    EXPECT_EQ(saved.address, "14 Mbare Musika, Harare");
    EXPECT_EQ(saved.phone, "+263 77 123 4567");
    ASSERT_EQ(guide->currentStep(), SetupGuide::Rates);

    // "26.80" is stored as the number 26.8, so the two are compared as doubles.
    type(*guide, "guideZarRate", "18.5");
    type(*guide, "guideZigRate", "26.80");
    click(*guide, "guideNext");
    EXPECT_DOUBLE_EQ(rate("ZAR"), 18.5);
    EXPECT_DOUBLE_EQ(rate("ZiG"), 26.8);
    ASSERT_EQ(guide->currentStep(), SetupGuide::AdminPin);
    // Skip is hidden here because the administrator PIN is the one step that cannot be skipped.
    EXPECT_FALSE(guide->findChild<QPushButton*>("guideSkip")->isVisible());

    type(*guide, "guideAdminPin", "2580");
    type(*guide, "guideAdminPinAgain", "2580");
    click(*guide, "guideNext");
    // The new PIN verifies and the initial administrator PIN no longer does, so it was replaced
    // rather than added.
    EXPECT_TRUE(store().verifyPin("2580"));
    EXPECT_FALSE(store().verifyPin(kAdminPin));
    ASSERT_EQ(guide->currentStep(), SetupGuide::CashierPin);
    // The progress line reads "STEP n OF 4 · NAME". On the last step, Next is labelled Finish.
    EXPECT_EQ(guide->findChild<QLabel*>("guideProgress")->text(), "STEP 4 OF 4 · CASHIER PIN");
    EXPECT_EQ(guide->findChild<QPushButton*>("guideNext")->text(), "Finish");

    type(*guide, "guideCashierPin", "1357");
    type(*guide, "guideCashierPinAgain", "1357");
    // Finish writes the cashier's PIN and hands the shell to the administrator home under the same
    // administrator id.
    click(*guide, "guideNext");
    EXPECT_TRUE(store().verifyUserPin(cashierId(), "1357"));
    auto* home = qobject_cast<AdminHomeScreen*>(app.rootScreen());
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->userId(), adminId());
    EXPECT_EQ(bannerText(app), QString()) << "no initial PIN is left";
}

// A skipped step writes nothing. The typed name leaves the settings equal to a default
// BusinessSettings, and ZAR keeps 1.0.
TEST_F(SetupGuideTest, EveryStepButTheAdministratorPinCanBeSkipped) {
    KestravaApp app;
    app.resize(1280, 720);
    app.show();
    signInAsAdmin(app);
    auto* guide = qobject_cast<SetupGuide*>(app.rootScreen());
    ASSERT_NE(guide, nullptr);

    type(*guide, "guideBusinessName", "Not kept");
    click(*guide, "guideSkip");
    EXPECT_EQ(store().getBusinessSettings(), BusinessSettings{});
    type(*guide, "guideZarRate", "18.5");
    click(*guide, "guideSkip");
    EXPECT_DOUBLE_EQ(rate("ZAR"), 1.0);
    ASSERT_EQ(guide->currentStep(), SetupGuide::AdminPin);
    // Calls skip() directly because the button is hidden on this step. The step still does not
    // move.
    guide->skip();
    EXPECT_EQ(guide->currentStep(), SetupGuide::AdminPin);

    type(*guide, "guideAdminPin", "2580");
    type(*guide, "guideAdminPinAgain", "2580");
    click(*guide, "guideNext");
    // Skipping the cashier step keeps the seeded PIN, so the banner names Cashier as still using
    // its initial PIN.
    click(*guide, "guideSkip");
    EXPECT_TRUE(store().verifyUserPin(cashierId(), kCashierPin));
    ASSERT_NE(qobject_cast<AdminHomeScreen*>(app.rootScreen()), nullptr);
    EXPECT_EQ(bannerText(app),
              "The initial PIN of Cashier is still in use — change it in Settings");
}

// Uses a guide built on its own and never shown. Two skip() calls reach the administrator PIN
// step, and next() confirms it.
TEST_F(SetupGuideTest, TheSeededCashierCanBeSwitchedOffInstead) {
    SetupGuide guide(adminId());
    QSignalSpy finished(&guide, &SetupGuide::finished);
    settle();
    guide.skip();
    guide.skip();
    type(guide, "guideAdminPin", "2580");
    type(guide, "guideAdminPinAgain", "2580");
    guide.next();
    ASSERT_EQ(guide.currentStep(), SetupGuide::CashierPin);

    // The administrator's new PIN is taken; the cashier's initial one is no PIN of its own.
    for (const QString& pin : {QStringLiteral("2580"), kCashierPin}) {
        type(guide, "guideCashierPin", pin);
        guide.next();
        EXPECT_EQ(guide.currentStep(), SetupGuide::CashierPin);
        EXPECT_FALSE(errorUnder(guide, "guideCashierPin").isEmpty()) << pin.toStdString();
    }
    EXPECT_TRUE(store().verifyUserPin(cashierId(), kCashierPin));

    // The deactivate button switches the cashier off and ends the guide, emitting finished exactly
    // once.
    auto* off = guide.findChild<QPushButton*>("guideDeactivateCashier");
    EXPECT_EQ(off->text(), "Deactivate Cashier");
    QTest::mouseClick(off, Qt::LeftButton);
    EXPECT_FALSE(store().getAllCashiers().first().active);
    EXPECT_EQ(finished.count(), 1);
}

// One refused administrator PIN: the PIN and its repeat as typed, the field whose error line shows
// the message, and the expected text.
struct AdminPinCase {
    const char* name;
    const char* pin;
    const char* again;
    const char* errorField;
    const char* error;
};
// Prints only the case name, so gtest output names the case instead of dumping the struct's bytes.
void PrintTo(const AdminPinCase& c, std::ostream* os) {
    *os << c.name;
}

class GuideAdminPinTest : public SetupGuideTest,
                          public ::testing::WithParamInterface<AdminPinCase> {};

// An inactive cashier "Former" with PIN 4321 is created first, so the last case shows that an
// inactive account's PIN still counts as in use. Each case leaves the step open and keeps the
// initial administrator PIN.
TEST_P(GuideAdminPinTest, IsRefusedAndTheStepStays) {
    const AdminPinCase c = GetParam();
    const auto former = store().createCashier("Former", "4321");
    ASSERT_TRUE(former);
    store().setCashierActive(*former->id, false);
    SetupGuide guide(adminId());
    settle();
    guide.skip();
    guide.skip();
    type(guide, "guideAdminPin", QString::fromLatin1(c.pin));
    type(guide, "guideAdminPinAgain", QString::fromLatin1(c.again));
    guide.next();
    EXPECT_EQ(guide.currentStep(), SetupGuide::AdminPin);
    EXPECT_EQ(errorUnder(guide, c.errorField), c.error);
    EXPECT_TRUE(store().verifyPin(kAdminPin)) << "nothing written";
}

// Each instance is named by its name field. Only the mismatch case puts its error under the repeat
// field; all the others put it under the first field.
INSTANTIATE_TEST_SUITE_P(
    SetupGuide, GuideAdminPinTest,
    ::testing::Values(
        AdminPinCase{"ThreeDigits", "123", "123", "guideAdminPin", "Enter exactly 4 digits"},
        AdminPinCase{"Letters", "12a4", "12a4", "guideAdminPin", "Enter exactly 4 digits"},
        AdminPinCase{"TheInitialOneAgain", build::kDefaultAdminPin, build::kDefaultAdminPin,
                     "guideAdminPin", "Choose a PIN other than the initial one"},
        AdminPinCase{"TheTwoDiffer", "2580", "2590", "guideAdminPinAgain", "The two PINs differ"},
        AdminPinCase{"ADeactivatedCashiers", "4321", "4321", "guideAdminPin",
                     "That PIN is already in use by another account"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each bad ZAR value is paired with a valid ZiG. The error must equal checkRateInput's message for
// that value, so the guide refuses exactly what that check refuses, "1" included.
TEST_F(SetupGuideTest, ARateTheRatesScreenWouldRefuseKeepsTheStepOpen) {
    SetupGuide guide(adminId());
    settle();
    guide.skip();
    for (const char* bad : {"0", "-3", "abc", "inf", "1"}) {
        type(guide, "guideZarRate", QString::fromLatin1(bad));
        type(guide, "guideZigRate", "26.80");
        guide.next();
        EXPECT_EQ(guide.currentStep(), SetupGuide::Rates) << bad;
        EXPECT_EQ(errorUnder(guide, "guideZarRate"), checkRateInput("ZAR", bad).error) << bad;
        EXPECT_FALSE(errorUnder(guide, "guideZarRate").isEmpty()) << bad;
    }
    // Both rates stay at 1.0, so a refused step writes neither rate, not even the valid one.
    EXPECT_DOUBLE_EQ(rate("ZAR"), 1.0);
    EXPECT_DOUBLE_EQ(rate("ZiG"), 1.0) << "neither rate is written while one is wrong";
}

// setActiveWindow makes focusWidget report real focus. Return in a field acts as Next and moves
// focus to the next step's first field. Alt+Left acts as Back and shows the name already typed.
TEST_F(SetupGuideTest, EnterGoesOnAndAltLeftGoesBack) {
    KestravaApp app;
    app.resize(1024, 600);
    app.show();
    QApplication::setActiveWindow(&app);
    signInAsAdmin(app);
    auto* guide = qobject_cast<SetupGuide*>(app.rootScreen());
    ASSERT_NE(guide, nullptr);
    ASSERT_EQ(app.focusWidget(), field(*guide, "guideBusinessName"));
    QTest::keyClicks(app.focusWidget(), "Kiosk");
    QTest::keyClick(app.focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_EQ(guide->currentStep(), SetupGuide::Rates);
    EXPECT_EQ(store().getBusinessSettings().businessName, "Kiosk");
    EXPECT_EQ(app.focusWidget(), field(*guide, "guideZarRate"));
    QTest::keyClick(app.focusWidget(), Qt::Key_Left, Qt::AltModifier);
    settle();
    EXPECT_EQ(guide->currentStep(), SetupGuide::ShopDetails);
    EXPECT_EQ(field(*guide, "guideBusinessName")->text(), "Kiosk");
}

// After markShopSetUp, signing in with the administrator's own PIN opens the home directly. The
// app is never shown here.
TEST_F(SetupGuideTest, AShopWhoseAdministratorHasOwnPinGoesStraightHome) {
    markShopSetUp();
    KestravaApp app;
    signInAsAdmin(app, QString::fromLatin1(kOwnAdminPin));
    EXPECT_NE(qobject_cast<AdminHomeScreen*>(app.rootScreen()), nullptr);
}

// Leaving after the first step, by the guide's "Sign out" or by closing the window, does not
// skip the rest: the next administrator sign-in opens the guide where it was left, and the
// step behind it says it was saved.
class GuideReturnTest : public SetupGuideTest, public ::testing::WithParamInterface<bool> {};

// The parameter chooses how the session ends. When the window is closed, a new KestravaApp
// replaces the old one, so the guide must resume from the store rather than from the old widgets.
// The Rates step has no saved note, while ShopDetails has one.
TEST_P(GuideReturnTest, ComesBackAtTheFirstStepNotDone) {
    const bool closeTheWindow = GetParam();
    auto app = std::make_unique<KestravaApp>();
    app->resize(1024, 600);
    app->show();
    signInAsAdmin(*app);
    auto* guide = qobject_cast<SetupGuide*>(app->rootScreen());
    ASSERT_NE(guide, nullptr);
    type(*guide, "guideBusinessName", "Mbare Hardware");
    click(*guide, "guideNext");
    ASSERT_EQ(guide->currentStep(), SetupGuide::Rates);
    if (closeTheWindow) {
        app->close();
        app = std::make_unique<KestravaApp>();
        app->resize(1024, 600);
        app->show();
    } else {
        click(*guide, "guideSignOut");
    }
    settle();

    signInAsAdmin(*app);
    guide = qobject_cast<SetupGuide*>(app->rootScreen());
    ASSERT_NE(guide, nullptr) << "the guide returns while the initial PIN is in use";
    EXPECT_EQ(guide->currentStep(), SetupGuide::Rates);
    EXPECT_EQ(savedNote(*guide), QString());
    EXPECT_EQ(guide->findChild<QLabel*>("guideProgress")->text(), "STEP 2 OF 4 · EXCHANGE RATES");
    click(*guide, "guideBack");
    EXPECT_EQ(guide->currentStep(), SetupGuide::ShopDetails);
    EXPECT_TRUE(savedNote(*guide).startsWith("Saved.")) << savedNote(*guide).toStdString();
    EXPECT_EQ(field(*guide, "guideBusinessName")->text(), "Mbare Hardware");
}

// Gives the two instances readable names instead of 0 and 1.
INSTANTIATE_TEST_SUITE_P(SetupGuide, GuideReturnTest, ::testing::Values(false, true),
                         [](const auto& info) {
                             return std::string(info.param ? "AfterTheWindowWasClosed"
                                                           : "AfterSignOut");
                         });

// The demo shop has its details and rates: its administrator is taken to the PIN, and going
// back shows those steps saved rather than asking for them again.
TEST_F(SetupGuideTest, TheDemoShopOpensAtThePinStepWithTheOthersSaved) {
    // After seeding, the demo administrator still has the initial PIN, so the guide opens. The
    // seeded ZAR rate of 18.45 is shown in the rate field.
    seedDemoShop(store(), 1'700'000'000'000);
    KestravaApp app;
    app.resize(1366, 768);
    app.show();
    signInAsAdmin(app);
    auto* guide = qobject_cast<SetupGuide*>(app.rootScreen());
    ASSERT_NE(guide, nullptr) << "the demo shop's administrator PIN is the printed one";
    EXPECT_EQ(guide->currentStep(), SetupGuide::AdminPin);
    EXPECT_TRUE(guide->findChild<QLabel*>("guideAdminIntro")->text().contains("Choose your own"));
    click(*guide, "guideBack");
    EXPECT_EQ(guide->currentStep(), SetupGuide::Rates);
    EXPECT_TRUE(savedNote(*guide).startsWith("Saved.")) << savedNote(*guide).toStdString();
    EXPECT_EQ(field(*guide, "guideZarRate")->text(), "18.45");
    // Confirmed again unchanged: no question, nothing different written.
    click(*guide, "guideNext");
    // No ModalSteps is set up for this Next, so the unchanged saved rate passes without a question
    // dialog.
    EXPECT_EQ(guide->currentStep(), SetupGuide::AdminPin);
    EXPECT_DOUBLE_EQ(rate("ZAR"), 18.45);
}

// After the PIN is saved, going back shows the saved intro and a visible Skip. Next with empty
// fields keeps the saved PIN rather than refusing.
TEST_F(SetupGuideTest, ASavedPinStepSaysSoAndLetsTheOwnerGoOnWithoutRetypingIt) {
    SetupGuide guide(adminId());
    QSignalSpy finished(&guide, &SetupGuide::finished);
    settle();
    guide.skip();
    guide.skip();
    type(guide, "guideAdminPin", "2580");
    type(guide, "guideAdminPinAgain", "2580");
    guide.next();
    ASSERT_EQ(guide.currentStep(), SetupGuide::CashierPin);

    guide.back();
    EXPECT_EQ(guide.currentStep(), SetupGuide::AdminPin);
    EXPECT_TRUE(guide.isSaved(SetupGuide::AdminPin));
    const QString intro = guide.findChild<QLabel*>("guideAdminIntro")->text();
    EXPECT_TRUE(intro.startsWith("Your own administrator PIN is saved")) << intro.toStdString();
    EXPECT_FALSE(intro.contains("Choose your own"));
    EXPECT_TRUE(guide.findChild<QPushButton*>("guideSkip")->isVisibleTo(&guide));
    guide.next();  // empty fields keep the PIN
    EXPECT_EQ(guide.currentStep(), SetupGuide::CashierPin);
    EXPECT_TRUE(store().verifyPin("2580"));

    // The cashier's new PIN is typed twice, like the administrator's.
    type(guide, "guideCashierPin", "1357");
    type(guide, "guideCashierPinAgain", "1375");
    guide.next();
    // A mismatched repeat is reported under the repeat field. finished stays at 0 until both
    // entries match.
    EXPECT_EQ(errorUnder(guide, "guideCashierPinAgain"), "The two PINs differ");
    EXPECT_TRUE(store().verifyUserPin(cashierId(), kCashierPin)) << "nothing written";
    EXPECT_EQ(finished.count(), 0);
    type(guide, "guideCashierPinAgain", "1357");
    guide.next();
    EXPECT_TRUE(store().verifyUserPin(cashierId(), "1357"));
    EXPECT_EQ(finished.count(), 1);
}

// A first rate ten times the example is asked about before it is written.
TEST_F(SetupGuideTest, AFirstRateFarFromTheExampleIsAskedAbout) {
    // A ModalSteps handler answers the rate question. Pressing "correctRate" keeps the step open
    // and writes nothing. On the second Next, "saveUnusualRate" writes 1850.
    SetupGuide guide(adminId());
    settle();
    guide.skip();
    type(guide, "guideZarRate", "1850");
    type(guide, "guideZigRate", "26.80");
    QStringList questions;
    ModalSteps correct({{"unusualRateDialog", [&](QDialog* d) {
                             questions << named<QLabel>(d, "unusualRateText")->text();
                             press(d, "correctRate");
                         }}});
    guide.next();
    EXPECT_TRUE(correct.done());
    EXPECT_EQ(guide.currentStep(), SetupGuide::Rates);
    EXPECT_DOUBLE_EQ(rate("ZAR"), 1.0);
    EXPECT_DOUBLE_EQ(rate("ZiG"), 1.0) << "neither rate is written while one is in question";

    ModalSteps meant({{"unusualRateDialog", [](QDialog* d) { press(d, "saveUnusualRate"); }}});
    guide.next();
    EXPECT_TRUE(meant.done());
    EXPECT_EQ(guide.currentStep(), SetupGuide::AdminPin);
    EXPECT_DOUBLE_EQ(rate("ZAR"), 1850.0);
    // Only the first dialog's text is recorded. It shows 1850 with two decimals next to the
    // example rate of 18.50.
    EXPECT_EQ(questions, QStringList{"ZAR 1850.00 per US dollar? No rate was set before, and the "
                                     "example rate is 18.50."});
}

// Joins the text of every label in the guide, so the wording is found whichever label holds it.
TEST_F(SetupGuideTest, TheFirstStepSaysWhereTheShopsNameIsPrinted) {
    SetupGuide guide(adminId());
    settle();
    QStringList notes;
    for (auto* label : guide.findChildren<QLabel*>()) notes << label->text();
    EXPECT_TRUE(notes.join('\n').contains("on printed and shared receipts"));
    EXPECT_FALSE(notes.join('\n').contains("top of every receipt"));
}

}  // namespace
}  // namespace kestrava::test
