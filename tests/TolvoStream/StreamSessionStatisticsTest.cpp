/*
 * Drives a live session's statistics loop on a simulated clock and checks what comes out of it:
 * pings on the channel, figures in the session's numbers and events told to the owner. Tests
 * prepare the connection's reports or the frame counters and then advance time, since a ping is
 * due after one second and a reading after five. The later tests stop the session, before a
 * reading or in the middle of one, and check that the loop does nothing more.
 */
#include "SessionFixture.h"
#include "StatisticsReports.h"
#include "support/CaseName.h"

namespace {

using namespace std::chrono_literals;
using namespace statisticsReports;
using testCases::PrintTo;

class SessionStatistics : public SessionFixture
{
protected:
    void running(StreamSession::Options options)
    {
        live(std::move(options));
        parts->statistics.start(parts->holder, parts->held.link, oneSecond, fiveSeconds);
    }

    // Shared with the loop, so frames a test counts here after the start still reach it.
    std::shared_ptr<FrameCounter> oneSecond = std::make_shared<FrameCounter>();
    std::shared_ptr<FrameCounter> fiveSeconds = std::make_shared<FrameCounter>();
};

TEST_F(SessionStatistics, PingsEverySecondAndReadsEveryFifth)
{
    StreamSession::Options options = defaults();
    options.adapt = false;
    options.followMotion = false;
    running(options);
    connection->reports.push_back(
        with(candidates(), {video(145, 4'900'000), pair("P1", "Lhost", "Rhost", "succeeded")}));
    // 150 frames in the five seconds up to the reading make the 30 captured frames per second
    // expected below.
    for (int frame = 0; frame < 150; ++frame) {
        fiveSeconds->count();
    }
    time.advance(4s);
    EXPECT_EQ(channel->sent,
              (std::vector<Json>{Json{{"ping", "1"}},
                                 Json{{"ping", "2"}},
                                 Json{{"ping", "3"}},
                                 Json{{"ping", "4"}}}));
    EXPECT_TRUE(owner.events.empty());

    time.advance(1s);
    const StreamSession::Numbers &numbers = session->numbers();
    EXPECT_EQ(numbers.capturedFps, 30);
    // 145 frames sent, less the zero before the first reading, over five seconds are 29.
    EXPECT_EQ(numbers.sentFps, 29) << "the first step counts from zero";
    // 4,900,000 bytes x 8 bits over five seconds are 7.84 million bits per second, which the
    // summary shows as 7.8.
    EXPECT_DOUBLE_EQ(numbers.megabits, 7.84);
    EXPECT_EQ(numbers.width, 2560);
    EXPECT_EQ(numbers.path, "host to host");
    EXPECT_DOUBLE_EQ(numbers.roundTripMs, 41);
    EXPECT_EQ(owner.events,
              (std::vector<std::string>{"log paths: host to host succeeded x1" + directly + "none",
                                        "change",
                                        "log " + session->summary()}));
    EXPECT_TRUE(session->summary().starts_with("computer  2560x1464  captured 30 fps  sent 29 fps  "
                                               "7.8 Mbps  round trip 41 ms  path host to "
                                               "host"));
}

TEST_F(SessionStatistics, KeepsTheCarsFiguresAndTheMotion)
{
    StreamSession::Options options = defaults();
    options.adapt = false;
    running(options);
    parts->listenToCar();
    receive(Json{{"stats", {{"fps", 58}}}});
    for (int second = 1; second <= 5; ++second) { // two busy seconds start the motion
        for (int frame = 0; frame < 30; ++frame) {
            oneSecond->count();
        }
        time.advance(1s);
        if (second == 2) {
            EXPECT_TRUE(session->numbers().moving);
            EXPECT_EQ(owner.count("change"), 1) << "the next reading reports the motion";
        }
    }
    EXPECT_EQ(session->numbers().receiver, (Json{{"fps", 58}}));
    EXPECT_TRUE(session->numbers().moving);
}

// The loop keeps the link and the connection, so a loop that outlived the stop would still
// ping into the link's table, read the statistics, log and report.
TEST_F(SessionStatistics, EndsWithTheSession)
{
    running(defaults());
    // Two seconds are enough for pings but short of the first reading, so no statistics request
    // may appear, not even in the 12 seconds after the stop.
    time.advance(2s);
    finish(session->stop());
    // Taken once the stop is complete, so the events of the stop itself stand on both sides of the
    // comparison.
    const std::size_t pings = link->pings.size();
    const std::vector<std::string> events = owner.events;
    time.advance(12s);
    EXPECT_EQ(link->pings.size(), pings);
    EXPECT_EQ(connection->statsRequests, 0);
    EXPECT_EQ(owner.events, events);
}

struct GoodbyeStopCase
{
    std::string name;
    bool answeredDuringTheGoodbye; // else the closing connection abandons the request
};

class StopWhileReading : public SessionStatistics, public testing::WithParamInterface<GoodbyeStopCase>
{};

TEST_P(StopWhileReading, EndsTheLoopWithoutAStep)
{
    running(defaults());
    // Holding the report leaves the request of the fifth second unanswered, so the stop below
    // meets a loop that is waiting for it.
    connection->holdReports = true;
    connection->reports.push_back(
        with(candidates(), {video(145, 4'900'000), pair("P1", "Lhost", "Rhost", "succeeded")}));
    time.advance(5s);
    ASSERT_EQ(connection->statsRequests, 1);
    owner.events.clear();

    // The stop is left under way while 100 ms pass, so that an answer can arrive between its
    // beginning and its end; finish() then sees it through.
    QCoro::Task<> stopping = session->stop();
    time.advance(100ms);
    if (GetParam().answeredDuringTheGoodbye) {
        connection->releaseReports();
    }
    finish(std::move(stopping));
    time.advance(12s);

    EXPECT_EQ(owner.events, (std::vector<std::string>{"log stopped", "change"}));
    EXPECT_EQ(connection->statsRequests, 1);
    // Had the reading been taken over, its 145 frames would show here as 29.
    EXPECT_EQ(session->numbers().sentFps, 0) << "the reading never became the session's";
}

INSTANTIATE_TEST_SUITE_P(StreamSession,
                         StopWhileReading,
                         testing::Values(GoodbyeStopCase{"AbandonedByTheClosing", false},
                                         GoodbyeStopCase{"AnsweredDuringTheGoodbye", true}),
                         CaseName());

} // namespace
