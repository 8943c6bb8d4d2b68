/*
 * Feeds a Link with the events of its data channel and its ICE connection and checks which
 * callbacks follow, in what order and at what virtual time. Messages and state changes are only
 * queued on arrival, so a test first delivers them, then lets time.runPosted() or time.advance()
 * run the work, then compares. LinkEvents holds the link and the lists its callbacks fill; the
 * message and gathering tests run tables of cases on top of it.
 */
#include <gtest/gtest.h>

#include "TolvoStream/session/Link.h"
#include "support/CaseName.h"
#include "support/VirtualTime.h"

namespace {

using namespace std::chrono_literals;
using rtc::DataChannelState;
using rtc::IceConnectionState;
using rtc::IceGatheringState;
using testCases::PrintTo;
using View = Link::View;

// A link whose every callback is recorded, in virtual time.
class LinkEvents : public testing::Test
{
protected:
    LinkEvents()
    {
        link->onAuth = [this](const std::optional<std::string> &tag) {
            auths.push_back(tag);
        };
        // Notes link->view at the moment of the hand-on, to show that the view was set first. It
        // goes through the fixture's own pointer, so it must not run once a test has let the link
        // go.
        link->onMessage = [this](const CarMessage &message) {
            messages.push_back(message.object());
            viewsWhenHandedOn.push_back(link->view);
        };
        link->onState = [this](const std::string &name) {
            states.push_back(name);
        };
        link->onOpen = [this] {
            channelEvents.push_back("open");
        };
        link->onClosed = [this] {
            channelEvents.push_back("closed");
        };
    }

    void receive(std::string_view data, bool binary = false)
    {
        link->channelObserver().onMessage(data, binary);
    }

    void candidate(std::string sdp) { link->onIceCandidate({std::move(sdp), 0, std::nullopt}); }

    // Arms the gathering callback; each firing records the virtual time.
    void armGathered()
    {
        // The link uses this up when it fires; another firing needs arming again.
        link->gathered = [this] {
            gatheredAt.push_back(time.elapsed());
        };
    }

    VirtualTime time;
    std::shared_ptr<Link> link = Link::make(time, time);
    std::vector<std::optional<std::string>> auths{};
    std::vector<Json> messages;
    std::vector<std::optional<View>> viewsWhenHandedOn;
    std::vector<std::string> states;
    std::vector<std::string> channelEvents;
    std::vector<VirtualTime::Duration> gatheredAt;
};

struct MessageCase
{
    std::string name;
    std::string data;
    // One entry for each onAuth call: a proof tag, or nullopt for a refusal.
    std::vector<std::optional<std::string>> auths{};
    std::optional<View> view{};
    bool handedOn = true;
};

class LinkMessage : public LinkEvents, public testing::WithParamInterface<MessageCase>
{};

TEST_P(LinkMessage, PicksOutTheProofAndTheViewThenHandsItOn)
{
    const MessageCase &param = GetParam();
    // Text and binary messages must be treated alike, so each case runs twice; the clearing at the
    // end of the loop lets the second run start from nothing.
    for (const bool binary : {false, true}) {
        receive(param.data, binary);
        EXPECT_TRUE(auths.empty() && messages.empty() && !link->view)
            << "nothing runs inside the channel's event";
        time.runPosted();

        EXPECT_EQ(auths, param.auths);
        EXPECT_EQ(link->view, param.view);
        if (param.handedOn) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0], Json::parse(param.data));
            EXPECT_EQ(viewsWhenHandedOn[0], param.view) << "the view is set before the hand-on";
        } else {
            EXPECT_TRUE(messages.empty());
        }
        auths.clear();
        messages.clear();
        viewsWhenHandedOn.clear();
        link->view.reset();
    }
}

// A view size past the int32 range is held at its limits: 1e300 becomes 2147483647 and -1e300
// becomes -2147483648, written as -largest - 1 because 2147483648 itself does not fit.
constexpr auto largest = std::numeric_limits<std::int32_t>::max();

