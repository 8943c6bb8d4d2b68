// The picture's and the sound's sources of a start: a capture device opened once the receiver is
// verified, this computer's own sound, its five-second report, and the extra display's removal.
#include <QCoreApplication>
#include <QEventLoop>

#include <gtest/gtest.h>

#include "SessionStartFixture.h"
#include "platform/devices/FourCC.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

// The two IDs choose the grabber in the cases below: the first has a matching sound input, the
// second has none.
constexpr const char *grabberID = "0x01230000534d2109";
constexpr const char *silentGrabberID = "0x04560000534d2110";

// Two grabbers, the first with the sound input of its own USB device: each offers its full size
// at 15 frames a second, or 1280 × 720 at 30.
class DeviceStart : public SessionStartTest
{
public:
    DeviceStart()
    {
        // A range gives the lowest and highest rate and the matching frame durations: 5 to 15
        // frames a second is 1/15 to 1/5 of a second each. Size and rate pull in different
        // directions here, so a case can tell which one the choice put first.
        const std::vector<VideoFormat> formats{
            {1920, 1080, fourCC("YUYV"), {{5, 15, {1, 15}, {1, 5}}}},
            {1280, 720, fourCC("MJPG"), {{5, 30, {1, 30}, {1, 5}}}},
        };
        // The third field ties a sound input to its grabber: USB Audio shares it with USB Video,
        // while HDMI Grabber has a value nobody else uses.
        devices.devices = {
            {{grabberID, "USB Video", "usb:534d:2109", true, true, false}, formats},
            {{silentGrabberID, "HDMI Grabber", "usb:534d:2110", true, true, false}, formats},
            {{"alsa:hw:1,0:0x01230000", "USB Audio", "usb:534d:2109", true, false, true}},
        };
        systemSound = false; // a capture device's sound needs none
    }

