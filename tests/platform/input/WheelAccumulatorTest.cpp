/*
 * Feeds a run of scroll distances to a fresh accumulator and compares the clicks returned after
 * each. A click takes 30 points, and the remainder counts towards the next scroll the same way.
 */
#include <gtest/gtest.h>

#include "platform/input/WheelAccumulator.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

struct WheelCase
{
    std::string name;
    std::vector<std::int32_t> scrolls; // points
    std::vector<int> clicks; // after each
};

// For {29, -1, -29}, 29 is kept, -1 drops it and starts at -1, and -29 completes -30 for one click
// down. A scroll of 0 is no turn, so the 29 before it survives and the final 1 makes a click.
std::vector<WheelCase> wheelCases()
{
    return {
        {"OneClickPerStep", {30, 60, -30}, {1, 2, -1}},
        {"TheRestWaitsForMore", {20, 20, 10, 10}, {0, 1, 0, 1}},
        {"DownwardsAlike", {-20, -20, -50}, {0, -1, -2}},
        {"TurningRoundDropsTheRest", {29, -1, -29}, {0, 0, -1}},
        {"ClampedScrollsOfTheInjector", {400, -400}, {13, -13}},
        {"NothingForNothing", {0, 29, 0, 1}, {0, 0, 0, 1}},
    };
}

class Wheel : public testing::TestWithParam<WheelCase>
{};

TEST_P(Wheel, CountsClicksPerStepKeepingTheRest)
{
    WheelAccumulator wheel;
    std::vector<int> clicks;
    for (const std::int32_t points : GetParam().scrolls) {
        clicks.push_back(wheel.add(points));
    }
    EXPECT_EQ(clicks, GetParam().clicks);
}

INSTANTIATE_TEST_SUITE_P(WheelAccumulator, Wheel, testing::ValuesIn(wheelCases()), CaseName());

} // namespace
