#include <QScreen>

#include "TolvoStream/DisplayScreen.h"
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

} // namespace
