/*
 * Checks the admin and cashier home shells: which tabs they build, which tabs reload when tapped,
 * that a tab keeps its state across switches, and that the default factories give the real
 * screens. It also checks the About screen's version line, the snackbar and the entry point's
 * argument handling. The tests hand each home a factory of CountingScreen tabs, so loadCounts can
 * read how many times each tab's loadData ran, in tab order. The fixture tests run on
 * ShellFixture's fresh database and fake platform, which is where the "1.2.0" version comes from.
 */
#include "shell_support.h"

#include "app/screens/signin/about_screen.h"
#include "app/screens/reports/admin_analytics_screen.h"
#include "app/screens/ledgers/admin_expenses_screen.h"
#include "app/screens/catalogue/admin_products_screen.h"
#include "app/screens/catalogue/cashier_stock_screen.h"
#include "app/screens/settings/admin_rates_screen.h"
#include "app/screens/till/cashier_pos_screen.h"
#include "app/shell/admin_home_screen.h"
#include "app/shell/cashier_home_screen.h"
#include "app/shell/entry.h"
#include "app/ui/snackbar.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace kestrava::test {
namespace {

// A tab that counts its reloads and has a field whose text must survive tab switches.
class CountingScreen : public Screen {
public:
    // The field is a child of the screen, so its text lives exactly as long as the tab object
    // does.
    CountingScreen() { field = new QLineEdit(this); }
    void loadData() override { ++loads; }
    int loads = 0;
    QLineEdit* field;
};

TabFactory countingFactory() {
    // Both arguments are ignored, so every tab, whatever its index or user, is a fresh
    // CountingScreen.
    return [](int, std::int64_t) -> Screen* { return new CountingScreen; };
}

QList<int> loadCounts(const HomeScreen& home) {
    QList<int> counts;
    for (int i = 0; i < home.tabCount(); ++i)
        counts << static_cast<CountingScreen*>(home.tabScreen(i))->loads;
    return counts;
}

using HomeTest = ShellFixture;

TEST_F(HomeTest, AdminTabsAreBuiltOnceLoadedOnceAndReloadedOnSelectExceptRates) {
    // Building the home loads each of its five tabs once and selects tab 0, hence the starting {1,
    // 1, 1, 1, 1}.
    AdminHomeScreen home(7, countingFactory());
    EXPECT_EQ(home.userId(), 7);
    EXPECT_EQ(home.currentIndex(), 0);
    EXPECT_EQ(loadCounts(home), (QList<int>{1, 1, 1, 1, 1}));

    // Each tap: which tab, and the counts afterwards.
    const QList<std::pair<int, QList<int>>> taps = {
        {2, {1, 1, 1, 1, 1}},  // Rates keeps its data
        {4, {1, 1, 1, 1, 2}},  // Insights reloads
        {1, {1, 2, 1, 1, 2}},
        {3, {1, 2, 1, 2, 2}},
        {0, {2, 2, 1, 2, 2}},
        {0, {3, 2, 1, 2, 2}},  // tapping the shown tab reloads it too
        {2, {3, 2, 1, 2, 2}},
    };
    // Counts add up across taps. The tap on 4 moves Insights from 1 to 2, and the second tap on 0
    // moves POS from 2 to 3 though it is already shown. Rates, tab 2, stays at 1 through both of
    // its taps.
    for (const auto& [index, expected] : taps) {
        QTest::mouseClick(home.tabButton(index), Qt::LeftButton);
        EXPECT_EQ(home.currentIndex(), index);
        EXPECT_TRUE(home.tabButton(index)->isChecked());
        EXPECT_EQ(loadCounts(home), expected) << "after tab " << index;
    }
}

TEST_F(HomeTest, CashierAboutTabIsNotReloaded) {
    CashierHomeScreen home(3, countingFactory());
    QStringList labels;
    for (int i = 0; i < home.tabCount(); ++i) labels << home.tabButton(i)->text();
    EXPECT_EQ(labels, (QStringList{"POS", "Stock", "About"}));
    // The taps go About, Stock, POS, About. Stock and POS each gain one load on top of their first
    // one, and About gains none, which gives {2, 2, 1}.
    for (int index : {2, 1, 0, 2}) QTest::mouseClick(home.tabButton(index), Qt::LeftButton);
    EXPECT_EQ(loadCounts(home), (QList<int>{2, 2, 1}));
}

TEST_F(HomeTest, ReturningToATabShowsItAsItWasLeft) {
    AdminHomeScreen home(1, countingFactory());
    // The pointer is taken before any switch, so the check after the round trip proves the same
    // object is shown and was not rebuilt.
    auto* products = static_cast<CountingScreen*>(home.tabScreen(1));
    QTest::mouseClick(home.tabButton(1), Qt::LeftButton);
    QTest::keyClicks(products->field, "rice");
    QTest::mouseClick(home.tabButton(4), Qt::LeftButton);
    QTest::mouseClick(home.tabButton(1), Qt::LeftButton);
    EXPECT_EQ(home.tabScreen(1), products);
    EXPECT_EQ(products->field->text(), "rice");
}

TEST_F(HomeTest, DefaultTabsAreTheRealScreens) {
    AdminHomeScreen admin(1);
    EXPECT_NE(qobject_cast<CashierPosScreen*>(admin.tabScreen(0)), nullptr);
    EXPECT_NE(qobject_cast<AdminProductsScreen*>(admin.tabScreen(1)), nullptr);
    EXPECT_NE(qobject_cast<AdminRatesScreen*>(admin.tabScreen(2)), nullptr);
    EXPECT_NE(qobject_cast<AdminExpensesScreen*>(admin.tabScreen(3)), nullptr);
    EXPECT_NE(qobject_cast<AdminAnalyticsScreen*>(admin.tabScreen(4)), nullptr);
    CashierHomeScreen cashier(2);
    EXPECT_NE(qobject_cast<CashierStockScreen*>(cashier.tabScreen(1)), nullptr);
    EXPECT_NE(qobject_cast<AboutScreen*>(cashier.tabScreen(2)), nullptr);
}

TEST_F(HomeTest, AboutShowsTheBuildVersionOnceKnown) {
    AboutScreen about;
    auto* line = about.findChild<QLabel*>("versionLine");
    ASSERT_NE(line, nullptr);
    about.loadData();
    // The placeholder is set at once by loadData. The real version arrives only after settle runs
    // the queued work.
    EXPECT_EQ(line->text(), "Version…");
    settle();
    EXPECT_EQ(line->text(), "Version 1.2.0");
    QStringList headings;
    // Headings are picked by their "role" property and compared in findChildren order.
    for (QLabel* l : about.findChildren<QLabel*>())
        if (l->property("role").toString() == "cardHeading") headings << l->text();
    EXPECT_EQ(headings, (QStringList{"The story behind the name", "Supported hardware", "Contact",
                                     "License & Disclaimer"}));
}

// Runs without the fixture because no database is involved.
TEST(ShellSnack, NewerMessageReplacesOlderAndExpires) {
    QWidget window;
    window.resize(800, 600);
    auto* child = new QWidget(&window);
    showSnack(child, "Saved", SnackKind::Success);
    EXPECT_EQ(currentSnackText(&window), "Saved");
    // The message is sent through the window and read through the child, and earlier the other way
    // round. Both routes reach one shared snackbar.
    showSnack(&window, "Import failed", SnackKind::Error, 30);
    EXPECT_EQ(currentSnackText(child), "Import failed");
    EXPECT_TRUE(waitFor([&] { return currentSnackText(child).isEmpty(); }, "the message to expire"));
    // After two messages only one widget named kestravaSnack exists, so a newer message takes the
    // older one's place instead of stacking.
    EXPECT_EQ(window.findChildren<QWidget*>("kestravaSnack").size(), 1);
}

TEST(ShellEntry, ArgumentsLeaveOutTheProgramName) {
    // argv[0] is the program name and is dropped. With argc 1 nothing is left, and the spaced and
    // non-ASCII arguments must arrive intact.
    const char* argv[] = {"kestrava", "--flag", "two words", "ünï"};
    EXPECT_EQ(entryArguments(4, argv), (QStringList{"--flag", "two words", "ünï"}));
    EXPECT_TRUE(entryArguments(1, argv).isEmpty());
    EXPECT_TRUE(sqliteLoads());
}

}  // namespace
}  // namespace kestrava::test
