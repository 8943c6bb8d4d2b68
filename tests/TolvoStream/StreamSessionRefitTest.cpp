/*
 * Exercises the part of a session that keeps the picture coming: it refits the extra display to
 * the car's window, starts a capture again after it ended by itself, and pauses it while the
 * display mirrors another screen. The tests call these steps through the probe, set faults in the
 * fake displays and captures, and read the owner's log. The steps share one capture, so while a
 * refit runs the others must stand back, which the refitting flag shows. Whether a capture's stop
 * is forgiven, answered with a restart or ends the session depends on how recent the last refit is
 * and how many stops came before.
 */
#include "SessionFixture.h"
#include "TolvoDisplayKit/VirtualDisplay.h"
#include "support/CaseName.h"

namespace {

using namespace std::chrono_literals;
using testCases::PrintTo;

// These texts reach the user as the reason for the ending. The first also covers a restart that
// fails, and the second a resume that fails after mirroring.
const std::string captureEnded = "Display ended because screen recording stopped. Check it is "
                                 "still allowed in System Settings, then start again.";
const std::string mirroringEnded =
    "Display ended because the extra display was mirroring this Mac's own screen. Turn mirroring "
    "off in System Settings, then start again.";
const std::string deviceEnded = "Display ended because the capture device stopped. Check it is "
                                "still plugged in, then start again.";
// The prefix shows how a stop was judged: the first marks one forgiven as an after-effect of a
// refit, the second one that counts towards the limit.
const std::string settling = "macOS ended the capture while the display settled after resizing: ";
const std::string byItself = "the capture stopped by itself: ";

class Watchdog : public SessionFixture
{
protected:
    // The window system ends the capture by itself.
    void captureEnds(const std::string &reason = "gone")
    {
        // The report is posted rather than handled inside this call, so the session sees it only
        // when the posted work runs on the next line.
        captures.emitStop(reason);
        time.runPosted();
        time.advance(250ms); // an ending's stop waits for its goodbye
    }

