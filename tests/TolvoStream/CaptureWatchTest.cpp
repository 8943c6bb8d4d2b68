/*
 * Drives a CaptureWatch against a simulated display server and capture service, and checks what it
 * logs, tells the user and ends the session for. The fixture's live() brings up a display with a
 * running capture; a test then resizes it, stops its capture or mirrors it, and moves virtual time
 * on by hand. Log lines, notices and endings go into one list, so their order is checked as well.
 * Faults are set after live(), because live() itself needs a display mode and a capture start that
 * succeed.
 */
#include <gtest/gtest.h>

#include "CapturedDisplay.h"
#include "TolvoDisplayKit/ScreenCapture.h"
#include "TolvoDisplayKit/VirtualDisplay.h"
#include "TolvoStream/session/CaptureWatch.h"
#include "TolvoStream/sources/FrameSource.h"
#include "support/CaseName.h"
#include "support/SessionFakes.h"
#include "support/SimCaptureService.h"
#include "support/SimDisplayServer.h"
#include "support/VirtualTime.h"

namespace {

using namespace std::chrono_literals;
using testCases::PrintTo;

// Ends the session both when the allowed restarts are used up and when a restart fails.
const std::string captureEnded = "Display ended because screen recording stopped. Start again.";
const std::string mirroringEnded =
    "Display ended because the extra display was mirroring this computer's own screen. Turn "
    "mirroring off in Settings, then start again.";
// Opens the log line of a stop forgiven because it came soon after a resize; such a stop is not
// added to captureRestarts().
const std::string settling =
    "the desktop ended the capture while the display settled after resizing: ";
// Opens the log line of a stop that counts towards the limit of two restarts.
const std::string byItself = "the capture stopped by itself: ";

// A watch over a display of the simulated display server and its capture, with a fake video
// source, in virtual time; what it asks of the session recorded in one sequence: "log <message>",
// "notice <text>", "end <reason>". An ending stops the session as its stop would.
class Watchdog : public testing::Test
{
protected:
    // Even and within the limits a refit keeps to, so asking for this same size again changes
    // nothing.
    static constexpr std::int32_t pointsWide = 1280;
    static constexpr std::int32_t pointsHigh = 732;

    // The main screen exists before any test starts, as the one the extra display can be made to
    // mirror. Its initializer uses displays, which therefore has to stay declared above
    // mainDisplay.
    Watchdog()
        : mainDisplay(displays.addDisplay({0, 0, 1440, 900}, true, 0x0610))
    {}

    // The tests rely on the default scale of 1 and 30 frames a second: points and pixels are then
    // the same numbers.
    SessionOptions defaults() const { return SessionOptions("ROOM"); }

    // Capturing the display, as a live session does.
    void live(SessionOptions options)
    {
        // Set first, because both the watch and the pixel sizes below are made from it.
        m_options.emplace(std::move(options));
        watch.emplace(CaptureWatch::Platform{time, time, displays, captures, stage},
                      *m_options,
                      calls());
        watch->begin(holder);
        const auto [made, capture] =
            CapturedDisplay::make(displays, captures, time, pointsWide, pointsHigh);
        // Held weakly, so that the fixture does not keep the display alive by itself once live()
        // returns.
        display = made;
        watch->setDisplay(made);
        watch->setSources(videoSource, FrameSource::create(videoSource, time, time));
        watch->setCapture(capture);
        // Sizes here are pixels, not points: at scale 2 the 1280x732 display is captured at
        // 2560x1464.
        finish(capture->start(made->displayID(),
                              m_options->scale * pointsWide,
                              m_options->scale * pointsHigh,
                              m_options->framesPerSecond));
        // Told only after the start has finished, so the watch never takes a capture for running
        // too early.
        watch->capturing();
    }

    // The capture stream running for the display, as the capture service lists it.
    void listDisplay(std::int32_t wide, std::int32_t high)
    {
        // A refit waits until the capture service shows the new size, so tests call this before
        // refit() to spare it the slow path. It needs live() first, since without a display the
        // listed id would be 0.
        captures.content.displays = {{displayID(), double(wide), double(high)}};
    }

