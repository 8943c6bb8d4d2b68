/*
 * Checks how a source is listed, opened and refused, using simulated devices that write down each
 * step taken on them. A successful start is compared with the full list of steps, from asking for
 * access to running. Each failure case sets one fault and expects the start to throw with a set
 * kind and text, and the list to end at the step that failed. Sound is treated differently:
 * whatever goes wrong with it, the start succeeds and merely reports no sound. The faults must be
 * set before the start, as the tests do through the fixture.
 */
#include <gtest/gtest.h>

#include "DeviceSourceTestSupport.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;
using Kind = DeviceSource::Failure::Kind;

TEST_F(DeviceSourceTest, ListsTheVideoDevicesInTheSystemsOrder)
{
    // Added behind the two sound devices, which must not show up in the list, while the video
    // devices keep their order.
    sim.devices.push_back({{"/dev/video4", "HDMI in", "v4l2", true, true, false}});
    EXPECT_EQ(
        DeviceSource::available(sim),
        (std::vector<DeviceSource::Device>{{grabberID, "USB Video"}, {"/dev/video4", "HDMI in"}}));
    sim.devices.clear();
    EXPECT_TRUE(DeviceSource::available(sim).empty());
}

TEST_F(DeviceSourceTest, OpensTheBestModeWithTheSoundOfTheSameDevice)
{
    const DeviceSource::Opened opened = start();
    EXPECT_EQ(opened.wide, 1920);
    EXPECT_EQ(opened.high, 1080);
    EXPECT_EQ(opened.framesPerSecond, 30);
    EXPECT_EQ(opened.name, "USB Video");
    EXPECT_EQ(opened.sound, "USB Audio");
    // The order is part of the contract. Access is asked for before a device is used, and video is
    // added before sound. The format is set under the lock, with 1/30 as the frame duration for
    // the wanted 30 a second, and the watch is in place before the start so that an early error is
    // not missed.
    EXPECT_EQ(sim.steps(),
              (std::vector<std::string>{"access video 0x01230000534d2109",
                                        "input 0x01230000534d2109",
                                        "add video",
                                        "access sound alsa:hw:1,0:0x01230000",
                                        "add sound alsa:hw:1,0:0x01230000",
                                        "lock",
                                        "format 1920x1080 1/30",
                                        "watch",
                                        "start"}));
    EXPECT_TRUE(sim.running());
    runTask(source->stop());
    EXPECT_FALSE(sim.running());
}

// One fault and its full outcome. The steps are the whole expected list, not a part of it, so any
// step tried after the failure breaks the case.
struct FailureCase
{
    const char *name;
    std::function<void(DeviceSourceTest &)> arrange;
    std::string deviceID;
    Kind kind;
    std::string description;
    std::vector<std::string> steps;
};

class StartFailure : public DeviceSourceTest, public testing::WithParamInterface<FailureCase>
{};

// Left open at the bracket: each case adds its own reason and closes it with a bracket and full
// stop.
const std::string cannotOpen = "The capture device could not be opened (";
const std::vector<std::string> upToInput{"access video 0x01230000534d2109",
                                         "input 0x01230000534d2109"};

