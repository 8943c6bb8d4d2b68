/*
 * Checks what a CarListener does with messages from the car: what it logs, which clock offsets it
 * sends back and when it falls silent. The fixture feeds JSON text into the link's channel
 * observer and runs the posted work, and the callbacks from calls() record the outcome in vectors
 * that the tests compare. Clock tests first store a ping on the link, then answer it after a
 * chosen virtual delay. With the car's clock `ahead` at the ping, the offset expected is `ahead`
 * minus half the round trip.
 */
#include <limits>

#include <gtest/gtest.h>

#include "TolvoStream/session/CarListener.h"
#include "TolvoStream/session/Link.h"
#include "TolvoStream/session/SendToCar.h"
#include "core/Detached.h"
#include "support/CaseName.h"
#include "support/SimDisplayServer.h"
#include "support/SimPointerEvents.h"
#include "support/VirtualTime.h"

namespace {

using namespace std::chrono_literals;
using testCases::PrintTo;

// A listener on a link, in virtual time, the session's side recorded: the log lines, the
// messages sent to the car and the receiver's figures.
class Listener : public testing::Test
{
protected:
    Listener() { listener.listen(holder, *link); }

    // Hands a message to the link as the channel would, and runs what it sets off.
    void receive(const Json &message)
    {
        // The observer may only post its work, so the queue has to run before a test looks at the
        // recorded results.
        link->channelObserver().onMessage(message.dump(), false);
        time.runPosted();
    }

    // A ping made now, as the one-second loop makes it.
    void ping(const std::string &text)
    {
        const double wallMs =
            std::chrono::duration<double, std::milli>(time.wallNow().time_since_epoch()).count();
        // Two clocks are kept: the uptime, which wall clock changes do not touch, and the wall
        // time in milliseconds, which pong() reads back as `clock`.
        link->pings[text] = {time.uptimeSeconds(), wallMs};
    }

    // The car's answer, `after` later, with its clock `ahead` of this computer's at the ping.
    void pong(const std::string &text, std::chrono::milliseconds after, double ahead)
    {
        // Read before the answer goes in, since handling a pong removes its ping from the link.
        // The stamp is based on the ping's time, so `after` lengthens the round trip without
        // changing `ct`.
        const double clock = link->pings.at(text).clock;
        time.advance(after);
        receive(Json{{"pong", text}, {"ct", clock + ahead}});
    }

    // The callbacks capture `this` and write to the fixture's vectors, so they must not outlive
    // it. The two coroutine callbacks end at once and record nothing.
    CarListener::Session calls()
    {
        return {
            .receiverFigures = [this](Json taken) { figures.push_back(std::move(taken)); },
            .log = [this](std::string_view message) { said.emplace_back(message); },
            .send =
                [this](ToCar key, const Json &value) {
                    sent.push_back(Json{{std::string(keyOf(key)), value}});
                },
            .runNow = [](std::function<QCoro::Task<>()> work) { detach(work(), "a test task"); },
            .carSaidBye = []() -> QCoro::Task<> { co_return; },
            .refit = [](std::int32_t, std::int32_t) -> QCoro::Task<> {
                co_return;
            }};
    }

