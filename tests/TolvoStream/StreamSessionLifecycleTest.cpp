/*
 * Runs a stream session through its life, from default options and log lines to being stopped by
 * its owner or ending by itself. Each test builds a session through the fixture, moves a fake
 * clock, feeds in reports from the connection, channel or device, and compares what the owner was
 * told, in order. live() gives a session whose media flows, while make() with connect() stops
 * short of that, and several tests turn on this difference: the same report ends the first kind
 * and leaves the second running. The owner's own stop must never be turned into an ending by
 * itself.
 */
#include "SessionFixture.h"
#include "TolvoStream/session/SessionLog.h"
#include "TolvoStream/session/SessionTexts.h"
#include "support/CaseName.h"

namespace {

using namespace std::chrono_literals;
using testCases::PrintTo;

// Written out as literals and compared with the reason the owner receives, so a change of wording
// in the session fails these tests.
const std::string lost = "The connection to the car was lost";
const std::string fromCar = "Ended from the car's screen";

TEST(SessionOptions, CarryTheirDefaults)
{
    const StreamSession::Options options("K7QF");
    EXPECT_EQ(options.room, "K7QF");
    EXPECT_EQ(options.pointsWide, 1280);
    EXPECT_EQ(options.pointsHigh, 732);
    EXPECT_EQ(options.framesPerSecond, 30);
    EXPECT_EQ(options.scale, 1);
    EXPECT_EQ(options.codec, "VP8");
    EXPECT_EQ(options.megabits, 8);
    EXPECT_FALSE(options.relayOnly);
    EXPECT_FALSE(options.testPicture);
    EXPECT_FALSE(options.acceptTouch);
    EXPECT_TRUE(options.adapt);
    EXPECT_TRUE(options.followMotion);
    EXPECT_FALSE(options.softStart);
    EXPECT_TRUE(options.screenSecrets.empty());
    EXPECT_FALSE(options.requireProof);
    EXPECT_EQ(options.startLevel, 0);
    EXPECT_TRUE(options.matchWindow);
    EXPECT_FALSE(options.sound);
    EXPECT_EQ(options.source, StreamSession::Options::Source::display());
    // Sources compare by kind and by device: a display differs from a device, and two devices
    // differ when their identifiers do.
    EXPECT_NE(options.source, StreamSession::Options::Source::device("usb-1"));
    EXPECT_NE(StreamSession::Options::Source::device("usb-1"),
              StreamSession::Options::Source::device("usb-2"));
}

// The message is fixed as "stopped"; the line is the whole expected text, leading spaces included.
struct LineCase
{
    std::string name;
    double seconds;
    std::string line;
};

class LogLine : public testing::TestWithParam<LineCase>
{};

TEST_P(LogLine, RightAlignsTheSecondsInSixCharacters)
{
    EXPECT_EQ(sessionLogLine(GetParam().seconds, "stopped"), GetParam().line);
}

// The number gets one decimal and is padded on the left to six characters. 12.34 gives "12.3",
// four characters, so two spaces come first; 9.96 rounds up to 10.0. 12345.6 needs seven
// characters and pushes the message one place to the right, so digits are not cut off.
INSTANTIATE_TEST_SUITE_P(StreamSession,
                         LogLine,
                         testing::Values(LineCase{"AtConstruction", 0, "   0.0s  stopped"},
                                         LineCase{"RoundsToOneDecimal", 12.34, "  12.3s  stopped"},
                                         LineCase{"RoundsUp", 9.96, "  10.0s  stopped"},
                                         LineCase{"FillsTheSix", 1234.5, "1234.5s  stopped"},
                                         LineCase{"GrowsBeyondSix", 12345.6, "12345.6s  stopped"}),
                         CaseName());

class Lifecycle : public SessionFixture
{};

TEST_F(Lifecycle, LogSecondsCountFromConstruction)
{
    make(defaults());
    time.advance(12340ms);
    parts->log("hello");
    ASSERT_EQ(owner.lines.size(), 1u);
    EXPECT_EQ(owner.lines[0], "  12.3s  hello");
}

// With no connection there is nobody to say goodbye to, so the stop is complete as soon as the
// call returns. It logs no "stopped" either: the change is the sole event.
TEST_F(Lifecycle, StopBeforeStartOnlyReportsOneChange)
{
    make(defaults());
    QCoro::Task<> stopping = session->stop();
    EXPECT_TRUE(stopping.isReady()) << "no wait without a connection";
    EXPECT_EQ(owner.events, std::vector<std::string>{"change"});
    EXPECT_FALSE(session->isRunning());
}

// The messages sent must match exactly, so an empty list means that nothing may go out.
struct ByeCase
{
    std::string name;
    rtc::DataChannelState channelState;
    std::vector<Json> sent;
};

// WithParamInterface adds the parameter alone. TestWithParam would bring in a second testing::Test
// base beside the fixture's.
class StopWithConnection : public SessionFixture, public testing::WithParamInterface<ByeCase>
{};

TEST_P(StopWithConnection, SaysByeOnlyOnAnOpenChannelAndWaitsEitherWay)
{
    live(defaults());
    channel->setState(GetParam().channelState);
    // Read before the stop, because the lookup further down needs the identifier after the display
    // itself is gone.
    const DisplayId shown = displayID();
    probe->keepAwake();

    QCoro::Task<> stopping = session->stop();
    // The goodbye wait is 200 ms: still pending at 199 ms, done one millisecond later. It applies
    // on a channel that is not open too, where nothing was sent.
    time.advance(199ms);
    EXPECT_FALSE(stopping.isReady());
    // Checked while the stop is still waiting, which shows that the goodbye goes out before the
    // wait and not after it.
    EXPECT_EQ(channel->sent, GetParam().sent);
    time.advance(1ms);
    ASSERT_TRUE(stopping.isReady());

    EXPECT_FALSE(session->isRunning());
    EXPECT_EQ(owner.events, (std::vector<std::string>{"log stopped", "change"}));
    EXPECT_TRUE(connection->closed);
    EXPECT_EQ(keepAwake.holding, 0) << "the computer may sleep again";
    EXPECT_FALSE(captures.running());
    EXPECT_EQ(displays.display(shown), nullptr) << "the extra display is let go";
    EXPECT_TRUE(display.expired());
}

INSTANTIATE_TEST_SUITE_P(
    StreamSession,
    StopWithConnection,
    testing::Values(ByeCase{"Open", rtc::DataChannelState::open, {Json{{"bye", true}}}},
                    ByeCase{"NotYetOpen", rtc::DataChannelState::connecting, {}}),
    CaseName());

// The stop makes the waiting start() throw Cancelled. Two changes are expected but one "stopped",
// because the cancelled start runs a stop of its own, which finds the session already stopped.
TEST_F(Lifecycle, AStopDuringAStartWaitCancelsTheStart)
{
    make(defaults());
    http.enqueue(HttpError{HttpError::Kind::network, "offline"}); // the knock: the start goes on
    bool cancelled = false;
    // The lambda object is a temporary that is gone after this statement, while the coroutine
    // lives on. Captures would dangle, so the session and the flag are passed as parameters, which
    // are kept in the coroutine's frame.
    QCoro::Task<> starting = [](StreamSession &s, bool &thrown) -> QCoro::Task<> {
        try {
            co_await s.start();
        } catch (const StreamSession::Cancelled &) {
            thrown = true;
        }
    }(*session, cancelled);
    time.advance(100ms); // the extra display settles
    ASSERT_FALSE(starting.isReady());
    // Drops what the start reported so far, leaving only the events of the stop to compare.
    owner.events.clear();

    finish(session->stop());
    finish(std::move(starting));
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(owner.events, (std::vector<std::string>{"log stopped", "change", "change"}));
    EXPECT_FALSE(session->isRunning());
    EXPECT_EQ(displays.onlineDisplays(), std::vector<DisplayId>{mainDisplay});
}

TEST_F(Lifecycle, AStopDuringAnotherLogsStoppedOnceAndReportsTwice)
{
    // As the start does when it finds the owner's stop after one of its waits.
    make(defaults());
    connect();
    // The second stop begins 100 ms into the first one's 200 ms wait, so the two overlap. Each
    // reports its change, but only one may log "stopped".
    QCoro::Task<> owners = session->stop();
    time.advance(100ms);
    QCoro::Task<> starts = session->stop();
    finish(std::move(owners));
    finish(std::move(starts));
    EXPECT_EQ(owner.count("log stopped"), 1);
    EXPECT_EQ(owner.count("change"), 2);
}

// The goodbye and the closed channel are two signs of the same ending. The first one gives the
// reason, and the second must not start another ending.
TEST_F(Lifecycle, ByeAndTheChannelClosingTogetherEndOnce)
{
    live(defaults());
    parts->listenToCar();
    receive(Json{{"bye", true}});
    link->channelObserver().onStateChange(rtc::DataChannelState::closed);
    time.runUntilIdle(5s);

    // The order is a promise to the owner: willEnd comes before anything is torn down, and the
    // reason follows only after the stop has logged and reported its change.
    EXPECT_EQ(owner.events,
              (std::vector<std::string>{"log ending: " + fromCar,
                                        "willEnd",
                                        "log stopped",
                                        "change",
                                        "ended " + fromCar}));
    EXPECT_FALSE(session->isRunning());
}

TEST_F(Lifecycle, ChannelClosingBeforeMediaFlowsEndsNothing)
{
    make(defaults());
    connect();
    link->channelObserver().onStateChange(rtc::DataChannelState::closed);
    time.runUntilIdle(5s);
    EXPECT_TRUE(session->isRunning());
    EXPECT_EQ(owner.count("willEnd"), 0);
}

// Each of these reports could end a live session. As the owner's stop is already under way, the
// connection state is still logged, but no ending may be announced.
TEST_F(Lifecycle, TheOwnersStopDuringTheByeWaitStaysTheOwnersStop)
{
    live(defaults());
    parts->listenToCar();
    QCoro::Task<> stopping = session->stop();
    // The car answers the goodbye, the channel closes and the connection goes, all in the wait.
    receive(Json{{"bye", true}});
    link->channelObserver().onStateChange(rtc::DataChannelState::closed);
    probe->connectionChanged("closed");
    time.runPosted();
    finish(std::move(stopping));
    // Runs past the 12-second grace as well, so that a timer left behind would show up in the
    // checks below.
    time.runUntilIdle(15s);

    EXPECT_EQ(owner.messages(), (std::vector<std::string>{"connection: closed", "stopped"}));
    EXPECT_EQ(owner.count("willEnd"), 0);
    EXPECT_EQ(owner.count("change"), 1);
    for (const std::string &event : owner.events) {
        EXPECT_FALSE(event.starts_with("ended")) << event;
    }
}

TEST_F(Lifecycle, EndingByItselfRunsItsOwnStop)
{
    live(defaults());
    finish(probe->endByItself("because"));
    EXPECT_EQ(owner.events,
              (std::vector<std::string>{"log ending: because",
                                        "willEnd",
                                        "log stopped",
                                        "change",
                                        "ended because"}));
    // The session is no longer running here, so the call must return without a log line.
    finish(probe->endByItself("again"));
    EXPECT_EQ(owner.count("log ending: again"), 0) << "a stopped session does not end again";
}

// At each time the state named is reported; the session is expected ended (or not) at `end`.
struct GraceCase
{
    std::string name;
    // Times count from the start of the fake clock, not from the previous state, and must be in
    // ascending order.
    std::vector<std::pair<std::chrono::milliseconds, std::string>> states;
    // When false, the states arrive before media flows, where they may only be logged.
    bool liveFirst = true;
    std::optional<std::chrono::milliseconds> endedAt; // none: still running at 60 s
};

class ConnectionStates : public SessionFixture, public testing::WithParamInterface<GraceCase>
{};

TEST_P(ConnectionStates, EndOnlyWhenLostForGood)
{
    const GraceCase &grace = GetParam();
    if (grace.liveFirst) {
        live(defaults());
    } else {
        make(defaults());
        connect();
    }
    std::optional<std::chrono::nanoseconds> endedAt;
    session->onEnded = [&](const std::string &reason) {
        EXPECT_EQ(reason, lost);
        endedAt = time.elapsed();
    };
    for (const auto &[at, state] : grace.states) {
        // Advances by what is left until the given time: with states at 1 s and 12 s, the second
        // step is at most 11 s.
        time.advance(at - time.elapsed());
        probe->connectionChanged(state);
    }
    time.advance(60s - time.elapsed());

    EXPECT_EQ(endedAt.has_value(), grace.endedAt.has_value());
    if (endedAt && grace.endedAt) {
        // Ended when the grace ran out, and the bye wait went by after it.
        EXPECT_EQ(*endedAt, *grace.endedAt + 200ms);
    }
    EXPECT_EQ(session->isRunning(), !grace.endedAt.has_value());
}

// A disconnect gives 12 seconds of grace: from 1 s it runs out at 13 s, and onEnded follows at
// 13.2 s after the goodbye wait. A second disconnect at 7 s moves the end to 19 s. Only
// "connected" and "completed" call the grace off here; "checking" leaves it at 13 s. "failed" and
// "closed" get no grace.
INSTANTIATE_TEST_SUITE_P(
    StreamSession,
    ConnectionStates,
    testing::Values(
        GraceCase{"DisconnectedFor12Seconds", {{1s, "disconnected"}}, true, 13s},
        GraceCase{"ConnectedAgainWithinTheGrace",
                  {{1s, "disconnected"}, {12s, "connected"}},
                  true,
                  std::nullopt},
        GraceCase{"CompletedAgainWithinTheGrace",
                  {{1s, "disconnected"}, {12s, "completed"}},
                  true,
                  std::nullopt},
        GraceCase{"ASecondDisconnectStartsTheGraceAgain",
                  {{1s, "disconnected"}, {7s, "disconnected"}},
                  true,
                  19s},
        GraceCase{"CheckingDoesNotCallTheGraceOff",
                  {{1s, "disconnected"}, {5s, "checking"}},
                  true,
                  13s},
        GraceCase{"FailedAtOnce", {{1s, "failed"}}, true, 1s},
        GraceCase{"ClosedAtOnce", {{1s, "closed"}}, true, 1s},
        GraceCase{"FailedBeforeMediaIsOnlyLogged", {{1s, "failed"}}, false, std::nullopt},
        GraceCase{"DisconnectedBeforeMediaIsOnlyLogged",
                  {{1s, "disconnected"}},
                  false,
                  std::nullopt}),
    CaseName());

TEST_F(Lifecycle, StatesAreLoggedByName)
{
    make(defaults());
    connect();
    probe->connectionChanged("failed");
    EXPECT_EQ(owner.messages(), std::vector<std::string>{"connection: failed"});
}

// A pending grace must not own the session. The weak pointer expires while the 12 seconds are
// still running, and moving past their end must not announce anything.
TEST_F(Lifecycle, TheGraceDoesNotKeepALetGoSession)
{
    live(defaults());
    probe->connectionChanged("disconnected");
    const std::weak_ptr<StreamSession> held = session;
    probe.reset();
    session.reset();
    EXPECT_TRUE(held.expired());
    time.advance(13s);
    EXPECT_EQ(owner.count("willEnd"), 0);
}

const std::string deviceEnded = "Display ended because the capture device stopped. Check it is "
                                "still plugged in, then start again.";

struct DeviceCase
{
    std::string name;
    bool live;
    std::vector<std::string> messages;
};

class DeviceStops : public SessionFixture, public testing::WithParamInterface<DeviceCase>
{};

// Before media flows, the device's stop is not even logged. Once live, it is logged first, and
// then the session ends with advice for the user.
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
    finish(parts->watch.refit(1600, 900));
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