    void finish(QCoro::Task<> task) { finishInVirtualTime(time, std::move(task)); }

    // The window system ends the capture by itself.
    void captureEnds(const std::string &reason = "gone")
    {
        // The report is queued, not delivered at once: runPosted() hands it to the watch, and the
        // 250 ms after it leave room for the restart. Repeated stops are therefore 250 ms apart.
        captures.emitStop(reason);
        time.runPosted();
        time.advance(250ms);
    }

    // Only the log lines, in order and without their "log " mark; notices and endings have to be
    // checked in events itself.
    std::vector<std::string> messages() const
    {
        std::vector<std::string> found;
        for (const std::string &event : events) {
            if (event.starts_with("log ")) {
                found.push_back(event.substr(4));
            }
        }
        return found;
    }

    // Gives 0 once the display is gone.
    DisplayId displayID() const
    {
        const auto shown = display.lock();
        return shown ? shown->displayID() : 0;
    }

    // Call it only while the display lives: nothing here checks for an empty pointer, and the
    // reference lasts only as long as another owner keeps the display.
    const VirtualDisplay &shown() const { return *display.lock(); }

    // One flag answers all three questions about the session, so after an ending each of them says
    // no. The pointer and button calls do nothing, as no test here looks at them.
    CaptureWatch::Session calls()
    {
        return {
            .running = [this] { return running; },
            .carriesOn = [this] { return running; },
            .live = [this] { return running; },
            .endByItself = [this](std::string reason) -> QCoro::Task<> {
                events.push_back("end " + reason);
                // From here on the watch sees a stopped session, as it would after a real ending.
                running = false;
                co_return;
            },
            .log =
                [this](std::string_view message) {
                    events.push_back("log " + std::string(message));
                },
            .notice =
                [this](std::string_view text) { events.push_back("notice " + std::string(text)); },
            .releaseButton = [] {},
            .restartPointer =
                [] {
                }};
    }

