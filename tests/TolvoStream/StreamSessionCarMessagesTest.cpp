/*
 * Drives a session with messages from the car and with its touch and lock switches, then checks
 * what comes out: events to the owner, JSON on the channel, pointer events and the receiver
 * figures kept. Cases on incoming messages go through listening(), which makes the session live
 * and then has its parts listen to the car. Messages arrive through receive() or straight at the
 * channel's observer, and virtual time is run on where handling them takes a while. Touches and
 * scrolls need setTouch(true) first.
 */
#include "SessionFixture.h"
#include "TolvoDisplayKit/VirtualDisplay.h"
#include "support/CaseName.h"
#include "support/NestedJson.h"

namespace {

using namespace std::chrono_literals;
using testCases::PrintTo;

class CarMessages : public SessionFixture
{
protected:
    void listening(StreamSession::Options options)
    {
        live(std::move(options));
        parts->listenToCar();
    }
};

TEST_F(CarMessages, ByeEndsTheSessionAndNothingAfterItIsHandled)
{
    listening(defaults());
    const Json stats{{"fps", 59}, {"w", 1280}};
    // One message carries all three: the figures are kept, the bye ends the session, and the sound
    // leaves no event.
    receive(Json{{"stats", stats}, {"bye", true}, {"sound", "playing"}});
    time.runUntilIdle(5s);

    EXPECT_EQ(session->numbers().receiver, stats);
    EXPECT_EQ(owner.events,
              (std::vector<std::string>{"change",
                                        "log ending: Ended from the car's screen",
                                        "willEnd",
                                        "log stopped",
                                        "change",
                                        "ended Ended from the car's screen"}));
}

// Anything after the object makes the message unreadable, a NUL byte too, text or binary.
TEST_F(CarMessages, AByeWithSomethingAfterItIsDropped)
{
    listening(defaults());
    // The length is given because a string made from the bare literal would stop at the NUL and
    // leave a valid bye: 12 bytes of JSON, the NUL and 7 bytes of garbage make the 20.
    const std::string withNul("{\"bye\":true}\0garbage", 20);
    link->channelObserver().onMessage(withNul, false);
    link->channelObserver().onMessage(withNul, true);
    time.runUntilIdle(5s);

    EXPECT_TRUE(session->isRunning());
    EXPECT_TRUE(owner.events.empty());
}

struct HostileCase
{
    std::string name;
    std::string data;
};

class HostileMessage : public CarMessages, public testing::WithParamInterface<HostileCase>
{};

// A message beyond the bounds of what a car says is dropped like one that does not parse: no log
// line, no change, nothing kept; the car is still heard afterwards.
TEST_P(HostileMessage, IsDroppedWithoutAWord)
{
    listening(defaults());
    // Figures to compare against: a message kept in part could replace the 30.
    const Json stats{{"fps", 30}};
    receive(Json{{"stats", stats}});
    owner.events.clear();

    link->channelObserver().onMessage(GetParam().data, false);
    time.runPosted();
    EXPECT_EQ(owner.events, std::vector<std::string>{});
    EXPECT_EQ(session->numbers().receiver, stats);
    EXPECT_TRUE(session->isRunning());

    receive(Json{{"caps", {"still heard"}}});
    EXPECT_EQ(owner.messages(), std::vector<std::string>{"receiver: still heard"});
}

std::string deep()
{
    return nestedJson::arrays(nestedJson::stackBreakingLevels);
}

// A deep value drops the whole message, even under an unknown key beside a good caps list. The
// last two cases break different bounds: one cap of 70,000 bytes is too large, while 500 caps of
// one letter come to only about 2,000 bytes and are too many.
INSTANTIATE_TEST_SUITE_P(
    StreamSession,
    HostileMessage,
    testing::Values(HostileCase{"DeepStatistics", R"({"stats":{"fps":1,"x":)" + deep() + "}}"},
                    HostileCase{"DeepSurface", R"({"stats":{"surface":)" + deep() + "}}"},
                    HostileCase{"DeepAsk", R"({"stats":{"bufferAsk":)" + deep() + "}}"},
                    HostileCase{"DeepUnknownKey", R"({"caps":["x"],"later":)" + deep() + "}"},
                    HostileCase{"LargerThanAnyMessage",
                                R"({"caps":[")" + std::string(70'000, 'c') + R"("]})"},
                    HostileCase{"MoreCapsThanAReceiverHas",
                                writeCompact({{"caps", std::vector<std::string>(500, "c")}})}),
    CaseName());

TEST_F(CarMessages, TouchesAndScrollsGoToThePointerOnlyWhileTouchIsOn)
{
    listening(defaults());
    const RectF bounds = displays.bounds(displayID());
    displays.pointer = PointF{bounds.x + 10, bounds.y + 10}; // a scroll goes where the pointer is
    receive(Json{{"scroll", {{"dx", 0}, {"dy", 0.1}}}});
    // The scroll is dropped, not held back: the single one expected at the end is the scroll sent
    // after touch came on.
    EXPECT_TRUE(pointerEvents.scrolls.empty());

    ASSERT_TRUE(session->setTouch(true));
    receive(Json{{"touch", {{"t", "down"}, {"x", 0.5}, {"y", 0.5}}}});
    receive(Json{{"touch", {{"t", "move"}, {"x", 0.6}, {"y", 0.5}}}});
    receive(Json{{"touch", {{"t", "up"}, {"x", 0.6}, {"y", 0.5}}}});
    // An unknown kind leaves no message. The move leaves none either, so the down and the up are
    // all that is logged.
    receive(Json{{"touch", {{"t", "wave"}, {"x", 0.6}, {"y", 0.5}}}});
    receive(Json{{"scroll", {{"dx", 0}, {"dy", 0.1}}}});

    EXPECT_EQ(owner.messages(), (std::vector<std::string>{"touch down", "touch up"}));
    EXPECT_FALSE(pointerEvents.mice.empty());
    EXPECT_EQ(pointerEvents.mice.front().display, displayID());
    EXPECT_EQ(pointerEvents.scrolls.size(), 1u);
}

struct ViewCase
{
    std::string name;
    bool matchWindow;
    std::int32_t pointsWide;
};

class ViewMessage : public CarMessages, public testing::WithParamInterface<ViewCase>
{};

// One message holds both a view and a touch. With matchWindow the width goes from 1280 to 1600,
// the fraction of 1600.7 dropped; without it the display stays at 1280. The touch is handled in
// both cases.
TEST_P(ViewMessage, RefitsOnlyWhenMatchingTheWindowAndThenHandlesTheRest)
{
    StreamSession::Options options = defaults();
    options.matchWindow = GetParam().matchWindow;
    listening(options);
    listDisplay(1600, 900);
    ASSERT_TRUE(session->setTouch(true));
    owner.events.clear();
    receive(Json{{"view", {{"w", 1600.7}, {"h", 900}}},
                 {"touch", {{"t", "down"}, {"x", 0.5}, {"y", 0.5}}}});
    // Gives the refit time to finish, since the touch is handled after it.
    time.runUntilIdle(10s);

    EXPECT_EQ(display.lock()->pointsWide(), GetParam().pointsWide);
    EXPECT_EQ(owner.messages().back(), "touch down") << "the touch follows the refit";
}

INSTANTIATE_TEST_SUITE_P(StreamSession,
                         ViewMessage,
                         testing::Values(ViewCase{"MatchingTheWindow", true, 1600},
                                         ViewCase{"NotMatchingTheWindow", false, 1280}),
                         CaseName());

struct TouchCase
{
    std::string name;
    bool fromDevice;
    bool allowed;
    bool result;
    std::vector<Json> sent;
    std::vector<std::string> messages;
    int trustAsked;
};

class TouchSwitch : public CarMessages, public testing::WithParamInterface<TouchCase>
{};

// The expected values together show how far setTouch(true) gets. A capture device is refused
// without asking for trust, and with nothing sent or logged, although control is allowed. Where
// control is not allowed, trust is asked for once and the car is told touchOk false; where it is
// allowed already, no question is asked.
TEST_P(TouchSwitch, TurnsTouchOnOnlyWhereItCanAndSaysSo)
{
    const TouchCase &touch = GetParam();
    StreamSession::Options options = defaults();
    if (touch.fromDevice) {
        options.source = StreamSession::Options::Source::device("usb-1");
    }
    listening(options);
    pointerEvents.trusted = touch.allowed;
    EXPECT_EQ(session->setTouch(true), touch.result);
    EXPECT_EQ(channel->sent, touch.sent);
    EXPECT_EQ(owner.messages(), touch.messages);
    EXPECT_EQ(pointerEvents.trustAsked, touch.trustAsked);
    EXPECT_EQ(parts->car.touching(), touch.result);
}

INSTANTIATE_TEST_SUITE_P(
    StreamSession,
    TouchSwitch,
    testing::Values(
        TouchCase{"Allowed", false, true, true, {Json{{"touchOk", true}}}, {}, 0},
        TouchCase{"NotAllowed",
                  false,
                  false,
                  false,
                  {Json{{"touchOk", false}}},
                  {"touch is off: this desktop does not let this program control the pointer"},
                  1},
        TouchCase{"CaptureDevice", true, true, false, {}, {}, 0}),
    CaseName());

TEST_F(CarMessages, TurningTouchOffLetsTheHeldButtonGo)
{
    listening(defaults());
    ASSERT_TRUE(session->setTouch(true));
    receive(Json{{"touch", {{"t", "down"}, {"x", 0.5}, {"y", 0.5}}}});
    // Counted while the button is down, so that the release shows as exactly one more event.
    const std::size_t posted = pointerEvents.mice.size();
    // Drops the touchOk true that turning touch on sent, leaving the answer to turning it off.
    channel->sent.clear();
    EXPECT_FALSE(session->setTouch(false));
    EXPECT_EQ(pointerEvents.mice.size(), posted + 1);
    EXPECT_EQ(pointerEvents.mice.back().kind, PointerEvents::Mouse::leftUp);
    EXPECT_EQ(channel->sent, (std::vector<Json>{Json{{"touchOk", false}}}));
    EXPECT_FALSE(parts->car.touching());
}

TEST_F(CarMessages, TouchOnAStoppedSessionIsRefused)
{
    // Without live() the session exists but was not started; the refusal leaves no event for the
    // owner.
    make(defaults());
    EXPECT_FALSE(session->setTouch(true));
    EXPECT_TRUE(owner.events.empty());
}

struct LockCase
{
    std::string name;
    bool locked;
    rtc::DataChannelState channelState;
    std::vector<Json> sent;
    std::string message;
};

class Lock : public CarMessages, public testing::WithParamInterface<LockCase>
{};

TEST_P(Lock, IsLoggedAndToldOnAnOpenChannel)
{
    // live() is enough here, since a lock is told to the car and needs nothing heard from it.
    live(defaults());
    // Set before the lock changes, because what is sent depends on the channel's state at that
    // moment: a closed one gets no JSON.
    channel->setState(GetParam().channelState);
    session->setLocked(GetParam().locked);
    EXPECT_EQ(channel->sent, GetParam().sent);
    EXPECT_EQ(owner.messages(), std::vector<std::string>{GetParam().message});
}

INSTANTIATE_TEST_SUITE_P(
    StreamSession,
    Lock,
    testing::Values(
        LockCase{"Locked",
                 true,
                 rtc::DataChannelState::open,
                 {Json{{"locked", true}}},
                 "locked: told the car"},
        LockCase{"Unlocked",
                 false,
                 rtc::DataChannelState::open,
                 {Json{{"locked", false}}},
                 "unlocked: told the car"},
        LockCase{"ChannelClosed", true, rtc::DataChannelState::closed, {}, "locked: told the car"}),
    CaseName());

} // namespace
