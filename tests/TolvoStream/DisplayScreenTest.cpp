#include <QScreen>

#include "TolvoStream/screen/DisplayScreen.h"
#include "X11Fixture.h"

namespace {

TEST_F(X11Fixture, TheScreenOfADisplayIsTheOneShowingIt)
{
    const auto display = make(1280, 732);
    // The toolkit learns of the new monitor only from the event loop, which has not run yet.
    EXPECT_EQ(displayScreen::find(*display, *server), nullptr);

    const std::string name = monitorName(*display);
    ASSERT_TRUE(waitForScreens([&] { return screenNamed(name) != nullptr; }));
    QScreen *screen = displayScreen::find(*display, *server);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen, screenNamed(name));
    EXPECT_NE(screen, screenNamed("MAIN"));
}

// On X the toolkit keeps a resized monitor's screen at its old size: the frame of a window over
// the display follows the monitor on the X server.
TEST_F(X11Fixture, TheFrameOfADisplayFollowsItsMonitorThroughAResize)
{
    const auto display = make(1280, 732);
    const std::string name = monitorName(*display);
    ASSERT_TRUE(waitForScreens([&] { return screenNamed(name) != nullptr; }));
    QScreen *screen = screenNamed(name);
    const auto monitorRect = [&] {
        const XvfbDesktop::Rect rect = desktop.monitor(name).value().rect;
        return QRect(rect.x, rect.y, rect.width, rect.height);
    };
    EXPECT_EQ(displayScreen::frame(*screen, display->displayID(), *server), monitorRect());

    ASSERT_TRUE(display->resize(1000, 600));
    ASSERT_EQ(screenNamed(name), screen);
    EXPECT_EQ(displayScreen::frame(*screen, display->displayID(), *server), monitorRect());
}

} // namespace
