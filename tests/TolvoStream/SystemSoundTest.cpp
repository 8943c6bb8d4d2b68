/*
 * Runs SystemSound against a simulated tap that logs what is made and undone and lets a test feed
 * in periods of float samples. The periods are turned into 16-bit stereo blocks, which reach the
 * test's handler on a work queue, so a test calls reading() before it looks at them. The tests
 * cover failed starts, the order of starting and stopping, the layouts a tap may use, resampling
 * from 44.1 kHz, the level, and a stop with periods still queued.
 */
#include <cmath>
#include <future>
#include <numbers>

#include <gtest/gtest.h>

#include "TolvoStream/sources/SystemSound.h"
#include "support/CaseName.h"
#include "support/SimSoundTap.h"

namespace {

using testCases::PrintTo;
using namespace std::chrono_literals;
using Log = std::vector<std::string>;

// The blocks a tap handed on. Filled on the work queue; read after reading(), which waits for
// everything posted before it.
struct Blocks
{
    // The handler copies this pointer and not the vector, so the test and the handler see the same
    // samples. It also keeps the vector alive for the handler in tests where the Blocks object is
    // destroyed before the SystemSound.
    std::shared_ptr<std::vector<std::int16_t>> samples =
        std::make_shared<std::vector<std::int16_t>>();

    SystemSound::BlockHandler handler() const
    {
        return [samples = samples](const SoundBlock &block) {
            samples->insert(samples->end(), block.begin(), block.end());
        };
    }
};

// The cast cuts toward zero: 0.5 gives 16383.5 and so 16383. Nothing is clipped here, so the
// sample must lie between -1 and 1; a float outside the range of the target type has no defined
// result.
std::int16_t pcm(float sample)
{
    return static_cast<std::int16_t>(sample * 32767.0f);
}

struct FailureCase
{
    const char *name;
    // A case names just the step that is to fail and leaves the others at their defaults.
    SimSoundTap::Statuses statuses;
    TapFormat format;
    const char *text;
    Log log; // what was made and undone by the time start threw
};

class SystemSoundStartFailure : public testing::TestWithParam<FailureCase>
{};

// A start that fails must undo its own steps before it throws. The log is compared twice: once to
// see that undoing, and again after stop() to see that nothing is undone a second time.
TEST_P(SystemSoundStartFailure, TellsWhyAndLeavesNothingBehind)
{
    const FailureCase &c = GetParam();
    SimSoundTap system;
    system.statuses = c.statuses;
    system.format = c.format;
    SystemSound sound(system);
    try {
        sound.start(TapMuting::mutedWhenTapped, [](const SoundBlock &) {});
        FAIL() << "started";
    } catch (const SystemSound::Failure &failure) {
        EXPECT_EQ(failure.description(), c.text);
    }
    EXPECT_EQ(system.log, c.log);
    EXPECT_FALSE(system.reading());
    sound.stop();
    EXPECT_EQ(system.log, c.log) << "stop after a failed start has nothing left to do";
}

// Overwriting the flags drops the float mark, while the rate and the two channels stay, so the
// sample type is what gets the format refused, even at 32 bits.
TapFormat integerFormat(double rate, std::uint32_t bits)
{
    TapFormat format = SimSoundTap::floatFormat(rate, 2);
    format.formatFlags = TapFormat::isPacked | 4; // signed integer
    format.bitsPerChannel = bits;
    return format;
}

// Still marked as float; the width alone differs from a format that can be read.
TapFormat floatBits(std::uint32_t bits)
{
    TapFormat format = SimSoundTap::floatFormat(48000, 2);
    format.bitsPerChannel = bits;
    return format;
}

const TapFormat stereo48k = SimSoundTap::floatFormat(48000, 2);
// The log when a start fails after the tap is made but before the device is.
const Log madeAndGone = {"tap", "tap gone"};

// The cases follow the steps of a start: tap, format, device, listening, starting. The later the
// failure, the longer the log, and what was made is undone newest first. A tap that cannot be made
// leaves the log empty. An unsuitable format is refused even when the query for it succeeds, which
// is why those texts show status 0 and the rate and bits tell the reason.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    SystemSoundStartFailure,
    testing::Values(
        FailureCase{"tap", {.tap = -50}, stereo48k, "the system tap could not be made (-50)", {}},
        FailureCase{
            "formatStatus",
            {.format = 1852797029},
            stereo48k,
            "the system tap has a format this cannot read (1852797029, 48000.0 Hz, 32 bits)",
            madeAndGone},
        FailureCase{"sixteenBitInteger",
                    {},
                    integerFormat(48000, 16),
                    "the system tap has a format this cannot read (0, 48000.0 Hz, 16 bits)",
                    madeAndGone},
        FailureCase{"thirtyTwoBitInteger",
                    {},
                    integerFormat(44100.5, 32),
                    "the system tap has a format this cannot read (0, 44100.5 Hz, 32 bits)",
                    madeAndGone},
        FailureCase{"sixtyFourBitFloat",
                    {},
                    floatBits(64),
                    "the system tap has a format this cannot read (0, 48000.0 Hz, 64 bits)",
                    madeAndGone},
        FailureCase{"noRate",
                    {},
                    SimSoundTap::floatFormat(0, 2),
                    "the system tap has a format this cannot read (0, 0.0 Hz, 32 bits)",
                    madeAndGone},
        FailureCase{"device",
                    {.device = 7},
                    stereo48k,
                    "the device for the tap could not be made (7)",
                    madeAndGone},
        FailureCase{"listen",
                    {.listen = -1},
                    stereo48k,
                    "could not listen to the tap (-1)",
                    {"tap", "device", "device gone", "tap gone"}},
        FailureCase{"start",
                    {.start = 2003332927},
                    stereo48k,
                    "the tap would not start (2003332927)",
                    {"tap", "device", "reader", "reader gone", "device gone", "tap gone"}}),
    CaseName());

