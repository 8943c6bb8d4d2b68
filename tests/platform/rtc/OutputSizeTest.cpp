#include <gtest/gtest.h>

#include "platform/rtc/OutputSize.h"
#include "support/CaseName.h"

using namespace rtc;

namespace {

using testCases::PrintTo;

struct FitCase
{
    const char *name;
    PictureSize input;
    PictureSize bound;
    double scaleDownBy;
    PictureSize expected;
};

class FitOutput : public testing::TestWithParam<FitCase>
{};

TEST_P(FitOutput, KeepsTheAspectNeverEnlargesAndStaysEven)
{
    const FitCase &c = GetParam();
    EXPECT_EQ(fitOutput(c.input, c.bound, c.scaleDownBy), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases,
    FitOutput,
    testing::Values(
        FitCase{"sameSize", {1280, 732}, {1280, 732}, 1, {1280, 732}},
        FitCase{"threeQuarterRung", {1280, 732}, {960, 549}, 1, {960, 548}},
        FitCase{"aspectWithinAPixelTakesTheBound", {2560, 1464}, {1280, 733}, 1, {1280, 732}},
        FitCase{"widerInputFitsTheWidth", {1920, 1080}, {1280, 1080}, 1, {1280, 720}},
        FitCase{"tallerInputFitsTheHeight", {1080, 1920}, {1280, 720}, 1, {404, 720}},
        FitCase{"neverEnlarged", {640, 360}, {1920, 1080}, 1, {640, 360}},
        FitCase{"oddSizesRoundDownToEven", {1279, 731}, {1920, 1080}, 1, {1278, 730}},
        FitCase{"scaleDownHalves", {1280, 732}, {1280, 732}, 2, {640, 366}},
        FitCase{"scaleBelowOneIgnored", {1280, 732}, {1280, 732}, 0.5, {1280, 732}},
        FitCase{"tinyStaysAtTwo", {3, 3}, {1, 1}, 1, {2, 2}},
        FitCase{"noInputYetTakesTheBound", {0, 0}, {1280, 733}, 1, {1280, 732}}),
    CaseName());

} // namespace
