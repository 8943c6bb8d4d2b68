/*
 * Runs a MacLinker against a fake HTTP transport and virtual time, so minutes of polling pass at
 * once and each poll falls on an exact millisecond. A test first queues the service's answers,
 * then starts the call through record(), which stores the outcome in an Ended value, and then
 * advances the time. The checks read that outcome and the list of requests the transport kept.
 * Answers have to be queued before the call starts, because the first request goes out without any
 * time passing.
 */
#include <gtest/gtest.h>

#include "MacLinkerTestSupport.h"
#include "TolvoStream/link/LinkTexts.h"
#include "platform/crypto/X25519.h"
#include "support/CaseName.h"
#include "support/FakeHttpTransport.h"
#include "support/VirtualTime.h"

namespace {

using namespace std::chrono_literals;

// Both sides depend on this value: request URLs are expected to begin with it, and
// MacLink::hosts(origin) decides which links parse() accepts.
constexpr std::string_view origin = "https://pendrowel.example";

// The body of a successful poll that brings nothing yet: the linker asks again, and its run of
// failures starts over.
Json waiting()
{
    return {{"status", "waiting"}};
}

class MacLinkerAttempt : public testing::Test
{
protected:
    // Starts wait(); it runs as far as the virtual time lets it.
    void startWaiting() { m_waiting = record(linker->wait(), ended); }

    // Uses at(), so a request that was never sent raises an exception instead of reading past the
    // end of the list.
    Json requestBody(std::size_t index) const
    {
        return Json::parse(http.requests().at(index).body);
    }

    // The phone's hand-over for this attempt, as the service passes it on.
    Json handOver(const MacLink::Secrets &screens, const MacLink::Names &names)
    {
        // The link carries the key and id of the linker held at this moment, so a hand-over made
        // before linker is replaced does not fit the new one.
        const auto request = MacLink::parse(linker->link(), MacLink::hosts(origin));
        // Kept in the fixture so that a test can compare the check number and channel the Mac
        // derives with the ones the phone got. A second call overwrites it.
        sealed = MacLink::seal(screens,
                               names,
                               *request,
                               time.wallNow(),
                               crypto::X25519PrivateKey::generate());
        return {{"status", "ready"}, {"eph", sealed.eph}, {"sealed", sealed.sealed}};
    }

    VirtualTime time;
    FakeHttpTransport http;
    // Built from http and time, and linker is built from this in turn, so the order of these
    // members matters. The time is passed twice, as the scheduler that ends waits and as the clock
    // that gives the wall time.
    MacLinker::Platform platform{http, time, time, std::string(origin)};
    std::unique_ptr<MacLinker> linker = std::make_unique<MacLinker>(platform, "Studio Mac");
    Ended<MacLinker::Received> ended;
    MacLink::Sealed sealed;

private:
    // record() keeps a reference to ended while it is suspended, so the task and its result both
    // live in the fixture rather than in a test's local scope.
    QCoro::Task<> m_waiting;
};

TEST_F(MacLinkerAttempt, ShowsALinkTextForItsOwnKeyAndId)
{
    // The link is read back with the phone's own parser, which shows that the id and name survive
    // the trip through the text.
    const auto request = MacLink::parse(linker->link(), MacLink::hosts(origin));
    ASSERT_NE(request, std::nullopt) << linker->link();
    EXPECT_EQ(request->id, linker->id());
    EXPECT_EQ(request->name, "Studio Mac");
    // A second linker on the same platform must get an id of its own, or two attempts would share
    // one place at the service.
    EXPECT_NE(MacLinker(platform, {}).id(), linker->id());
}

TEST_F(MacLinkerAttempt, OpenAnnouncesTheIdAsTheServiceExpects)
{
    http.enqueue(reply(200, Json::object()));
    Ended<void> opened;
    const QCoro::Task<> running = record(linker->open(), opened);

    ASSERT_TRUE(opened.done);
    EXPECT_EQ(opened.failure, std::nullopt);
    ASSERT_EQ(http.requests().size(), 1u);
    const HttpRequest &request = http.requests()[0];
    EXPECT_EQ(request.method, HttpRequest::Method::post);
    EXPECT_EQ(request.url, "https://pendrowel.example/api/link/open");
    // The whole vector is compared, so an additional header or a different order fails too.
    EXPECT_EQ(
        request.headers,
        (std::vector<std::pair<std::string, std::string>>{{"content-type", "application/json"},
                                                          {"User-Agent", "Pendrowel Display"}}));
    EXPECT_EQ(requestBody(0), (Json{{"id", linker->id()}}));
    EXPECT_EQ(request.inactivityTimeout, 20s);
}

struct OpenFailureCase
{
    std::string name;
    HttpOutcome<HttpResponse> answer;
    std::string failure;
};

// The fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in Test a second time.
class MacLinkerOpenFailure : public MacLinkerAttempt,
                             public testing::WithParamInterface<OpenFailureCase>
{};

TEST_P(MacLinkerOpenFailure, SaysWhatTheServiceOrTheNetworkSaid)
{
    http.enqueue(GetParam().answer);
    Ended<void> opened;
    const QCoro::Task<> running = record(linker->open(), opened);

    ASSERT_TRUE(opened.done);
    EXPECT_EQ(opened.failure, GetParam().failure);
    // The expectation hangs on the case's name, so renaming "transport" breaks this check.
    EXPECT_EQ(opened.unreachable, GetParam().name == "transport");
}

// A message in the reply is passed on only when it is text. The 409 case has the number 5 there
// and falls back to the status, just as the 503 page that is not JSON does.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    MacLinkerOpenFailure,
    testing::Values(
        OpenFailureCase{"notJson503",
                        replyText(503, "<html>busy</html>"),
                        "the server answered 503"},
        OpenFailureCase{"message400", reply(400, Json{{"message", "slow down"}}), "slow down"},
        OpenFailureCase{"messageNotText",
                        reply(409, Json{{"message", 5}}),
                        "the server answered 409"},
        OpenFailureCase{"transport", unreachable(), "Connection refused"}),
    CaseName());