TEST(SystemSound, StartsUnderItsNamesAndStopsInReverseOrderOnce)
{
    SimSoundTap system;
    system.format = SimSoundTap::floatFormat(44100, 2);
    {
        // The inner scope ends the sound before the tap, so the log can still be read after the
        // destructor has run.
        SystemSound sound(system);
        EXPECT_EQ(sound.describedFormat(), "0 Hz, 0 channel(s)") << "before a start";
        sound.stop();
        EXPECT_TRUE(system.log.empty()) << "stop before a start does nothing";

        sound.start(TapMuting::unmuted, [](const SoundBlock &) {});
        EXPECT_EQ(system.log, (Log{"tap", "device", "reader", "started"}));
        EXPECT_EQ(system.names, (Log{"Pendrowel Display", "Pendrowel Display sound"}));
        EXPECT_EQ(system.muting, TapMuting::unmuted);
        EXPECT_EQ(sound.describedFormat(), "44100 Hz, 2 channel(s)");

        system.log.clear();
        // The other muting shows that the new tap is made with the new setting. The old one has to
        // be gone completely before the new one is made, as the order of the log checks.
        sound.start(TapMuting::mutedWhenTapped, [](const SoundBlock &) {});
        EXPECT_EQ(
            system.log,
            (Log{"reader gone", "device gone", "tap gone", "tap", "device", "reader", "started"}))
            << "a second start replaces the running tap";
        EXPECT_EQ(system.muting, TapMuting::mutedWhenTapped);

        system.log.clear();
        sound.stop();
        // The second call must add nothing: the log below holds each undoing once.
        sound.stop();
        EXPECT_EQ(system.log, (Log{"reader gone", "device gone", "tap gone"}));

        system.log.clear();
        sound.start(TapMuting::mutedWhenTapped, [](const SoundBlock &) {});
        // Cleared while the tap runs, so that whatever the log holds after the scope comes from
        // the destructor.
        system.log.clear();
    }
    EXPECT_EQ(system.log, (Log{"reader gone", "device gone", "tap gone"})) << "released, it stops";
}

