#include "SessionFixture.h"
#include "TolvoStream/Census.h"
#include "TolvoStream/PhoneHub.h"
#include "TolvoStream/StatsReading.h"
#include "support/CaseName.h"

namespace {

using namespace std::chrono_literals;
using testCases::PrintTo;

rtc::StatsEntry entry(std::string id, std::string type, Json members)
{
    return {std::move(id), std::move(type), 0, std::move(members)};
}

rtc::StatsEntry candidate(std::string id, bool remote, std::string type)
{
    return entry(
        std::move(id),
        remote ? "remote-candidate" : "local-candidate",
        Json{{"candidateType", std::move(type)}, {"address", "198.51.100.7"}, {"port", 9}});
}

rtc::StatsEntry pair(std::string id,
                     std::string local,
                     std::string remote,
                     std::string state,
                     int requestsReceived = 0)
{
    return entry(std::move(id),
                 "candidate-pair",
                 Json{{"localCandidateId", std::move(local)},
                      {"remoteCandidateId", std::move(remote)},
                      {"state", std::move(state)},
                      {"nominated", true},
                      {"currentRoundTripTime", 0.041},
                      {"requestsReceived", requestsReceived}});
}

rtc::StatsEntry video(double framesEncoded, double bytesSent)
{
    return entry("OT01V",
                 "outbound-rtp",
                 Json{{"kind", "video"},
                      {"framesEncoded", framesEncoded},
                      {"bytesSent", bytesSent},
                      {"frameWidth", 2560},
                      {"frameHeight", 1464},
                      {"encoderImplementation", "vp8enc"},
                      {"qualityLimitationReason", "bandwidth"}});
}

// Candidates of each type, local "L…" and remote "R…".
rtc::StatsReport candidates()
{
    return {candidate("Lhost", false, "host"),
            candidate("Rhost", true, "host"),
            candidate("Lrelay", false, "relay"),
            candidate("Rrelay", true, "relay"),
            entry("Rphone",
                  "remote-candidate",
                  Json{{"candidateType", "host"},
                       {"address", std::string(PhoneHub::gateway)},
                       {"port", PhoneHub::gatewayPort}})};
}

rtc::StatsReport with(rtc::StatsReport report, const std::vector<rtc::StatsEntry> &more)
{
    report.insert(report.end(), more.begin(), more.end());
    return report;
}

rtc::StatsEntry transport(std::string selected)
{
    return entry("T01", "transport", Json{{"selectedCandidatePairId", std::move(selected)}});
}

const std::string directly = "; checks from the car that reached this Mac directly: ";

struct ReadingCase
{
    std::string name;
    rtc::StatsReport report;
    std::optional<std::string> path; // none: no pair chosen
    std::optional<std::string> paths;
};

class Reading : public testing::TestWithParam<ReadingCase>
{};

TEST_P(Reading, ChoosesThePairAndCountsThePaths)
{
    const StatsReading reading = readStats(GetParam().report);
    EXPECT_EQ(reading.pair ? std::optional(reading.pair->path) : std::nullopt, GetParam().path);
    if (reading.pair) {
        EXPECT_DOUBLE_EQ(reading.pair->roundTripMs, 41);
    }
    EXPECT_EQ(reading.paths, GetParam().paths);
}

INSTANTIATE_TEST_SUITE_P(
    StreamSession,
    Reading,
    testing::Values(
        ReadingCase{"NoPairYet", candidates(), std::nullopt, std::nullopt},
        ReadingCase{"TwoHostPairsAndARelayPair",
                    with(candidates(),
                         {pair("P1", "Lhost", "Rhost", "succeeded", 4),
                          pair("P2", "Lhost", "Rhost", "succeeded"),
                          pair("P3", "Lrelay", "Rrelay", "in-progress")}),
                    "host to host",
                    "host to host succeeded x2, relay to relay in-progress x1" + directly + "yes"},
        ReadingCase{"RequestsOnlyOnRelayPairs",
                    with(candidates(),
                         {pair("P1", "Lrelay", "Rhost", "succeeded", 6),
                          pair("P2", "Lhost", "Rhost", "failed")}),
                    "relay to host",
                    "host to host failed x1, relay to host succeeded x1" + directly + "none"},
        ReadingCase{"TheSelectedPairWins",
                    with(candidates(),
                         {pair("P1", "Lhost", "Rhost", "succeeded"),
                          pair("P2", "Lrelay", "Rrelay", "succeeded"),
                          transport("P2")}),
                    "relay to relay",
                    "host to host succeeded x1, relay to relay succeeded x1" + directly + "none"},
        ReadingCase{
            "ThePhonesGateway",
            with(candidates(), {pair("P1", "Lhost", "Rphone", "succeeded"), transport("P1")}),
            "through your iPhone",
            "host to host succeeded x1" + directly + "none"},
        ReadingCase{"UnknownCandidates",
                    {pair("P1", "Lx", "Ry", "succeeded")},
                    "? to ?",
                    "? to ? succeeded x1" + directly + "none"}),
    CaseName());

struct CensusCase
{
    std::string name;
    Json receiver;
    std::string limitedBy;
    std::string line;
};

class Census : public testing::TestWithParam<CensusCase>
{};

TEST_P(Census, WritesTheFiguresInOrder)
{
    SessionNumbers numbers;
    numbers.width = 2560;
    numbers.height = 1464;
    numbers.capturedFps = 30;
    numbers.sentFps = 29;
    numbers.megabits = 7.84;
    numbers.roundTripMs = 41.2;
    numbers.path = "host to host";
    numbers.limitedBy = GetParam().limitedBy;
    numbers.receiver = GetParam().receiver;
    EXPECT_EQ(censusLine(numbers), GetParam().line);
}

const std::string mac = "mac  2560x1464  captured 30 fps  sent 29 fps  7.8 Mbps  round trip 41 ms"
                        "  path host to host";

INSTANTIATE_TEST_SUITE_P(
    StreamSession,
    Census,
    testing::Values(
        CensusCase{"NoReceiverFigures", Json::object(), "", mac},
        CensusCase{"LimitedByNoneIsLeftOut", Json::object(), "none", mac},
        CensusCase{"LimitedBy", Json::object(), "cpu", mac + "  limited by cpu"},
        CensusCase{"OnlyTheFrameRate",
                   Json{{"fps", 59.5}},
                   "",
                   mac + "\n        car  ?x?  59.5 fps  buffer ? ms  dropped ?  lost ?  freezes ?"},
        CensusCase{"StampBeforeDelay",
                   Json{{"w", 1280},
                        {"h", 720},
                        {"fps", 60},
                        {"jitterBufferMs", 12},
                        {"stampMs", 48},
                        {"delayMs", 90},
                        {"dropped", 0},
                        {"lost", 2},
                        {"freezes", 1}},
                   "",
                   mac
                       + "\n        car  1280x720  60 fps  buffer 12 ms  capture to screen 48 ms"
                         "  dropped 0  lost 2  freezes 1"},
        CensusCase{"TheBufferLineWithPaint",
                   Json{{"fps", 60},
                        {"delayMs", 90},
                        {"surface", "web\ngl"},
                        {"bufferNowMs", 20},
                        {"bufferAsk", "car"},
                        {"paintMs", 1.5}},
                   "",
                   mac
                       + "\n        car  ?x?  60 fps  buffer ? ms  capture to screen 90 ms"
                         "  dropped ?  lost ?  freezes ?"
                         "\n             buffer now 20 ms, aiming for ?, floor ?  asked by car"
                         "  decode ? ms  shown on web gl, paint 1.5 ms"},
        // Texts and JSON from the car are cut to 256 bytes, an ellipsis included.
        CensusCase{"LongValuesFromTheCarAreCut",
                   Json{{"bufferNowMs", 20},
                        {"surface", std::string(1000, 's')},
                        {"bufferAsk", {{"by", std::string(300, 'x')}}}},
                   "",
                   mac
                       + "\n        car  ?x?  ? fps  buffer ? ms  dropped ?  lost ?  freezes ?"
                         "\n             buffer now 20 ms, aiming for ?, floor ?  asked by "
                       + R"({"by":")" + std::string(246, 'x') + "\u2026  decode ? ms  shown on "
                       + std::string(253, 's') + "\u2026"}),
    CaseName());

