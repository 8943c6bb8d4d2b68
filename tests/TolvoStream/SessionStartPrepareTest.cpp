// The first stage of a start: the knock, the extra display, the factory, the ICE configuration,
// the tracks and their sender parameters, touch, and the two ways a start is broken off.
#include <gtest/gtest.h>

#include "SessionStartFixture.h"
#include "TolvoStream/start/Rendezvous.h"
#include "core/TaskCancelled.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

// Returns 0 when no online display has a descriptor.
DisplayId extraDisplay(SimDisplayServer &displays)
{
    for (const DisplayId id : displays.onlineDisplays()) {
        if (displays.display(id)->descriptor) {
            return id;
        }
    }
    return 0;
}

// The first start is left in its display wait, so the session is already running when the second
// one is called.
TEST_F(SessionStartTest, AStartOnARunningSessionReturnsAtOnceAndHoldsNothingMore)
{
    begin();
    ASSERT_FALSE(ended());
    bool secondEnded = false;
    auto second = [](std::shared_ptr<StreamSession> held, bool &done) -> QCoro::Task<> {
        co_await held->start();
        done = true;
    }(session, secondEnded);

    // Checked without running the virtual time: the second start has to return without waiting.
    // One reason and one hold show that it took no further keep-awake.
    EXPECT_TRUE(secondEnded);
    EXPECT_EQ(keepAwake.reasons, std::vector<std::string>{"Sending the display to the car"});
    EXPECT_EQ(keepAwake.holding, 1);
}

// The ICE request comes after the display waits, so by the time it fails the start already holds
// the computer awake and has made the extra display. Both must be gone afterwards, without a call
// to stop() from the test.
TEST_F(SessionStartTest, AFailedStartIsStoppedAndLetsTheComputerSleep)
{
    service.answers["ice"] = [](const Json &) {
        return networkFailure();
    };
    begin();
    settleDisplay();

    ASSERT_TRUE(ended());
    EXPECT_THROW(rethrowFailure(), rendezvous::TransportFailure);
    EXPECT_FALSE(session->isRunning());
    EXPECT_EQ(keepAwake.holding, 0);
    EXPECT_TRUE(displays.onlineDisplays() == std::vector<DisplayId>{mainDisplay});
    // The failed knock before it was dropped without a word.
    EXPECT_EQ(service.requests.front().command, "knock");
}

// The same network failure that ends a start at the ICE request is ignored for the knock, and the
// start still goes live.
TEST_F(SessionStartTest, ALostKnockDoesNotStopTheStart)
{
    service.answers["knock"] = [](const Json &) {
        return networkFailure();
    };
    startToLive();

    ASSERT_TRUE(ended());
    EXPECT_NO_THROW(rethrowFailure());
    EXPECT_TRUE(session->isRunning());
}

// Each pass stops the session in one of the two waits of 1.5 seconds. The start notices the stop
// only when that wait is over, and ends as cancelled before a factory is made.
TEST_F(SessionStartTest, StopDuringAWaitOfTheDisplayEndsTheStartAtTheEndOfThatWait)
{
    for (const bool firstWait : {true, false}) {
        SCOPED_TRACE(firstWait ? "first wait" : "second wait");
        // The display server is shared by both passes, so entries of the first must not reach the
        // check of the second.
        displays.configurationLog.clear();
        begin();
        const DisplayId extra = extraDisplay(displays);
        // Takes the start to the end of the first wait and into the second.
        if (!firstWait) {
            time.advance(1500ms);
        }
        // Gives the session a mirrored display to undo, so an empty log in the first pass means it
        // left the display alone and not that there was nothing to do.
        displays.mirror(mainDisplay, extra);
        auto stopping = session->stop();
        time.runPosted();
        EXPECT_FALSE(ended()) << "stop() does not cut the wait short";
        time.advance(1500ms);

        ASSERT_TRUE(ended());
        EXPECT_THROW(rethrowFailure(), StreamSession::Cancelled);
        EXPECT_EQ(stack.factories, 0);
        if (firstWait) {
            EXPECT_TRUE(displays.configurationLog.empty()) << "the display was not made extended";
        }
        finish();
    }
}

// Unlike stop(), the token cuts the wait short: only posted work is run and no time passes. The
// failure is TaskCancelled and not StreamSession::Cancelled, so a caller can tell the two apart.
TEST_F(SessionStartTest, CancellingTheStartEndsAWaitAtOnce)
{
    begin();
    token.cancel();
    time.runPosted();

    ASSERT_TRUE(ended());
    EXPECT_THROW(rethrowFailure(), TaskCancelled);
    EXPECT_FALSE(session->isRunning());
}

