/*
 * Checks which sizes a live display accepts and what a resize does to the pointer. A refused size
 * must leave the display's size, the server's mode and the pointer as they were. An accepted one
 * first moves the pointer off a corner if needed, then warps it to the same fraction of the new
 * size. The simulated server records the warps in order, which makes both the positions and their
 * sequence checkable.
 */
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "DisplayFixture.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

struct Step
{
    std::int32_t pointsWide;
    std::int32_t pointsHigh;
    bool taken;
};

struct LimitCase
{
    std::string name;
    std::int32_t createdWide;
    std::int32_t createdHigh;
    // Run one after another on the same display, so an accepted step changes the limit for the
    // next.
    std::vector<Step> steps;
};

class ResizeLimits : public DisplayFixture, public testing::WithParamInterface<LimitCase>
{};

// The limit grows from the current size. A step over it changes nothing, not even the pointer,
// which waits in the display's top-left corner where the corner guard would move it.
TEST_P(ResizeLimits, FollowTheCurrentSize)
{
    const LimitCase &c = GetParam();
    const auto display = make(c.createdWide, c.createdHigh);
    std::int32_t wide = c.createdWide;
    std::int32_t high = c.createdHigh;
    for (const Step &step : c.steps) {
        // Read again for each step, since an accepted one changes the bounds.
        const RectF bounds = sim.bounds(display->displayID());
        sim.pointer = PointF{bounds.minX() + 5, bounds.minY() + 5};
        // Drops the warps of earlier accepted steps, which would otherwise look like movement
        // caused by a refused one.
        sim.warps.clear();

        EXPECT_EQ(display->resize(step.pointsWide, step.pointsHigh), step.taken)
            << step.pointsWide << " x " << step.pointsHigh;
        if (step.taken) {
            wide = step.pointsWide;
            high = step.pointsHigh;
        } else {
            EXPECT_TRUE(sim.warps.empty());
        }
        // The size before the step if it was refused. The server's mode is compared too, so the
        // two cannot drift apart.
        EXPECT_EQ(display->pointsWide(), wide);
        EXPECT_EQ(display->pointsHigh(), high);
        EXPECT_EQ(sim.display(display->displayID())->mode->pointsWide, wide);
    }
}

// 1920 × 1200 is reachable from any size used here, and beyond it the current size is the limit. A
// display made at 2560 × 1440 and shrunk to 1280 × 720 therefore cannot return, although it was
// created that large.
INSTANTIATE_TEST_SUITE_P(
    VirtualDisplay,
    ResizeLimits,
    testing::Values(
        LimitCase{"UpToTheLargestSize", 1280, 732, {{1920, 1200, true}}},
        LimitCase{"JustOverTheLargestWidth", 1280, 732, {{1922, 1200, false}}},
        LimitCase{"JustOverTheLargestHeight", 1280, 732, {{1920, 1202, false}}},
        LimitCase{"NoLongerBackTo2560",
                  2560,
                  1440,
                  {{1280, 720, true}, {2560, 1440, false}, {1920, 1200, true}}},
        LimitCase{"BeyondTheSizeAtCreationWhileLarger", 2560, 1440, {{2560, 1600, false}}},
        LimitCase{"NothingEmpty", 1280, 732, {{0, 732, false}, {1280, -4, false}}}),
    CaseName());

TEST_F(DisplayFixture, ARefusedSizeKeepsTheOldOne)
{
    const auto display = make();
    sim.faults.refuseMode = [](const DisplayMode &mode) {
        // Within the limit, so the refusal comes from the server and not from the size check.
        return mode.pointsWide == 1000;
    };
    EXPECT_FALSE(display->resize(1000, 700));
    EXPECT_EQ(display->pointsWide(), 1280);
    EXPECT_EQ(sim.display(display->displayID())->mode->pointsWide, 1280);
}

struct WarpCase
{
    std::string name;
    // Where the pointer is, as a fraction of the display's bounds.
    double rx;
    double ry;
    // Empty when no warp is expected, as for a pointer outside the display.
    std::vector<PointF> warps; // relative to the display's origin
};

class RelativeWarp : public DisplayFixture, public testing::WithParamInterface<WarpCase>
{};

// The fraction is held between 0.1 and 0.9 on the new size: 0.05 across gives 0.1 × 1920 = 192,
// 0.97 gives 0.9 × 1920 = 1728, and 0.25 stays at 480.
TEST_P(RelativeWarp, KeepsThePointerAtTheSamePlaceOfTheNewSize)
{
    const WarpCase &c = GetParam();
    const auto display = make(1280, 732);
    const RectF bounds = sim.bounds(display->displayID());
    sim.pointer = PointF{bounds.minX() + c.rx * bounds.width, bounds.minY() + c.ry * bounds.height};

    ASSERT_TRUE(display->resize(1920, 1200));

    std::vector<PointF> expected;
    for (const PointF &warp : c.warps) {
        expected.push_back({bounds.minX() + warp.x, bounds.minY() + warp.y});
    }
    // The whole list is compared, so an additional warp by the corner guard would fail too.
    EXPECT_EQ(sim.warps, expected);
}

// 5 % of 1280 is 64 points from the left edge, inside the guard's 80, but in the middle.
INSTANTIATE_TEST_SUITE_P(
    VirtualDisplay,
    RelativeWarp,
    testing::Values(WarpCase{"NearTheLeftEdgeClampedToTenPercent", 0.05, 0.5, {{192, 600}}},
                    WarpCase{"Inside", 0.25, 0.75, {{480, 900}}},
                    WarpCase{"NearTheRightEdgeClampedToNinetyPercent", 0.97, 0.5, {{1728, 600}}},
                    WarpCase{"OutsideTheDisplay", -0.5, 0.5, {}}),
    CaseName());

TEST_F(DisplayFixture, ResizeGuardsTheCornersBeforeTheRelativeWarp)
{
    const auto display = make(1280, 732);
    const RectF bounds = sim.bounds(display->displayID());
    sim.pointer = PointF{bounds.minX() + 10, bounds.maxY() - 10}; // its bottom-left corner

    ASSERT_TRUE(display->resize(1920, 1200));

    // Off the corner by 140 points each way, then kept at the same fraction of the new size.
    const PointF guarded{bounds.minX() + 150, bounds.maxY() - 150};
    // Two warps must exist before they are read by index.
    ASSERT_EQ(sim.warps.size(), 2u);
    EXPECT_EQ(sim.warps[0], guarded);
    // 150 / 1280 is about 0.117 and 582 / 732 about 0.795, both inside the clamp, so the result is
    // about 225 across and 954 down.
    EXPECT_DOUBLE_EQ(sim.warps[1].x, bounds.minX() + 150.0 / 1280 * 1920);
    EXPECT_DOUBLE_EQ(sim.warps[1].y, bounds.minY() + (732.0 - 150) / 732 * 1200);
}

TEST_F(DisplayFixture, ResizeWithoutAPointerStillTakesTheSize)
{
    const auto display = make();
    // The server then has no pointer position to report; the resize must not depend on one.
    sim.pointer.reset();
    EXPECT_TRUE(display->resize(1000, 600));
    EXPECT_TRUE(sim.warps.empty());
}

} // namespace