// How a tap lays out one period, and the block that 480 frames of it make.
struct LayoutCase
{
    const char *name;
    TapFormat format;
    // The outermost level is the periods, the next the buffers of one period, the innermost the
    // samples of one buffer.
    std::vector<std::vector<std::vector<float>>> periods; // each one buffer or one per channel
    std::vector<std::pair<float, float>> frames; // what the block must hold, left and right
};

class SystemSoundLayout : public testing::TestWithParam<LayoutCase>
{};

TEST_P(SystemSoundLayout, GivesLeftAndRightOfEachFrame)
{
    const LayoutCase &c = GetParam();
    SimSoundTap system;
    system.format = c.format;
    SystemSound sound(system);
    Blocks blocks;
    sound.start(TapMuting::unmuted, blocks.handler());
    for (const auto &period : c.periods) {
        ASSERT_TRUE(system.feed(period));
    }
    // reading() has to come before the samples are touched: it waits for the work queue, which may
    // still be filling the vector until then.
    EXPECT_EQ(sound.reading().blocks, 1u);
    ASSERT_EQ(blocks.samples->size(), soundBlockSamples);
    // Guards the indexing below against a case with too few expected frames.
    ASSERT_EQ(c.frames.size(), 480u);
    for (std::size_t i = 0; i < 480; ++i) {
        // A block alternates left and right, so frame i sits at 2 * i and 2 * i + 1. The
        // comparison can be exact because at 48 kHz nothing is resampled and pcm() cuts the same
        // way as the conversion.
        ASSERT_EQ((*blocks.samples)[2 * i], pcm(c.frames[i].first)) << "left of frame " << i;
        ASSERT_EQ((*blocks.samples)[2 * i + 1], pcm(c.frames[i].second)) << "right of frame " << i;
    }
}

// Frame i of channel k holds (k + 1) * i / 2048, negative on odd channels: every channel and
// frame tells itself apart.
float value(std::size_t channel, std::size_t frame)
{
    // Frame 100 is 100 / 2048, about 0.049, on channel 0 and -200 / 2048, about -0.098, on channel
    // 1. The largest size used is 4 * 479 / 2048, about 0.94, so no sample is clipped.
    // Neighbouring frames of channel 0 lie about 16 steps apart in 16 bits, so a slip by one frame
    // shows.
    const float size = static_cast<float>(channel + 1) * static_cast<float>(frame) / 2048;
    return channel % 2 ? -size : size;
}

std::vector<float> interleaved(std::size_t channels, std::size_t frames)
{
    std::vector<float> samples;
    // Frames are the outer loop, so the channels of one frame lie side by side: with two channels
    // the order is left 0, right 0, left 1, right 1.
    for (std::size_t i = 0; i < frames; ++i) {
        for (std::size_t k = 0; k < channels; ++k) {
            samples.push_back(value(k, i));
        }
    }
    return samples;
}

// One channel by itself, used as a separate buffer or as a mono signal. It holds the same values
// as that channel in interleaved().
std::vector<float> channel(std::size_t k, std::size_t frames)
{
    std::vector<float> samples;
    for (std::size_t i = 0; i < frames; ++i) {
        samples.push_back(value(k, i));
    }
    return samples;
}

// The arguments name the source channel heard on each side: frames(0, 1) is plain stereo,
// frames(0, 0) the first channel on both sides.
std::vector<std::pair<float, float>> frames(std::size_t leftChannel, std::size_t rightChannel)
{
    std::vector<std::pair<float, float>> out;
    for (std::size_t i = 0; i < 480; ++i) {
        out.emplace_back(value(leftChannel, i), value(rightChannel, i));
    }
    return out;
}

TapFormat withoutChannelCount()
{
    TapFormat format = SimSoundTap::floatFormat(48000, 1);
    // Everything else describes mono, so only the missing count is tested.
    format.channelsPerFrame = 0;
    return format;
}

