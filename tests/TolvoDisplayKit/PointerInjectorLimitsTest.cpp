/*
 * Checks when the injector turns a call away: the rate window is spent, trust is missing, the
 * display is mirrored, a number is unusable or the pointer is elsewhere. Touches and scrolls draw
 * on one count of 240 per second. The tests see that count only indirectly, by using it up and
 * looking at whether the next touch is answered. Virtual time lets them stand exactly on the
 * window's edge.
 */
#include <limits>

#include "InjectorFixture.h"
#include "support/CaseName.h"

namespace {

using namespace std::chrono_literals;
using testCases::PrintTo;

constexpr double notAFraction = std::numeric_limits<double>::quiet_NaN();

// Calls that each take one place in the rate window.
int touches(PointerInjector &injector, int count, TouchKind kind = TouchKind::move)
{
    int answered = 0;
    for (int i = 0; i < count; ++i) {
        answered += injector.touch(kind, 0.5, 0.5).has_value() ? 1 : 0;
    }
    return answered;
}

// The refused calls at 0 ms and 999 ms do not push the window's end back: at 1000 ms a new one
// opens with all 240 places.
TEST_F(InjectorFixture, AWindowTakes240CallsAndTheNextSecondOpensANewOne)
{
    EXPECT_EQ(touches(injector, 240), 240);
    EXPECT_FALSE(injector.touch(TouchKind::move, 0.5, 0.5));
    time.advance(999ms);
    EXPECT_FALSE(injector.touch(TouchKind::move, 0.5, 0.5));
    time.advance(1ms); // 1 s after the window began
    EXPECT_TRUE(injector.touch(TouchKind::move, 0.5, 0.5));
    // The touch just above took the first place of the new window, so 239 of these 300 are
    // answered.
    EXPECT_EQ(touches(injector, 300), 239);
}

// The count goes up before the fractions are checked, so 240 unusable calls leave no room for a
// good one.
TEST_F(InjectorFixture, RefusedCallsTakeTheirPlaceInTheWindowToo)
{
    for (int i = 0; i < 240; ++i) {
        EXPECT_FALSE(injector.touch(TouchKind::move, notAFraction, 0.5));
    }
    EXPECT_FALSE(injector.touch(TouchKind::move, 0.5, 0.5));
    EXPECT_TRUE(events.mice.empty());
}

TEST_F(InjectorFixture, ScrollsTakeTheirPlaceInTheWindow)
{
    for (int i = 0; i < 240; ++i) {
        injector.scroll(0, 0.1);
    }
    injector.scroll(0, 0.1);
    EXPECT_EQ(events.scrolls.size(), 240u);
    EXPECT_FALSE(injector.touch(TouchKind::move, 0.5, 0.5));
}

// Trust is looked at before the count. The 300 touches and the scroll made without it would have
// used up the window, yet all 240 places are still free afterwards.
TEST_F(InjectorFixture, WithoutTrustNothingIsPostedAndTheWindowIsLeftAlone)
{
    events.trusted = false;
    EXPECT_EQ(touches(injector, 300), 0);
    injector.scroll(0, 0.1);
    EXPECT_TRUE(events.mice.empty());
    EXPECT_TRUE(events.scrolls.empty());

    events.trusted = true;
    EXPECT_EQ(touches(injector, 240), 240);
}

// The car must never click or scroll on the computer's own screen, which a mirrored display
// shows. The rate window comes first, so the calls are counted as before.
TEST_F(InjectorFixture, WhileTheDisplayIsMirroredNothingIsPostedButTheCallsCount)
{
    sim.mirror(display, mainDisplay);
    // 200 touches and the 40 scrolls below make up the 240 places of the window.
    EXPECT_EQ(touches(injector, 200, TouchKind::down), 0);
    for (int i = 0; i < 40; ++i) {
        injector.scroll(0, 0.1);
    }
    EXPECT_TRUE(events.mice.empty());
    EXPECT_TRUE(events.scrolls.empty());

    const auto configuration = sim.beginConfiguration();
    configuration->mirrorNone(display);
    configuration->completeForSession();
    EXPECT_FALSE(injector.touch(TouchKind::down, 0.5, 0.5)) << "the window is used up";
    time.advance(1s);
    EXPECT_TRUE(injector.touch(TouchKind::down, 0.5, 0.5));
}

struct ScrollCase
{
    std::string name;
    RectF bounds;
    double dx = 0;
    double dy = 0;
    // Empty when nothing may be posted.
    std::optional<SimPointerEvents::Scrolled> posted;
};


// The vertical distance comes first in Scrolled. With a height of 1200, dy 0.1 gives 120, while dx
// 0.5 gives 600 and is limited to 400. A dx of -0.0001 gives -0.12, which becomes 0 and not -1,
// and that event is still posted.
std::vector<ScrollCase> scrollCases()
{
    const RectF high{0, 0, 1920, 1200};
    return {
        {"BothWheelsScaleByTheHeight", high, 0.5, 0.1, SimPointerEvents::Scrolled{120, 400}},
        {"ClampedBothWays", high, -1, -2, SimPointerEvents::Scrolled{-400, -400}},
        {"CutTowardZero", high, -0.0001, 0, SimPointerEvents::Scrolled{0, 0}},
        {"NotANumber", high, notAFraction, 0.1, std::nullopt},
        {"Infinite", high, 0.1, std::numeric_limits<double>::infinity(), std::nullopt},
        {"PointerOffTheDisplay", {2000, 0, 1920, 1200}, 0, 0.1, std::nullopt},
    };
}

class Scroll : public InjectorFixture, public testing::WithParamInterface<ScrollCase>
{};

TEST_P(Scroll, PostsWheelDistancesInPoints)
{
    // The fixture's pointer at (100, 100) lies on this display unless the case places it at x =
    // 2000.
    const DisplayId other = sim.addDisplay(GetParam().bounds);
    PointerInjector(platform(), other).scroll(GetParam().dx, GetParam().dy);
    if (GetParam().posted) {
        EXPECT_EQ(events.scrolls, std::vector{*GetParam().posted});
    } else {
        EXPECT_TRUE(events.scrolls.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(PointerInjector, Scroll, testing::ValuesIn(scrollCases()), CaseName());

TEST_F(InjectorFixture, AScrollWithoutAPointerToFindIsNotPosted)
{
    sim.pointer.reset();
    injector.scroll(0, 0.1);
    EXPECT_TRUE(events.scrolls.empty());
}

} // namespace
