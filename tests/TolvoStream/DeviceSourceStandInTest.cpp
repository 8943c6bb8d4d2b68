#include <functional>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

#include "TolvoStream/sources/DeviceSource.h"
#include "harness/RunTask.h"
#include "platform/devices/FourCC.h"
#include "support/Arrivals.h"
#include "support/CaseName.h"
#include "support/StandInCaptureDevices.h"
#include "support/VirtualTime.h"

// The source on a stand-in grabber: GStreamer's live test sources behind the same pipelines,
// caps, sinks and bus handling as a machine's device.
namespace {

using testCases::PrintTo;

constexpr std::int64_t nanosecondsPerSecond = 1'000'000'000;
// The smaller format offers just 30 a second, so 25 can be met exactly by the bigger one alone. It
// also divides a second into whole nanoseconds: 40,000,000 a frame.
constexpr int wantedRate = 25;

// The bigger format takes any rate from 5 to 60 a second; the smaller one only 30.
std::vector<VideoFormat> grabberFormats(std::uint32_t bigger = fourCC("YUYV"),
                                        std::uint32_t smaller = fourCC("NV12"))
{
    // The smaller format comes first, so a source that simply took the first entry would fail the
    // size checks.
    return {
        {160, 120, smaller, {{30, 30, {1, 30}, {1, 30}}}},
        {320, 240, bigger, {{5, 60, {1, 60}, {1, 5}}}},
    };
}

class StandInDevice : public testing::Test
{
public:
    // A stand-in grabber with these formats, and a source on it.
    void plugIn(std::vector<VideoFormat> formats = grabberFormats())
    {
        devices.emplace(std::move(formats));
        // The source is given the devices made just above, so they have to exist first and outlive
        // it.
        source = std::make_unique<DeviceSource>(
            DeviceSource::Platform{*devices, time},
            [this](const ScreenCapture::Frame &frame) { frames.add(frame); });
        source->setOnStopped([this](const std::string &reason) { stops.add(reason); });
    }

    // Needs plugIn first, as there is no source before it. An empty handler asks for no sound.
    DeviceSource::Opened start(DeviceSource::SoundHandler onSound)
    {
        return runTask(
            source->start(StandInCaptureDevices::videoID, wantedRate, 720, true, onSound));
    }

    DeviceSource::SoundHandler collectSound()
    {
        return [this](const SoundBlock &block) {
            blocks.add(block);
        };
    }

    ~StandInDevice() override
    {
        // A test may have reset the source already. Otherwise it is stopped here, while the lists
        // its callbacks fill still exist.
        if (source) {
            runTask(source->stop());
        }
    }