    // Needs a session that still has its display. The reference stays valid only as long as the
    // session holds on to it.
    const VirtualDisplay &shown() const { return *display.lock(); }
};

struct ClampCase
{
    std::string name;
    std::int32_t w;
    std::int32_t h;
    std::optional<std::pair<std::int32_t, std::int32_t>> resized; // none: nothing happens
};

class RefitClamp : public Watchdog, public testing::WithParamInterface<ClampCase>
{};

TEST_P(RefitClamp, FitsTheCarsWindowWithinTheLimitsAndEven)
{
    const ClampCase &clamp = GetParam();
    live(defaults());
    // The fake system has to list the display at its new size beforehand. Otherwise the refit
    // finds the old size, waits, and logs an extra line about a slow display.
    if (clamp.resized) {
        listDisplay(clamp.resized->first, clamp.resized->second);
    }
    const std::size_t streams = captures.made.size();
    finish(probe->refit(clamp.w, clamp.h));

    if (!clamp.resized) {
        EXPECT_TRUE(owner.events.empty());
        EXPECT_EQ(captures.made.size(), streams) << "the capture was left alone";
        return;
    }
    const auto [wide, high] = *clamp.resized;
    EXPECT_EQ(shown().pointsWide(), wide);
    EXPECT_EQ(shown().pointsHigh(), high);
    const std::string size = std::to_string(wide) + "x" + std::to_string(high);
    // The defaults use scale 1, so the points and the pixels sent are the same numbers.
    EXPECT_EQ(owner.messages(),
              std::vector<std::string>{"display refitted to the car's window: " + size
                                       + " points, sending " + size});
    ASSERT_EQ(captures.made.size(), streams + 1);
    EXPECT_EQ(captures.made.back().configuration.pixelsWide, wide);
    EXPECT_EQ(captures.made.back().configuration.pixelsHigh, high);
    EXPECT_TRUE(captures.running());
    EXPECT_EQ(videoSource->formats.back(), (fakeRtc::VideoSource::Format{wide, high, 30}));
    EXPECT_FALSE(probe->refitting());
}

// Widths are held to 640..1920 and heights to 400..1200, and odd sides go down by one. 3000x300
// becomes 1920x400 and 641x1199 becomes 640x1198. 1281x733 comes down to 1280x732, the size
// already shown, so nothing happens. Negative sides end at the lower limits.
INSTANTIATE_TEST_SUITE_P(
    StreamSession,
    RefitClamp,
    testing::Values(ClampCase{"SameSize", 1280, 732, std::nullopt},
                    ClampCase{"OddSidesMadeEvenAreTheSameSize", 1281, 733, std::nullopt},
                    ClampCase{"TooWideAndTooLow", 3000, 300, std::pair{1920, 400}},
                    ClampCase{"OddSidesLowered", 641, 1199, std::pair{640, 1198}},
                    ClampCase{"TooNarrowAndTooHigh", 639, 1200, std::pair{640, 1200}},
                    ClampCase{"TheLargestExactly", 1920, 1200, std::pair{1920, 1200}},
                    ClampCase{"NegativeSides", -5, -5, std::pair{640, 400}}),
    CaseName());

// The display is sized in points, so only the capture doubles: 1600x900 points are sent as
// 3200x1800. The test picture must be standing again once the refit is done.
TEST_F(Watchdog, RefitSendsTwicePixelsAtScaleTwoAndPutsTheTestPictureBack)
{
    StreamSession::Options options = defaults();
    options.scale = 2;
    options.testPicture = true;
    live(options);
    listDisplay(1600, 900);
    finish(probe->refit(1600, 900));
    EXPECT_EQ(owner.messages(),
              std::vector<std::string>{
                  "display refitted to the car's window: 1600x900 points, sending 3200x1800"});
    EXPECT_EQ(captures.made.back().configuration.pixelsWide, 3200);
    EXPECT_EQ(stage.shows, 1);
    EXPECT_EQ(*stage.standing, 1);
}

TEST_F(Watchdog, ARefusedResizeKeepsTheSizeAndRestartsTheCapture)
{
    live(defaults());
    // Refuses every mode, so even a size within the limits fails. The refit must then bring the
    // capture back at the old size instead of leaving it stopped.
    displays.faults.refuseMode = [](const DisplayMode &) {
        return true;
    };
    finish(probe->refit(1920, 1080));
    EXPECT_EQ(
        owner.messages(),
        std::vector<std::string>{"macOS refused 1920x1080 for the display; keeping 1280x732"});
    EXPECT_TRUE(captures.running());
    EXPECT_FALSE(probe->refitting());
}

// No display is listed at the new size, so the refit's wait runs out. It goes on with the size it
// asked for, as a late display is no reason to end the session.
TEST_F(Watchdog, ASlowDisplayIsSaidAndCapturedAnyway)
{
    live(defaults());
    finish(probe->refit(1600, 900)); // the capture still sees the old width
    EXPECT_EQ(owner.messages(),
              (std::vector<std::string>{
                  "the display was slow to settle after resizing; starting the capture anyway",
                  "display refitted to the car's window: 1600x900 points, sending 1600x900"}));
    EXPECT_TRUE(captures.running());
}

// Three rivals turn up during one refit: a stop report, a second size and a mirroring check. None
// may leave a trace, so the log holds the first refit's line alone and the dropped stop uses up no
// restart.
TEST_F(Watchdog, WhileARefitRunsNothingElseDrivesTheCapture)
{
    live(defaults());
    listDisplay(1600, 900);
    captures.emitStop("late"); // reaches the session only once the refit runs
    QCoro::Task<> first = probe->refit(1600, 900);
    ASSERT_FALSE(first.isReady());
    ASSERT_TRUE(probe->refitting());

    time.runPosted(); // the stop report: dropped
    finish(probe->refit(1024, 768)); // ignored, not queued
    // The display stays mirrored to the end of the test, so the running capture below shows that
    // the check returned without pausing it.
    displays.mirror(displayID(), mainDisplay);
    finish(probe->checkNotMirrored()); // left to the next second
    finish(std::move(first));

    EXPECT_EQ(shown().pointsWide(), 1600);
    EXPECT_EQ(owner.messages(),
              std::vector<std::string>{
                  "display refitted to the car's window: 1600x900 points, sending 1600x900"});
    EXPECT_TRUE(captures.running());
    EXPECT_EQ(probe->captureRestarts(), 0);
    EXPECT_TRUE(session->isRunning());
}

TEST_F(Watchdog, AFailedRestartAfterARefitKeepsTheSessionAndTriesAgainOnANewSize)
{
    live(defaults());
    listDisplay(1600, 900);
    captures.faults.startFails = "no stream";
    finish(probe->refit(1600, 900));
    EXPECT_EQ(owner.messages(),
              std::vector<std::string>{
                  "could not restart the capture after resizing the display: no stream"});
    EXPECT_TRUE(session->isRunning());
    EXPECT_FALSE(probe->refitting());
    EXPECT_FALSE(captures.running());

    captures.faults = {};
    // The display took on 1600x900 although its capture failed to start, so asking for that size
    // again is no change. Only a different size gets the capture going.
    finish(probe->refit(1600, 900));
    EXPECT_EQ(owner.messages().size(), 1u) << "the same size does nothing";
    listDisplay(1680, 1050);
    finish(probe->refit(1680, 1050));
    EXPECT_EQ(owner.messages().back(),
              "display refitted to the car's window: 1680x1050 points, sending 1680x1050");
    EXPECT_TRUE(captures.running());
}

// After 2 s, each stop adds 250 ms, so the fourth comes 2.75 s after the refit, well inside the
// five seconds. It is the number of stops that uses up the grace here, and only the fourth counts
// as a restart.
TEST_F(Watchdog, StopsAfterARefitAreGraceUpToThreeTimesWithinFiveSeconds)
{
    live(defaults());
    listDisplay(1600, 900);
    finish(probe->refit(1600, 900));
    owner.events.clear();
    time.advance(2s);
    for (int stop = 0; stop < 4; ++stop) {
        captureEnds("settling");
    }
    EXPECT_EQ(owner.messages(),
              (std::vector<std::string>{settling + "settling",
                                        "the capture was started again",
                                        settling + "settling",
                                        "the capture was started again",
                                        settling + "settling",
                                        "the capture was started again",
                                        byItself + "settling",
                                        "the capture was started again"}));
    EXPECT_EQ(probe->captureRestarts(), 1);
}

TEST_F(Watchdog, AStopAfterTheGraceCounts)
{
    live(defaults());
    listDisplay(1600, 900);
    finish(probe->refit(1600, 900));
    owner.events.clear();
    // Five seconds is already too late for the grace, so the very first stop counts.
    time.advance(5s);
    // The carriage return and line feed become a single space, so one report cannot spread over
    // two log lines.
    captureEnds("display\r\ngone"); // the window system's words, kept on one line
    EXPECT_EQ(owner.messages().front(), byItself + "display gone");
}

struct StopCase
{
    std::string name;
    bool mirrored = false;
    int stops = 0;
    std::vector<std::string> messages;
};

class CaptureStops : public Watchdog, public testing::WithParamInterface<StopCase>
{};

TEST_P(CaptureStops, RestartTwiceThenEnd)
{
    live(defaults());
    if (GetParam().mirrored) {
        displays.mirror(displayID(), mainDisplay);
    }
    for (int stop = 0; stop < GetParam().stops; ++stop) {
        captureEnds();
    }
    EXPECT_EQ(owner.messages(), GetParam().messages);
}

// Two stops are answered with a restart and the third ends the session. A mirrored display gets no
// restart even for the first stop, and the ending gives the capture text, not the mirroring one.
INSTANTIATE_TEST_SUITE_P(
    StreamSession,
    CaptureStops,
    testing::Values(StopCase{"TheThirdEnds",
                             false,
                             3,
                             {byItself + "gone",
                              "the capture was started again",
                              byItself + "gone",
                              "the capture was started again",
                              byItself + "gone",
                              "ending: " + captureEnded,
                              "stopped"}},
                    StopCase{"AMirroredDisplayEndsAtOnce",
                             true,
                             1,
                             {byItself + "gone", "ending: " + captureEnded, "stopped"}}),
    CaseName());

// One failed restart is enough to end the session, even though the limit on stops has not been
// reached.
TEST_F(Watchdog, AFailedRestartEndsWithTheCaptureText)
{
    live(defaults());
    captures.faults.startFails = "no stream";
    captureEnds();
    EXPECT_EQ(owner.messages(),
              (std::vector<std::string>{byItself + "gone",
                                        "the capture could not be started again: no stream",
                                        "ending: " + captureEnded,
                                        "stopped"}));
    EXPECT_FALSE(probe->refitting());
    EXPECT_EQ(owner.count("ended " + captureEnded), 1);
}

struct MirrorCase
{
    std::string name;
    bool undone;
    // The full list of events, not just log lines, because the notice and the order of willEnd and
    // ended matter here.
    std::vector<std::string> events;
};

class Mirroring : public Watchdog, public testing::WithParamInterface<MirrorCase>
{};

TEST_P(Mirroring, PausesMakesTheDisplayExtendedAndResumesOrEnds)
{
    live(defaults());
    displays.mirror(displayID(), mainDisplay);
    // Makes the fake refuse the change that would separate the displays, so the mirroring remains
    // after the wait.
    displays.faults.completeFails = !GetParam().undone;

    QCoro::Task<> checking = probe->checkNotMirrored();
    // Both must hold as soon as the check first waits, so that no mirrored picture is captured in
    // the meantime.
    EXPECT_TRUE(probe->refitting());
    EXPECT_FALSE(captures.running()) << "paused";
    // The displays get 800 ms to separate. Readiness is not checked at that mark, because the case
    // that ends the session still has its goodbye wait to go.
    time.advance(799ms);
    EXPECT_FALSE(checking.isReady());
    time.advance(1ms);
    finish(std::move(checking));

    EXPECT_EQ(owner.events, GetParam().events);
    EXPECT_FALSE(probe->refitting());
    EXPECT_EQ(captures.running(), GetParam().undone);
}

INSTANTIATE_TEST_SUITE_P(
    StreamSession,
    Mirroring,
    testing::Values(
        MirrorCase{"Undone",
                   true,
                   {"log the extra display started mirroring another screen: capture paused",
                    "log the extra display is separate again: capture resumed",
                    "notice Mirroring was turned off. Display works as an extra display only."}},
        MirrorCase{"NotUndone",
                   false,
                   {"log the extra display started mirroring another screen: capture paused",
                    "log ending: " + mirroringEnded,
                    "willEnd",
                    "log stopped",
                    "change",
                    "ended " + mirroringEnded}}),
    CaseName());

// The mirroring itself is undone here and only the new capture fails. The user is still given the
// mirroring text, since that is what led to the pause.
TEST_F(Watchdog, AFailedResumeEndsWithTheMirroringText)
{
    live(defaults());
    displays.mirror(displayID(), mainDisplay);
    captures.faults.startFails = "no stream";
    finish(probe->checkNotMirrored());
    EXPECT_EQ(owner.messages(),
              (std::vector<std::string>{
                  "the extra display started mirroring another screen: capture paused",
                  "the capture could not be resumed: no stream",
                  "ending: " + mirroringEnded,
                  "stopped"}));
    EXPECT_FALSE(probe->refitting());
}

// The check must cost nothing on an extended display: no pause, no log line and no notice.
TEST_F(Watchdog, AnExtendedDisplayIsLeftAlone)
{
    live(defaults());
    finish(probe->checkNotMirrored());
    EXPECT_TRUE(owner.events.empty());
    EXPECT_TRUE(captures.running());
}

struct DeviceCase
{
    std::string name;
    bool live;
    std::vector<std::string> messages;
};

class DeviceStops : public SessionFixture, public testing::WithParamInterface<DeviceCase>
{};

TEST_P(DeviceStops, EndTheSessionOnlyOnceMediaFlows)
{
    StreamSession::Options options = defaults();
    options.source = StreamSession::Options::Source::device("usb-1");
    if (GetParam().live) {
        live(options);
    } else {
        make(options);
        connect();
    }
    finish(probe->deviceStopped("unplugged"));
    EXPECT_EQ(owner.messages(), GetParam().messages);
    // This size would resize a session that shows a display. With a device as source it must be
    // ignored without a log line, whether the session has ended or is still waiting for media.
    finish(probe->refit(1600, 900));
    EXPECT_EQ(owner.messages(), GetParam().messages) << "a device session has nothing to refit";
}

INSTANTIATE_TEST_SUITE_P(StreamSession,
                         DeviceStops,
                         testing::Values(DeviceCase{"Live",
                                                    true,
                                                    {"the capture device stopped by itself: "
                                                     "unplugged",
                                                     "ending: " + deviceEnded,
                                                     "stopped"}},
                                         DeviceCase{"BeforeMedia", false, {}}),
                         CaseName());

} // namespace
