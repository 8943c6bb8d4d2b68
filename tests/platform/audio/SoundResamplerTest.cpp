#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "platform/audio/SoundResampler.h"

namespace {

constexpr double sourceRate = 44100;

// `frames` of a sine of `hertz` at the source rate, from frame `first` on.
std::vector<float> sine(double hertz, std::size_t frames, std::size_t first = 0, double phase = 0)
{
    std::vector<float> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(first + i) / sourceRate;
        samples[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * hertz * t + phase));
    }
    return samples;
}

// Sign changes from below to above zero: one per period of a clean sine.
std::size_t upwardCrossings(const std::vector<float> &samples)
{
    std::size_t crossings = 0;
    for (std::size_t i = 1; i < samples.size(); ++i) {
        crossings += samples[i - 1] < 0 && samples[i] >= 0 ? 1 : 0;
    }
    return crossings;
}

TEST(SoundResampler, NoneForARateOfZeroOrLess)
{
    EXPECT_FALSE(SoundResampler::make(0));
    EXPECT_FALSE(SoundResampler::make(-44100));
    EXPECT_FALSE(SoundResampler::make(std::nan("")));
    EXPECT_TRUE(SoundResampler::make(sourceRate));
}

TEST(SoundResampler, RoomForTheOutputIsTheConvertedLengthAndAMargin)
{
    EXPECT_EQ(SoundResampler::make(44100)->outputCapacity(441), 544u);
    EXPECT_EQ(SoundResampler::make(96000)->outputCapacity(1000), 564u);
    EXPECT_EQ(SoundResampler::make(22050)->outputCapacity(1), 66u) << "2.17 frames, truncated";
}

TEST(SoundResampler, EmptyInputGivesEmptyOutput)
{
    auto resampler = SoundResampler::make(sourceRate);
    const StereoSamples none = resampler->convert({}, sine(1000, 100));
    EXPECT_TRUE(none.left.empty());
    EXPECT_TRUE(none.right.empty());
}

TEST(SoundResampler, TakesAsManyFramesAsTheShorterChannelHas)
{
    const std::vector<float> left = sine(1000, 4410);
    const std::vector<float> right = sine(1000, 4410, 0, 1.0);
    auto unequal = SoundResampler::make(sourceRate);
    auto equal = SoundResampler::make(sourceRate);

    const StereoSamples fromUnequal = unequal->convert(left, std::span(right).first(4000));
    const StereoSamples fromEqual =
        equal->convert(std::span(left).first(4000), std::span(right).first(4000));
    ASSERT_FALSE(fromEqual.left.empty());
    EXPECT_EQ(fromUnequal.left, fromEqual.left);
    EXPECT_EQ(fromUnequal.right, fromEqual.right);
    EXPECT_EQ(fromUnequal.left.size(), fromUnequal.right.size());
    EXPECT_NE(fromUnequal.left, fromUnequal.right) << "the channels stay apart";
}

// Periods of a tap arrive one at a time: converted in pieces, the sound must be the same as
// converted at once, without clicks where the pieces meet.
TEST(SoundResampler, PiecesConvertAsOneContinuousStream)
{
    constexpr std::size_t total = 8820; // 200 ms
    const std::vector<float> left = sine(1000, total);
    const std::vector<float> right = sine(1000, total, 0, 1.0);
    auto whole = SoundResampler::make(sourceRate);
    const StereoSamples once = whole->convert(left, right);

    auto pieces = SoundResampler::make(sourceRate);
    StereoSamples joined;
    const std::size_t sizes[] = {441, 100, 1, 1000, 37, 441};
    for (std::size_t at = 0, piece = 0; at < total; ++piece) {
        const std::size_t size = std::min(sizes[piece % std::size(sizes)], total - at);
        const StereoSamples out =
            pieces->convert(std::span(left).subspan(at, size), std::span(right).subspan(at, size));
        joined.left.insert(joined.left.end(), out.left.begin(), out.left.end());
        joined.right.insert(joined.right.end(), out.right.begin(), out.right.end());
        at += size;
    }

    // Both lose the filter's latency at the end; the pieces may hold back a little more.
    const auto expected = static_cast<double>(total) * 48000 / sourceRate;
    EXPECT_NEAR(static_cast<double>(once.left.size()), expected, 64);
    EXPECT_NEAR(static_cast<double>(joined.left.size()), expected, 64);
    const std::size_t common = std::min(once.left.size(), joined.left.size());
    for (std::size_t i = 0; i < common; ++i) {
        ASSERT_NEAR(joined.left[i], once.left[i], 1e-4) << "left at " << i;
        ASSERT_NEAR(joined.right[i], once.right[i], 1e-4) << "right at " << i;
    }

    // 1 kHz at 48 kHz: one period every 48 output frames.
    const double periods = static_cast<double>(once.left.size()) / 48;
    EXPECT_NEAR(static_cast<double>(upwardCrossings(once.left)), periods, 2);
}

} // namespace
