/*
 * Runs the rendezvous commands against a scripted HTTP transport and checks both sides: the
 * request that went out and what came back to the caller. A test queues the outcome, runs the
 * command to its end with runTask, then reads the recorded requests or the result, so the outcome
 * has to be queued before the command runs. The commands differ on failure: api throws for a
 * refusal or a transport error, while the find commands turn an unreadable reply or a transport
 * error into an empty optional.
 */
#include <gtest/gtest.h>

#include "TolvoStream/start/Rendezvous.h"
#include "TolvoStream/start/SessionFailure.h"
#include "TolvoStream/start/Verification.h"
#include "core/OutsideBounds.h"
#include "harness/RunTask.h"
#include "support/CaseName.h"
#include "support/FakeHttpTransport.h"
#include "support/NestedJson.h"

namespace {

using testCases::PrintTo;
namespace nested = nestedJson;

constexpr std::string_view origin = "https://pendrowel.example";

// The response converts to the success side of HttpOutcome; the same queue also takes an HttpError
// for a call that gets no response.
HttpOutcome<HttpResponse> answer(int status, std::string body)
{
    return HttpResponse{status, std::move(body)};
}

// Each test gets a new fixture, so index 0 is the test's own first request. service is built from
// http, so http has to stay declared above it: members are constructed in declaration order.
class ServiceCommand : public testing::Test
{
protected:
    // Parsing makes the comparison one of JSON values, free of spacing; at() throws when fewer
    // requests were sent.
    Json body(std::size_t request) const { return Json::parse(http.requests().at(request).body); }

    FakeHttpTransport http;
    rendezvous::Service service{http, std::string(origin)};
};

TEST_F(ServiceCommand, PostsCompactJsonWithItsHeadersAndTimeOut)
{
    http.enqueue(answer(200, R"({"relay":true,"iceServers":[]})"));
    const Json reply = runTask(rendezvous::api(service, "ice", {{"room", "ROOM01"}}));

    EXPECT_EQ(reply, Json({{"relay", true}, {"iceServers", Json::array()}}));
    ASSERT_EQ(http.requests().size(), 1u);
    const HttpRequest &request = http.requests()[0];
    EXPECT_EQ(request.method, HttpRequest::Method::post);
    EXPECT_EQ(request.url, "https://pendrowel.example/api/spike/ice");
    // Compared as raw text, so a blank or line break in the written JSON would fail here.
    EXPECT_EQ(request.body, R"({"room":"ROOM01"})");
    EXPECT_EQ(request.inactivityTimeout, std::chrono::seconds(20));
    EXPECT_EQ(request.maxBodyBytes, outsideBounds::serviceReplyMaxBytes);
    using Header = std::pair<std::string, std::string>;
    // Vectors compare by length and order, so an added, missing or reordered header fails too.
    EXPECT_EQ(request.headers,
              (std::vector<Header>{{"content-type", "application/json"},
                                   {"User-Agent", "Pendrowel Display"}}));
}

// A case fills either reply or failure: a set reply means the command has to return, and failure
// is then not looked at.
struct ReplyCase
{
    std::string name;
    int status;
    std::string body;
    std::optional<Json> reply{}; // what the command gives, when it does not fail
    std::string failure; // the description of SessionFailure otherwise
};

class ServiceReply : public ServiceCommand, public testing::WithParamInterface<ReplyCase>
{};

TEST_P(ServiceReply, ReadsTheStatusAndTheBody)
{
    const ReplyCase &param = GetParam();
    http.enqueue(answer(param.status, param.body));
    if (param.reply) {
        EXPECT_EQ(runTask(rendezvous::api(service, "offer", {{"room", "R"}, {"sdp", "v=0"}})),
                  *param.reply);
        return;
    }
    try {
        runTask(rendezvous::api(service, "offer", {{"room", "R"}, {"sdp", "v=0"}}));
        // Without this, a command that returns normally would pass unchecked; an exception of
        // another type escapes the catch and fails the test as well.
        ADD_FAILURE() << "the command did not fail";
    } catch (const SessionFailure &failure) {
        EXPECT_EQ(failure.description(), param.failure);
    }
}

// 399 and 400 pin the border: below 400 a message is ordinary reply data, from 400 on it becomes
// the failure's description, or the status does when there is no text message. An accepted body
// that is no JSON object counts as an empty object. The long message has its line break turned
// into a space and is cut to 256 bytes: 6 for "taken ", 247 of x and 3 for the ellipsis in UTF-8.
// The oversized body passes the bound by 13 bytes, the JSON around its value.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    ServiceReply,
    testing::Values(
        ReplyCase{"conflictWithItsMessage",
                  409,
                  R"({"message":"room is taken"})",
                  {},
                  "room is taken"},
        ReplyCase{"htmlError", 500, "<html>oops</html>", {}, "the server answered 500"},
        ReplyCase{"messageThatIsNoText", 400, R"({"message":42})", {}, "the server answered 400"},
        ReplyCase{"firstRefusedStatus", 400, "{}", {}, "the server answered 400"},
        ReplyCase{"lastAcceptedStatus",
                  399,
                  R"({"message":"moved"})",
                  Json{{"message", "moved"}},
                  ""},
        ReplyCase{"emptyBody", 200, "", Json::object(), ""},
        ReplyCase{"array", 200, "[1]", Json::object(), ""},
        ReplyCase{"object", 200, R"({"answer":"v=0"})", Json{{"answer", "v=0"}}, ""},
        ReplyCase{"longMessageOnOneLineAndCut",
                  409,
                  R"({"message":"taken\n)" + std::string(1000, 'x') + R"("})",
                  {},
                  "taken " + std::string(247, 'x') + "\u2026"},
        // Beyond the bounds of a reply, the body is unreadable whatever it holds.
        ReplyCase{"deep",
                  200,
                  R"({"answer":"v=0","x":)" + nested::arrays(nested::stackBreakingLevels) + "}",
                  Json::object(),
                  ""},
        ReplyCase{"deepRefusal",
                  400,
                  R"({"message":"no","x":)" + nested::arrays(nested::stackBreakingLevels) + "}",
                  {},
                  "the server answered 400"},
        ReplyCase{"largerThanAnyReply",
                  200,
                  R"({"answer":")" + std::string(outsideBounds::serviceReplyMaxBytes, 'v')
                      + R"("})",
                  Json::object(),
                  ""}),
    CaseName());