// Two periods of 240 frames, the second starting where the first ended.
std::vector<std::vector<std::vector<float>>> twoPeriods(std::vector<float> all, std::size_t width)
{
    // Counted in samples and not in frames: 480 for two channels, 960 for four. The split
    // therefore falls between two frames, provided width is the channel count that `all` was made
    // with.
    const auto half = static_cast<std::ptrdiff_t>(240 * width);
    return {{{all.begin(), all.begin() + half}}, {{all.begin() + half, all.end()}}};
}

// Each case feeds 480 usable frames at 48 kHz, exactly one block. With separate buffers, the
// second counts only when it is as long as the first: one of 479 samples, an empty one or none at
// all puts the first channel on both sides.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    SystemSoundLayout,
    testing::Values(LayoutCase{"interleavedStereo",
                               SimSoundTap::floatFormat(48000, 2),
                               twoPeriods(interleaved(2, 480), 2),
                               frames(0, 1)},
                    LayoutCase{"interleavedFourChannelsTakesTheFirstTwo",
                               SimSoundTap::floatFormat(48000, 4),
                               twoPeriods(interleaved(4, 480), 4),
                               frames(0, 1)},
                    LayoutCase{"interleavedMonoIsHeardOnBothSides",
                               SimSoundTap::floatFormat(48000, 1),
                               {{channel(0, 480)}},
                               frames(0, 0)},
                    LayoutCase{"noChannelCountReadsAsMono",
                               withoutChannelCount(),
                               {{channel(0, 480)}},
                               frames(0, 0)},
                    LayoutCase{"interleavedWithAnIncompleteLastFrame",
                               SimSoundTap::floatFormat(48000, 2),
                               [] {
                                   // The first period gets 480 samples, which are 240 frames, and
                                   // one stray value. Were that value kept, each later sample
                                   // would move up by one place and left and right would change
                                   // sides. At 9 it lies far outside the other values.
                                   const std::vector<float> all = interleaved(2, 480);
                                   std::vector<float> first(all.begin(), all.begin() + 480);
                                   first.push_back(9); // half a frame: not a frame
                                   return std::vector<std::vector<std::vector<float>>>{
                                       {first},
                                       {std::vector<float>(all.begin() + 480, all.end())}};
                               }(),
                               frames(0, 1)},
                    LayoutCase{"anEmptyPeriodIsSkipped",
                               SimSoundTap::floatFormat(48000, 2),
                               {{{}}, {}, {interleaved(2, 480)}},
                               frames(0, 1)},
                    LayoutCase{"separateChannels",
                               SimSoundTap::floatFormat(48000, 2, false),
                               {{channel(0, 480), channel(1, 480)}},
                               frames(0, 1)},
                    LayoutCase{"separateChannelsWithAShortSecondUseTheFirstForBoth",
                               SimSoundTap::floatFormat(48000, 2, false),
                               {{channel(0, 480), channel(1, 479)}},
                               frames(0, 0)},
                    LayoutCase{"separateChannelsWithOnlyOneBuffer",
                               SimSoundTap::floatFormat(48000, 2, false),
                               {{channel(0, 480)}},
                               frames(0, 0)},
                    LayoutCase{"separateChannelsWithAnEmptySecond",
                               SimSoundTap::floatFormat(48000, 2, false),
                               {{channel(0, 480), {}}},
                               frames(0, 0)}),
    CaseName());

