#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <numbers>

#include <QByteArray>
#include <QProcess>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "WholeSessionFixture.h"
#include "support/CaseName.h"
#include "support/NestedJson.h"
#include "support/ProbeWindow.h"

namespace {

using namespace std::chrono_literals;
using testCases::PrintTo;

class LiveSession : public WholeSession
{
protected:
    // Brings a session up to a page that was never paired; the owner confirms the check number.
    void goLive(StreamSession::Options options)
    {
        harness.openReceiver(room);
        make(std::move(options));
        beginStart();
        ASSERT_EQ(finishStart(), std::nullopt);
    }
};

// The car's window size comes in as "view": the extra display takes that size, and the page's
// video follows.
TEST_F(LiveSession, TheDisplayIsRefittedToTheCarsWindow)
{
    ASSERT_NO_FATAL_FAILURE(goLive(options()));
    // The page answers the session's "viewAsk" with its own window first; a "view" that comes
    // while that refit runs is dropped.
    ASSERT_TRUE(until(
        [&] {
            return logged(
                "display refitted to the car's window: 1280x720 points, sending 1280x720");
        },
        45s));

    harness.car({{"say", "view"}, {"value", {{"w", 1000}, {"h", 600}}}});
    harness.waitForReceiver("r.stats.frameWidth === 1000 && r.stats.frameHeight === 600", 45s);
    EXPECT_TRUE(logged("display refitted to the car's window: 1000x600 points, sending 1000x600"));
    const auto monitor = extraMonitor();
    ASSERT_TRUE(monitor);
    // Two pixels a point on this desktop.
    EXPECT_EQ(monitor->rect.width, 2000);
    EXPECT_EQ(monitor->rect.height, 1200);
}

// The car's touches land on the extra display, where its fractions point, and a touch beyond
// the car's picture is held at the display's edge rather than reaching the screen beside it.
TEST_F(LiveSession, TouchesClickInsideTheExtraDisplayOnly)
{
    StreamSession::Options options = this->options();
    options.acceptTouch = true;
    options.matchWindow = false;
    ASSERT_NO_FATAL_FAILURE(goLive(options));
    EXPECT_EQ(heard(harness.receiverState(), "touchOk"), true);

    const auto monitor = extraMonitor();
    ASSERT_TRUE(monitor);
    const XvfbDesktop::Rect inside = monitor->rect;
    ProbeWindow display(inside, 0x203040);
    ProbeWindow beside(XvfbDesktop::mainRect, 0x404040);

    const auto touch = [&](const char *kind, double x, double y) {
        harness.car({{"say", "touch"}, {"value", {{"t", kind}, {"x", x}, {"y", y}}}});
    };
    touch("down", 0.25, 0.5);
    touch("up", 0.25, 0.5);
    // Left of the display lies the main screen.
    touch("down", -0.5, 0.25);
    touch("up", -0.5, 0.25);
    // Each touch is posted when its message reaches the session, which may be after the page's
    // reply; the probe windows are read without the event loop.
    ASSERT_TRUE(until(
        [&] {
            return std::count_if(logLines.begin(),
                                 logLines.end(),
                                 [](const std::string &line) { return line.ends_with("touch up"); })
                == 2;
        },
        30s));

    const auto within = [&](XvfbDesktop::Point at) {
        return at.x >= inside.x && at.x < inside.x + inside.width && at.y >= inside.y
            && at.y < inside.y + inside.height;
    };
    std::vector<XvfbDesktop::Point> presses;
    int releases = 0;
    while (releases < 2) {
        const auto event = display.nextEvent(30s);
        ASSERT_TRUE(event) << "the display saw " << presses.size() << " presses";
        EXPECT_TRUE(within(event->at)) << *event;
        if (event->kind == ProbeWindow::Event::Kind::press) {
            EXPECT_EQ(event->button, 1u);
            presses.push_back(event->at);
        } else if (event->kind == ProbeWindow::Event::Kind::release) {
            ++releases;
        }
    }
    ASSERT_EQ(presses.size(), 2u);
    EXPECT_NEAR(presses[0].x, inside.x + 0.25 * inside.width, 4);
    EXPECT_NEAR(presses[0].y, inside.y + 0.5 * inside.height, 4);
    // Every event beside the display came before the display's last one.
    const auto strayed = beside.nextEvent(0ms);
    EXPECT_FALSE(strayed) << *strayed;
}

// A car page that says what no car says, through the real data channel: messages nested
// thousands deep (which a recursive copy or dump cannot survive) and one with more capabilities
// than a receiver has. Each is dropped without a word and the session goes on; a long text that
// the car may say is cut in the census line. (The browser itself refuses to send a message larger
// than the channel takes, so the size bound is left to CarMessageTest.)
TEST_F(LiveSession, MessagesBeyondTheirBoundsAreDroppedWithoutAWord)
{
    ASSERT_NO_FATAL_FAILURE(goLive(options()));
    const std::string deep = nestedJson::arrays(nestedJson::stackBreakingLevels);
    const std::pair<std::string, bool> hostile[] = {
        {R"({"stats":{"fps":1,"x":)" + deep + "}}", false},
        {R"({"sound":"playing","later":)" + deep + "}", true},
        {R"({"stats":{"surface":)" + deep + "}}", false},
        {R"({"stats":{"bufferAsk":)" + deep + "}}", false},
        {writeCompact({{"caps", std::vector<std::string>(500, "c")}}), false},
    };
    for (const auto &[text, binary] : hostile) {
        harness.sendFromReceiver(text, binary);
    }
    const Json stats = {{"fps", 1}, {"surface", std::string(1000, 's')}};
    harness.sendFromReceiver(writeCompact({{"caps", {"still heard"}}, {"stats", stats}}), false);

    // The channel keeps the order, and so does the session: all of the above came first.
    ASSERT_TRUE(until([&] { return logged("receiver: still heard"); }, 30s));
    EXPECT_EQ(session->numbers().receiver, stats);
    // The next statistics step writes the census line.
    ASSERT_TRUE(until([&] { return logged("shown on " + std::string(253, 's') + "\u2026"); }, 30s));
    EXPECT_TRUE(session->isRunning());
    EXPECT_EQ(endedWith, std::nullopt);
    const auto fromTheCar = std::count_if(logLines.begin(), logLines.end(), [](const auto &line) {
        return line.find("receiver: ") != std::string::npos
            || line.find("sound: ") != std::string::npos || line.find("[[[") != std::string::npos;
    });
    EXPECT_EQ(fromTheCar, 1) << "only the capability of the last message";
}

// What this process, the program's side of a session, has used so far.
struct ProcessUse
{
    long peakKiB = 0; // the most memory resident at once
    double processorSeconds = 0; // user and system

