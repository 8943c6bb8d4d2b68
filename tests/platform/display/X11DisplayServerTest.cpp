#include <chrono>

#include <QCoreApplication>
#include <QEventLoop>
#include <QRect>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

#include "TolvoDisplayKit/Power.h"
#include "X11Fixture.h"
#include "platform/power/SysfsPowerSupplies.h"

using namespace std::chrono_literals;

namespace {

using Layout = XvfbDesktop::Layout;
using Rect = XvfbDesktop::Rect;

// Beside the main screen (1920 × 1080 pixels), one point being two pixels.
constexpr Rect besideMain{1920, 0, 2560, 1464};

// The name of a monitor that a run of this program left when it ended.
std::string leftByAnEndedRun()
{
    const pid_t ended = fork();
    if (ended == 0) {
        _exit(0);
    }
    waitpid(ended, nullptr, 0);
    return "PENDROWEL-" + std::to_string(ended) + "-1";
}

TEST_P(X11Desktop, ADisplayIsAMonitorAndAScreenBesideTheMainOne)
{
    const auto display = make(1280, 732);
    const std::string name = monitorName(*display);
    ASSERT_TRUE(name.starts_with("PENDROWEL-" + std::to_string(getpid()) + "-")) << name;

    const auto monitor = desktop.monitor(name);
    ASSERT_TRUE(monitor);
    EXPECT_EQ(monitor->rect, besideMain);
    EXPECT_EQ(monitor->widthMm, 330);
    EXPECT_EQ(monitor->heightMm, 189);
    EXPECT_EQ(server->bounds(display->displayID()), (RectF{960, 0, 1280, 732}));
    EXPECT_EQ(server->vendorNumber(display->displayID()), VirtualDisplay::vendor);
    EXPECT_EQ(server->screenName(server->mainDisplay()), desktop.mainName());
    EXPECT_TRUE(display->isExtended());

    ASSERT_TRUE(waitForScreens([&] { return screenNamed(name) != nullptr; }));
    EXPECT_EQ(screenNamed(name)->geometry(), QRect(1920, 0, 2560, 1464));
}

// A desktop may choose no primary screen; ours are no screens of the computer's own.
TEST_P(X11Desktop, WithoutAPrimaryTheMainDisplayIsARealScreen)
{
    desktop.forgetPrimary();
    const auto display = make(1280, 732);
    EXPECT_EQ(server->screenName(server->mainDisplay()), desktop.mainName());
}

TEST_P(X11Desktop, ResizeReshapesTheMonitorAndItsScreen)
{
    const auto display = make(1280, 732);
    const std::string name = monitorName(*display);
    ASSERT_TRUE(display->resize(1920, 1200));

    EXPECT_EQ(desktop.monitor(name)->rect, (Rect{1920, 0, 3840, 2400}));
    EXPECT_TRUE(waitForScreens([&] {
        const QScreen *screen = screenNamed(name);
        return screen && screen->geometry() == QRect(1920, 0, 3840, 2400);
    }));
}

TEST_P(X11Desktop, ReleaseRemovesTheMonitorAndItsScreen)
{
    const Rect rootBefore = desktop.root();
    auto display = make(1280, 732);
    const std::string name = monitorName(*display);
    ASSERT_TRUE(waitForScreens([&] { return screenNamed(name) != nullptr; }));

    display.reset();

    EXPECT_FALSE(desktop.monitor(name));
    EXPECT_EQ(desktop.root(), rootBefore);
    EXPECT_TRUE(waitForScreens([&] { return screenNamed(name) == nullptr; }));
}

TEST_P(X11Desktop, ADeletionByAnotherClientIsReportedOnTheMainThread)
{
    const auto display = make(1280, 732);
    QEventLoop loop;
    bool removed = false;
    bool onMain = false;
    display->setOnRemoved([&] {
        removed = true;
        onMain = QThread::currentThread() == QCoreApplication::instance()->thread();
        loop.quit();
    });

    desktop.deleteMonitor(monitorName(*display));
    QTimer::singleShot(10s, &loop, &QEventLoop::quit);
    loop.exec();

    EXPECT_TRUE(removed);
    EXPECT_TRUE(onMain);
    EXPECT_FALSE(display->isOnline());
    EXPECT_FALSE(display->resize(1000, 600));
}

// What the server does with the real pointer is the truth the answer must match: it keeps the
// pointer on its CRTCs.
TEST_P(X11Desktop, ThePointerCanReachWhatTheServerLetsItReach)
{
    const auto display = make(1280, 732);
    const RectF ours = server->bounds(display->displayID());
    const RectF main = server->bounds(server->mainDisplay());

    struct Place
    {
        const char *name;
        PointF point;
    };

    for (const Place &place : {Place{"main screen", {main.minX() + 50, main.minY() + 50}},
                               Place{"main screen's last pixel", {959.5, 539.5}},
                               Place{"our display", {ours.minX() + 100, ours.minY() + 100}}}) {
        server->warpPointer(place.point);
        const bool arrived = server->pointerLocation() == place.point;
        EXPECT_EQ(server->pointerCanReach(place.point), arrived) << place.name;
    }
    EXPECT_EQ(server->pointerCanReach({ours.minX() + 100, ours.minY() + 100}),
              pointerReachesOurDisplays());
}

TEST_P(X11Desktop, WarpAndCornerGuardMoveTheRealPointer)
{
    if (!pointerReachesOurDisplays()) {
        GTEST_SKIP() << "the pointer cannot go onto our display here";
    }
    const auto display = make(1280, 732);
    const RectF bounds = server->bounds(display->displayID());

    server->warpPointer({bounds.maxX() - 10, bounds.maxY() - 10});
    EXPECT_EQ(desktop.pointer(), (XvfbDesktop::Point{2 * 2230, 2 * 722}));
    EXPECT_EQ(server->pointerLocation(), (PointF{2230, 722}));

    ASSERT_TRUE(VirtualDisplay::movePointerOffCorners(*server, 80));
    EXPECT_EQ(desktop.pointer(), (XvfbDesktop::Point{2 * 2090, 2 * 582}));
}

TEST_P(X11Desktop, ResizeKeepsTheRealPointerAtItsPlace)
{
    if (!pointerReachesOurDisplays()) {
        GTEST_SKIP() << "the pointer cannot go onto our display here";
    }
    const auto display = make(1280, 732);
    desktop.warpPointer({1920 + 1280, 732}); // the middle
    ASSERT_TRUE(display->resize(640, 400));
    EXPECT_EQ(desktop.pointer(), (XvfbDesktop::Point{1920 + 640, 400}));
}

TEST_P(X11Desktop, StartUpRemovesMonitorsOfEndedRunsOnly)
{
    server.reset();
    const std::string crashed = leftByAnEndedRun();
    // The test runner that started us is another live instance's stand-in.
    const std::string live = "PENDROWEL-" + std::to_string(getppid()) + "-1";
    desktop.setMonitor(crashed, {1920, 0, 1280, 800});
    desktop.setMonitor(live, {3200, 0, 1280, 800});
    // Each run grew the framebuffer to hold its monitor.
    desktop.setRoot(std::max(desktop.root().width, 4480), desktop.root().height);
    const Rect rootBefore = desktop.root();

    const X11DisplayServer restarted;

    EXPECT_FALSE(desktop.monitor(crashed));
    EXPECT_TRUE(desktop.monitor(live));
    EXPECT_EQ(desktop.root(), rootBefore);
}

// An earlier build made room above the main screen for a parked display by moving everything
// else down; a run that crashed while parked left the layout so. The next start moves it back.
TEST_P(X11Desktop, StartUpUndoesTheShiftOfACrashedRun)
{
    server.reset();
    const Rect rootBefore = desktop.root();
    const std::vector<Rect> crtcsBefore = desktop.crtcs();
    const std::string crashed = leftByAnEndedRun();
    desktop.moveMain(0, 800);
    desktop.setMonitor(crashed, {1920, 0, 1280, 800});
    desktop.setRoot(std::max(desktop.root().width, 3200), std::max(desktop.root().height, 1880));
    desktop.warpPointer({100, 900});

    const X11DisplayServer restarted;

    EXPECT_FALSE(desktop.monitor(crashed));
    EXPECT_EQ(desktop.monitor(desktop.mainName())->rect, XvfbDesktop::mainRect);
    EXPECT_EQ(desktop.crtcs(), crtcsBefore);
    EXPECT_EQ(desktop.root(), rootBefore);
    EXPECT_EQ(desktop.pointer(), (XvfbDesktop::Point{100, 100})) << "still over the main screen";
}

// Parking never moves what belongs to others. X has no place above the main screen without
// moving everything else down, so the display stays at a free place beside the others.
TEST_P(X11Desktop, ParkingMovesNothingButOurDisplay)
{
    auto standby =
        std::make_unique<VirtualDisplay>(platform(), "Pendrowel Standby", 640, 400, 60.0, 900);
    const DisplayId main = server->mainDisplay();
    const Rect rootBefore = desktop.root();
    const std::vector<Rect> crtcsBefore = desktop.crtcs();

    standby->parkOutOfTheWay();

    EXPECT_EQ(server->screenName(main), desktop.mainName());
    EXPECT_EQ(server->bounds(main), (RectF{0, 0, 960, 540}));
    EXPECT_EQ(desktop.monitor(desktop.mainName())->rect, XvfbDesktop::mainRect);
    EXPECT_EQ(desktop.crtcs(), crtcsBefore);
    EXPECT_EQ(desktop.root(), rootBefore);
    EXPECT_EQ(server->bounds(standby->displayID()), (RectF{960, 0, 640, 400}));
    EXPECT_EQ(desktop.monitor(monitorName(*standby))->rect, (Rect{1920, 0, 1280, 800}));
    EXPECT_EQ(desktop.pointer(), (XvfbDesktop::Point{100, 100}));
}

TEST_P(X11Desktop, MakeExtendedMovesOurDisplayOutOfAMirror)
{
    const auto display = make(1280, 732);
    desktop.setMonitor("PROJECTOR", besideMain); // shows exactly what ours shows
    ASSERT_TRUE(display->isMirrored());
    ASSERT_FALSE(display->isExtended());

    display->makeExtended();

    EXPECT_FALSE(display->isMirrored());
    EXPECT_TRUE(display->isExtended());
    EXPECT_EQ(desktop.monitor(monitorName(*display))->rect, (Rect{4480, 0, 2560, 1464}));
    EXPECT_EQ(desktop.monitor("PROJECTOR")->rect, besideMain);
}

TEST_P(X11Desktop, OtherMonitorsAreTheOnesNeitherBuiltInNorOurs)
{
    const SysfsPowerSupplies supplies("/nonexistent");
    // Xvfb's one output is not built in, so the main screen is another monitor.
    EXPECT_TRUE(Power({supplies, {}, *server}).hasOtherMonitor());

    server.reset();
    X11DisplayServer::Options options;
    options.builtinConnectors = {"screen"};
    server = std::make_unique<X11DisplayServer>(options);
    const auto display = make(1280, 732);
    EXPECT_FALSE(Power({supplies, {}, *server}).hasOtherMonitor());
    desktop.setMonitor("PROJECTOR", {0, 1080, 1024, 768});
    EXPECT_TRUE(Power({supplies, {}, *server}).hasOtherMonitor());
}

INSTANTIATE_TEST_SUITE_P(X11DisplayServer,
                         X11Desktop,
                         testing::ValuesIn(desktopCases()),
                         CaseName());

// Desktops whose framebuffer is just the main screen, with or without a monitor a client set.
class X11SmallScreen : public X11Fixture, public testing::WithParamInterface<DesktopCase>
{
protected:
    X11SmallScreen()
        : X11Fixture(GetParam().layout)
    {}
};

TEST_P(X11SmallScreen, TheScreenGrowsForTheDisplayAndShrinksAfterIt)
{
    ASSERT_EQ(desktop.root(), XvfbDesktop::mainRect);
    auto display = make(1280, 732);
    EXPECT_EQ(desktop.root(), (Rect{0, 0, 1920 + 2560, 1464}));

    display.reset();

    EXPECT_EQ(desktop.root(), XvfbDesktop::mainRect);
}

// A desktop gives the framebuffer a new size when a monitor goes (or comes); that size, not the
// one at start-up, is what the framebuffer goes back to.
TEST_P(X11SmallScreen, TheScreenFollowsTheSizeTheDesktopGivesIt)
{
    server.reset();
    desktop.setRoot(2920, 1080); // a second monitor's space right of the main screen
    server = std::make_unique<X11DisplayServer>();
    auto display = make(640, 400);
    ASSERT_EQ(desktop.root(), (Rect{0, 0, 1920 + 1280, 1080}));

    desktop.setRoot(1920, 1080); // that monitor was unplugged
    display.reset();

    EXPECT_EQ(desktop.root(), XvfbDesktop::mainRect);
}

TEST_P(X11SmallScreen, ADisplayBeyondTheLargestScreenIsRefused)
{
    EXPECT_THROW(make(16000, 732), VirtualDisplay::Failure);
    EXPECT_EQ(desktop.root(), XvfbDesktop::mainRect);
}

INSTANTIATE_TEST_SUITE_P(X11DisplayServer,
                         X11SmallScreen,
                         testing::Values(DesktopCase{"MainMonitorSet", Layout::mainOnly},
                                         DesktopCase{"RealDesktop", Layout::realDesktop}),
                         CaseName());

} // namespace