// A 44.1 kHz tap is resampled: 1 kHz stays 1 kHz, at the sine's level, in whole blocks.
TEST(SystemSound, ATapAt44100HzIsConvertedTo48kHz)
{
    SimSoundTap system;
    system.format = SimSoundTap::floatFormat(44100, 2);
    SystemSound sound(system);
    Blocks blocks;
    sound.start(TapMuting::unmuted, blocks.handler());
    // 100 periods of 441 frames are 44100 frames, one second of sound.
    for (std::size_t period = 0; period < 100; ++period) {
        std::vector<float> samples;
        for (std::size_t i = 0; i < 441; ++i) {
            // Time runs on across the periods, so the sine has no jump where they meet; a jump
            // could add crossings to the count below.
            const double t = static_cast<double>(period * 441 + i) / 44100;
            const auto s = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000 * t));
            samples.insert(samples.end(), {s, s});
        }
        ASSERT_TRUE(system.feed({samples}));
    }
    const SoundReading reading = sound.reading();
    // One second in; the filter holds back a few frames.
    EXPECT_GE(reading.blocks, 99u);
    // One second at 48 kHz is 48000 frames, or 100 blocks of 480. With a few frames held back the
    // last block may stay unfinished, which leaves 99.
    EXPECT_LE(reading.blocks, 100u);
    EXPECT_NEAR(reading.level, 11585, 116); // 0.5 / sqrt(2) of full scale, within 1 %

    const std::vector<std::int16_t> &out = *blocks.samples;
    std::size_t crossings = 0;
    // Steps through the left samples only, each compared with the left sample before it. A sine
    // rises through zero once per period, so 100 blocks, 48000 frames, should give about 1000
    // rises; the margin of two allows for the ends.
    for (std::size_t i = 2; i < out.size(); i += 2) {
        crossings += out[i - 2] < 0 && out[i] >= 0 ? 1 : 0;
    }
    EXPECT_NEAR(static_cast<double>(crossings), static_cast<double>(out.size()) / 2 / 48, 2)
        << "one period every 48 frames";
}

TEST(SystemSound, ReadingTwiceGivesNoLevelTheSecondTime)
{
    SimSoundTap system;
    SystemSound sound(system);
    EXPECT_EQ(sound.reading(), (SoundReading{0, 0}));
    Blocks blocks;
    sound.start(TapMuting::unmuted, blocks.handler());
    // 1920 interleaved samples are 960 stereo frames, hence two blocks. The value -1.5 is clipped
    // to -32767, and the level reports its size without the sign. The second reading starts the
    // level over but keeps the count of blocks.
    ASSERT_TRUE(system.feed({std::vector<float>(2 * 960, -1.5f)}));
    EXPECT_EQ(sound.reading(), (SoundReading{2, 32767}));
    EXPECT_EQ(sound.reading(), (SoundReading{2, 0}));
}

// The block handler runs on the work queue; periods posted before a stop still arrive there.
TEST(SystemSound, PeriodsOnTheirWayWhenTheTapStopsStillArrive)
{
    SimSoundTap system;
    std::promise<void> firstArrived;
    std::promise<void> goOn;
    // Shared, because the handler captures it by value and a plain future cannot be copied.
    auto go = goOn.get_future().share();
    auto blocks = std::make_shared<std::vector<std::int16_t>>();
    SystemSound sound(system); // after what its handler uses
    sound.start(TapMuting::unmuted, [&, go, blocks](const SoundBlock &block) {
        // True for the first block only, since a sample is stored before the next block comes. A
        // second set_value() on the same promise would throw.
        if (blocks->empty()) {
            firstArrived.set_value();
            go.wait(); // holds the queue while the tap stops
        }
        blocks->push_back(block.front());
    });
    // 960 samples are 480 stereo frames, so each feed makes exactly one block.
    ASSERT_TRUE(system.feed({std::vector<float>(960, 0.25f)}));
    // The second period may be fed only once the handler is holding the queue; that way it is sure
    // to be still waiting when the tap stops. The time limit turns a block that never comes into a
    // failure instead of a hang.
    ASSERT_EQ(firstArrived.get_future().wait_for(20s), std::future_status::ready);
    ASSERT_TRUE(system.feed({std::vector<float>(960, 0.5f)}));
    // stop() has to return while the queue is still held: the handler is released only afterwards,
    // so a stop that waited for the queue would never end.
    sound.stop();
    EXPECT_FALSE(system.reading());
    goOn.set_value();
    // This waits for both blocks, so it must follow the release above; called earlier, it would
    // wait for a handler that nobody lets go.
    EXPECT_EQ(sound.reading().blocks, 2u);
    EXPECT_EQ(*blocks, (std::vector<std::int16_t>{pcm(0.25f), pcm(0.5f)}));
}

} // namespace