    // The device opens on its own thread and reports back through the event loop.
    void toLive()
    {
        startToLive();
        // Virtual time can't finish this start, as the device answers from a real thread. The loop
        // sleeps until events arrive instead of spinning, and goes on until the start ends, by
        // success or failure.
        while (!ended()) {
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
};

struct DeviceCase
{
    std::string name;
    std::string device;
    int scale;
    bool adapt;
    bool sound;
    std::string opened; // the log line of the opened device
    fakeRtc::VideoSource::Format sending;
    // Left out, it means that no log line may begin with "sound".
    std::optional<std::string> soundLine{};
};

class DeviceSources : public DeviceStart, public testing::WithParamInterface<DeviceCase>
{};

// The line of the opened device gives both the captured and the sent format, and the video source
// must have been adapted exactly once, to that same size.
TEST_P(DeviceSources, OpenOnceTheReceiverIsVerified)
{
    const DeviceCase &c = GetParam();
    options.source = SessionOptions::Source::device(c.device);
    options.scale = c.scale;
    options.adapt = c.adapt;
    options.sound = c.sound;
    toLive();

    EXPECT_NO_THROW(rethrowFailure());
    EXPECT_TRUE(logged(c.opened));
    EXPECT_EQ(stack.videoSource->formats, (std::vector<fakeRtc::VideoSource::Format>{c.sending}))
        << "adapted only to the opened device's size";
    if (c.soundLine) {
        EXPECT_TRUE(logged(*c.soundLine));
    } else {
        EXPECT_FALSE(loggedStarting("sound")) << "nothing about sound";
    }
    // The fixture has no system sound, so a sound device here can only come from asking for the
    // grabber's sound.
    EXPECT_EQ(stack.soundDevice != nullptr, c.sound) << "made on any system";
}

// With scale 2, adapting prefers frames and takes 1280x720 at 30; without it size wins and
// 1920x1080 at 15 is opened. Scale 1 needs only the lower height, so even size first takes
// 1280x720. The source is told 30 frames a second in each case, also when the device gives 15.
INSTANTIATE_TEST_SUITE_P(
    Options,
    DeviceSources,
    testing::Values(DeviceCase{"fullHeightFramesFirst",
                               grabberID,
                               2,
                               true,
                               false,
                               "capture device USB Video: 1280x720 at 30 fps; sending 1280x720",
                               {1280, 720, 30}},
                    DeviceCase{"fullHeightSizeFirst",
                               grabberID,
                               2,
                               false,
                               false,
                               "capture device USB Video: 1920x1080 at 15 fps; sending 1920x1080",
                               {1920, 1080, 30}},
                    DeviceCase{"lowHeightSizeFirst",
                               grabberID,
                               1,
                               false,
                               false,
                               "capture device USB Video: 1280x720 at 30 fps; sending 1280x720",
                               {1280, 720, 30}},
                    DeviceCase{
                        "withItsSound",
                        grabberID,
                        1,
                        true,
                        true,
                        "capture device USB Video: 1280x720 at 30 fps; sending 1280x720",
                        {1280, 720, 30},
                        "sound: taking it from USB Audio; the computer's own sound is not sent"},
                    DeviceCase{"withoutASoundInput",
                               silentGrabberID,
                               1,
                               true,
                               true,
                               "capture device HDMI Grabber: 1280x720 at 30 fps; sending 1280x720",
                               {1280, 720, 30},
                               "sound is off: no sound input was found on the capture device"}),
    CaseName());

// One way for the computer's own sound to work or fail. A tap status of 0 lets the tap be made,
// another value refuses it.
struct SoundCase
{
    std::string name;
    bool systemSound;
    TapStatus tapStatus;
    bool refuseTrack;
    std::string line;
    bool sending;
};

class ComputerSound : public SessionStartTest, public testing::WithParamInterface<SoundCase>
{};

// Sound is an extra: whatever refuses it, the start still succeeds, and the log says why it is
// off.
TEST_P(ComputerSound, IsSentWhenItCanBeTaken)
{
    const SoundCase &c = GetParam();
    systemSound = c.systemSound;
    soundTap.statuses.tap = c.tapStatus;
    // Copies the flag into the lambda, which runs later, when the connection is made.
    stack.prepare = [refuse = c.refuseTrack](fakeRtc::Connection &made) {
        made.refuseSound = refuse;
    };
    options.sound = true;
    startToLive();

    EXPECT_NO_THROW(rethrowFailure());
    // Compared as a beginning only, because the refused tap's case names no reason after "sound is
    // off: ".
    EXPECT_TRUE(loggedStarting(c.line)) << c.line;
    EXPECT_EQ(soundTap.reading(), c.sending);
    if (c.sending) {
        EXPECT_EQ(soundTap.muting, TapMuting::mutedWhenTapped);
        EXPECT_EQ(connection().added.back(), (fakeRtc::Connection::Added{"sound", {"sound"}}));
        EXPECT_EQ(connection().soundSender->current.encodings.front().maxBitrateBps, 128000);
        // The report comes every five seconds. The test feeds no sound, so each of its counts is
        // still zero.
        time.advance(5s);
        EXPECT_TRUE(logged("sound: 0 blocks taken, level 0, 0 refused, the library is not "
                           "taking it"));
    }
    if (!c.systemSound) {
        // Without a sound server nothing for sound is built at all: no sound device, and the one
        // thing added to the connection is the picture.
        EXPECT_FALSE(stack.soundDevice) << "the plain factory";
        EXPECT_EQ(connection().added.size(), 1u) << "no sound track";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Platforms,
    ComputerSound,
    testing::Values(SoundCase{"taken",
                              true,
                              0,
                              false,
                              "sound: taking the computer's sound (48000 Hz, 2 channel(s)); the "
                              "computer's speakers are silent while this runs",
                              true},
                    SoundCase{"noSystemSound",
                              false,
                              0,
                              false,
                              "sound is off: it needs a PulseAudio or PipeWire sound server",
                              false},
                    SoundCase{"tapRefused", true, 560947818, false, "sound is off: ", false},
                    SoundCase{"trackRefused",
                              true,
                              0,
                              true,
                              "sound is off: the audio track could not be added",
                              false}),
    CaseName());

TEST_F(SessionStartTest, TheSoundReportStopsWithTheSession)
{
    options.sound = true;
    startToLive();
    // Makes sure that the sound really runs, or the check after finish() would pass without
    // proving anything.
    ASSERT_TRUE(soundTap.reading());
    finish();
    EXPECT_FALSE(soundTap.reading());
}

// A removal report alone isn't believed: the session looks whether its display is still online. A
// report that comes too early or by mistake must not end it.
TEST_F(SessionStartTest, OnlyTheRemovalOfTheSessionsOwnOfflineDisplayEndsIt)
{
    startToLive();
    ASSERT_NO_THROW(rethrowFailure());
    DisplayId extra = 0;
    // The extra display gets its ID during the start, so it is found as the one online that isn't
    // the main display.
    for (const DisplayId id : displays.onlineDisplays()) {
        if (id != mainDisplay) {
            extra = id;
        }
    }
    displays.reportRemoval(extra); // still online
    QCoreApplication::processEvents();
    time.advance(1s);
    EXPECT_TRUE(endedReasons.empty());

    // This time the display really goes offline, and the same processing as before now ends the
    // session.
    displays.removeFromOutside(extra);
    QCoreApplication::processEvents();
    time.advance(1s);
    EXPECT_EQ(
        endedReasons,
        std::vector<std::string>{"Display ended because the desktop removed the extra display"});
}

} // namespace