TEST_F(MacLinkerAttempt, PollsEveryTwoSecondsUntilTheHandOverArrives)
{
    // Polls go out at 0, 2, 4 and 6 s. A reply without a status and one that is not JSON leave the
    // wait running just as "waiting" does, so the fourth answer is reached at exactly 6000 ms. The
    // padded name must arrive without its spaces.
    http.enqueue(reply(200, waiting()));
    http.enqueue(reply(200, Json::object()));
    http.enqueue(replyText(200, "not json"));
    http.enqueue(reply(200, handOver({{"car", Bytes(32, 7)}}, {{"car", " Family car "}})));

    startWaiting();
    EXPECT_EQ(http.requests().size(), 1u) << "the first poll goes out at once";
    time.advance(5999ms);
    EXPECT_FALSE(ended.done);
    time.advance(1ms);

    ASSERT_TRUE(ended.done);
    ASSERT_NE(ended.value, std::nullopt) << ended.failure.value_or("");
    EXPECT_EQ(ended.value->screens, (MacLink::Secrets{{"car", Bytes(32, 7)}}));
    EXPECT_EQ(ended.value->names, (MacLink::Names{{"car", "Family car"}}));
    EXPECT_EQ(ended.value->checkNumber, sealed.checkNumber);
    EXPECT_EQ(ended.value->channel, sealed.channel);
    ASSERT_EQ(http.requests().size(), 4u);
    EXPECT_EQ(http.requests()[3].url, "https://pendrowel.example/api/link/take");
    EXPECT_EQ(requestBody(3), (Json{{"id", linker->id()}}));
}

struct FailureRunCase
{
    std::string name;
    std::vector<HttpOutcome<HttpResponse>> answers;
    std::optional<std::string> failure; // none: the last answer, a hand-over, arrives
};

class MacLinkerFailedPolls : public MacLinkerAttempt,
                             public testing::WithParamInterface<FailureRunCase>
{};

TEST_P(MacLinkerFailedPolls, OnlyTheFourthFailureInARowEndsTheWait)
{
    for (const auto &answer : GetParam().answers) {
        http.enqueue(answer);
    }
    // Sealed here and not in the table of cases, because it needs the key of this test's own
    // linker.
    if (!GetParam().failure) {
        http.enqueue(reply(200, handOver({}, {})));
    }
    startWaiting();
    // Longer than the 560 s after which a wait gives up by itself, so every case has ended by now.
    time.advance(10min);

    ASSERT_TRUE(ended.done);
    EXPECT_EQ(ended.failure, GetParam().failure);
    EXPECT_EQ(ended.unreachable, GetParam().name == "fourthTransportFailure")
        << "only a failed request reads as unreachable";
    // An exact count shows both that each queued answer was used and that no poll followed the one
    // that ended the wait.
    EXPECT_EQ(http.requests().size(), GetParam().answers.size() + (GetParam().failure ? 0 : 1));
}

// Counts as a failed poll like a lost connection: it does not end the wait by itself, but as the
// fourth in a row it does, and its message becomes the failure.
const auto notFound = reply(404, Json{{"message", "no such link"}});

// Only an unbroken run counts. In "fourthIsAServiceMessage" two failures are wiped out by the
// waiting reply, and the next four end the wait at the seventh request, reported with the text of
// the last one. "expired" is an answer and not a failure, so it ends the wait at the second
// request.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    MacLinkerFailedPolls,
    testing::Values(FailureRunCase{"threeThenWaitingThenThree",
                                   {unreachable(),
                                    notFound,
                                    replyText(500, ""),
                                    reply(200, waiting()),
                                    unreachable(),
                                    unreachable(),
                                    unreachable()},
                                   std::nullopt},
                    FailureRunCase{"threeThenAnEmptyReplyResetsToo",
                                   {unreachable(),
                                    unreachable(),
                                    unreachable(),
                                    replyText(200, "{}"),
                                    unreachable(),
                                    unreachable(),
                                    unreachable()},
                                   std::nullopt},
                    FailureRunCase{"fourthTransportFailure",
                                   {unreachable(), unreachable(), unreachable(), unreachable()},
                                   "Connection refused"},
                    FailureRunCase{"fourthIsAServiceMessage",
                                   {unreachable(),
                                    unreachable(),
                                    reply(200, waiting()),
                                    unreachable(),
                                    unreachable(),
                                    unreachable(),
                                    notFound},
                                   "no such link"},
                    FailureRunCase{"expired",
                                   {unreachable(), reply(200, Json{{"status", "expired"}})},
                                   "the code expired before the iPhone scanned it"}),
    CaseName());

