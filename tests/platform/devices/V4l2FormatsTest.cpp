/*
 * Checks how V4L2 listings become frame rates, picture sizes and GStreamer caps. Each step is a
 * plain function, tested apart from any device: frameRateRange turns frame durations into rates,
 * sizesWithin picks sizes from a stepped range, and pictureEncoding maps a pixel code to the
 * encoding that pictureCaps writes out. Listings that cannot be used come back as an empty
 * optional.
 */
#include <gtest/gtest.h>

#include "platform/devices/FourCC.h"
#include "platform/devices/PictureCaps.h"
#include "platform/devices/V4l2Formats.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

struct IntervalCase
{
    const char *name;
    V4l2Fraction fastest;
    V4l2Fraction slowest;
    std::optional<FrameRateRange> range;
};

class IntervalRange : public testing::TestWithParam<IntervalCase>
{};

TEST_P(IntervalRange, KeepsTheExactDurations)
{
    EXPECT_EQ(frameRateRange(GetParam().fastest, GetParam().slowest), GetParam().range);
}

// V4L2 lists durations, so the rates are their reciprocals and change places: from 1/60 s to 1/5 s
// gives 5 to 60 frames a second, with both fractions kept as they were. A zero in either part
// refuses the range, and so does 3,000,000,000, which fits 32 bits unsigned but not signed.
INSTANTIATE_TEST_SUITE_P(
    Listings,
    IntervalRange,
    testing::Values(
        IntervalCase{"Discrete", {1, 30}, {1, 30}, FrameRateRange{30, 30, {1, 30}, {1, 30}}},
        IntervalCase{"Stepwise", {1, 60}, {1, 5}, FrameRateRange{5, 60, {1, 60}, {1, 5}}},
        IntervalCase{"Ntsc",
                     {1001, 30000},
                     {1001, 30000},
                     FrameRateRange{30000.0 / 1001, 30000.0 / 1001, {1001, 30000}, {1001, 30000}}},
        IntervalCase{"ZeroNumerator", {0, 30}, {1, 30}, std::nullopt},
        IntervalCase{"ZeroDenominator", {1, 30}, {1, 0}, std::nullopt},
        IntervalCase{"DenominatorBeyondTheTimescale", {1, 3'000'000'000U}, {1, 30}, std::nullopt}),
    CaseName());

// Width runs from 320 to 1920 by 320, height from 240 to 1200 by 8. A size counts from the
// minimum: 1080 - 240 = 840 is 105 steps of 8, but 800 - 320 = 480 is one and a half steps of 320.
TEST(V4l2Sizes, StepwiseOffersTheLargestThenCommonSizesOnTheSteps)
{
    const std::vector<PictureSize> sizes = sizesWithin({320, 1920, 320, 240, 1200, 8});
    EXPECT_EQ(sizes,
              (std::vector<PictureSize>{{1920, 1200}, {1920, 1080}, {1280, 720}, {640, 480}}))
        << "800 × 600 is off the width steps from 320";
}

// With steps of 1 each common size in range fits. The largest, 1920 × 1080, is itself a common
// size and must be listed once.
TEST(V4l2Sizes, ContinuousTakesEveryCommonSizeWithin)
{
    const std::vector<PictureSize> sizes = sizesWithin({1, 1920, 1, 1, 1080, 1});
    EXPECT_EQ(sizes, (std::vector<PictureSize>{{1920, 1080}, {1280, 720}, {800, 600}, {640, 480}}));
}

struct EncodingCase
{
    const char *name;
    std::uint32_t code;
    std::optional<std::string> caps; // at 1280 × 720 and 1001/30000 s
};

class Encoding : public testing::TestWithParam<EncodingCase>
{};

TEST_P(Encoding, NamesTheStreamInGStreamerTerms)
{
    const auto encoding = pictureEncoding(GetParam().code);
    // Stops the test when only one side is empty, so that both may be dereferenced below.
    ASSERT_EQ(encoding.has_value(), GetParam().caps.has_value());
    if (encoding) {
        EXPECT_EQ(pictureCaps(*encoding, 1280, 720, {1001, 30000}), *GetParam().caps);
    }
}

INSTANTIATE_TEST_SUITE_P(
    FourCCs,
    Encoding,
    testing::Values(
        EncodingCase{"MjpgIsDecoded",
                     fourCC("MJPG"),
                     "image/jpeg,width=1280,height=720,framerate=30000/1001"},
        EncodingCase{"YuyvIsYuy2",
                     fourCC("YUYV"),
                     "video/x-raw,format=YUY2,width=1280,height=720,framerate=30000/1001"},
        EncodingCase{"Nv12",
                     fourCC("NV12"),
                     "video/x-raw,format=NV12,width=1280,height=720,framerate=30000/1001"},
        EncodingCase{"Yu12IsI420",
                     fourCC("YU12"),
                     "video/x-raw,format=I420,width=1280,height=720,framerate=30000/1001"},
        EncodingCase{"H264IsNotTaken", fourCC("H264"), std::nullopt}),
    CaseName());

// A duration of 2/60 s turns over to 60/2 and is reduced to 30/1. For an empty duration the
// framerate field is dropped whole, and the caps still hold for the size.
TEST(PictureCaps, ReducesTheRateAndLeavesOutAnInvalidOne)
{
    const PictureEncoding raw{"video/x-raw", "NV12"};
    EXPECT_EQ(pictureCaps(raw, 640, 480, {2, 60}),
              "video/x-raw,format=NV12,width=640,height=480,framerate=30/1");
    EXPECT_EQ(pictureCaps(raw, 640, 480, {}), "video/x-raw,format=NV12,width=640,height=480");
}

} // namespace