// Mirroring is switched on after the first wait, when the session has had its turn to extend the
// display, so the check after the second wait still finds it mirrored.
TEST_F(SessionStartTest, ADisplayStillMirroredAfterTheWaitsMakesNoConnection)
{
    begin();
    time.advance(1500ms);
    displays.mirror(mainDisplay, extraDisplay(displays));
    time.advance(1500ms);

    ASSERT_TRUE(ended());
    EXPECT_EQ(failureText(),
              "The desktop kept the extra display mirroring this computer's own screen, so nothing "
              "was sent. Turn mirroring off in Settings, Displays, then start again.");
    EXPECT_EQ(stack.factories, 0);
}

// The extra display is 1280x732 points, or 2560x1464 pixels at two pixels a point. Scale 2 sends
// all pixels and scale 1 sends 1280x732, while the display itself keeps its size. For a capture
// device the scale picks the limit of lines instead: 1080 at scale 2 and 720 at scale 1.
TEST_F(SessionStartTest, TheSourceIsLoggedWithItsLimits)
{
    struct Case
    {
        std::string name;
        SessionOptions::Source source;
        int scale;
        bool relayOnly;
        std::string line;
    };

    const std::vector<Case> cases{
        {"display",
         SessionOptions::Source::display(),
         2,
         false,
         "display 2560x1464 pixels; sending 2560x1464 at up to 30 fps, VP8, up to 8 Mbps"},
        {"display at scale 1, relay only",
         SessionOptions::Source::display(),
         1,
         true,
         "display 2560x1464 pixels; sending 1280x732 at up to 30 fps, VP8, up to 8 Mbps, relay "
         "only"},
        {"device at scale 2",
         SessionOptions::Source::device("cam"),
         2,
         false,
         "source: a capture device, opened once the receiver is verified; up to 1080 lines at up "
         "to 30 fps, VP8, up to 8 Mbps"},
        {"device at scale 1",
         SessionOptions::Source::device("cam"),
         1,
         true,
         "source: a capture device, opened once the receiver is verified; up to 720 lines at up "
         "to 30 fps, VP8, up to 8 Mbps, relay only"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // finish() keeps the log, so without this a line from an earlier case could satisfy the
        // check.
        lines.clear();
        options.source = c.source;
        options.scale = c.scale;
        options.relayOnly = c.relayOnly;
        begin();
        settleDisplay();
        EXPECT_TRUE(logged(c.line));
        finish();
    }
}

// With a failure set, only its text is compared and the policy and servers are not looked at. The
// defaults stand for a reply that names no usable server: every transport allowed and an empty
// list.
struct IceCase
{
    std::string name;
    bool relayOnly;
    Json reply;
    std::optional<std::string> failure;
    rtc::IceTransportPolicy policy = rtc::IceTransportPolicy::all;
    std::vector<rtc::IceServer> servers{};
};

using ServerFields =
    std::tuple<std::vector<std::string>, std::optional<std::string>, std::optional<std::string>>;

// Servers are compared by these three fields alone, in the order the reply gave them.
std::vector<ServerFields> fields(const std::vector<rtc::IceServer> &servers)
{
    std::vector<ServerFields> all;
    for (const rtc::IceServer &server : servers) {
        all.emplace_back(server.urls, server.username, server.credential);
    }
    return all;
}

class IceConfiguration : public SessionStartTest, public testing::WithParamInterface<IceCase>
{};

// The ICE request follows the display waits, so settleDisplay() is enough to reach either the
// failure or the configuration; no gathering or channel is needed.
TEST_P(IceConfiguration, ComesFromTheServiceReply)
{
    const IceCase &c = GetParam();
    options.relayOnly = c.relayOnly;
    // The reply is copied into the function, which the service calls later. The captured name
    // hides the free function reply(), hence the leading colons.
    service.answers["ice"] = [reply = c.reply](const Json &) {
        return ::reply(reply);
    };
    begin();
    settleDisplay();

    if (c.failure) {
        ASSERT_TRUE(ended());
        EXPECT_EQ(failureText(), *c.failure);
        EXPECT_FALSE(stack.configuration) << "no connection was asked for";
        return;
    }
    ASSERT_TRUE(stack.configuration);
    EXPECT_EQ(stack.configuration->policy, c.policy);
    EXPECT_EQ(fields(stack.configuration->iceServers), fields(c.servers));
}

const std::string relayRefused = "no relay is available, so relay only cannot run";

// Relay only needs a relay flag that is the boolean true; a missing key or the text "yes" is
// refused. For servers, the damage decides how much is lost: a username of 7 drops only that
// field, one url that is not text empties the urls of its server, and one server that is not an
// object empties the whole list. A server without urls still keeps its place.
INSTANTIATE_TEST_SUITE_P(
    Replies,
    IceConfiguration,
    testing::Values(
        IceCase{"relayOnlyWithoutRelayKey", true, Json::object(), relayRefused},
        IceCase{"relayOnlyWithRelayNotAFlag", true, {{"relay", "yes"}}, relayRefused},
        IceCase{"relayOnlyWithRelay", true, {{"relay", true}}, {}, rtc::IceTransportPolicy::relay},
        IceCase{"noRelayKeyWithoutRelayOnly", false, Json::object(), {}},
        IceCase{"urlsAsOneText",
                false,
                {{"iceServers", {{{"urls", "stun:stun.example:3478"}}}}},
                {},
                rtc::IceTransportPolicy::all,
                {{{"stun:stun.example:3478"}, {}, {}}}},
        IceCase{"urlsAsListWithCredentials",
                false,
                {{"iceServers",
                  {{{"urls", {"turn:t.example:3478?transport=udp", "turns:t.example:443"}},
                    {"username", "1700000000:ts"},
                    {"credential", "secret"}},
                   {{"username", 7}}}}},
                {},
                rtc::IceTransportPolicy::all,
                {{{"turn:t.example:3478?transport=udp", "turns:t.example:443"},
                  "1700000000:ts",
                  "secret"},
                 {{}, {}, {}}}},
        IceCase{"urlsWithAnEntryThatIsNoText",
                false,
                {{"iceServers", {{{"urls", {"stun:a.example", 5}}}}}},
                {},
                rtc::IceTransportPolicy::all,
                {{{}, {}, {}}}},
        IceCase{"serversThatAreNotAllObjects",
                false,
                {{"iceServers", {{{"urls", "stun:a.example"}}, "stun:b.example"}}},
                {}},
        IceCase{"serversNotAList", false, {{"iceServers", "stun:a.example"}}, {}}),
    CaseName());

// What reaches the factory is the spelling of the stack's own list, so "vp8" becomes "VP8". A
// codec that is not in the list leaves the preference empty and is logged as the option wrote it,
// and the start still goes live.
TEST_F(SessionStartTest, TheCodecIsMatchedIgnoringCase)
{
    struct Case
    {
        std::string codec;
        std::optional<std::string> preferred;
    };

    for (const Case &c : {Case{"vp8", "VP8"}, Case{"h264", "H264"}, Case{"XYZ", std::nullopt}}) {
        SCOPED_TRACE(c.codec);
        lines.clear();
        options.codec = c.codec;
        startToLive();
        EXPECT_EQ(stack.preferredCodec, c.preferred);
        EXPECT_EQ(logged(c.codec + " is not available; using the default"), !c.preferred);
        EXPECT_NO_THROW(rethrowFailure());
        finish();
    }
}

// The bitrate starts at 3.2 Mbps, 40 percent of the full 8 Mbps, only when soft start and
// following motion are both on; either one alone starts at the full rate. A start level of -1
// behaves like level 0, so nothing is scaled down.
TEST_F(SessionStartTest, TheVideoTrackComesFirstAndStartsAtItsLimits)
{
    struct Case
    {
        std::string name;
        bool followMotion;
        bool softStart;
        int startLevel;
        std::int64_t bitrate;
        int level;
    };

    const std::vector<Case> cases{
        {"soft start", true, true, 0, 3'200'000, 0},
        {"soft start without following motion", false, true, 0, 8'000'000, 0},
        {"following motion only", true, false, 0, 8'000'000, 0},
        {"below the ladder", true, false, -1, 8'000'000, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        options.followMotion = c.followMotion;
        options.softStart = c.softStart;
        options.startLevel = c.startLevel;
        begin();
        settleDisplay();
        ASSERT_TRUE(stack.connection);
        // The first entry is checked because the order of the calls is kept: a sound track added
        // before the video would show up here.
        EXPECT_EQ(connection().added.front(), (fakeRtc::Connection::Added{"screen", {"tolvo"}}));
        const rtc::RtpParameters &sent = connection().videoSender->current;
        EXPECT_EQ(sent.encodings.front().maxBitrateBps, c.bitrate);
        EXPECT_EQ(sent.encodings.front().maxFramerate, 30);
        EXPECT_EQ(sent.degradationPreference, rtc::DegradationPreference::maintainResolution);
        EXPECT_FALSE(loggedStarting("automatic: starting small")) << "nothing applied at level 0";
        ASSERT_FALSE(stack.videoSource->formats.empty());
        EXPECT_EQ(stack.videoSource->formats.front(),
                  (fakeRtc::VideoSource::Format{1280, 732, 30}));
        finish();
    }
}

// Level 7 is past the end of the ladder, and the start must take a rung that exists instead of
// failing.
TEST_F(SessionStartTest, AStartLevelAboveTheLadderStartsSmallAtItsLowestRung)
{
    options.startLevel = 7;
    begin();
    settleDisplay();

    EXPECT_TRUE(loggedStarting("automatic: starting small until the connection is measured; now "));
    const rtc::Encoding &encoding = connection().videoSender->current.encodings.front();
    // A missing factor counts as 1, which is full size, so the check fails unless the picture was
    // really scaled down.
    EXPECT_GT(encoding.scaleResolutionDownBy.value_or(1), 1);
}

// Each refusal comes after the display waits and must reach the owner of the start as its own
// sentence.
TEST_F(SessionStartTest, RefusalsOfWebRtcEndTheStartWithTheirSentence)
{
    struct Case
    {
        std::string name;
        std::function<void(fakeRtc::Stack &)> refuse;
        std::string failure;
    };

    const std::vector<Case> cases{
        {"connection",
         [](fakeRtc::Stack &s) { s.refuseConnection = true; },
         "could not create the connection"},
        {"video track",
         [](fakeRtc::Stack &s) {
             // The connection does not exist yet, so its switch is set through prepare, which runs
             // on each new connection.
             s.prepare = [](fakeRtc::Connection &c) {
                 c.refuseVideo = true;
             };
         },
         "could not add the video track"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The switches stay set from one case to the next, so each case gets a new stack. The
        // offer text set by the fixture's constructor goes with the old one and has to be set
        // again. The next session sees the new stack because platform() passes it by reference.
        stack = fakeRtc::Stack(time);
        stack.offerSdp = offerText();
        c.refuse(stack);
        begin();
        settleDisplay();
        time.advance(1s); // the stop that follows says goodbye on a channel made meanwhile
        ASSERT_TRUE(ended());
        EXPECT_EQ(failureText(), c.failure);
        finish();
    }
}

// The desktop is asked for control of the pointer only when touch could be used and is not yet
// allowed. With a capture device there is no extra display to touch, so touch stays off without
// asking and without the refusal line, even where control is already allowed.
TEST_F(SessionStartTest, TouchIsTakenOnlyOnTheExtraDisplayAndOnlyWhenAllowed)
{
    struct Case
    {
        std::string name;
        SessionOptions::Source source;
        bool trusted;
        bool touchOk;
        bool refusedLine;
        int trustAsked;
    };

    const std::vector<Case> cases{
        {"allowed", SessionOptions::Source::display(), true, true, false, 0},
        {"not allowed", SessionOptions::Source::display(), false, false, true, 1},
        {"capture device", SessionOptions::Source::device("cam"), true, false, false, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        lines.clear();
        pointer.trusted = c.trusted;
        // The count lives in the fixture and would otherwise carry over from the case before.
        pointer.trustAsked = 0;
        options.acceptTouch = true;
        options.source = c.source;
        startToLive();
        EXPECT_EQ(
            logged("touch is off: this desktop does not let this program control the pointer"),
            c.refusedLine);
        EXPECT_EQ(pointer.trustAsked, c.trustAsked);
        // The message about touch goes out on the channel, so the start has to have got that far
        // before the entries are read.
        ASSERT_TRUE(stack.connection && stack.connection->channel);
        const auto &sent = channel().entries();
        const auto touchOk =
            std::ranges::find_if(sent, [](const auto &m) { return m.first == "touchOk"; });
        // The receiver is told in every case, so touch being off is sent as false and not left
        // out.
        ASSERT_NE(touchOk, sent.end());
        EXPECT_EQ(touchOk->second, c.touchOk);
        EXPECT_EQ(logged("touch from the receiver is on, inside the extra display only"),
                  c.touchOk);
        finish();
    }
}

} // namespace
