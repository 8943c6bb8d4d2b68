// The offer and the answer: the gathering wait, the offer posted, the poll for the answer with its
// waits and failures, and the phone's path on a hotspot.
#include <gtest/gtest.h>

#include "SessionStartFixture.h"
#include "TolvoStream/start/PhoneHub.h"
#include "support/CaseName.h"

namespace {

using testCases::PrintTo;

// The extra display is made and settled, and the connection asked for its offer.
class Exchange : public SessionStartTest
{
protected:
    // Leaves the start waiting for candidates and notes the time, so the tests can measure the
    // offer's delay from there. Anything that shapes the connection, such as stack.prepare, has to
    // be set before this call.
    void toGathering()
    {
        begin();
        settleDisplay();
        gatheringBegan = time.continuousNow();
    }

    std::chrono::nanoseconds gatheringBegan{};
};

// The two advances pin the limit to the millisecond: nothing at 3999 ms, the offer at 4000 ms. No
// time passes after that, so the logged answer also shows that the first poll follows the offer at
// once.
TEST_F(Exchange, GatheringThatNeverCompletesPostsTheOfferAfterFourSeconds)
{
    toGathering();
    time.advance(3999ms);
    EXPECT_TRUE(service.of("offer").empty());
    time.advance(1ms);

    const auto posted = service.of("offer");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted.front().at - gatheringBegan, 4s);
    EXPECT_EQ(posted.front().body, Json({{"room", "ROOM01"}, {"sdp", offerText()}}));
    EXPECT_TRUE(logged("offer ready (host x1)"));
    EXPECT_TRUE(logged("answer received (host x1, srflx x1)"));
    ASSERT_TRUE(connection().remote);
    EXPECT_EQ(connection().remote->type, rtc::SdpType::answer);
    EXPECT_EQ(connection().remote->sdp, answerText());
}

TEST_F(Exchange, ARelayCandidateEndsTheGatheringSoon)
{
    toGathering();
    time.advance(1s);
    connection().observer.onIceCandidate(
        {"candidate:3 1 UDP 41885439 203.0.113.5 3478 typ relay raddr 0.0.0.0 rport 0", 0, "0"});
    // The wait after a relay candidate is 400 ms, counted from the candidate: it arrives at 1000
    // ms, so the offer goes out at 1400 ms and not at the 4 s limit.
    time.advance(400ms);

    const auto posted = service.of("offer");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted.front().at - gatheringBegan, 1400ms);
}

TEST_F(Exchange, ARefusedLocalDescriptionEndsTheStartWithItsError)
{
    stack.prepare = [](fakeRtc::Connection &c) {
        c.localRefusal = "the offer was refused";
    };
    toGathering();
    // The refusal is delivered as posted work, so it has to run before the time of the goodbye is
    // let pass.
    time.runPosted();
    time.advance(200ms); // the goodbye of the stop that follows

    ASSERT_TRUE(ended());
    EXPECT_THROW(rethrowFailure(), rtc::Error);
    EXPECT_EQ(failureText(), "the offer was refused");
    EXPECT_TRUE(service.of("offer").empty());
    // The gathering's own time limit later finds nothing to end.
    time.advance(5s);
}

TEST_F(Exchange, AnOfferThatComesBackAsNoneFailsTheStart)
{
    stack.prepare = [](fakeRtc::Connection &c) {
        c.noOffer = true;
    };
    toGathering();
    time.runPosted();
    time.advance(200ms);

    ASSERT_TRUE(ended());
    // The connection reports no error here, so the start raises its own Failure, where a refused
    // description surfaces as rtc::Error.
    EXPECT_THROW(rethrowFailure(), StreamSession::Failure);
    EXPECT_EQ(failureText(), "no offer");
    EXPECT_TRUE(service.of("offer").empty());
}

TEST_F(Exchange, StopDuringGatheringIsNoticedAtItsEnd)
{
    toGathering();
    // The stop is begun but not awaited, since it cannot be noticed before the gathering ends. The
    // 4 s that follow reach that end by its time limit, and the start then has to give up before
    // it posts the offer.
    auto stopping = session->stop();
    time.advance(4s);

    ASSERT_TRUE(ended());
    EXPECT_THROW(rethrowFailure(), StreamSession::Cancelled);
    EXPECT_TRUE(service.of("offer").empty());
}

// What the poll is told, one reply or failure an attempt; after the script every reply is empty.
struct PollCase
{
    std::string name;
    std::vector<std::optional<Json>> script; // none: the call fails
    std::optional<std::string> failure; // none: the start goes live
    std::vector<std::chrono::milliseconds> waits{}; // between the calls, as far as checked
};

class AnswerPoll : public Exchange, public testing::WithParamInterface<PollCase>
{};