TEST(Census, NamesTheRungTheMotionAndTheVerification)
{
    SessionNumbers numbers;
    numbers.encoder = "vp8enc";
    numbers.steppedDown = "half size";
    numbers.moving = true;
    numbers.verifiedBy = "check number";
    EXPECT_EQ(censusLine(numbers),
              "mac  0x0  captured 0 fps  sent 0 fps  0.0 Mbps  round trip 0 ms  encoder vp8enc"
              "  stepped down: half size  moving: smooth first  verified by check number");
}

class StatisticsLoop : public SessionFixture
{
protected:
    void running(StreamSession::Options options)
    {
        live(std::move(options));
        probe->startStatistics(oneSecond, fiveSeconds);
    }

    std::shared_ptr<FrameCounter> oneSecond = std::make_shared<FrameCounter>();
    std::shared_ptr<FrameCounter> fiveSeconds = std::make_shared<FrameCounter>();
};

TEST_F(StatisticsLoop, PingsEverySecondAndReadsEveryFifth)
{
    StreamSession::Options options = defaults();
    options.adapt = false;
    options.followMotion = false;
    running(options);
    connection->reports.push_back(
        with(candidates(), {video(145, 4'900'000), pair("P1", "Lhost", "Rhost", "succeeded")}));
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
    EXPECT_EQ(numbers.sentFps, 29) << "the first step counts from zero";
    EXPECT_DOUBLE_EQ(numbers.megabits, 7.84);
    EXPECT_EQ(numbers.width, 2560);
    EXPECT_EQ(numbers.path, "host to host");
    EXPECT_DOUBLE_EQ(numbers.roundTripMs, 41);
    EXPECT_EQ(owner.events,
              (std::vector<std::string>{"log paths: host to host succeeded x1" + directly + "none",
                                        "change",
                                        "log " + session->summary()}));
    EXPECT_TRUE(session->summary().starts_with(
        "mac  2560x1464  captured 30 fps  sent 29 fps  7.8 Mbps  round trip 41 ms  path host to "
        "host"));

    // Five seconds later: the same paths are not logged again; no pair keeps the path.
    owner.events.clear();
    connection->reports.push_back(
        with(candidates(), {video(445, 9'900'000), pair("P1", "Lhost", "Rhost", "succeeded")}));
    time.advance(5s);
    EXPECT_EQ(session->numbers().sentFps, 60);
    EXPECT_DOUBLE_EQ(session->numbers().megabits, 8);
    EXPECT_EQ(owner.events, (std::vector<std::string>{"change", "log " + session->summary()}));
    connection->reports.push_back({});
    time.advance(5s);
    EXPECT_EQ(session->numbers().path, "host to host");
    EXPECT_EQ(session->numbers().sentFps, 60) << "no video entry keeps the figures";
}