    VirtualTime time;
    SimDisplayServer displays;
    SimPointerEvents pointerEvents;
    std::shared_ptr<Link> link = Link::make(time, time);
    std::vector<Json> figures;
    std::vector<std::string> said;
    std::vector<Json> sent;
    // Stands for the session's lifetime; its value is not used. Resetting it must silence the
    // listener, so the listener may not keep it alive.
    std::shared_ptr<int> holder = std::make_shared<int>();
    // Declared last because it is built from the members above; it is also destroyed first, while
    // what its callbacks write to still exists.
    CarListener listener{time, {displays, pointerEvents, time}, false, calls()};
};

// `messages` is the complete log expected, so an empty list means the message must leave no line
// at all.
struct MessageCase
{
    std::string name;
    Json message;
    std::vector<std::string> messages;
};

class OneMessage : public Listener, public testing::WithParamInterface<MessageCase>
{};

TEST_P(OneMessage, IsLoggedAsItSays)
{
    receive(GetParam().message);
    EXPECT_EQ(said, GetParam().messages);
}

// A line break inside a capability becomes a space, so one entry cannot spread over two log lines.
// The long one keeps 253 bytes plus the ellipsis, which takes 3 bytes in UTF-8: 256 in total. A
// single number among the capabilities discards the list, "h264" included.
INSTANTIATE_TEST_SUITE_P(
    CarListener,
    OneMessage,
    testing::Values(
        MessageCase{"CapsOneLineEach",
                    Json{{"caps", {"h264", "vp8\nwebgl"}}},
                    {"receiver: h264", "receiver: vp8 webgl"}},
        MessageCase{"CapsWithANumberAreSkipped", Json{{"caps", {"h264", 3}}}, {}},
        MessageCase{"ALongCapIsCut",
                    Json{{"caps", {std::string(1000, 'c')}}},
                    {"receiver: " + std::string(253, 'c') + "\u2026"}},
        MessageCase{"SoundPlaying", Json{{"sound", "playing"}}, {"sound: the car is playing it"}},
        MessageCase{"SoundBlocked",
                    Json{{"sound", "blocked"}},
                    {"sound: the car will not play it until its screen is touched"}},
        MessageCase{"OtherSound", Json{{"sound", "muted"}}, {}},
        MessageCase{"TouchWhileTouchIsOff",
                    Json{{"touch", {{"t", "down"}, {"x", 0.5}, {"y", 0.5}}}},
                    {}},
        MessageCase{"StatsNotAnObject", Json{{"stats", 5}}, {}}),
    CaseName());

// A page can send reports at its whole message rate; the log takes the capabilities once per link
// and the sound when it changes.
TEST_F(Listener, RepeatedReportsAreLoggedOnce)
{
    for (int i = 0; i < 3; ++i) {
        receive(Json{{"caps", {"h264"}}, {"sound", "playing"}});
    }
    receive(Json{{"sound", "blocked"}});
    receive(Json{{"sound", "playing"}});
    EXPECT_EQ(
        said,
        (std::vector<std::string>{"receiver: h264",
                                  "sound: the car is playing it",
                                  "sound: the car will not play it until its screen is touched",
                                  "sound: the car is playing it"}));

    said.clear();
    const std::shared_ptr<Link> next = Link::make(time, time);
    listener.listen(holder, *next);
    // receive() speaks for the first link, so this one is fed directly. "playing" was also the
    // last sound logged there, so the line appears again only if the memory of it starts afresh
    // with the new link.
    next->channelObserver().onMessage(Json{{"caps", {"vp8"}}, {"sound", "playing"}}.dump(), false);
    time.runPosted();
    EXPECT_EQ(said, (std::vector<std::string>{"receiver: vp8", "sound: the car is playing it"}))
        << "a new link tells them again";
}

TEST_F(Listener, OnlyABetterRoundTripSendsAnOffset)
{
    struct Pong
    {
        std::string ping;
        std::chrono::milliseconds after;
        std::optional<std::int64_t> offset; // none: nothing sent
    };

    // The order matters, as the best round trip carries over from one answer to the next. The
    // first gives 10,000 - 40 / 2 = 9,980; 60 ms is worse than 40 and sends nothing; 30 ms gives
    // 9,985; the second 30 ms merely equals the best.
    const std::vector<Pong> pongs{
        {"1", 40ms, 9'980}, // the first answer is the best so far
        {"2", 60ms, std::nullopt},
        {"3", 30ms, 9'985}, // ct 10,000 ms ahead, round trip 30 ms
        {"4", 30ms, std::nullopt}, // only a shorter one counts
    };
    for (const Pong &answer : pongs) {
        sent.clear();
        ping(answer.ping);
        pong(answer.ping, answer.after, 10'000);
        const std::vector<Json> offsets = answer.offset
            ? std::vector<Json>{Json{{"offset", *answer.offset}}}
            : std::vector<Json>{};
        EXPECT_EQ(sent, offsets) << "ping " << answer.ping;
        // The ping is used up even when its answer sends no offset.
        EXPECT_FALSE(link->pings.contains(answer.ping));
    }
}

TEST_F(Listener, PongsThatTellNothingOnlyTakeTheirPingAway)
{
    ping("1");
    pong("1", 61s, 10'000); // older than a minute
    ping("2");
    time.advance(20ms);
    // The clock is text, so no offset can be worked out, yet ping "2" is still removed. The next
    // pong names a ping that was never made.
    receive(Json{{"pong", "2"}, {"ct", "late"}});
    receive(Json{{"pong", "7"}, {"ct", 1}});
    EXPECT_TRUE(sent.empty());
    EXPECT_TRUE(link->pings.empty());

    // 50 ms is longer than the 20 ms of ping "2", so an offset goes out only if that answer left
    // no best behind: 10,000 - 25 = 9,975.
    ping("3");
    pong("3", 50ms, 10'000);
    EXPECT_EQ(sent, (std::vector<Json>{Json{{"offset", 9'975}}}))
        << "the pongs before set no best round trip";
}

TEST_F(Listener, OffsetsRoundHalvesAwayFromZero)
{
    ping("1");
    // The sum is -35.5. Cutting off the fraction, or adding a half and rounding down, would give
    // -35.
    pong("1", 30ms, -20.5); // -20.5 - 15
    EXPECT_EQ(sent, (std::vector<Json>{Json{{"offset", -36}}}));
}

TEST_F(Listener, AnOffsetFromAFarClockIsCutToTheLargestWhole)
{
    ping("1");
    // Converting a double beyond the range of int64 is undefined in C++, so the value has to be
    // limited before it is converted.
    pong("1", 30ms, 1e300);
    EXPECT_EQ(sent,
              (std::vector<Json>{Json{{"offset", std::numeric_limits<std::int64_t>::max()}}}));
}

TEST_F(Listener, HearsNothingOnceItsHolderIsGone)
{
    holder.reset();
    // Both keys would leave a trace while the holder lives: the figures in one vector, the
    // capability in the log.
    receive(Json{{"stats", {{"fps", 30}}}, {"caps", {"h264"}}});
    EXPECT_TRUE(figures.empty());
    EXPECT_TRUE(said.empty());
}

} // namespace