// A text in authOk wins over authNo and gives a single call. An authOk of another kind is ignored,
// and then the mere presence of authNo is a refusal, be its value false, 1 or null. Sizes are cut,
// not rounded, so 1279.6 gives 1279. A view that lacks a number sets nothing, yet its message is
// still handed on.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    LinkMessage,
    testing::Values(
        MessageCase{"proofTag", R"({"authOk":"dGFn"})", {"dGFn"}},
        MessageCase{"proofTagBesideRefusal", R"({"authOk":"dGFn","authNo":true})", {"dGFn"}},
        MessageCase{"refusalWhateverItsValue", R"({"authNo":false})", {std::nullopt}},
        MessageCase{"proofTagThatIsNoText", R"({"authOk":5})", {}},
        MessageCase{"proofTagThatIsNoTextBesideRefusal",
                    R"({"authOk":5,"authNo":1})",
                    {std::nullopt}},
        MessageCase{"viewWithAFraction", R"({"view":{"w":1279.6,"h":720}})", {}, View{1279, 720}},
        MessageCase{"viewBeyondAnyScreen",
                    R"({"view":{"w":1e300,"h":-1e300}})",
                    {},
                    View{largest, -largest - 1}},
        MessageCase{"viewWithoutHeight", R"({"view":{"w":1280}})", {}},
        MessageCase{"viewWithTextHeight", R"({"view":{"w":1280,"h":"720"}})", {}},
        MessageCase{"everythingAtOnce",
                    R"({"authNo":null,"view":{"w":800,"h":600},"stats":{"fps":30}})",
                    {std::nullopt},
                    View{800, 600}},
        MessageCase{"unknownKeysOnly", R"({"hello":"Mac"})", {}},
        MessageCase{"array", R"([{"authOk":"dGFn"}])", {}, std::nullopt, false},
        MessageCase{"bareNumber", "42", {}, std::nullopt, false},
        MessageCase{"notJson", "authOk", {}, std::nullopt, false}),
    CaseName());

// However fast a page sends, a second's messages beyond the budget are dropped unread; the next
// second takes messages again.
TEST_F(LinkEvents, ASecondTakesItsBudgetOfMessagesAndTheNextSecondOpensANewOne)
{
    for (int index = 0; index < Link::messagesPerSecond; ++index) {
        receive(R"({"caps":["within"]})");
    }
    receive(R"({"caps":["beyond"]})");
    receive("not even JSON");
    time.runPosted();
    ASSERT_EQ(messages.size(), static_cast<std::size_t>(Link::messagesPerSecond));
    EXPECT_EQ(messages.back(), Json::parse(R"({"caps":["within"]})"));

    time.advance(999ms);
    // At 999 ms the second that began with the first message is still open, so even a proof is
    // dropped; 1 ms later, at 1000 ms, the next message is taken.
    receive(R"({"authOk":"dGFn"})");
    time.runPosted();
    EXPECT_TRUE(auths.empty()) << "the same second took one more";
    time.advance(1ms);
    receive(R"({"caps":["next second"]})");
    time.runPosted();
    EXPECT_EQ(messages.back(), Json::parse(R"({"caps":["next second"]})"));
}

TEST_F(LinkEvents, NamesEachIceStateOnTheMainThread)
{
    // 0 to 6 are the named states; 7, 8 and 9 share the name "count", so a number beyond the known
    // states still gives a text.
    for (int number = 0; number <= 9; ++number) {
        link->onIceConnectionChange(static_cast<IceConnectionState>(number));
    }
    EXPECT_TRUE(states.empty());
    time.runPosted();
    EXPECT_EQ(states,
              (std::vector<std::string>{"new",
                                        "checking",
                                        "connected",
                                        "completed",
                                        "failed",
                                        "disconnected",
                                        "closed",
                                        "count",
                                        "count",
                                        "count"}));
}

TEST_F(LinkEvents, ReportsOnlyTheChannelsOpeningAndClosing)
{
    for (const auto state : {DataChannelState::connecting,
                             DataChannelState::open,
                             DataChannelState::closing,
                             DataChannelState::closed}) {
        link->channelObserver().onStateChange(state);
    }
    time.runPosted();
    EXPECT_EQ(channelEvents, (std::vector<std::string>{"open", "closed"}));
}

constexpr std::string_view relay =
    "candidate:3 1 udp 16777215 127.0.0.1 49152 typ relay raddr 127.0.0.1 rport 40000";
constexpr std::string_view host = "candidate:1 1 udp 2130706431 127.0.0.1 40000 typ host";

// Events at virtual times; the callback is armed at 0.
struct GatheringCase
{
    std::string name;
    // Times count from the start of the case and must not decrease, since the test advances by the
    // difference to the previous one. Two more words are understood: "gathering" for that state
    // and "rearm" to set the callback again.
    std::vector<std::pair<VirtualTime::Duration, std::string>> events; // "complete" or a candidate
    std::vector<VirtualTime::Duration> firedAt;
};