TEST_F(ServiceCommand, PassesATransportFailureOnAsItCame)
{
    http.enqueue(HttpError{HttpError::Kind::timedOut, "Operation timed out"});
    try {
        runTask(rendezvous::api(service, "knock", {{"room", "R"}}));
        ADD_FAILURE() << "the command did not fail";
    } catch (const rendezvous::TransportFailure &failure) {
        EXPECT_EQ(failure.kind(), HttpError::Kind::timedOut);
        EXPECT_EQ(failure.description(), "Operation timed out");
    }
}

TEST_F(ServiceCommand, ABodyThatCannotBeWrittenIsNeverSent)
{
    // A lone 0xFF byte is not valid UTF-8, so writing the JSON throws; the empty request list
    // shows that this happens before the transport is called.
    EXPECT_THROW(runTask(rendezvous::api(service, "offer", {{"sdp", "\xFF"}})), Json::type_error);
    EXPECT_TRUE(http.requests().empty());
}

// The fill byte tells secrets apart, and equal fills give equal secrets, so a case can rebuild the
// one it expects. Sizes 31 and 33 are passed for secrets that have to be dropped.
Bytes secret(std::uint8_t fill, std::size_t size = verification::secretSize)
{
    return Bytes(size, fill);
}

std::string rid(const Bytes &secret)
{
    // Dereferenced unchecked, so this may only be given a secret of the usable size.
    return *verification::rendezvousID(secret);
}

TEST_F(ServiceCommand, FindAsksForTheIdsOfTheUsableSecretsInTheirOrder)
{
    const Bytes first = secret(1);
    const Bytes second = secret(2);
    http.enqueue(answer(200, R"({"waiting":[]})"));
    // Two of the four secrets have a wrong size, one ahead of each usable one, so the request has
    // to close the gaps and keep first before second.
    const auto found = runTask(
        rendezvous::findWaitingScreen(service, {secret(9, 31), first, secret(9, 33), second}));

    EXPECT_EQ(found, std::nullopt);
    ASSERT_EQ(http.requests().size(), 1u);
    EXPECT_EQ(http.requests()[0].url, "https://pendrowel.example/api/spike/find");
    EXPECT_EQ(http.requests()[0].inactivityTimeout, std::chrono::seconds(10));
    EXPECT_EQ(body(0), Json({{"rids", {rid(first), rid(second)}}}));
}