TEST_F(StatisticsLoop, KeepsTheCarsFiguresAndTheMotion)
{
    StreamSession::Options options = defaults();
    options.adapt = false;
    options.followMotion = false;
    running(options);
    probe->listenToCar();
    probe->follow(true);
    receive(Json{{"stats", {{"fps", 58}}}});
    time.advance(5s);
    EXPECT_EQ(session->numbers().receiver, (Json{{"fps", 58}}));
    EXPECT_TRUE(session->numbers().moving);
}

TEST_F(StatisticsLoop, PingsOlderThanAMinuteAreDropped)
{
    running(defaults());
    link->pings["stale"] = {time.uptimeSeconds(), 0};
    time.advance(62s);
    EXPECT_FALSE(link->pings.contains("stale"));
    EXPECT_FALSE(link->pings.contains("1")) << "made 61 s before the last ping";
    EXPECT_TRUE(link->pings.contains("2")) << "made 60 s before the last ping";
}

// The loop keeps the link and the connection, so a loop that outlived the stop would still
// ping into the link's table, read the statistics, log and report.
TEST_F(StatisticsLoop, EndsWithTheSession)
{
    running(defaults());
    time.advance(2s);
    finish(session->stop());
    const std::size_t pings = link->pings.size();
    const std::vector<std::string> events = owner.events;
    time.advance(12s);
    EXPECT_EQ(link->pings.size(), pings);
    EXPECT_EQ(connection->statsRequests, 0);
    EXPECT_EQ(owner.events, events);
}

struct StopCase
{
    std::string name;
    bool answeredDuringTheGoodbye; // else the closing connection abandons the request
};

class StopWhileReading : public StatisticsLoop, public testing::WithParamInterface<StopCase>
{};

TEST_P(StopWhileReading, EndsTheLoopWithoutAStep)
{
    running(defaults());
    connection->holdReports = true;
    connection->reports.push_back(
        with(candidates(), {video(145, 4'900'000), pair("P1", "Lhost", "Rhost", "succeeded")}));
    time.advance(5s);
    ASSERT_EQ(connection->statsRequests, 1);
    owner.events.clear();

    QCoro::Task<> stopping = session->stop();
    time.advance(100ms);
    if (GetParam().answeredDuringTheGoodbye) {
        connection->releaseReports();
    }
    finish(std::move(stopping));
    time.advance(12s);

    EXPECT_EQ(owner.events, (std::vector<std::string>{"log stopped", "change"}));
    EXPECT_EQ(connection->statsRequests, 1);
    EXPECT_EQ(session->numbers().sentFps, 0) << "the reading never became the session's";
}

INSTANTIATE_TEST_SUITE_P(StreamSession,
                         StopWhileReading,
                         testing::Values(StopCase{"AbandonedByTheClosing", false},
                                         StopCase{"AnsweredDuringTheGoodbye", true}),
                         CaseName());

} // namespace
