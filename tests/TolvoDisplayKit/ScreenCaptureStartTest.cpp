/*
 * Checks the life of a capture: what start() asks of the stream, how it fails, and when a stream's
 * own end is reported. A started capture holds one stream until stop(), a new start() or its
 * destruction drops it. Reports that the stream ended reach the owner only between a start and the
 * next stop. The simulated service counts the streams made and the stops asked, which shows
 * whether a stream was kept.
 */
#include <functional>

#include "CaptureFixture.h"
#include "harness/RunTask.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

TEST_F(CaptureFixture, StartAsksForTheSizeRateCursorAndQueueDepth)
{
    runTask(capture->start(display, 2560, 1464, 30));

    ASSERT_EQ(sim.made.size(), 1u);
    EXPECT_EQ(sim.made[0].display, display);
    const StreamConfiguration &asked = sim.made[0].configuration;
    EXPECT_EQ(asked.pixelsWide, 2560);
    EXPECT_EQ(asked.pixelsHigh, 1464);
    // The rate becomes the shortest time between frames: 30 per second is 1/30 s.
    EXPECT_EQ(asked.minimumFrameInterval, (MediaTime{1, 30}));
    EXPECT_TRUE(asked.showsCursor);
    EXPECT_EQ(asked.queueDepth, 3);
    EXPECT_TRUE(sim.running());
}

struct StartFailure
{
    std::string name;
    std::function<void(SimCaptureService &)> arrange;
    std::string description;
    std::optional<ScreenCapture::Failure::Kind> kind; // empty: the stream's own error, unchanged
};

// The first two cases fail before a stream is started and throw the capture's own Failure with a
// kind; the first puts the query's error in brackets. The last two come from the stream, and their
// text must arrive unchanged.
std::vector<StartFailure> startFailures()
{
    using Kind = ScreenCapture::Failure::Kind;
    return {
        {"ContentQueryFails",
         [](SimCaptureService &sim) { sim.content.error = "no X server answers at \":9\""; },
         "screen recording is not allowed for this program (no X server answers at \":9\").",
         Kind::notPermitted},
        {"DisplayNotListed",
         [](SimCaptureService &sim) { sim.content.displays.pop_back(); },
         "the display to capture is not visible to screen capture",
         Kind::displayNotFound},
        {"OutputRefused",
         [](SimCaptureService &sim) { sim.faults.addOutputFails = "no room for an output"; },
         "no room for an output",
         std::nullopt},
        {"StartRefused",
         [](SimCaptureService &sim) {
             sim.faults.startFails = "the X server has no DAMAGE extension";
         },
         "the X server has no DAMAGE extension",
         std::nullopt},
    };
}

class FailedStart : public CaptureFixture, public testing::WithParamInterface<StartFailure>
{};

TEST_P(FailedStart, ThrowsTheReasonAndKeepsNoStream)
{
    GetParam().arrange(sim);
    try {
        runTask(capture->start(display, 2560, 1464, 60));
        // Leaves the test by returning, not by throwing, so the handler below does not catch it.
        FAIL() << "started";
    } catch (const Failure &failure) {
        EXPECT_EQ(failure.description(), GetParam().description);
        // Null for an error that came from the stream, which then matches a case with an empty
        // kind.
        const auto *own = dynamic_cast<const ScreenCapture::Failure *>(&failure);
        EXPECT_EQ(own ? std::optional(own->kind()) : std::nullopt, GetParam().kind);
    }
    EXPECT_FALSE(sim.running());
    // Asks for a stop just to show that nothing was kept: a leftover stream would raise stopsAsked
    // to 1.
    runTask(capture->stop());
    EXPECT_EQ(sim.stopsAsked, 0) << "a stream that failed to start is not kept";
}

INSTANTIATE_TEST_SUITE_P(ScreenCapture,
                         FailedStart,
                         testing::ValuesIn(startFailures()),
                         CaseName());

// The handler runs on a thread other than the one that started the capture, so an owner must not
// touch its main-thread state there without handing over.
TEST_F(CaptureFixture, AStopReportWhileRunningReachesTheOwnerOnTheReportingThread)
{
    runTask(capture->start(display, 2560, 1464, 60));
    std::thread::id reportedOn;
    capture->setOnStopped([&](const std::string &reason) {
        reportedOn = std::this_thread::get_id();
        stops.push_back(reason);
    });
    sim.emitStop("the display was removed");
    EXPECT_EQ(takeStops(), std::vector<std::string>{"the display was removed"});
    EXPECT_NE(reportedOn, std::this_thread::get_id());
}

TEST_F(CaptureFixture, StopOnACaptureThatNeverStartedOnlySilencesReports)
{
    runTask(capture->stop());
    EXPECT_EQ(sim.stopsAsked, 0);
    EXPECT_TRUE(sim.made.empty());
}

// A stream's end can still be reported after stop() has returned; such a late report is dropped.
// The next start() lets reports through again, with no need to set the handler anew.
TEST_F(CaptureFixture, AfterStopReportsAreSwallowedUntilTheNextStart)
{
    runTask(capture->start(display, 2560, 1464, 60));
    runTask(capture->stop());
    EXPECT_EQ(sim.stopsAsked, 1);
    EXPECT_FALSE(sim.running());
    sim.emitStop("late");
    EXPECT_TRUE(takeStops().empty());

    runTask(capture->start(display, 2560, 1464, 60));
    sim.emitStop("the display was removed");
    EXPECT_EQ(takeStops(), std::vector<std::string>{"the display was removed"});
}

// The capture still holds a stream that ended by itself. The second start() asks that one to stop
// and then makes a new one, so two streams are made, one stop is asked and a sample gives one
// frame.
TEST_F(CaptureFixture, AStartAfterTheStreamEndedByItselfReplacesIt)
{
    runTask(capture->start(display, 2560, 1464, 60));
    sim.emitStop("the display was removed");
    runTask(capture->start(display, 1280, 732, 60));

    EXPECT_EQ(sim.made.size(), 2u);
    EXPECT_EQ(sim.stopsAsked, 1) << "the old stream is stopped, not left running";
    EXPECT_TRUE(sim.running());
    sim.emitSample(screenSample());
    EXPECT_EQ(takeFrames().size(), 1u);
}

// The error does not come out of stop(), and the stream is let go all the same. The failed attempt
// is the one stop counted; the second call finds no stream to ask.
TEST_F(CaptureFixture, AFailingStopStillDropsTheStream)
{
    runTask(capture->start(display, 2560, 1464, 60));
    sim.faults.stopFails = "the X server went away";
    runTask(capture->stop());
    EXPECT_FALSE(sim.running());
    runTask(capture->stop());
    EXPECT_EQ(sim.stopsAsked, 1);
}

// Destroying the capture without calling stop() has to end the stream too.
TEST_F(CaptureFixture, DroppingTheCaptureDropsItsStream)
{
    runTask(capture->start(display, 2560, 1464, 60));
    capture.reset();
    EXPECT_FALSE(sim.running());
}

} // namespace
