/*
 * Checks how touches, given as fractions of a display, become pointer events at points, and how
 * the injector keeps track of the left button. Each touch is mapped through the display's bounds
 * at that moment, and the button state decides whether a move is posted as a plain move or a drag.
 * The answer of touch() and the posted events are checked separately, because they can differ: an
 * up may be answered with nothing posted, or refused while the button is still lifted. release()
 * is the way to lift a held button without a touch.
 */
#include <cmath>
#include <limits>

#include "InjectorFixture.h"
#include "support/CaseName.h"

namespace {

using namespace std::chrono_literals;
using testCases::PrintTo;

struct MappingCase
{
    std::string name;
    RectF bounds;
    double x = 0;
    double y = 0;
    // Empty when the touch is refused and posts nothing.
    std::optional<PointF> point;
};

constexpr double notANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double infinite = std::numeric_limits<double>::infinity();

// Fractions run from one point inside the near edge to one point inside the far edge, not over the
// full size. For x = 0.25 on the display at 960 that is 960 + 1 + 0.25 × 1278 = 1280.5, and for y
// = 0.5 it is -400 + 1 + 0.5 × 730 = -34. A side of two points leaves no length between those
// limits, so the touch is refused.
std::vector<MappingCase> mappingCases()
{
    const RectF display{0, 0, 1280, 732};
    return {
        {"TopLeftIsOneInside", display, 0, 0, PointF{1, 1}},
        {"BottomRightIsOneInside", display, 1, 1, PointF{1279, 731}},
        {"OutsideFractionsAreClamped", display, -0.3, 2, PointF{1, 731}},
        {"Centre", display, 0.5, 0.5, PointF{640, 366}},
        {"FollowsTheDisplaysPlace", {960, -400, 1280, 732}, 0.25, 0.5, PointF{1280.5, -34}},
        {"XNotANumber", display, notANumber, 0.5, std::nullopt},
        {"YInfinite", display, 0.5, infinite, std::nullopt},
        {"DisplayTwoPointsWide", {0, 0, 2, 732}, 0.5, 0.5, std::nullopt},
        {"DisplayTwoPointsHigh", {0, 0, 1280, 2}, 0.5, 0.5, std::nullopt},
    };
}

class Mapping : public InjectorFixture, public testing::WithParamInterface<MappingCase>
{};

TEST_P(Mapping, PutsFractionsInsideTheDisplaysCurrentBounds)
{
    const DisplayId other = sim.addDisplay(GetParam().bounds);
    PointerInjector onOther(platform(), other);

    EXPECT_EQ(onOther.touch(TouchKind::down, GetParam().x, GetParam().y), GetParam().point);
    if (GetParam().point) {
        // Only the last event is compared, because a down posts a move to the point before the
        // press.
        EXPECT_EQ(events.mice.back(),
                  (SimPointerEvents::Posted{Mouse::leftDown, other, *GetParam().point}));
    } else {
        EXPECT_TRUE(events.mice.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(PointerInjector, Mapping, testing::ValuesIn(mappingCases()), CaseName());

struct SequenceCase
{
    std::string name;
    std::vector<TouchKind> kinds;
    std::vector<PointerEvents::Mouse> posted;
};

// A down while the button is held lifts it first, so presses and lifts stay paired. An up without
// a held button posts nothing, as the second up in UpLifts shows. After a cancel the next move is
// a plain move again, no longer a drag.
std::vector<SequenceCase> sequenceCases()
{
    using enum PointerEvents::Mouse;
    using enum TouchKind;
    return {
        {"Down", {down}, {moved, leftDown}},
        {"DownTwiceLiftsFirst", {down, down}, {moved, leftDown, leftUp, moved, leftDown}},
        {"UpWithoutDownPostsNothing", {up}, {}},
        {"MoveWithoutDownMoves", {move}, {moved}},
        {"MoveAfterDownDrags", {down, move}, {moved, leftDown, leftDragged}},
        {"UpLifts", {down, up, up}, {moved, leftDown, leftUp}},
        {"CancelIsUp", {down, cancel, move}, {moved, leftDown, leftUp, moved}},
    };
}

class Sequence : public InjectorFixture, public testing::WithParamInterface<SequenceCase>
{};

TEST_P(Sequence, PostsTheButtonEventsOfEachKind)
{
    std::optional<PointF> answer;
    for (const TouchKind kind : GetParam().kinds) {
        answer = injector.touch(kind, 0.5, 0.5);
    }
    // Holds the answer to the last touch only. For UpWithoutDownPostsNothing it shows that the
    // touch is answered although no event comes of it.
    EXPECT_TRUE(answer.has_value());
    EXPECT_EQ(postedKinds(), GetParam().posted);
    for (const auto &posted : events.mice) {
        EXPECT_EQ(posted.point, (PointF{640, 366}));
    }
}

INSTANTIATE_TEST_SUITE_P(PointerInjector, Sequence, testing::ValuesIn(sequenceCases()), CaseName());

// The down posts neither its move nor its press, yet it is answered and the button counts as held,
// so the next move is a drag.
TEST_F(InjectorFixture, AnEventThatCannotBeMadeIsSkippedButTheButtonStateGoesOn)
{
    events.eventsFail = true;
    EXPECT_EQ(injector.touch(TouchKind::down, 0, 0), (PointF{1, 1}));
    events.eventsFail = false;
    injector.touch(TouchKind::move, 0, 0);
    EXPECT_EQ(postedKinds(), std::vector{Mouse::leftDragged});
}

// A window system may keep the pointer off a display (X keeps it on the CRTCs): events there
// would land on the edge of another screen, so nothing is posted and no touch is answered.
TEST_F(InjectorFixture, WhereThePointerCannotGoNothingIsPostedOrAnswered)
{
    sim.pointerArea = {sim.bounds(mainDisplay)};
    for (const TouchKind kind : {TouchKind::down, TouchKind::move, TouchKind::up, TouchKind::cancel}) {
        EXPECT_FALSE(injector.touch(kind, 0.5, 0.5)) << static_cast<int>(kind);
    }
    EXPECT_TRUE(events.mice.empty());
}

// The move is dropped and the up gets no answer, but the up still posts leftUp, since otherwise
// the button would stay pressed. That also clears the held state, which is why release() adds
// nothing to the three events.
TEST_F(InjectorFixture, AButtonHeldWhenThePointerIsShutOutIsStillLifted)
{
    injector.touch(TouchKind::down, 0.5, 0.5);
    sim.pointerArea = {sim.bounds(mainDisplay)};

    EXPECT_FALSE(injector.touch(TouchKind::move, 0.6, 0.5));
    EXPECT_FALSE(injector.touch(TouchKind::up, 0.6, 0.5));

    EXPECT_EQ(postedKinds(), (std::vector{Mouse::moved, Mouse::leftDown, Mouse::leftUp}));
    injector.release();
    EXPECT_EQ(events.mice.size(), 3u) << "lifted once";
}

// The lift goes to the middle of the display, (640, 366), and not to where the finger was. The
// three events are the move and press of the down and this one lift; a release with no button held
// adds none.
TEST_F(InjectorFixture, ReleaseLiftsAHeldButtonAtTheCentreOnly)
{
    injector.release();
    EXPECT_TRUE(events.mice.empty());

    injector.touch(TouchKind::down, 0.1, 0.1);
    events.trusted = false; // release looks at neither trust nor the rate
    injector.release();
    EXPECT_EQ(events.mice.back(), (SimPointerEvents::Posted{Mouse::leftUp, display, {640, 366}}));
    injector.release();
    EXPECT_EQ(events.mice.size(), 3u);
}

// At 2 × 2 points there is no place inside the display to lift at, so the events stay at the two
// from the down and the button remains held. Once the display has room again, the next release
// posts the lift at its new centre: 2720 + 500 = 3220 and 250.
TEST_F(InjectorFixture, ReleaseOnADisplayShrunkTooSmallKeepsTheButtonHeldForLater)
{
    const auto shown = sim.createVirtualDisplay({}, {});
    shown->apply({1280, 732, 60});
    PointerInjector onShown(platform(), shown->id());
    onShown.touch(TouchKind::down, 0.5, 0.5);

    shown->apply({2, 2, 60});
    onShown.release();
    EXPECT_EQ(events.mice.size(), 2u);

    shown->apply({1000, 500, 60}); // right of the main display, at x = 2720
    onShown.release();
    EXPECT_EQ(events.mice.back(),
              (SimPointerEvents::Posted{Mouse::leftUp, shown->id(), {3220, 250}}));
}

// The single request comes from askForPermission(); the two isAllowed() calls only look.
TEST_F(InjectorFixture, PermissionIsTheEventsTrust)
{
    EXPECT_TRUE(PointerInjector::isAllowed(events));
    events.trusted = false;
    EXPECT_FALSE(PointerInjector::isAllowed(events));
    PointerInjector::askForPermission(events);
    EXPECT_EQ(events.trustAsked, 1);
}

// Without trust, create() asks for it once and returns null, so a caller has to try again after
// permission is given.
TEST_F(InjectorFixture, OneIsMadeOnlyWithPermissionWhichIsAskedForOtherwise)
{
    EXPECT_NE(PointerInjector::create(platform(), display), nullptr);
    EXPECT_EQ(events.trustAsked, 0);

    events.trusted = false;
    EXPECT_EQ(PointerInjector::create(platform(), display), nullptr);
    EXPECT_EQ(events.trustAsked, 1);
}

} // namespace
