#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "TolvoStream/sources/TapConversion.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

// Every block a conversion hands on, as one run of samples.
struct Collected
{
    std::vector<std::int16_t> samples;

    TapConversion::BlockHandler handler()
    {
        return [this](const SoundBlock &block) {
            samples.insert(samples.end(), block.begin(), block.end());
        };
    }
};

std::vector<float> constant(float value, std::size_t frames)
{
    return std::vector<float>(frames, value);
}

struct SampleCase
{
    const char *name;
    float sample;
    std::int16_t expected;
};

class TapSamples : public testing::TestWithParam<SampleCase>
{};

TEST_P(TapSamples, BecomeSixteenBitsClippedAndCutTowardZero)
{
    TapConversion conversion;
    Collected out;
    conversion.take(constant(GetParam().sample, 480), constant(0, 480), 1, out.handler());
    ASSERT_EQ(out.samples.size(), soundBlockSamples);
    for (std::size_t i = 0; i < out.samples.size(); i += 2) {
        ASSERT_EQ(out.samples[i], GetParam().expected) << "left at " << i;
        ASSERT_EQ(out.samples[i + 1], 0) << "right at " << i;
    }
}

constexpr float infinity = std::numeric_limits<float>::infinity();

INSTANTIATE_TEST_SUITE_P(Cases,
                         TapSamples,
                         testing::Values(SampleCase{"fullScale", 1.0f, 32767},
                                         SampleCase{"aboveFullScale", 1.5f, 32767},
                                         SampleCase{"infinite", infinity, 32767},
                                         SampleCase{"negativeFullScale", -1.0f, -32767},
                                         SampleCase{"belowNegativeFullScale", -1.5f, -32767},
                                         SampleCase{"negativeInfinite", -infinity, -32767},
                                         SampleCase{"half", 0.5f, 16383},
                                         SampleCase{"negativeHalf", -0.5f, -16383},
                                         SampleCase{"tiny", 1e-6f, 0},
                                         // A broken sample is silence, not a click at full scale.
                                         SampleCase{"notANumber", std::nanf(""), 0}),
                         CaseName());

TEST(TapConversion, At48kHzLeftAndRightTakeTurns)
{
    TapConversion conversion;
    Collected out;
    std::vector<float> left(480);
    std::vector<float> right(480);
    for (std::size_t i = 0; i < 480; ++i) {
        left[i] = static_cast<float>(i) / 1024;
        right[i] = -static_cast<float>(i) / 1024;
    }
    conversion.take(std::span(left).first(300), std::span(right).first(300), 1, out.handler());
    EXPECT_TRUE(out.samples.empty()) << "no block before 960 samples";
    conversion.take(std::span(left).subspan(300), std::span(right).subspan(300), 1, out.handler());
    ASSERT_EQ(out.samples.size(), soundBlockSamples);
    for (std::size_t i = 0; i < 480; ++i) {
        const auto expected = static_cast<std::int16_t>(left[i] * 32767.0f);
        ASSERT_EQ(out.samples[2 * i], expected) << i;
        ASSERT_EQ(out.samples[2 * i + 1], -expected) << i;
    }
}

// Without a resampler the step between source frames is walked linearly. A ramp of 1/256 per
// frame at half the rate gives every half step; the last frame of a period is held.
TEST(TapConversion, InterpolatesAndHoldsTheLastFrameOfAPeriod)
{
    TapConversion conversion;
    Collected out;
    std::vector<float> ramp(240);
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        ramp[i] = static_cast<float>(i) / 256;
    }
    conversion.take(ramp, ramp, 0.5, out.handler());
    ASSERT_EQ(out.samples.size(), soundBlockSamples) << "240 frames at step 0.5 are 480";
    for (std::size_t k = 0; k < 480; ++k) {
        const double position = std::min(static_cast<double>(k) / 2, 239.0);
        const double expected = position / 256 * 32767;
        ASSERT_NEAR(out.samples[2 * k], expected, 1) << "frame " << k;
        ASSERT_EQ(out.samples[2 * k], out.samples[2 * k + 1]);
    }
    EXPECT_EQ(out.samples[957], out.samples[959]) << "position 239.5 holds frame 239";
}

// The fraction of a step left over at the end of a period carries into the next one: two
// periods give what one long period gives (with equal frames where they meet, since a period's
// last frame is held rather than blended with the next one's first).
TEST(TapConversion, TheStepsFractionCarriesIntoTheNextPeriod)
{
    constexpr double step = 44100.0 / 48000; // 0.91875
    constexpr std::size_t first = 1000;
    std::vector<float> signal;
    for (std::size_t i = 0; i < 2 * first; ++i) {
        const std::size_t at = i <= first ? std::min(i, first - 1) : i - 1;
        signal.push_back(static_cast<float>(std::sin(static_cast<double>(at) / 40)) * 0.8f);
    }
    const std::span all(signal);

    TapConversion whole;
    Collected once;
    whole.take(all, all, step, once.handler());
    TapConversion split;
    Collected twice;
    split.take(all.first(first), all.first(first), step, twice.handler());
    split.take(all.subspan(first), all.subspan(first), step, twice.handler());

    // A position started over at each period would be half a frame early all through the
    // second one.
    ASSERT_EQ(twice.samples.size(), once.samples.size());
    for (std::size_t i = 0; i < once.samples.size(); ++i) {
        ASSERT_NEAR(twice.samples[i], once.samples[i], 1) << i;
    }
}

TEST(TapConversion, AReadingStartsTheLevelOverButNotTheBlocks)
{
    TapConversion conversion;
    Collected out;
    EXPECT_EQ(conversion.reading(), (SoundReading{0, 0})) << "nothing measured yet";
    conversion.take(constant(0.5f, 720), constant(-0.5f, 720), 1, out.handler());
    EXPECT_EQ(conversion.reading(), (SoundReading{1, 16383})) << "0.5 is 16383.5 before the cut";
    EXPECT_EQ(conversion.reading(), (SoundReading{1, 0}));
    conversion.take(constant(0.25f, 240), constant(0.25f, 240), 1, out.handler());
    EXPECT_EQ(conversion.reading(), (SoundReading{2, 8191}));
}

} // namespace