    VirtualTime time;
    SimDisplayServer displays;
    DisplayId mainDisplay;
    SimCaptureService captures;
    RecordingStage stage;
    std::shared_ptr<fakeRtc::VideoSource> videoSource = std::make_shared<fakeRtc::VideoSource>();
    std::weak_ptr<VirtualDisplay> display;
    bool running = true;
    // One list for all kinds, so a test can tell that a log line came before the ending it
    // explains.
    std::vector<std::string> events;
    std::shared_ptr<int> holder = std::make_shared<int>();
    // Empty until live(), because each test chooses its own options first.
    std::optional<CaptureWatch> watch;

private:
    std::optional<SessionOptions> m_options;
};

struct ClampCase
{
    std::string name;
    std::int32_t w;
    std::int32_t h;
    std::optional<std::pair<std::int32_t, std::int32_t>> resized; // none: nothing happens
};

// Takes the parameter through WithParamInterface because Watchdog is already a testing::Test;
// TestWithParam would bring in a second one.
class RefitClamp : public Watchdog, public testing::WithParamInterface<ClampCase>
{};

// Checks the new size everywhere it has to arrive: the display, the log, the new capture stream
// and the video source.
TEST_P(RefitClamp, FitsTheCarsWindowWithinTheLimitsAndEven)
{
    const ClampCase &clamp = GetParam();
    live(defaults());
    if (clamp.resized) {
        listDisplay(clamp.resized->first, clamp.resized->second);
    }
    // live() has already made a stream, so the count is compared with this one and not with zero.
    const std::size_t streams = captures.made.size();
    finish(watch->refit(clamp.w, clamp.h));

    if (!clamp.resized) {
        EXPECT_TRUE(events.empty());
        EXPECT_EQ(captures.made.size(), streams) << "the capture was left alone";
        return;
    }
    const auto [wide, high] = *clamp.resized;
    EXPECT_EQ(shown().pointsWide(), wide);
    EXPECT_EQ(shown().pointsHigh(), high);
    const std::string size = std::to_string(wide) + "x" + std::to_string(high);
    EXPECT_EQ(messages(),
              std::vector<std::string>{"display refitted to the car's window: " + size
                                       + " points, sending " + size});
    // A refit replaces the stream: exactly one new one is made, and the checks below look at that
    // one.
    ASSERT_EQ(captures.made.size(), streams + 1);
    EXPECT_EQ(captures.made.back().configuration.pixelsWide, wide);
    EXPECT_EQ(captures.made.back().configuration.pixelsHigh, high);
    EXPECT_TRUE(captures.running());
    EXPECT_EQ(videoSource->formats.back(), (fakeRtc::VideoSource::Format{wide, high, 30}));
    EXPECT_FALSE(watch->refitting());
}

// Widths are kept within 640 to 1920 and heights within 400 to 1200, and odd sides are lowered by
// one. So 3000x300 becomes 1920x400 and 641x1199 becomes 640x1198, while 1281x733 becomes
// 1280x732, the size already in use, and nothing happens.
INSTANTIATE_TEST_SUITE_P(
    CaptureWatch,
    RefitClamp,
    testing::Values(ClampCase{"SameSize", 1280, 732, std::nullopt},
                    ClampCase{"OddSidesMadeEvenAreTheSameSize", 1281, 733, std::nullopt},
                    ClampCase{"TooWideAndTooLow", 3000, 300, std::pair{1920, 400}},
                    ClampCase{"OddSidesLowered", 641, 1199, std::pair{640, 1198}},
                    ClampCase{"TooNarrowAndTooHigh", 639, 1200, std::pair{640, 1200}},
                    ClampCase{"TheLargestExactly", 1920, 1200, std::pair{1920, 1200}},
                    ClampCase{"NegativeSides", -5, -5, std::pair{640, 400}}),
    CaseName());

// Points stay 1600x900 while the stream doubles to 3200x1800. The fixture never shows the test
// picture itself, so the one showing counted comes from the refit.
TEST_F(Watchdog, RefitSendsTwicePixelsAtScaleTwoAndPutsTheTestPictureBack)
{
    SessionOptions options = defaults();
    options.scale = 2;
    options.testPicture = true;
    live(options);
    listDisplay(1600, 900);
    finish(watch->refit(1600, 900));
    EXPECT_EQ(messages(),
              std::vector<std::string>{
                  "display refitted to the car's window: 1600x900 points, sending 3200x1800"});
    EXPECT_EQ(captures.made.back().configuration.pixelsWide, 3200);
    EXPECT_EQ(stage.shows, 1);
    EXPECT_EQ(*stage.standing, 1);
}

TEST_F(Watchdog, ARefusedResizeKeepsTheSizeAndRestartsTheCapture)
{
    live(defaults());
    // Refuses every mode. The refit still has to bring the capture back at the old size, or a
    // refused resize would leave the session without a picture.
    displays.faults.refuseMode = [](const DisplayMode &) {
        return true;
    };
    finish(watch->refit(1920, 1080));
    EXPECT_EQ(messages(),
              std::vector<std::string>{
                  "the desktop refused 1920x1080 for the display; keeping 1280x732"});
    EXPECT_TRUE(captures.running());
    EXPECT_FALSE(watch->refitting());
}

// Leaves out listDisplay(), so the new width never appears and the wait runs out, in virtual time.
// The refit then goes on instead of giving up.
TEST_F(Watchdog, ASlowDisplayIsSaidAndCapturedAnyway)
{
    live(defaults());
    finish(watch->refit(1600, 900)); // the capture still sees the old width
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "the display was slow to settle after resizing; starting the capture anyway",
                  "display refitted to the car's window: 1600x900 points, sending 1600x900"}));
    EXPECT_TRUE(captures.running());
}

