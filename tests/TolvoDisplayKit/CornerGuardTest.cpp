/*
 * Checks that a pointer near a display corner is pushed diagonally inwards, and left alone along
 * edges, far from displays or when it cannot be read. A table drives single calls of
 * movePointerOffCorners on the simulated server, whose list of warps shows what was done. The
 * timed tests run in virtual time, so the pointer must be placed before the advance whose checks
 * are to see it.
 */
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "DisplayFixture.h"
#include "support/CaseName.h"

using namespace std::chrono_literals;

namespace {

using testCases::PrintTo;

// Beside the main display (0, 0, 1440 × 900): a neighbour touching it, and a small display apart.
class CornerFixture : public DisplayFixture
{
protected:
    DisplayId neighbour = sim.addDisplay({1440, 0, 1280, 800});
    DisplayId small = sim.addDisplay({3000, 0, 100, 100});
};

struct GuardCase
{
    std::string name;
    std::optional<PointF> pointer;
    double margin;
    std::optional<PointF> movedTo; // empty: left alone
};

class CornerGuard : public CornerFixture, public testing::WithParamInterface<GuardCase>
{};

TEST_P(CornerGuard, PushesThePointerDiagonallyOutOfCornersOnly)
{
    const GuardCase &c = GetParam();
    sim.pointer = c.pointer;

    EXPECT_EQ(VirtualDisplay::movePointerOffCorners(sim, c.margin), c.movedTo.has_value());
    // Compares the whole list, so a second warp fails as well as a wrong one.
    EXPECT_EQ(sim.warps, c.movedTo ? std::vector<PointF>{*c.movedTo} : std::vector<PointF>{});
}

// The push in these rows is the margin plus 60 on each axis: 10 + 140 = 150, or 3 + 66 = 69 with
// margin 6. On the small display 3010 + 140 would pass the right edge at 3100, so x stops at 3098.
INSTANTIATE_TEST_SUITE_P(
    VirtualDisplay,
    CornerGuard,
    testing::Values(
        GuardCase{"InsideTheTopLeftCorner", PointF{10, 10}, 80, PointF{150, 150}},
        GuardCase{"JustOutsideTheTopLeftCorner", PointF{-10, -10}, 80, PointF{130, 130}},
        GuardCase{"NearTheBottomRightCorner", PointF{1430, 890}, 80, PointF{1290, 750}},
        GuardCase{"NearTheTopEdgeInTheMiddle", PointF{720, 10}, 80, std::nullopt},
        GuardCase{"NearTheLeftEdgeInTheMiddle", PointF{10, 450}, 80, std::nullopt},
        // Near the top-right of the main display and the top-left of its neighbour at once.
        GuardCase{"FirstDisplayInOrderWins", PointF{1435, 5}, 80, PointF{1295, 145}},
        GuardCase{"NeverBeyondTheDisplayEdges", PointF{3010, 10}, 80, PointF{3098, 98}},
        GuardCase{"SmallMarginOfTheLaterChecks", PointF{3, 3}, 6, PointF{69, 69}},
        GuardCase{"FarFromEveryDisplay", PointF{2900, 500}, 80, std::nullopt},
        GuardCase{"PointerCannotBeRead", std::nullopt, 80, std::nullopt}),
    CaseName());

TEST(CornerGuardWithoutDisplays, LeavesThePointerAlone)
{
    SimDisplayServer sim;
    sim.pointer = PointF{10, 10};
    EXPECT_FALSE(VirtualDisplay::movePointerOffCorners(sim, 80));
    EXPECT_TRUE(sim.warps.empty());
}

TEST_F(CornerFixture, LaterChecksRunAtTheirTimesAndReportOnlyMoves)
{
    std::vector<std::chrono::milliseconds> moves;
    VirtualDisplay::watchCorners(platform(), [&] {
        moves.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(time.elapsed()));
    });

    // In a corner before the first check and again before the fourth; elsewhere in between.
    sim.pointer = PointF{3, 3};
    time.advance(300ms);
    sim.pointer = PointF{3, 3};
    time.advance(600ms);
    // Mid-screen from 900 to 1000 ms, so a check in that time has no move to report.
    sim.pointer = PointF{720, 450};
    time.advance(100ms);
    sim.pointer = PointF{1437, 897};
    time.advance(2s);

    EXPECT_EQ(moves, (std::vector<std::chrono::milliseconds>{50ms, 500ms, 2000ms}));
    EXPECT_EQ(sim.warps.size(), 3u);
    EXPECT_EQ(time.pendingTimers(), 0u);
}

TEST_F(CornerFixture, ChecksRunEvenWhenTheDisplayIsGone)
{
    auto display = make();
    ASSERT_TRUE(display->resize(1000, 600));
    // Gone before time advances, so the checks cannot depend on the display object.
    display.reset();
    sim.pointer = PointF{3, 3};
    time.advance(2s);
    EXPECT_EQ(sim.pointer, (PointF{69, 69}));
}

} // namespace