TEST_P(AnswerPoll, FollowsItsRepliesAndFailures)
{
    const PollCase &c = GetParam();
    // The lambda is not mutable, so it could not raise a counter captured by value; the shared
    // pointer lets it count, also across copies of the lambda.
    auto calls = std::make_shared<std::size_t>(0);
    service.answers["answer-poll"] = [calls, script = c.script](const Json &) {
        const std::size_t call = (*calls)++;
        if (call >= script.size()) {
            return reply(Json::object());
        }
        return script[call] ? reply(*script[call]) : networkFailure();
    };
    toGathering();
    channel().open(); // early: the start finds it open once it has the answer
    gathered();
    // Longer than the longest script: the full poll takes 135 s, and three failures ahead of it
    // add 4.5 s.
    time.advance(200s);

    ASSERT_TRUE(ended());
    if (c.failure) {
        EXPECT_EQ(failureText(), *c.failure);
    } else {
        EXPECT_NO_THROW(rethrowFailure());
    }
    const auto polls = service.of("answer-poll");
    // Checking n waits takes n + 1 calls, and the loop below indexes that far. More calls are
    // allowed, since a case lists only the waits it cares about.
    ASSERT_GE(polls.size(), c.waits.size() + 1);
    for (std::size_t i = 0; i < c.waits.size(); ++i) {
        EXPECT_EQ(polls[i + 1].at - polls[i].at, c.waits[i]) << "before call " << i + 2;
    }
}

const std::string noAnswer =
    "the receiver did not answer. Check the room code on the car's screen.";
const Json empty = Json::object();
const Json answered = {{"answer", SessionStartTest::answerText()}};

// The waits after empty replies: the first 30 are 500 ms, later ones 1500 ms. A count of 31 gives
// thirty fast waits and one slow one.
std::vector<std::chrono::milliseconds> fastThenSlow(std::size_t count)
{
    std::vector<std::chrono::milliseconds> waits;
    for (std::size_t i = 0; i < count; ++i) {
        waits.push_back(i < 30 ? 500ms : 1500ms);
    }
    return waits;
}

// Puts the 1500 ms wait of each of three failed calls in front, matching the script that
// failuresAround() builds.
std::vector<std::chrono::milliseconds>
afterThreeFailures(std::vector<std::chrono::milliseconds> waits)
{
    waits.insert(waits.begin(), {1500ms, 1500ms, 1500ms});
    return waits;
}

// Three failed calls, then the empty replies. Past its end the script goes on with empty replies,
// so the poll runs out without an answer.
std::vector<std::optional<Json>> failuresAround(std::size_t emptyReplies)
{
    std::vector<std::optional<Json>> script(emptyReplies, empty);
    script.insert(script.begin(), {std::nullopt, std::nullopt, std::nullopt});
    return script;
}

