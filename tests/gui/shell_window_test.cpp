// The window opens inside the screen's free area, maximised when it cannot fit there or the
// screen is a small laptop's.
#include "shell_support.h"

#include "app/shell/entry.h"
#include "app/shell/kestrava_app.h"

#include <QGuiApplication>
#include <QScreen>

namespace kestrava::test {
namespace {

const QMargins kFrame(8, 40, 8, 8);
const QSize kWanted(kWindowWidth, kWindowHeight);
const QPoint kOrigin(kWindowX, kWindowY);

struct PlacementCase {
    const char* name;
    QRect available;
    bool maximised;
};

// Named in test lists by the case, not by its bytes.
void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }

class WindowPlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(WindowPlacementTest, TheWindowAndItsFrameStayInsideTheFreeArea) {
    const PlacementCase& c = GetParam();
    const WindowPlacement place = placeWindow(c.available, kOrigin, kWanted, kFrame);
    EXPECT_EQ(place.maximised, c.maximised);
    EXPECT_TRUE(c.available.contains(place.geometry.marginsAdded(kFrame)))
        << place.geometry.x() << "," << place.geometry.y() << " " << place.geometry.width() << "x"
        << place.geometry.height();
    if (!c.maximised) {
        EXPECT_EQ(place.geometry.size(), kWanted);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Screens, WindowPlacementTest,
    ::testing::Values(PlacementCase{"Netbook1024x600", QRect(0, 0, 1024, 600), true},
                      // Room for the window, but at this width the side menu's foot is cut.
                      PlacementCase{"Laptop1366x768", QRect(0, 0, 1366, 768), true},
                      PlacementCase{"Laptop1440x900WithTaskBar", QRect(0, 0, 1440, 860), false},
                      PlacementCase{"Laptop1366x768WithTaskBar", QRect(0, 0, 1366, 728), true},
                      PlacementCase{"FullHdWithTaskBar", QRect(0, 0, 1920, 1040), false},
                      PlacementCase{"PanelOnTheLeft", QRect(70, 0, 1850, 1080), false},
                      PlacementCase{"TallButNarrow", QRect(0, 0, 1200, 1900), true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WindowPlacement, RoomEnoughKeepsTheOrigin) {
    const WindowPlacement place = placeWindow(QRect(0, 0, 1920, 1040), kOrigin, kWanted, kFrame);
    EXPECT_EQ(place.geometry.topLeft(), kOrigin + QPoint(kFrame.left(), kFrame.top()));
}

// The real window on this test's screen, which is smaller than the window wanted.
class WindowOnScreenTest : public ShellFixture {};

TEST_F(WindowOnScreenTest, OpensMaximisedWithinTheScreenWhenItDoesNotFit) {
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QRect free = screen->availableGeometry();
    ASSERT_TRUE(free.width() < kWindowWidth + 16 || free.height() < kWindowHeight + 48)
        << "the test needs a screen smaller than the window wanted";
    KestravaApp window;
    window.placeOnScreen(kOrigin, kWanted);
    window.show();
    settle();
    EXPECT_TRUE(window.windowState() & Qt::WindowMaximized);
    EXPECT_TRUE(free.contains(window.geometry())) << window.width() << "x" << window.height()
                                                  << " on " << free.width() << "x" << free.height();
}

}  // namespace
}  // namespace kestrava::test
