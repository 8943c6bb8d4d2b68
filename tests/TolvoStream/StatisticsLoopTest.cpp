/*
 * Checks the steps that turn a connection's statistics into figures and text: readStats picks the
 * pair in use and counts the paths, censusLine writes the figures out, and StatisticsLoop pings
 * and reads on a timer. The first two are plain functions fed from tables of cases. The loop runs
 * in virtual time against the Loop fixture, whose callbacks hand it queued reports and record what
 * it gives back. Sent rates rest on the difference between two readings, so the order of queued
 * reports and time steps matters.
 */
#include <gtest/gtest.h>

#include "StatisticsReports.h"
#include "TolvoStream/session/Census.h"
#include "TolvoStream/session/Link.h"
#include "TolvoStream/session/StatisticsLoop.h"
#include "TolvoStream/session/StatsReading.h"
#include "TolvoStream/sources/FrameCounter.h"
#include "TolvoStream/start/PhoneHub.h"
#include "support/CaseName.h"
#include "support/SessionFakes.h"
#include "support/VirtualTime.h"

namespace {

using namespace std::chrono_literals;
using namespace statisticsReports;
using testCases::PrintTo;

struct ReadingCase
{
    std::string name;
    rtc::StatsReport report;
    std::optional<std::string> path; // none: no pair chosen
    // None when the report holds no pairs at all.
    std::optional<std::string> paths;
};

class Reading : public testing::TestWithParam<ReadingCase>
{};

TEST_P(Reading, ChoosesThePairAndCountsThePaths)
{
    const StatsReading reading = readStats(GetParam().report);
    EXPECT_EQ(reading.pair ? std::optional(reading.pair->path) : std::nullopt, GetParam().path);
    if (reading.pair) {
        // The pair builder gives a round trip of 0.041 s, so 41 ms is expected whichever pair is
        // chosen.
        EXPECT_DOUBLE_EQ(reading.pair->roundTripMs, 41);
    }
    EXPECT_EQ(reading.paths, GetParam().paths);
}

// Without a transport entry a succeeded pair is chosen; a transport entry that names a pair
// overrides that, so P2 wins over the earlier P1. A candidate at the phone hub's gateway changes
// the path's name but not the count, which still says host to host. The counts do not follow
// report order: relay pair P1 is listed after host pair P2. The last word is yes for 4 requests
// received on a host pair, while 6 on a relay pair give none. Candidate ids missing from the
// report read as ?.
INSTANTIATE_TEST_SUITE_P(
    StatisticsLoop,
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
    // These values show the rounding: 7.84 Mbps is written as 7.8 and a round trip of 41.2 ms as
    // 41.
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

const std::string mac =
    "computer  2560x1464  captured 30 fps  sent 29 fps  7.8 Mbps  round trip 41 ms"
    "  path host to host";

// An empty receiver object writes no car line. Otherwise a missing figure reads ?, but capture to
// screen is left out unless stampMs or delayMs came; with both, the stamp's 48 is written and not
// the delay's 90. The buffer line appears in the cases with bufferNowMs, and a line break in the
// surface name becomes a space there. In the cut JSON, 7 bytes of opening text, 246 of x and 3 for
// the ellipsis in UTF-8 make the 256.
INSTANTIATE_TEST_SUITE_P(
    StatisticsLoop,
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

// Figures left at their defaults print as zeros, while the path, the limit and the car's line, not
// set here, are left out. The optional parts come in a fixed order, encoder first and verification
// last.
TEST(Census, NamesTheRungTheMotionAndTheVerification)
{
    SessionNumbers numbers;
    numbers.encoder = "vp8enc";
    numbers.steppedDown = "half size";
    numbers.moving = true;
    numbers.verifiedBy = "check number";
    EXPECT_EQ(censusLine(numbers),
              "computer  0x0  captured 0 fps  sent 0 fps  0.0 Mbps  round trip 0 ms  encoder vp8enc"
              "  stepped down: half size  moving: smooth first  verified by check number");
}

// A loop over a link's ping table and two frame counters, in virtual time, the session's side
// recorded: every ping, every reading's figures and every log line.
class Loop : public testing::Test
{
public: // the ending cases reach in
    // The loop is running before a test body begins, so the first ping falls 1 s into the test.
    Loop() { loop.start(holder, link, oneSecond, fiveSeconds); }

    StatisticsLoop::Session calls()
    {
        return {.carriesOn = [this] { return carriesOn; },
                .checkScreen = []() -> QCoro::Task<> { co_return; },
                .captured = [this](int frames) { captured.push_back(frames); },
                .ping = [this](const std::string &tick) { pings.push_back(tick); },
                .readStatistics = [this]() -> QCoro::Task<std::optional<rtc::StatsReport>> {
                    ++requests;
                    // Queued reports are handed out oldest first, one for each reading. An empty
                    // queue gives a report with no entries, which the third reading of the first
                    // test relies on.
                    if (reports.empty()) {
                        co_return rtc::StatsReport{};
                    }
                    rtc::StatsReport report = reports.front();
                    reports.erase(reports.begin());
                    co_return report;
                },
                .numbers = [this] { return numbers; },
                .figures = [this](SessionNumbers taken) { figures.push_back(std::move(taken)); },
                .log =
                    [this](std::string_view message) {
                        messages.emplace_back(message);
                    }};
    }

    VirtualTime time;
    FixedInterfaces interfaces;
    std::shared_ptr<Link> link = Link::make(time, time);
    std::shared_ptr<FrameCounter> oneSecond = std::make_shared<FrameCounter>();
    std::shared_ptr<FrameCounter> fiveSeconds = std::make_shared<FrameCounter>();
    bool carriesOn = true;
    // What the loop starts a reading from. The figures callback does not store into it, so a test
    // copies a result back by hand to give the next reading its predecessor's values.
    SessionNumbers numbers;
    std::vector<rtc::StatsReport> reports;
    int requests = 0;
    std::vector<int> captured;
    std::vector<std::string> pings;
    std::vector<SessionNumbers> figures;
    std::vector<std::string> messages;
    // Letting go of this ends the loop's work, as the TheHolderIsGone case shows, so the fixture
    // keeps it for as long as ticks are wanted.
    std::shared_ptr<int> holder = std::make_shared<int>();
    // Declared last because members are made in order of declaration, and this one is built from
    // the clock and the interfaces above it.
    StatisticsLoop loop{time, time, PhonePathWatch(interfaces, {}), calls()};
};

TEST_F(Loop, PingsEverySecondAndReadsEveryFifth)
{
    // The video entry holds totals: 145 frames over 5 s are 29 fps, and 4,900,000 bytes times 8
    // over 5 s are 7.84 Mbps.
    reports.push_back(
        with(candidates(), {video(145, 4'900'000), pair("P1", "Lhost", "Rhost", "succeeded")}));
    for (int frame = 0; frame < 30; ++frame) {
        oneSecond->count();
    }
    // 150 frames over this counter's five seconds give the captured 30 fps of the reading; the
    // counter above feeds the one-second callback instead.
    for (int frame = 0; frame < 150; ++frame) {
        fiveSeconds->count();
    }
    time.advance(4s);
    EXPECT_EQ(pings, (std::vector<std::string>{"1", "2", "3", "4"}));
    // Taking the count empties it: the 30 frames show in the first second and not again.
    EXPECT_EQ(captured, (std::vector<int>{30, 0, 0, 0}));
    EXPECT_EQ(requests, 0);
    EXPECT_TRUE(figures.empty());

    // Set before the fifth second, because a reading starts from the session's numbers and
    // replaces what it measured.
    numbers.receiver = Json{{"fps", 58}};
    numbers.moving = true;
    time.advance(1s);
    ASSERT_EQ(figures.size(), 1U);
    EXPECT_EQ(figures[0].capturedFps, 30);
    EXPECT_EQ(figures[0].sentFps, 29) << "the first step counts from zero";
    EXPECT_DOUBLE_EQ(figures[0].megabits, 7.84);
    EXPECT_EQ(figures[0].width, 2560);
    EXPECT_EQ(figures[0].path, "host to host");
    EXPECT_DOUBLE_EQ(figures[0].roundTripMs, 41);
    EXPECT_EQ(figures[0].receiver, (Json{{"fps", 58}})) << "the session's own figures stay";
    EXPECT_TRUE(figures[0].moving);
    EXPECT_EQ(messages,
              std::vector<std::string>{"paths: host to host succeeded x1" + directly + "none"});

    // Five seconds later: the same paths are not logged again; no pair keeps the path.
    numbers = figures[0];
    messages.clear();
    // Totals again, so the step is what counts: 445 - 145 = 300 frames in 5 s are 60 fps, and
    // 5,000,000 more bytes are 8 Mbps.
    reports.push_back(
        with(candidates(), {video(445, 9'900'000), pair("P1", "Lhost", "Rhost", "succeeded")}));
    time.advance(5s);
    ASSERT_EQ(figures.size(), 2U);
    EXPECT_EQ(figures[1].sentFps, 60);
    EXPECT_DOUBLE_EQ(figures[1].megabits, 8);
    EXPECT_TRUE(messages.empty());
    numbers = figures[1];
    // No report is queued now, so this reading gets an empty one.
    time.advance(5s);
    ASSERT_EQ(figures.size(), 3U);
    EXPECT_EQ(figures[2].path, "host to host");
    EXPECT_EQ(figures[2].sentFps, 60) << "no video entry keeps the figures";
}

TEST_F(Loop, PingsOlderThanAMinuteAreDropped)
{
    // Entered at the start, so it is 62 s old when the last ping is made. The bound is exclusive:
    // an entry of 61 s goes, one of 60 s stays.
    link->pings["stale"] = {time.uptimeSeconds(), 0};
    time.advance(62s);
    EXPECT_FALSE(link->pings.contains("stale"));
    EXPECT_FALSE(link->pings.contains("1")) << "made 61 s before the last ping";
    EXPECT_TRUE(link->pings.contains("2")) << "made 60 s before the last ping";
}

struct EndCase
{
    std::string name;
    std::function<void(Loop &)> end;
};

// The parameter comes through WithParamInterface, since TestWithParam would bring a second
// testing::Test base beside the one from Loop.
class Ending : public Loop, public testing::WithParamInterface<EndCase>
{};

// Left running, the loop would make pings 3 to 14 in the 12 s, and readings at 5 s and 10 s. The
// end at 2 s comes before the first reading, so no request is expected at all.
TEST_P(Ending, StopsThePingsAndTheReadings)
{
    time.advance(2s);
    GetParam().end(*this);
    time.advance(12s);
    EXPECT_EQ(pings, (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(requests, 0);
    EXPECT_TRUE(figures.empty());
}

INSTANTIATE_TEST_SUITE_P(StatisticsLoop,
                         Ending,
                         testing::Values(EndCase{"Stopped",
                                                 [](Loop &test) {
                                                     test.loop.stop();
                                                 }},
                                         EndCase{"TheSessionGoesOnNoMore",
                                                 [](Loop &test) {
                                                     test.carriesOn = false;
                                                 }},
                                         EndCase{"TheHolderIsGone",
                                                 [](Loop &test) {
                                                     test.holder.reset();
                                                 }}),
                         CaseName());

} // namespace