// Holds one refit open halfway and sends it a stop report, a second refit and a mirroring check.
// All three must leave no trace: the width stays 1600, one line is logged and no restart is
// counted.
TEST_F(Watchdog, WhileARefitRunsNothingElseDrivesTheCapture)
{
    live(defaults());
    listDisplay(1600, 900);
    captures.emitStop("late"); // reaches the session only once the refit runs
    QCoro::Task<> first = watch->refit(1600, 900);
    // Without a refit really waiting here, the calls below would meet an idle watch and prove
    // nothing.
    ASSERT_FALSE(first.isReady());
    ASSERT_TRUE(watch->refitting());

    time.runPosted(); // the stop report: dropped
    finish(watch->refit(1024, 768)); // ignored, not queued
    displays.mirror(displayID(), mainDisplay);
    finish(watch->checkNotMirrored()); // left to the next second
    finish(std::move(first));

    EXPECT_EQ(shown().pointsWide(), 1600);
    EXPECT_EQ(messages(),
              std::vector<std::string>{
                  "display refitted to the car's window: 1600x900 points, sending 1600x900"});
    EXPECT_TRUE(captures.running());
    EXPECT_EQ(watch->captureRestarts(), 0);
    EXPECT_TRUE(running);
}

// A failed start after a resize does not end the session, unlike one after a stop. The display
// already has the new size by then, so asking for 1600x900 again is no change, and the capture
// comes back only with a different size.
TEST_F(Watchdog, AFailedRestartAfterARefitKeepsTheSessionAndTriesAgainOnANewSize)
{
    live(defaults());
    listDisplay(1600, 900);
    captures.faults.startFails = "no stream";
    finish(watch->refit(1600, 900));
    EXPECT_EQ(messages(),
              std::vector<std::string>{
                  "could not restart the capture after resizing the display: no stream"});
    EXPECT_TRUE(running);
    EXPECT_FALSE(watch->refitting());
    EXPECT_FALSE(captures.running());

    // Cleared before the repeat, so that its silence comes from the unchanged size and not from
    // another failed start.
    captures.faults = {};
    finish(watch->refit(1600, 900));
    EXPECT_EQ(messages().size(), 1u) << "the same size does nothing";
    listDisplay(1680, 1050);
    finish(watch->refit(1680, 1050));
    EXPECT_EQ(messages().back(),
              "display refitted to the car's window: 1680x1050 points, sending 1680x1050");
    EXPECT_TRUE(captures.running());
}

// The stops come 2, 2.25, 2.5 and 2.75 s after the refit, all inside the five seconds. The fourth
// counts because three have been forgiven, not because of the time, and so captureRestarts() is 1.
TEST_F(Watchdog, StopsAfterARefitAreGraceUpToThreeTimesWithinFiveSeconds)
{
    live(defaults());
    listDisplay(1600, 900);
    finish(watch->refit(1600, 900));
    events.clear();
    time.advance(2s);
    for (int stop = 0; stop < 4; ++stop) {
        captureEnds("settling");
    }
    EXPECT_EQ(messages(),
              (std::vector<std::string>{settling + "settling",
                                        "the capture was started again",
                                        settling + "settling",
                                        "the capture was started again",
                                        settling + "settling",
                                        "the capture was started again",
                                        byItself + "settling",
                                        "the capture was started again"}));
    EXPECT_EQ(watch->captureRestarts(), 1);
}

TEST_F(Watchdog, AStopAfterTheGraceCounts)
{
    live(defaults());
    listDisplay(1600, 900);
    finish(watch->refit(1600, 900));
    events.clear();
    // Five seconds exactly is already outside the grace.
    time.advance(5s);
    captureEnds("display\r\ngone"); // the window system's words, kept on one line
    // The carriage return and line feed together become one space.
    EXPECT_EQ(messages().front(), byItself + "display gone");
}

struct CaptureStopCase
{
    std::string name;
    bool mirrored = false;
    int stops = 0;
    std::vector<std::string> events;
};

class CaptureStops : public Watchdog, public testing::WithParamInterface<CaptureStopCase>
{};