    static ProcessUse now()
    {
        ProcessUse use;
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);) {
            if (line.starts_with("VmHWM:")) {
                use.peakKiB = std::stol(line.substr(6));
            }
        }
        rusage usage{};
        ::getrusage(RUSAGE_SELF, &usage);
        const auto seconds = [](const timeval &time) {
            return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
        };
        use.processorSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
        return use;
    }
};

// A page that floods the channel, 10,000 messages at once, spends one second's budget: the rest of
// that second is dropped unread, said once in the log, and the session goes on. The memory and
// processor time the flood cost are written to the test's record.
TEST_F(LiveSession, AFloodOfMessagesIsCutAtTheBudgetOfASecond)
{
    ASSERT_NO_FATAL_FAILURE(goLive(options()));
    const ProcessUse before = ProcessUse::now();
    harness.sendFromReceiver(writeCompact({{"stats", {{"fps", 1}}}}), false, 10'000);
    ASSERT_TRUE(until(
        [&] {
            return logged(
                "the car sent more than 1000 messages in a second; the rest of such a second "
                "is dropped");
        },
        30s));
    // The next second takes messages again.
    for (int tries = 0; tries < 100 && !logged("receiver: still heard"); ++tries) {
        harness.sendFromReceiver(writeCompact({{"caps", {"still heard"}}}), false);
        until([&] { return logged("receiver: still heard"); }, 300ms);
    }
    EXPECT_TRUE(logged("receiver: still heard"));
    const ProcessUse after = ProcessUse::now();
    RecordProperty("peakResidentKiBBefore", std::to_string(before.peakKiB));
    RecordProperty("peakResidentKiBAfter", std::to_string(after.peakKiB));
    RecordProperty(
        "processorMsDuringFlood",
        std::to_string(std::lround((after.processorSeconds - before.processorSeconds) * 1000)));
    std::cout << "flood: peak resident " << before.peakKiB << " KiB before, " << after.peakKiB
              << " KiB after; " << after.processorSeconds - before.processorSeconds
              << " s of processor time until the next second's message was heard\n";
    EXPECT_TRUE(session->isRunning());
    EXPECT_EQ(endedWith, std::nullopt);
}

// A tone that this computer plays is taken from its sound output and heard in the page, at its
// own pitch.
TEST_F(LiveSession, ATonePlayedOnTheComputerIsHeardByThePage)
{
    StreamSession::Options options = this->options();
    options.sound = true;
    ASSERT_NO_FATAL_FAILURE(goLive(options));
    const Json quiet = harness.waitForReceiver("r.stats.audioPackets > 50", 45s);
    EXPECT_LT(quiet["stats"]["audioLevel"].get<double>(), 0.01);

    // Thirty seconds of 440 Hz at half the full scale, 48 kHz mono.
    constexpr int rate = 48000;
    QByteArray samples(30 * rate * 2, Qt::Uninitialized);
    for (int n = 0; n < 30 * rate; ++n) {
        const auto value =
            static_cast<std::int16_t>(16384 * std::sin(2 * std::numbers::pi * 440 * n / rate));
        samples[2 * n] = static_cast<char>(value & 0xFF);
        samples[2 * n + 1] = static_cast<char>((value >> 8) & 0xFF);
    }
    QProcess player;
    player.start(QStringLiteral("pacat"),
                 {QStringLiteral("--raw"),
                  QStringLiteral("--format=s16le"),
                  QStringLiteral("--rate=48000"),
                  QStringLiteral("--channels=1")});
    ASSERT_TRUE(player.waitForStarted());
    player.write(samples);

    harness.waitForReceiver(
        "r.pitch && r.pitch.hertz !== null && Math.abs(r.pitch.hertz - 440) < 6",
        45s);
    player.kill();
    player.waitForFinished();
}

struct EndingCase
{
    std::string name;
    std::function<void(ReceiverHarness &)> carSide;
    std::string reason;
};

class SessionEnds : public LiveSession, public testing::WithParamInterface<EndingCase>
{};

// The session ends by itself when the car ends it, or when the car is gone.
TEST_P(SessionEnds, ByTheCar)
{
    ASSERT_NO_FATAL_FAILURE(goLive(options()));
    harness.waitForReceiver("r.picture.firstFrameAt !== null", 45s);

    const auto from = Clock::now();
    GetParam().carSide(harness);
    ASSERT_TRUE(until([&] { return endedWith.has_value(); }, 120s));
    const auto took = Clock::now() - from;
    EXPECT_EQ(endedWith, GetParam().reason);
    EXPECT_FALSE(session->isRunning());
    std::cout << "[ measured ] " << GetParam().name << ": the session ended after "
              << std::chrono::duration_cast<std::chrono::milliseconds>(took).count() << " ms\n";
}

INSTANTIATE_TEST_SUITE_P(WholeSession,
                         SessionEnds,
                         testing::Values(EndingCase{"ByeFromTheCar",
                                                    [](ReceiverHarness &harness) {
                                                        harness.car({{"say", "bye"}});
                                                    },
                                                    "Ended from the car's screen"},
                                         EndingCase{"ThePageVanishes",
                                                    [](ReceiverHarness &harness) {
                                                        harness.closeReceiver();
                                                    },
                                                    "The connection to the car was lost"}),
                         CaseName());

} // namespace