std::vector<std::string> upToInputAnd(std::vector<std::string> more)
{
    std::vector<std::string> steps = upToInput;
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

TEST_P(StartFailure, FailsAtItsStepAndNoLater)
{
    const FailureCase &c = GetParam();
    // The source already exists at this point, so the faults count when it starts, not when it is
    // made.
    c.arrange(*this);
    try {
        // No sound handler is passed, which is why no sound steps appear in the expected lists.
        runTask(source->start(c.deviceID, 30, 1080, true, {}));
        FAIL() << "the start succeeded";
    } catch (const DeviceSource::Failure &failure) {
        EXPECT_EQ(failure.kind(), c.kind);
        EXPECT_EQ(failure.description(), c.description);
    }
    EXPECT_EQ(sim.steps(), c.steps);
    // Stopping after a failed start has to be harmless, and the capture must not be left running.
    runTask(source->stop());
    EXPECT_FALSE(sim.running());
}

const std::string notConnected = "The capture device is not connected. Plug it in, or choose the "
                                 "extra display under Settings, Display.";

// The first three rows expect no steps at all: an id that is unknown, unplugged or without video
// is turned down before access is even asked for. Modes without a rate end the start after the
// access but before the input is made. In the last row the capture had been told to start, so it
// is also stopped again; the earlier failures have nothing to stop.
INSTANTIATE_TEST_SUITE_P(
    InTheOrderOfTheSteps,
    StartFailure,
    testing::Values(
        FailureCase{"UnknownDevice",
                    [](auto &) {},
                    "0x0999000012345678",
                    Kind::notConnected,
                    notConnected,
                    {}},
        FailureCase{"Unplugged",
                    [](auto &fixture) { fixture.grabber().info.connected = false; },
                    DeviceSourceTest::grabberID,
                    Kind::notConnected,
                    notConnected,
                    {}},
        FailureCase{"SoundOnlyDevice",
                    [](auto &) {},
                    DeviceSourceTest::grabberSoundID,
                    Kind::notConnected,
                    notConnected,
                    {}},
        FailureCase{
            "AccessRefused",
            [](auto &fixture) { fixture.sim.refusedAccess.insert(DeviceSourceTest::grabberID); },
            DeviceSourceTest::grabberID,
            Kind::notPermitted,
            "Pendrowel Display is not allowed to use capture devices. Add your account to the "
            "video group, then start again.",
            {"access video 0x01230000534d2109"}},
        FailureCase{
            "OnlyModesWithoutARate",
            [](auto &fixture) {
                // A range from 0 to 0 leaves the size valid but no rate to run at, so the device
                // has a format and still no usable mode.
                fixture.grabber().formats = {{1920, 1080, fourCC("YUYV"), {{0, 0, {}, {}}}}};
            },
            DeviceSourceTest::grabberID,
            Kind::noPicture,
            "The capture device has no picture format this can send.",
            {"access video 0x01230000534d2109"}},
        FailureCase{
            "InputFails",
            [](auto &fixture) { fixture.sim.faults.inputFails = "Device or resource busy"; },
            DeviceSourceTest::grabberID,
            Kind::cannotOpen,
            cannotOpen + "Device or resource busy).",
            upToInput},
        FailureCase{"CaptureRefusesTheVideo",
                    [](auto &fixture) { fixture.sim.faults.refusesVideo = true; },
                    DeviceSourceTest::grabberID,
                    Kind::cannotOpen,
                    cannotOpen + "GStreamer would not add it to a capture).",
                    upToInputAnd({"add video"})},
        FailureCase{"LockFails",
                    [](auto &fixture) { fixture.sim.faults.lockFails = "Permission denied"; },
                    DeviceSourceTest::grabberID,
                    Kind::cannotOpen,
                    cannotOpen + "Permission denied).",
                    upToInputAnd({"add video", "lock"})},
        FailureCase{"DoesNotRun",
                    [](auto &fixture) { fixture.sim.faults.startsRunning = false; },
                    DeviceSourceTest::grabberID,
                    Kind::cannotOpen,
                    cannotOpen + "the capture did not start).",
                    upToInputAnd(
                        {"add video", "lock", "format 1920x1080 1/30", "watch", "start", "stop"})}),
    CaseName());

// A missing name means that the source opened without sound, be it unwanted, absent, refused or
// failed.
struct SoundCase
{
    const char *name;
    std::function<void(DeviceSourceTest &)> arrange;
    bool withSound;
    std::optional<std::string> sound;
};

class SoundChoice : public DeviceSourceTest, public testing::WithParamInterface<SoundCase>
{};

TEST_P(SoundChoice, NeverFailsTheStart)
{
    GetParam().arrange(*this);
    EXPECT_EQ(start(GetParam().withSound).sound, GetParam().sound);
    // Checked in every case, so a fault in the sound cannot pass by quietly taking the picture
    // down with it.
    EXPECT_TRUE(sim.running());
}

// A sound device linked by the system goes before the one on the same USB device, hence the
// built-in one in that row. Without a link or a match there is no fallback: with the grabber's
// sound removed the built-in device is still present, yet no sound is opened.
INSTANTIATE_TEST_SUITE_P(
    Sound,
    SoundChoice,
    testing::Values(SoundCase{"OfTheSameUsbDevice", [](auto &) {}, true, "USB Audio"},
                    SoundCase{"LinkedBySystemFirst",
                              [](auto &fixture) {
                                  fixture.grabber().linked = {DeviceSourceTest::builtInSoundID};
                              },
                              true,
                              "Built-in"},
                    SoundCase{"NotWanted", [](auto &) {}, false, std::nullopt},
                    SoundCase{"NoSoundOnTheDevice",
                              [](auto &fixture) { fixture.sim.devices.pop_back(); },
                              true,
                              std::nullopt},
                    SoundCase{"AccessRefused",
                              [](auto &fixture) {
                                  fixture.sim.refusedAccess.insert(
                                      DeviceSourceTest::grabberSoundID);
                              },
                              true,
                              std::nullopt},
                    SoundCase{"CaptureRefusesIt",
                              [](auto &fixture) { fixture.sim.faults.refusesSound = true; },
                              true,
                              std::nullopt},
                    SoundCase{"DoesNotStart",
                              [](auto &fixture) { fixture.sim.faults.soundStarts = false; },
                              true,
                              std::nullopt}),
    CaseName());

} // namespace