    VirtualTime time;
    std::optional<StandInCaptureDevices> devices;
    Arrivals<ScreenCapture::Frame> frames;
    Arrivals<SoundBlock> blocks;
    Arrivals<std::string> stops;
    // Declared last and so destroyed first, before the devices, the clock and the lists that it or
    // its callbacks use.
    std::unique_ptr<DeviceSource> source;
};

struct PictureCase
{
    const char *name;
    std::vector<VideoFormat> formats;
    int colourSlack; // how far a compressed picture may stray from white
};

class StandInPicture : public StandInDevice, public testing::WithParamInterface<PictureCase>
{};

TEST_P(StandInPicture, ArrivesAsNv12AtTheChosenSizeAndRate)
{
    plugIn(GetParam().formats);
    const DeviceSource::Opened opened = start({});
    EXPECT_EQ(opened.wide, 320);
    EXPECT_EQ(opened.high, 240);
    EXPECT_EQ(opened.framesPerSecond, wantedRate);
    EXPECT_EQ(opened.name, StandInCaptureDevices::videoName);
    EXPECT_EQ(opened.sound, std::nullopt) << "no sound was asked for";

    // Several frames are needed, since the spacing check below compares neighbours and would pass
    // without testing anything on a single one.
    ASSERT_TRUE(frames.waitForMore(6));
    const std::vector<ScreenCapture::Frame> delivered = frames.values();
    for (const ScreenCapture::Frame &frame : delivered) {
        ASSERT_TRUE(frame.pixels);
        EXPECT_EQ(frame.pixels->format(), PixelBuffer::Format::nv12);
        EXPECT_EQ(frame.pixels->width(), 320);
        EXPECT_EQ(frame.pixels->height(), 240);
        EXPECT_EQ(frame.displayTime.timescale, nanosecondsPerSecond);
        // The stand-in's picture is white: full luma, neutral chroma, in video range.
        EXPECT_NEAR(frame.pixels->plane(0)[0], 235, GetParam().colourSlack);
        EXPECT_NEAR(frame.pixels->plane(1)[0], 128, GetParam().colourSlack);
    }
    // Late frames may be left out, but each time stamp sits a whole number of 1/25 s after the
    // one before: the device runs at the rate that was set.
    constexpr std::int64_t period = nanosecondsPerSecond / wantedRate;
    // A frame left out doubles the step to 80,000,000 ns, which still leaves no remainder. A
    // device left at 30 a second would give about 33,333,333 ns, which does.
    for (std::size_t i = 1; i < delivered.size(); ++i) {
        const std::int64_t step =
            delivered[i].displayTime.value - delivered[i - 1].displayTime.value;
        EXPECT_GT(step, 0);
        EXPECT_EQ(step % period, 0) << "a step of " << step << " ns";
    }
}

// Raw pictures must match exactly. JPEG compression is lossy, so there luma may lie from 232 to
// 238 and chroma from 125 to 131.
INSTANTIATE_TEST_SUITE_P(
    Formats,
    StandInPicture,
    testing::Values(PictureCase{"Raw", grabberFormats(), 0},
                    PictureCase{"Mjpg", grabberFormats(fourCC("MJPG"), fourCC("MJPG")), 3}),
    CaseName());

TEST_F(StandInDevice, DeliversTheSoundOfTheSameDeviceInWholeBlocks)
{
    plugIn();
    const DeviceSource::Opened opened = start(collectSound());
    EXPECT_EQ(opened.sound, StandInCaptureDevices::soundName);

    ASSERT_TRUE(blocks.waitForMore(5));
    for (const SoundBlock &block : blocks.values()) {
        // A tone passes through zero, so single zero samples are fine; one other sample in the
        // block is enough to tell it from silence.
        bool sounds = false;
        for (std::size_t i = 0; i < block.size(); i += 2) {
            // The mono tone is spread to both sides: each left sample has its own right twin.
            EXPECT_EQ(block[i], block[i + 1]) << "at sample " << i;
            sounds = sounds || block[i] != 0;
        }
        EXPECT_TRUE(sounds) << "the tone, not silence";
    }
}

struct EventCase
{
    const char *name;
    std::function<void(StandInCaptureDevices &)> happen;
    std::string reason;
};

class StandInEvent : public StandInDevice, public testing::WithParamInterface<EventCase>
{};

TEST_P(StandInEvent, IsReportedWhileRunningAndNotAfterTheStop)
{
    plugIn();
    start(collectSound());
    // A first frame proves that the pipeline really runs before the event is set off, so the
    // report cannot stem from a failed start.
    ASSERT_TRUE(frames.waitForMore(1));

    GetParam().happen(*devices);
    // The report does not come within the call that causes it, so the test has to wait for it.
    ASSERT_TRUE(stops.waitUntil([](const auto &reasons) { return !reasons.empty(); }));
    EXPECT_EQ(stops.values(), std::vector<std::string>{GetParam().reason});

    runTask(source->stop());
    // Counted only once the stop has finished, because frames and blocks may still come in while
    // it is under way.
    const std::size_t framesAtStop = frames.size();
    const std::size_t blocksAtStop = blocks.size();
    // The same event on a stopped source, which is then destroyed: neither may add a second reason
    // to the list.
    GetParam().happen(*devices);
    source.reset();
    EXPECT_EQ(stops.size(), 1u);
    EXPECT_EQ(frames.size(), framesAtStop) << "a frame after the stop";
    EXPECT_EQ(blocks.size(), blocksAtStop) << "a sound block after the stop";
}

INSTANTIATE_TEST_SUITE_P(WhileRunning,
                         StandInEvent,
                         testing::Values(EventCase{"RuntimeError",
                                                   [](StandInCaptureDevices &devices) {
                                                       devices.failRunning("The signal was lost.");
                                                   },
                                                   "The signal was lost."},
                                         EventCase{"Unplugged",
                                                   [](StandInCaptureDevices &devices) {
                                                       devices.unplug();
                                                   },
                                                   "the capture device was disconnected"}),
                         CaseName());

} // namespace
