/*
 * Drives a started source with simulated pictures, sound buffers and device events, and checks
 * what comes out through its callbacks. The fixture collects frames, sound blocks, refusals and
 * stop reasons in separate lists, which the tests read right after an emit or post, without
 * waiting. Pictures pass through with their times, sound is cut into blocks or refused, and an
 * error or a disconnect is reported as a stop. The tables at the end of each part hold the refused
 * sound formats and the device events.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "DeviceSourceTestSupport.h"
#include "platform/capture/Nv12Buffer.h"
#include "support/CaseName.h"

namespace {

using namespace std::chrono_literals;
using testCases::PrintTo;

// The two sides differ so that a block cut one sample off shows at once: it would begin with
// -1000.
constexpr std::int16_t left = 1000;
constexpr std::int16_t right = -1000;

SoundFormat usable()
{
    return {SoundFormat::linearPCM, 48'000, 2, 16, 0};
}

// Stereo frames of a left and a right mark, then `extraBytes` of a next left sample.
Bytes stereo(std::size_t frames, std::size_t extraBytes = 0)
{
    std::vector<std::int16_t> samples;
    for (std::size_t i = 0; i < frames; ++i) {
        samples.push_back(left);
        samples.push_back(right);
    }
    samples.push_back(left);
    Bytes bytes(frames * 4 + extraBytes);
    std::memcpy(bytes.data(), samples.data(), bytes.size());
    return bytes;
}

bool inStereoOrder(const SoundBlock &block)
{
    for (std::size_t i = 0; i < block.size(); ++i) {
        if (block[i] != (i % 2 == 0 ? left : right)) {
            return false;
        }
    }
    return true;
}

TEST_F(DeviceSourceTest, HandsOnFramesWithTheirTimes)
{
    start();
    // Moves the clock off its starting value, so the host time checked below has to come from the
    // moment of delivery.
    time.advance(5s);
    const auto picture = std::make_shared<Nv12Buffer>(2, 2);
    sim.emitVideo({nullptr, {1, 30}}); // no picture: dropped
    sim.emitVideo({picture, {3003, 90'000}});
    const auto delivered = frames.values();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0].pixels, picture) << "the picture itself, not a copy";
    EXPECT_EQ(delivered[0].displayTime, (MediaTime{3003, 90'000}));
    EXPECT_EQ(delivered[0].hostTime, time.hostTimeNs());
}

// Half a stereo frame is dropped with its buffer's rest, so every block starts on the left.
TEST_F(DeviceSourceTest, SoundBlocksKeepLeftAndRightInPlace)
{
    start();
    // A stereo frame of 16-bit samples takes 4 bytes. If these 3 were kept for the next buffer,
    // every later sample would be shifted.
    sim.emitSound({usable(), Bytes(3)}); // less than a frame
    // The whole frames from here on number 481 + 479 + 480 = 1440, which is three blocks of 480.
    // The first buffer fills a block and leaves one frame over, which the 479 of the second
    // complete. The half frame at the end of the first must not land between them, or left and
    // right would swap.
    sim.emitSound({usable(), stereo(481, 2)});
    sim.emitSound({usable(), stereo(479)});
    sim.emitSound({usable(), stereo(480, 3)});
    const auto cut = blocks.values();
    ASSERT_EQ(cut.size(), 3u);
    for (const SoundBlock &block : cut) {
        EXPECT_TRUE(inStereoOrder(block));
    }
}

TEST_F(DeviceSourceTest, SoundInPartsIsDropped)
{
    start();
    sim.emitSound({std::nullopt, stereo(480)});
    sim.emitSound({usable(), std::nullopt});
    // A complete buffer of 480 frames makes exactly one block, which shows that the two incomplete
    // ones left nothing behind and did not end the delivery.
    sim.emitSound({usable(), stereo(480)});
    EXPECT_EQ(blocks.size(), 1u);
    EXPECT_TRUE(refusals.values().empty());
}

struct RefusedCase
{
    const char *name;
    SoundFormat format;
    std::string text;
};

class RefusedSound : public DeviceSourceTest, public testing::WithParamInterface<RefusedCase>
{};

TEST_P(RefusedSound, IsReportedOnceAndNeverCut)
{
    start();
    sim.emitSound({GetParam().format, stereo(480)});
    sim.emitSound({GetParam().format, stereo(480)});
    // A different unusable format adds no second report either: the limit is one refusal per
    // source, not one per format.
    sim.emitSound({SoundFormat{SoundFormat::linearPCM, 44'100, 1, 8, 0}, stereo(480)});
    EXPECT_EQ(refusals.values(), std::vector<std::string>{GetParam().text});
    EXPECT_EQ(blocks.size(), 0u);

    runTask(source->stop());
    start();
    sim.emitSound({GetParam().format, stereo(480)});
    EXPECT_EQ(refusals.size(), 1u) << "not again for this source, even after a stop";
    sim.emitSound({usable(), stereo(480)});
    EXPECT_EQ(blocks.size(), 1u) << "usable sound still goes through";
}

// The text names the rate, the channels and the bits, so the last three rows read like usable
// sound although their flags or their format are what rules them out. The rate is cut, not
// rounded: 22050.9 becomes 22050.
INSTANTIATE_TEST_SUITE_P(
    Formats,
    RefusedSound,
    testing::Values(RefusedCase{"OtherRate",
                                {SoundFormat::linearPCM, 44'100, 2, 16, 0},
                                "44100 Hz, 2 channel(s), 16 bits"},
                    RefusedCase{"FractionalRate",
                                {SoundFormat::linearPCM, 22'050.9, 2, 16, 0},
                                "22050 Hz, 2 channel(s), 16 bits"},
                    RefusedCase{"Mono",
                                {SoundFormat::linearPCM, 48'000, 1, 16, 0},
                                "48000 Hz, 1 channel(s), 16 bits"},
                    RefusedCase{"Float",
                                {SoundFormat::linearPCM, 48'000, 2, 32, SoundFormat::isFloat},
                                "48000 Hz, 2 channel(s), 32 bits"},
                    RefusedCase{"BigEndian",
                                {SoundFormat::linearPCM, 48'000, 2, 16, SoundFormat::isBigEndian},
                                "48000 Hz, 2 channel(s), 16 bits"},
                    RefusedCase{
                        "NonInterleaved",
                        {SoundFormat::linearPCM, 48'000, 2, 16, SoundFormat::isNonInterleaved},
                        "48000 Hz, 2 channel(s), 16 bits"},
                    RefusedCase{"NotLinearPcm",
                                {0x61616320, 48'000, 2, 16, 0},
                                "48000 Hz, 2 channel(s), 16 bits"}),
    CaseName());

struct EventCase
{
    const char *name;
    std::function<void(SimCaptureDevices &)> post;
    std::string reason;
};

class DeviceEvent : public DeviceSourceTest, public testing::WithParamInterface<EventCase>
{};

TEST_P(DeviceEvent, StopsTheSourceOnlyWhileItRuns)
{
    start();
    GetParam().post(sim);
    // While the source runs, the event's reason reaches the stop callback. An error without a text
    // gets a general reason instead of an empty one.
    EXPECT_EQ(stops.values(), std::vector<std::string>{GetParam().reason});

    auto stopping = source->stop(); // under way: the observers are already off
    GetParam().post(sim);
    runTask(std::move(stopping));
    GetParam().post(sim);
    EXPECT_EQ(stops.size(), 1u);

    start();
    // Destroyed while running, with no stop before it, so the destructor itself has to end the
    // reporting; the simulated devices live on and can still post.
    source.reset();
    GetParam().post(sim);
    EXPECT_EQ(stops.size(), 1u) << "the source is gone";
}

INSTANTIATE_TEST_SUITE_P(
    Reports,
    DeviceEvent,
    testing::Values(EventCase{"RuntimeError",
                              [](SimCaptureDevices &sim) {
                                  sim.postRuntimeError("Internal data stream error.");
                              },
                              "Internal data stream error."},
                    EventCase{"RuntimeErrorWithoutWords",
                              [](SimCaptureDevices &sim) { sim.postRuntimeError(std::nullopt); },
                              "the capture failed"},
                    EventCase{"Disconnected",
                              [](SimCaptureDevices &sim) { sim.postDisconnect(); },
                              "the capture device was disconnected"}),
    CaseName());

} // namespace