class Gathering : public LinkEvents, public testing::WithParamInterface<GatheringCase>
{};

TEST_P(Gathering, EndsOnceAtTheFirstCompletion)
{
    armGathered();
    VirtualTime::Duration now{};
    for (const auto &[at, event] : GetParam().events) {
        time.advance(at - now);
        now = at;
        if (event == "complete" || event == "gathering") {
            link->onIceGatheringChange(event == "complete" ? IceGatheringState::complete
                                                           : IceGatheringState::gathering);
        } else if (event == "rearm") {
            armGathered();
        } else {
            candidate(event);
        }
    }
    time.advance(2s);
    EXPECT_EQ(gatheredAt, GetParam().firedAt);
}

// The first relay candidate starts a delay of 400 ms: with relays at 0, 100 and 350 ms the
// callback comes at 400, not at 750. A completion fires it at once, as at 200 ms after a relay at
// 50, and the end of the delay at 450 then adds nothing. The delay keeps running, though: armed
// again at 200 ms, the callback fires at 400, counted from the relay at 0. Host candidates start
// no delay.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    Gathering,
    testing::Values(
        GatheringCase{"completeThenRelay", {{0ms, "complete"}, {10ms, std::string(relay)}}, {0ms}},
        GatheringCase{
            "threeRelaysWithinTheDelay",
            {{0ms, std::string(relay)}, {100ms, std::string(relay)}, {350ms, std::string(relay)}},
            {400ms}},
        GatheringCase{"relayThenComplete",
                      {{50ms, std::string(relay)}, {200ms, "complete"}},
                      {200ms}},
        GatheringCase{"hostCandidatesAndGatheringOnly",
                      {{0ms, std::string(host)}, {10ms, "gathering"}},
                      {}},
        GatheringCase{"rearmedAfterItFired",
                      {{0ms, std::string(relay)}, {100ms, "complete"}, {200ms, "rearm"}},
                      {100ms, 400ms}}),
    CaseName());

TEST_F(LinkEvents, AHandlerThatLetsTheLinkGoKeepsItUntilItReturns)
{
    std::weak_ptr<Link> watched = link;
    bool aliveInHandler = false;
    link->onAuth = [&](const std::optional<std::string> &) {
        link.reset(); // the session stops and lets go of its link
        aliveInHandler = !watched.expired();
        watched.lock()->pings["1"] = {}; // still usable here
    };
    // The message carries a refusal and a view, so its hand-on would come after onAuth, and the
    // relay candidate would start the gathering delay. Neither may go on once the link is gone.
    receive(R"({"authNo":true,"view":{"w":800,"h":600}})");
    candidate(std::string(relay));
    time.runPosted();

    EXPECT_TRUE(aliveInHandler);
    EXPECT_TRUE(watched.expired());
    EXPECT_TRUE(messages.empty()) << "what was queued for a link that is gone is dropped";
    // 1 s is well past the 400 ms of the relay delay, so a timer that outlived the link would run
    // here.
    time.advance(1s); // the relay step went with the link
}

TEST_F(LinkEvents, ACallbackClearedBeforeItsTurnIsNotCalled)
{
    receive(R"({"authOk":"late"})");
    // The callback is looked up when its turn comes, not when the message arrives. The message
    // itself is still handed on, since onMessage is untouched.
    link->onAuth = nullptr; // the proof wait ended meanwhile
    time.runPosted();
    EXPECT_TRUE(auths.empty());
    EXPECT_EQ(messages, std::vector<Json>{Json({{"authOk", "late"}})});
}

TEST_F(LinkEvents, AHandlerMayClearItself)
{
    const std::string label(64, 'm'); // a capture that lives on the heap with the handler
    // The handler clears the very function it is stored in. Reading label afterwards works only if
    // the link keeps the callable alive until it returns.
    link->onMessage = [this, label](const CarMessage &) {
        link->onMessage = nullptr;
        messages.emplace_back(label); // its captures are still there
    };
    receive(R"({"n":1})");
    // By the turn of this message onMessage is empty, so it reaches nobody and the list keeps one
    // entry.
    receive(R"({"n":2})");
    time.runPosted();
    EXPECT_EQ(messages, std::vector<Json>{Json(label)});
}

} // namespace