TEST_F(MacLinkerAttempt, AReadyReplyThatDoesNotOpenEndsAtOnce)
{
    // In turn: a sealed part that is a number, a missing eph, and two texts that hold no
    // hand-over. All three must read as the same failure, and none may be retried like a failed
    // poll.
    const Json replies[] = {
        {{"status", "ready"}, {"eph", handOver({}, {})["eph"]}, {"sealed", 12}},
        {{"status", "ready"}, {"sealed", handOver({}, {})["sealed"]}},
        {{"status", "ready"}, {"eph", "AAAA"}, {"sealed", "AAAA"}},
    };
    for (const Json &body : replies) {
        SCOPED_TRACE(body.dump());
        linker = std::make_unique<MacLinker>(platform, "Studio Mac");
        // The transport is shared by all rounds and keeps earlier requests, so each round counts
        // from here.
        const std::size_t before = http.requests().size();
        http.enqueue(reply(200, body));
        // record() sets fields but clears none, so a result left from the round before would pass
        // for this one.
        ended = {};
        startWaiting();
        time.advance(10s);

        ASSERT_TRUE(ended.done);
        EXPECT_EQ(ended.failure,
                  "what arrived was not sealed for this computer, so it was thrown away");
        EXPECT_EQ(http.requests().size(), before + 1) << "no further poll";
    }
}

TEST_F(MacLinkerAttempt, AHandOverSealedForAnotherAttemptDoesNotOpen)
{
    // Same platform and same name, so only the attempt's own key and id set the two apart.
    MacLinker other(platform, "Studio Mac");
    const auto request = MacLink::parse(other.link(), MacLink::hosts(origin));
    const MacLink::Sealed forOther =
        MacLink::seal({}, {}, *request, time.wallNow(), crypto::X25519PrivateKey::generate());
    http.enqueue(
        reply(200, Json{{"status", "ready"}, {"eph", forOther.eph}, {"sealed", forOther.sealed}}));

    startWaiting();

    ASSERT_TRUE(ended.done);
    EXPECT_EQ(ended.failure,
              "what arrived was not sealed for this computer, so it was thrown away");
}

TEST_F(MacLinkerAttempt, GivesUpAfter280PollsAndTheirWaits)
{
    // One answer more than expected, so that a 281st poll would be answered and show up in the
    // count.
    for (int i = 0; i < 281; ++i) {
        http.enqueue(reply(200, waiting()));
    }
    startWaiting();
    // The 280th poll goes out at 279 × 2 = 558 s, and its wait lasts until 560 s. One millisecond
    // earlier all polls are sent but the attempt is still open.
    time.advance(560s - 1ms);
    EXPECT_FALSE(ended.done);
    EXPECT_EQ(http.requests().size(), 280u);
    time.advance(1ms);

    ASSERT_TRUE(ended.done);
    EXPECT_EQ(ended.failure, "the code expired before the iPhone scanned it");
    EXPECT_EQ(http.requests().size(), 280u);
}

TEST_F(MacLinkerAttempt, CancelTakesEffectAfterTheCurrentWait)
{
    http.enqueue(reply(200, waiting()));
    startWaiting();
    time.advance(1s);
    // Falls in the middle of the wait from 0 to 2 s. The cancellation is noticed when that wait
    // ends, before a second poll is sent.
    linker->cancel();
    EXPECT_FALSE(ended.done) << "the wait is not cut short";
    time.advance(1s);

    ASSERT_TRUE(ended.done);
    EXPECT_EQ(ended.failure, "linking was cancelled");
    EXPECT_EQ(http.requests().size(), 1u);
}

TEST_F(MacLinkerAttempt, ACancelledAttemptAsksNothing)
{
    // Cancelling before wait() is remembered, so the call ends without a request and without any
    // time passing.
    linker->cancel();
    startWaiting();
    ASSERT_TRUE(ended.done);
    EXPECT_EQ(ended.failure, "linking was cancelled");
    EXPECT_TRUE(http.requests().empty());
}

TEST_F(MacLinkerAttempt, DroppingTheAttemptEndsItsWaitAsCancelled)
{
    http.enqueue(reply(200, waiting()));
    startWaiting();
    linker.reset();
    EXPECT_FALSE(ended.done) << "never from inside the destructor";
    // The wait ends through posted work, so the time need not move on. Resuming it inside the
    // destructor would run the awaiting code while the linker is half gone.
    time.runPosted();

    ASSERT_TRUE(ended.done);
    EXPECT_EQ(ended.failure, "linking was cancelled");
    EXPECT_EQ(http.requests().size(), 1u);
}

} // namespace