// Three failures in a row are borne and the fourth ends the start with the network's own error. A
// reply in between, even an empty one, starts the count again, which is why six failures around
// one empty reply still reach the answer. Failed calls wait 1500 ms but use up none of the 30 fast
// waits: after three failures and 31 empty replies, only the last wait is slow. An expired status
// ends the poll at once, with the same text as a poll that ran out.
INSTANTIATE_TEST_SUITE_P(
    Scripts,
    AnswerPoll,
    testing::Values(PollCase{"expiredAtOnce", {Json{{"status", "expired"}}}, noAnswer},
                    PollCase{"answerAfterTwoEmptyReplies",
                             {empty, empty, answered},
                             std::nullopt,
                             {500ms, 500ms}},
                    PollCase{"threeFailuresEmptyThreeFailuresThenAnswer",
                             {std::nullopt,
                              std::nullopt,
                              std::nullopt,
                              empty,
                              std::nullopt,
                              std::nullopt,
                              std::nullopt,
                              answered},
                             std::nullopt,
                             {1500ms, 1500ms, 1500ms, 500ms, 1500ms, 1500ms, 1500ms}},
                    PollCase{"fourFailuresInARow",
                             {empty, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                             "the network is down",
                             {500ms, 1500ms, 1500ms, 1500ms}},
                    PollCase{"failuresDoNotCountAmongTheFastWaits",
                             failuresAround(31),
                             noAnswer,
                             afterThreeFailures(fastThenSlow(31))},
                    PollCase{"neverAnAnswer", {}, noAnswer, fastThenSlow(109)}),
    CaseName());

TEST_F(Exchange, TheWholePollTakesOneHundredAndTenCallsAndTheirWaits)
{
    service.answers["answer-poll"] = [](const Json &) {
        return reply(Json::object());
    };
    toGathering();
    gathered();
    // The first call goes out at once, then 30 waits of 500 ms and 80 of 1500 ms make 15 s + 120 s
    // = 135 s. Call 110 falls at 133.5 s, so one millisecond before the end only its wait is left.
    time.advance(135s - 1ms);
    EXPECT_EQ(service.of("answer-poll").size(), 110u);
    EXPECT_FALSE(ended()) << "the wait after the last call is taken too";
    time.advance(1ms + 200ms); // and the goodbye of the stop that follows

    ASSERT_TRUE(ended());
    EXPECT_EQ(failureText(), noAnswer);
    EXPECT_EQ(service.of("answer-poll").size(), 110u);
}

// The answer is the car's own text: the types its candidates name reach the log cut to length.
TEST_F(Exchange, TheAnswersCandidateTypesAreLoggedCutWhenLong)
{
    service.answers["answer-poll"] = [](const Json &) {
        const std::string candidate =
            "a=candidate:9 1 UDP 1 198.51.100.7 9 typ " + std::string(300, 't') + "\r\n";
        return reply({{"answer", answerText() + candidate}});
    };
    toGathering();
    gathered();
    // The list of types is cut to 256 bytes, not the whole line: "host x1, srflx x1, " takes 19,
    // the long type 234 and the ellipsis 3 in UTF-8. The long type's own count is lost in the cut,
    // while the closing bracket is added after it.
    EXPECT_TRUE(logged("answer received (host x1, srflx x1, " + std::string(234, 't') + "\u2026)"));
}

TEST_F(Exchange, StopDuringThePollMakesNoFurtherCall)
{
    service.answers["answer-poll"] = [](const Json &) {
        return reply(Json::object());
    };
    toGathering();
    gathered();
    // The calls fall at 0, 500 and 1000 ms. The next would be due at 1500 ms, exactly where the
    // 300 ms after the stop end, so a fourth call would show.
    time.advance(1200ms); // three calls
    auto stopping = session->stop();
    time.advance(300ms);

    ASSERT_TRUE(ended());
    EXPECT_THROW(rethrowFailure(), StreamSession::Cancelled);
    EXPECT_EQ(service.of("answer-poll").size(), 3u);
}

TEST_F(Exchange, OnThePhonesHotspotTheOfferAlsoCarriesThePathThroughThePhone)
{
    struct Case
    {
        std::string name;
        bool relayOnly;
        bool phonePath;
    };

    for (const Case &c : {Case{"hotspot", false, true}, Case{"hotspot, relay only", true, false}}) {
        SCOPED_TRACE(c.name);
        // Both rounds share the fixture, so what the first one left has to go: its hotspot line
        // would still count as logged in the second, and its offer would make two.
        lines.clear();
        service.requests.clear();
        // The address is one a phone's hotspot hands out. Both rounds get it, and the same ice
        // reply, so relayOnly alone decides whether the path through the phone is offered.
        interfaces.list = {{"wlan0", std::array<std::uint8_t, 4>{172, 20, 10, 2}}};
        options.relayOnly = c.relayOnly;
        service.answers["ice"] = [](const Json &) {
            return reply({{"relay", true}});
        };
        toGathering();
        gathered();
        channelOpens();

        const auto posted = service.of("offer");
        ASSERT_EQ(posted.size(), 1u);
        const std::string sdp = posted.front().body.at("sdp").get<std::string>();
        // With relay only, the offer has to go out exactly as the connection made it.
        EXPECT_EQ(sdp != offerText(), c.phonePath);
        EXPECT_EQ(logged("on an iPhone hotspot: also offering the path through the phone"),
                  c.phonePath);
        if (c.phonePath) {
            // Built again from the same offer and defaults, so offering() has to give the same
            // text each time for this to hold.
            EXPECT_EQ(sdp, PhoneHub::offering(offerText(), *defaults));
            // The phone's path has two halves: the line in the posted offer and this candidate
            // added to the local connection.
            ASSERT_EQ(connection().candidates.size(), 1u);
            EXPECT_EQ(connection().candidates.front().sdp, PhoneHub::remoteCandidate());
            EXPECT_EQ(connection().candidates.front().mid, "0");
        } else {
            EXPECT_TRUE(connection().candidates.empty());
        }
        EXPECT_NO_THROW(rethrowFailure()) << "the proof binds the offer without the phone's line";
        // Ends this round's session before the next round begins another on the same fakes.
        finish();
    }
}

TEST_F(Exchange, APhoneCandidateRefusedIsLoggedAndTheStartGoesOn)
{
    interfaces.list = {{"wlan0", std::array<std::uint8_t, 4>{172, 20, 10, 2}}};
    stack.prepare = [](fakeRtc::Connection &c) {
        // The path through the phone is an extra: its refusal is logged and the session runs on,
        // where a refused local description ends the start.
        c.candidateRefusal = "no such media line";
    };
    toGathering();
    gathered();
    channelOpens();

    EXPECT_TRUE(logged("the path through the phone could not be added: no such media line"));
    EXPECT_NO_THROW(rethrowFailure());
    EXPECT_TRUE(session->isRunning());
}

} // namespace
