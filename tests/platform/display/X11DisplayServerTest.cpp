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

using Rect = XvfbDesktop::Rect;

// Beside MAIN (1920 × 1080 pixels), one point being two pixels.
constexpr Rect besideMain{1920, 0, 2560, 1464};

TEST_F(X11Fixture, ADisplayIsAMonitorAndAScreenBesideTheMainOne)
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
    EXPECT_TRUE(display->isExtended());

    ASSERT_TRUE(waitForScreens([&] { return screenNamed(name) != nullptr; }));
    EXPECT_EQ(screenNamed(name)->geometry(), QRect(1920, 0, 2560, 1464));
}

TEST_F(X11Fixture, ResizeReshapesTheMonitorAndItsScreen)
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

TEST_F(X11Fixture, ReleaseRemovesTheMonitorAndItsScreen)
{
    auto display = make(1280, 732);
    const std::string name = monitorName(*display);
    ASSERT_TRUE(waitForScreens([&] { return screenNamed(name) != nullptr; }));

    display.reset();

    EXPECT_FALSE(desktop.monitor(name));
    EXPECT_TRUE(waitForScreens([&] { return screenNamed(name) == nullptr; }));
}

TEST_F(X11Fixture, ADeletionByAnotherClientIsReportedOnTheMainThread)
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

TEST_F(X11Fixture, WarpAndCornerGuardMoveTheRealPointer)
{
    const auto display = make(1280, 732);
    const RectF bounds = server->bounds(display->displayID());

    server->warpPointer({bounds.maxX() - 10, bounds.maxY() - 10});
    EXPECT_EQ(desktop.pointer(), (XvfbDesktop::Point{2 * 2230, 2 * 722}));
    EXPECT_EQ(server->pointerLocation(), (PointF{2230, 722}));

    ASSERT_TRUE(VirtualDisplay::movePointerOffCorners(*server, 80));
    EXPECT_EQ(desktop.pointer(), (XvfbDesktop::Point{2 * 2090, 2 * 582}));
}

TEST_F(X11Fixture, ResizeKeepsTheRealPointerAtItsPlace)
{
    const auto display = make(1280, 732);
    desktop.warpPointer({1920 + 1280, 732}); // the middle
    ASSERT_TRUE(display->resize(640, 400));
    EXPECT_EQ(desktop.pointer(), (XvfbDesktop::Point{1920 + 640, 400}));
}

TEST(X11StartUp, RemovesMonitorsOfEndedRunsOnly)
{
    XvfbDesktop desktop;
    desktop.layOut(XvfbDesktop::Framebuffer::whole);
    const pid_t ended = fork();
    if (ended == 0) {
        _exit(0);
    }
    ASSERT_GT(ended, 0);
    waitpid(ended, nullptr, 0);
    const std::string crashed = "PENDROWEL-" + std::to_string(ended) + "-1";
    // The test runner that started us is another live instance's stand-in.
    const std::string live = "PENDROWEL-" + std::to_string(getppid()) + "-1";
    desktop.setMonitor(crashed, {1920, 0, 1280, 800});
    desktop.setMonitor(live, {3200, 0, 1280, 800});

    const X11DisplayServer server;

    EXPECT_FALSE(desktop.monitor(crashed));
    EXPECT_TRUE(desktop.monitor(live));
}

TEST_F(X11Fixture, ParkingShiftsTheLayoutOnlyWhileTheDisplayIsThere)
{
    auto standby =
        std::make_unique<VirtualDisplay>(platform(), "Pendrowel Standby", 640, 400, 60.0, 900);
    const DisplayId main = server->mainDisplay();
    desktop.warpPointer({100, 100});

    standby->parkOutOfTheWay();

    EXPECT_EQ(server->bounds(main), (RectF{0, 0, 960, 540}));
    EXPECT_EQ(server->bounds(standby->displayID()), (RectF{960, -400, 640, 400}));
    EXPECT_EQ(desktop.monitor("MAIN")->rect, (Rect{0, 800, 1920, 1080}));
    EXPECT_EQ(desktop.monitor(monitorName(*standby))->rect, (Rect{1920, 0, 1280, 800}));
    EXPECT_EQ(desktop.pointer(), (XvfbDesktop::Point{100, 900})); // still over MAIN
    EXPECT_EQ(server->pointerLocation(), (PointF{50, 50}));

    standby.reset();

    EXPECT_EQ(desktop.monitor("MAIN")->rect, XvfbDesktop::mainRect);
    EXPECT_EQ(server->bounds(main), (RectF{0, 0, 960, 540}));
    EXPECT_EQ(desktop.pointer(), (XvfbDesktop::Point{100, 100}));
}

TEST_F(X11Fixture, MakeExtendedMovesOurDisplayOutOfAMirror)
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

TEST_F(X11Fixture, OtherMonitorsAreTheOnesNeitherBuiltInNorOurs)
{
    const SysfsPowerSupplies supplies("/nonexistent");
    // Xvfb's one output is not built in, so MAIN is another monitor.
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

class X11SmallScreen : public X11Fixture
{
protected:
    X11SmallScreen()
        : X11Fixture(XvfbDesktop::Framebuffer::mainOnly)
    {}
};

TEST_F(X11SmallScreen, TheScreenGrowsForTheDisplayAndShrinksAfterIt)
{
    ASSERT_EQ(desktop.root(), XvfbDesktop::mainRect);
    auto display = make(1280, 732);
    EXPECT_EQ(desktop.root(), (Rect{0, 0, 1920 + 2560, 1464}));

    display.reset();

    EXPECT_EQ(desktop.root(), XvfbDesktop::mainRect);
}

TEST_F(X11SmallScreen, ADisplayBeyondTheLargestScreenIsRefused)
{
    EXPECT_THROW(make(16000, 732), VirtualDisplay::Failure);
    EXPECT_EQ(desktop.root(), XvfbDesktop::mainRect);
}

} // namespace