// No outcome is queued: with no id to ask for, both find commands have to return before they reach
// the transport.
TEST_F(ServiceCommand, FindWithoutAUsableSecretSendsNothing)
{
    EXPECT_EQ(runTask(rendezvous::findWaitingScreen(service, {secret(1, 31), secret(2, 33)})),
              std::nullopt);
    EXPECT_EQ(runTask(rendezvous::findWaiting(service, {})), std::nullopt);
    EXPECT_TRUE(http.requests().empty());
}

// The secrets asked for are always ours(1), ours(2), ours(3).
struct FindCase
{
    std::string name;
    HttpOutcome<HttpResponse> answer;
    std::optional<rendezvous::WaitingScreen> found;
};

class FindReply : public ServiceCommand, public testing::WithParamInterface<FindCase>
{};

// Both values are Json and not strings, so a case can put a number where text belongs.
Json entry(const Json &rid, const Json &room)
{
    return {{"rid", rid}, {"room", room}};
}

HttpOutcome<HttpResponse> waiting(int status, const Json::array_t &entries)
{
    return answer(status, writeCompact({{"waiting", entries}}));
}

TEST_P(FindReply, TakesTheFirstListedEntryOfOurs)
{
    http.enqueue(GetParam().answer);
    EXPECT_EQ(runTask(rendezvous::findWaitingScreen(service, {secret(1), secret(2), secret(3)})),
              GetParam().found);
}

// The order of the reply decides, not that of the secrets, and the first entry of ours settles the
// result even when its room is no text: room 5 gives nothing although "SECOND" follows. A rid that
// is no text is merely skipped, but a stray non-object or a too deep element voids the whole
// reply, even behind a good match. Unlike api, a status of 500 does not matter here.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    FindReply,
    testing::Values(
        FindCase{"foreignEntryFirst",
                 waiting(200, {entry(rid(secret(7)), "THEIRS"), entry(rid(secret(2)), "OURS")}),
                 rendezvous::WaitingScreen{"OURS", secret(2)}},
        FindCase{"replyOrderWinsOverSecretOrder",
                 waiting(200, {entry(rid(secret(3)), "THIRD"), entry(rid(secret(1)), "FIRST")}),
                 rendezvous::WaitingScreen{"THIRD", secret(3)}},
        FindCase{"matchWithoutRoomEndsTheSearch",
                 waiting(200, {entry(rid(secret(1)), 5), entry(rid(secret(2)), "SECOND")}),
                 std::nullopt},
        FindCase{"ridThatIsNoTextIsPassedOver",
                 waiting(200, {entry(7, "SEVEN"), entry(rid(secret(2)), "OURS")}),
                 rendezvous::WaitingScreen{"OURS", secret(2)}},
        FindCase{"statusIsNotLookedAt",
                 waiting(500, {entry(rid(secret(1)), "OURS")}),
                 rendezvous::WaitingScreen{"OURS", secret(1)}},
        FindCase{"entryThatIsNoObject",
                 waiting(200, {entry(rid(secret(1)), "OURS"), "stray"}),
                 std::nullopt},
        FindCase{"waitingThatIsNoList", answer(200, R"({"waiting":{}})"), std::nullopt},
        FindCase{"replyThatIsNoJson", answer(200, "<html>"), std::nullopt},
        FindCase{"noneOfOurs", waiting(200, {entry(rid(secret(7)), "THEIRS")}), std::nullopt},
        FindCase{"deepEntry",
                 answer(200,
                        R"({"waiting":[)" + writeCompact(entry(rid(secret(1)), "OURS")) + ","
                            + nested::arrays(nested::stackBreakingLevels) + "]}"),
                 std::nullopt},
        FindCase{"transportFailure",
                 HttpError{HttpError::Kind::network, "Connection refused"},
                 std::nullopt}),
    CaseName());

TEST_F(ServiceCommand, FindWaitingGivesTheRoomAlone)
{
    http.enqueue(waiting(200, {entry(rid(secret(1)), "ROOM07")}));
    EXPECT_EQ(runTask(rendezvous::findWaiting(service, {secret(1)})), "ROOM07");
}

} // namespace
