#include <chrono>
#include <functional>

#include <QCoreApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include "TolvoDisplayKit/PointerInjector.h"
#include "core/Clock.h"
#include "platform/display/X11Fixture.h"
#include "platform/input/X11PointerEvents.h"
#include "support/ProbeWindow.h"

namespace {

using Event = ProbeWindow::Event;
using Kind = ProbeWindow::Event::Kind;

// The car's touches on a display of 640 × 366 points, whose monitor is 1280 × 732 pixels at
// x = 1920: the fraction 0.25 is at 1 + 0.25 × 638 = 160.5 points, pixel 1920 + 321.
class X11Injector : public X11Desktop
{
protected:
    std::unique_ptr<VirtualDisplay> display = make(640, 366);
    X11PointerEvents events{*server};
    SystemClock clock;
    PointerInjector injector{{*server, events, clock}, display->displayID()};
};

TEST_P(X11Injector, TouchesAndScrollsReachAWindowOnTheDisplay)
{
    if (!pointerReachesOurDisplays()) {
        GTEST_SKIP() << "the pointer cannot go onto our display here";
    }
    ProbeWindow window({1920, 0, 1280, 732}, 0x000000);
    ASSERT_TRUE(PointerInjector::isAllowed(events));

    EXPECT_EQ(injector.touch(TouchKind::down, 0.25, 0.5), (PointF{1120.5, 183}));
    injector.touch(TouchKind::move, 0.75, 0.5);
    injector.touch(TouchKind::up, 0.75, 0.5);
    injector.scroll(0, -0.1); // 36 points down: one click, 6 kept

    EXPECT_EQ(window.nextEvent(), (Event{Kind::motion, 0, {2241, 366}, 0}));
    EXPECT_EQ(window.nextEvent(), (Event{Kind::press, 1, {2241, 366}, 0}));
    EXPECT_EQ(window.nextEvent(), (Event{Kind::motion, 0, {2879, 366}, ProbeWindow::held(1)}));
    EXPECT_EQ(window.nextEvent(), (Event{Kind::release, 1, {2879, 366}, ProbeWindow::held(1)}));
    EXPECT_EQ(window.nextEvent(), (Event{Kind::press, 5, {2879, 366}, 0}));
    EXPECT_EQ(window.nextEvent(), (Event{Kind::release, 5, {2879, 366}, ProbeWindow::held(5)}));
}

// Where the server keeps the pointer off our display, a touch would move it to the main screen's
// edge: nothing may move or press it, and no touch counts as posted.
TEST_P(X11Injector, WhereThePointerCannotGoTouchesAreRefusedAndNothingMoves)
{
    if (pointerReachesOurDisplays()) {
        GTEST_SKIP() << "the pointer can go onto our display here";
    }
    ProbeWindow mainScreen(XvfbDesktop::mainRect, 0x000000);

    for (const TouchKind kind : {TouchKind::down, TouchKind::move, TouchKind::up}) {
        EXPECT_FALSE(injector.touch(kind, 0.25, 0.5)) << static_cast<int>(kind);
    }
    injector.scroll(0, -0.1);
    injector.release();

    desktop.warpPointer({200, 200}); // a mark after everything the injector did
    EXPECT_EQ(mainScreen.nextEvent(), (Event{Kind::motion, 0, {200, 200}, 0}));
}

INSTANTIATE_TEST_SUITE_P(PointerInjector,
                         X11Injector,
                         testing::ValuesIn(desktopCases()),
                         CaseName());

// Runs the event loop until the display server has heard of a change of the layout; false when
// it still has not after a generous while.
bool waitForLayoutChange(DisplayServer &server, std::optional<std::uint64_t> since)
{
    bool late = false;
    QTimer timeout; // goes with this frame, so it never fires into a later one
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, [&] { late = true; });
    timeout.start(std::chrono::seconds(10));
    while (server.layoutGeneration() == since && !late) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return server.layoutGeneration() != since;
}

// Another client changes the layout after the injector has read it. The display, 640 × 366
// points, starts as a monitor of 1280 × 732 pixels at x = 1920.
struct ChangeCase
{
    std::string name;
    XvfbDesktop::Layout layout = XvfbDesktop::Layout::whole;
    std::function<void(XvfbDesktop &desktop, const std::string &ours)> change;
    std::optional<XvfbDesktop::Rect> landsIn; // our monitor after the change; empty: refused
};

using testCases::PrintTo;

std::vector<ChangeCase> changeCases()
{
    using Layout = XvfbDesktop::Layout;
    const XvfbDesktop::Rect movedTo{200, 100, 1280, 732};
    const XvfbDesktop::Rect atFirst{1920, 0, 1280, 732};
    const auto moveOurs = [movedTo](XvfbDesktop &desktop, const std::string &ours) {
        desktop.deleteMonitor(ours);
        desktop.setMonitor(ours, movedTo);
    };
    return {
        {"MovedOnTheTestDesktop", Layout::whole, moveOurs, movedTo},
        // From beyond the main screen's CRTC onto it.
        {"MovedOnARealDesktop", Layout::realDesktop, moveOurs, movedTo},
        {"MirroredByAnotherMonitor",
         Layout::whole,
         [atFirst](XvfbDesktop &desktop, const std::string &) {
             desktop.setMonitor("COPY", atFirst);
         },
         std::nullopt},
        // The main screen's CRTC goes under our display: the pointer can go there now.
        {"ScreenMovedUnderIt",
         Layout::realDesktop,
         [](XvfbDesktop &desktop, const std::string &) { desktop.moveMain(1920, 0); },
         atFirst},
    };
}

class X11InjectorAfterChange : public X11Fixture, public testing::WithParamInterface<ChangeCase>
{
protected:
    X11InjectorAfterChange()
        : X11Fixture(GetParam().layout)
    {}

    std::unique_ptr<VirtualDisplay> display = make(640, 366);
    X11PointerEvents events{*server};
    SystemClock clock;
    PointerInjector injector{{*server, events, clock}, display->displayID()};
};

TEST_P(X11InjectorAfterChange, TheNextTouchGoesWhereTheLayoutIsNow)
{
    injector.touch(TouchKind::move, 0.5, 0.5); // the injector and the events read the layout
    const auto before = server->layoutGeneration();
    GetParam().change(desktop, monitorName(*display));
    ASSERT_TRUE(waitForLayoutChange(*server, before));

    const auto &landsIn = GetParam().landsIn;
    if (!landsIn) {
        EXPECT_FALSE(injector.touch(TouchKind::down, 0.25, 0.5));
        return;
    }
    ProbeWindow window(*landsIn, 0x000000);
    EXPECT_TRUE(injector.touch(TouchKind::down, 0.25, 0.5));
    const XvfbDesktop::Point at{landsIn->x + 321, landsIn->y + 366};
    EXPECT_EQ(window.nextEvent(), (Event{Kind::motion, 0, at, 0}));
    EXPECT_EQ(window.nextEvent(), (Event{Kind::press, 1, at, 0}));
    injector.touch(TouchKind::up, 0.25, 0.5);
}

INSTANTIATE_TEST_SUITE_P(PointerInjector,
                         X11InjectorAfterChange,
                         testing::ValuesIn(changeCases()),
                         CaseName());

} // namespace