// No refit comes before these stops, so none is forgiven, although they follow closely on the
// start.
TEST_P(CaptureStops, RestartTwiceThenEnd)
{
    live(defaults());
    if (GetParam().mirrored) {
        displays.mirror(displayID(), mainDisplay);
    }
    for (int stop = 0; stop < GetParam().stops; ++stop) {
        captureEnds();
    }
    EXPECT_EQ(events, GetParam().events);
}

// The third stop is logged but not answered with a restart. For a mirrored display the first is
// enough, and the ending still uses the capture text, not the mirroring one.
INSTANTIATE_TEST_SUITE_P(CaptureWatch,
                         CaptureStops,
                         testing::Values(CaptureStopCase{"TheThirdEnds",
                                                         false,
                                                         3,
                                                         {"log " + byItself + "gone",
                                                          "log the capture was started again",
                                                          "log " + byItself + "gone",
                                                          "log the capture was started again",
                                                          "log " + byItself + "gone",
                                                          "end " + captureEnded}},
                                         CaptureStopCase{
                                             "AMirroredDisplayEndsAtOnce",
                                             true,
                                             1,
                                             {"log " + byItself + "gone", "end " + captureEnded}}),
                         CaseName());

// The session ends at the first failed restart, without using up the second one it would be
// allowed.
TEST_F(Watchdog, AFailedRestartEndsWithTheCaptureText)
{
    live(defaults());
    captures.faults.startFails = "no stream";
    captureEnds();
    EXPECT_EQ(events,
              (std::vector<std::string>{"log " + byItself + "gone",
                                        "log the capture could not be started again: no stream",
                                        "end " + captureEnded}));
    EXPECT_FALSE(watch->refitting());
}

struct MirrorCase
{
    std::string name;
    // Whether the display server carries out the request to make the display separate again.
    bool undone;
    std::vector<std::string> events;
};

class Mirroring : public Watchdog, public testing::WithParamInterface<MirrorCase>
{};

// The capture pauses as soon as the check is called, before any time passes, so the mirrored
// picture is not sent on. The watch then waits 800 ms before it decides: at 799 ms the check is
// still open.
TEST_P(Mirroring, PausesMakesTheDisplayExtendedAndResumesOrEnds)
{
    live(defaults());
    displays.mirror(displayID(), mainDisplay);
    displays.faults.completeFails = !GetParam().undone;

    QCoro::Task<> checking = watch->checkNotMirrored();
    EXPECT_TRUE(watch->refitting());
    EXPECT_FALSE(captures.running()) << "paused";
    time.advance(799ms);
    EXPECT_FALSE(checking.isReady());
    time.advance(1ms);
    finish(std::move(checking));

    EXPECT_EQ(events, GetParam().events);
    EXPECT_FALSE(watch->refitting());
    // The capture comes back only if the mirroring is really gone; otherwise it stays stopped.
    EXPECT_EQ(captures.running(), GetParam().undone);
}

// Success is both logged and shown to the user as a notice; failure gives no notice, since the
// ending carries its own text.
INSTANTIATE_TEST_SUITE_P(
    CaptureWatch,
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
                    "end " + mirroringEnded}}),
    CaseName());

// Here the mirroring is undone but the capture will not start. The ending names the mirroring,
// which caused the pause, and not the capture.
TEST_F(Watchdog, AFailedResumeEndsWithTheMirroringText)
{
    live(defaults());
    displays.mirror(displayID(), mainDisplay);
    captures.faults.startFails = "no stream";
    finish(watch->checkNotMirrored());
    EXPECT_EQ(messages(),
              (std::vector<std::string>{
                  "the extra display started mirroring another screen: capture paused",
                  "the capture could not be resumed: no stream"}));
    EXPECT_EQ(events.back(), "end " + mirroringEnded);
    EXPECT_FALSE(watch->refitting());
}

// The check must not pause a display that is not mirrored.
TEST_F(Watchdog, AnExtendedDisplayIsLeftAlone)
{
    live(defaults());
    finish(watch->checkNotMirrored());
    EXPECT_TRUE(events.empty());
    EXPECT_TRUE(captures.running());
}

} // namespace
