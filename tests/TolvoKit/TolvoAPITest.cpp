/*
 * Checks what the API client sends and how it reads replies, with a fake transport in place of the
 * network. A typical test queues an answer in http, runs a call on api, then compares the returned
 * value, the TolvoError or the recorded request. Tables of cases cover status codes, request
 * bodies and reply shapes; reply builds the responses and failureOf turns a thrown error into a
 * value. The closing tests cover joining addresses, unusable tokens, text that cannot be encoded
 * and the lifetime of a running call.
 */
#include <functional>

#include <gtest/gtest.h>

#include "TolvoKit/TolvoAPI.h"
#include "harness/RunTask.h"
#include "support/CaseName.h"
#include "support/FakeHttpTransport.h"

namespace {

using namespace std::chrono_literals;
using testCases::PrintTo;

constexpr std::string_view serviceOrigin = "https://pendrowel.example";

HttpResponse reply(int status, std::string body)
{
    return {status, std::move(body)};
}

// What a call ended with: its error, or none when it succeeded.
template<class T>
std::optional<TolvoError> failureOf(QCoro::Task<T> task)
{
    try {
        // The value of a successful call is dropped. An exception that is not a TolvoError passes
        // through and fails the test, so an unplanned failure cannot be taken for an expected one.
        runTask(std::move(task));
    } catch (const TolvoError &error) {
        return error;
    }
    return std::nullopt;
}

const TolvoError unexpected = TolvoError::server("Unexpected reply from Pendrowel.");

std::vector<AgendaEvent> plainAgenda()
{
    // Nine o'clock UTC on 2026-01-01. With the 15 minutes added below, it has to match the
    // 09:00:00Z and 09:15:00Z written out in the pushWithoutTip case.
    const SystemTime nine = SystemTime(std::chrono::sys_days(std::chrono::year(2026) / 1 / 1)) + 9h;
    return {AgendaEvent("Standup", nine, nine + 15min, false, "https://zoom.us/j/1")};
}

// http stands above api because api is constructed with it. GoogleTest makes a new fixture for
// each test, so queued answers and recorded requests do not carry over.
class TolvoAPITest : public testing::Test
{
protected:
    FakeHttpTransport http;
    TolvoAPI api{std::string(serviceOrigin), http};
};

struct StatusCase
{
    std::string name;
    FakeHttpTransport::Answer answer;
    std::optional<TolvoError> error; // none: the push succeeded
};

class TolvoAPIStatus : public TolvoAPITest, public testing::WithParamInterface<StatusCase>
{};

TEST_P(TolvoAPIStatus, MapsEveryOutcomeToOneError)
{
    http.enqueue(GetParam().answer);
    EXPECT_EQ(failureOf(api.push(plainAgenda(), false, "token")), GetParam().error);
}

std::optional<TolvoError> serverSays(std::string text)
{
    return TolvoError::server(std::move(text));
}

// 429 and 401 have fixed errors whatever the body says. A 404 whose error is exactly not_found
// means codeExpired; Not_Found, or the same code on a 400, does not. Otherwise a message that is
// not blank becomes the error's text, and if none can be used the sentence names the status. A
// field of the wrong kind spoils the whole body: with error 5, the message Broken is ignored. 199
// and 300 lie just outside the success range, so their ok true does not count.
INSTANTIATE_TEST_SUITE_P(
    Refusals,
    TolvoAPIStatus,
    testing::Values(StatusCase{"rateLimitedIgnoresItsMessage",
                               reply(429, R"({"error":"not_found","message":"Slow down"})"),
                               TolvoError::rateLimited()},
                    StatusCase{"unauthorizedIgnoresItsMessage",
                               reply(401, R"({"message":"Who are you?"})"),
                               TolvoError::unauthorized()},
                    StatusCase{"notFoundWithMessage",
                               reply(404, R"({"error":"not_found","message":"Gone"})"),
                               TolvoError::codeExpired()},
                    StatusCase{"notFoundOtherError",
                               reply(404, R"({"error":"Not_Found","message":"Gone"})"),
                               serverSays("Gone")},
                    StatusCase{"messageOnly",
                               reply(404, R"({"message":"No such screen"})"),
                               serverSays("No such screen")},
                    StatusCase{"neither",
                               reply(404, R"({"other":1})"),
                               serverSays("Pendrowel returned an error (404).")},
                    StatusCase{"notFoundCodeOnAnotherStatus",
                               reply(400, R"({"error":"not_found","message":"Bad code"})"),
                               serverSays("Bad code")},
                    StatusCase{"emptyMessage",
                               reply(404, R"({"message":""})"),
                               serverSays("Pendrowel returned an error (404).")},
                    StatusCase{"blankMessage",
                               reply(500, R"({"message":" \n\t"})"),
                               serverSays("Pendrowel returned an error (500).")},
                    StatusCase{"errorAsANumber",
                               reply(500, R"({"error":5,"message":"Broken"})"),
                               serverSays("Pendrowel returned an error (500).")},
                    StatusCase{"messageAsANumber",
                               reply(503, R"({"message":7})"),
                               serverSays("Pendrowel returned an error (503).")},
                    StatusCase{"bodyNotJson",
                               reply(502, "<html>Bad gateway</html>"),
                               serverSays("Pendrowel returned an error (502).")},
                    StatusCase{"bodyNotAnObject",
                               reply(500, R"(["message"])"),
                               serverSays("Pendrowel returned an error (500).")},
                    StatusCase{"redirectWithoutMessage",
                               reply(302, ""),
                               serverSays("Pendrowel returned an error (302).")},
                    StatusCase{"notHttp",
                               reply(0, R"({"ok":true})"),
                               serverSays("Pendrowel returned an error (0).")},
                    StatusCase{"justBelowSuccess",
                               reply(199, R"({"ok":true})"),
                               serverSays("Pendrowel returned an error (199).")},
                    StatusCase{"justAboveSuccess",
                               reply(300, R"({"ok":true})"),
                               serverSays("Pendrowel returned an error (300).")}),
    CaseName());

// Success runs from 200 to 299, but the body must still be an object with a boolean ok. Its value
// is no verdict: ok false does not make the call throw. The last body nests 20 lists inside the
// object, 21 levels in all, and is refused although it is well-formed and has ok.
INSTANTIATE_TEST_SUITE_P(
    Successes,
    TolvoAPIStatus,
    testing::Values(
        StatusCase{"ok", reply(200, R"({"ok":true})"), std::nullopt},
        StatusCase{"okFalseIsStillASuccess", reply(200, R"({"ok":false})"), std::nullopt},
        StatusCase{"anyTwoHundred", reply(299, R"({"ok":true,"withLink":1})"), std::nullopt},
        StatusCase{"emptyBody", reply(200, ""), unexpected},
        StatusCase{"notAnObject", reply(200, "[]"), unexpected},
        StatusCase{"withoutOk", reply(200, R"({"received":1})"), unexpected},
        StatusCase{"okAsText", reply(201, R"({"ok":"yes"})"), unexpected},
        StatusCase{
            "nestedTooDeep",
            reply(200, R"({"ok":true,"x":)" + std::string(20, '[') + std::string(20, ']') + "}"),
            unexpected}),
    CaseName());

// The three kinds of transport failure end in the same error, and their detail text does not reach
// the caller.
INSTANTIATE_TEST_SUITE_P(
    Transport,
    TolvoAPIStatus,
    testing::Values(
        StatusCase{"timedOut", HttpError{HttpError::Kind::timedOut, "20 s"}, TolvoError::network()},
        StatusCase{"network",
                   HttpError{HttpError::Kind::network, "refused"},
                   TolvoError::network()},
        StatusCase{"tooLarge", HttpError{HttpError::Kind::tooLarge, "big"}, TolvoError::network()}),
    CaseName());

TEST(TolvoError, CarriesItsSentence)
{
    EXPECT_EQ(TolvoError::network().errorDescription(),
              "Could not reach Pendrowel. Check your connection.");
    EXPECT_EQ(TolvoError::unauthorized().errorDescription(),
              "This phone is no longer connected to a car. Pair again from the car's screen.");
    EXPECT_EQ(TolvoError::codeExpired().errorDescription(),
              "That code has expired or was already used. Tap New code on the car.");
    EXPECT_EQ(TolvoError::rateLimited().errorDescription(),
              "Too many attempts. Wait a few minutes and try again.");
    EXPECT_EQ(TolvoError::server("Gone").errorDescription(), "Gone");
    EXPECT_NE(TolvoError::server("Gone"), TolvoError::server("Here"));
    // Equality looks at the kind as well as the text: a server error that carries the network
    // sentence is still a different error.
    EXPECT_NE(TolvoError::server(std::string(TolvoError::network().errorDescription())),
              TolvoError::network());
}

// One call, what it sends, and whether it carries the device's token.
struct RequestCase
{
    std::string name;
    std::function<QCoro::Task<>(const TolvoAPI &)> call;
    std::string path;
    std::string body;
    bool bearer;
};

class TolvoAPIRequest : public TolvoAPITest, public testing::WithParamInterface<RequestCase>
{};

TEST_P(TolvoAPIRequest, SendsExactlyItsBodyAndHeaders)
{
    const RequestCase &c = GetParam();
    http.enqueue(reply(200, R"({"ok":true,"pushToken":"p","status":"waiting","screens":[]})"));
    runTask(c.call(api));

    ASSERT_EQ(http.requests().size(), 1u);
    const HttpRequest &request = http.requests()[0];
    EXPECT_EQ(request.method, HttpRequest::Method::post);
    EXPECT_EQ(request.url, "https://pendrowel.example" + c.path);
    // Both sides are parsed, so spacing does not matter, while a missing or extra key, or one sent
    // as null, still fails.
    EXPECT_EQ(Json::parse(request.body), Json::parse(c.body));
    EXPECT_EQ(request.inactivityTimeout, 20s);
    EXPECT_LE(request.maxBodyBytes, TolvoAPI::maxReplyBytes);

    using Headers = std::vector<std::pair<std::string, std::string>>;
    // The list is compared whole and in order, so Content-Type has to come first and an added
    // header fails the test.
    Headers expected{{"Content-Type", "application/json"}};
    if (c.bearer) {
        expected.emplace_back("Authorization", "Bearer device-token");
    }
    EXPECT_EQ(request.headers, expected) << "no User-Agent of its own";
}

INSTANTIATE_TEST_SUITE_P(
    Calls,
    TolvoAPIRequest,
    testing::Values(
        RequestCase{
            "completePairingWithoutTokens",
            [](const TolvoAPI &api) -> QCoro::Task<> {
                // Absent tokens must be left out of the body, not sent as null. The lambda
                // captures nothing, so its coroutine depends on api alone, which the fixture keeps
                // alive until the task has run.
                co_await api.completePairing("ABCDEFGH", std::nullopt, std::nullopt, "production");
            },
            "/api/session/complete",
            R"({"code":"ABCDEFGH","mode":"push","apnsEnv":"production"})",
            false},
        RequestCase{"completePairingWithTokens",
                    [](const TolvoAPI &api) -> QCoro::Task<> {
                        co_await api.completePairing("ABCDEFGH", "device-token", "apns", "sandbox");
                    },
                    "/api/session/complete",
                    R"({"code":"ABCDEFGH","mode":"push","apnsEnv":"sandbox",)"
                    R"("pushToken":"device-token","apnsToken":"apns"})",
                    false},
        RequestCase{"pushWithoutTip",
                    [](const TolvoAPI &api) -> QCoro::Task<> {
                        // A false tip is left out of a plain push; the next case shows it written
                        // when true.
                        co_await api.push(plainAgenda(), false, "device-token");
                    },
                    "/api/push",
                    R"({"events":[{"title":"Standup","start":"2026-01-01T09:00:00Z",)"
                    R"("end":"2026-01-01T09:15:00Z","allDay":false,"url":"https://zoom.us/j/1"}]})",
                    true},
        RequestCase{"pushWithTip",
                    [](const TolvoAPI &api) -> QCoro::Task<> {
                        co_await api.push(std::vector<AgendaEvent>{}, true, "device-token");
                    },
                    "/api/push",
                    R"({"events":[],"tipDone":true})",
                    true},
        RequestCase{"pushSealed",
                    [](const TolvoAPI &api) -> QCoro::Task<> {
                        // This form of seal takes a function that supplies 12 bytes. Fixing them
                        // makes the sealed text the same on each run, so the body can be compared
                        // with a literal. Changing the key or these bytes would call for a new
                        // expected string.
                        EndToEnd::SealedPush sealed =
                            EndToEnd::detail::seal({}, {}, SystemTime(), Bytes(32, 1), [] {
                                return Bytes(12, 2);
                            });
                        // A sealed push with false set here must send tipDone as false, unlike the
                        // plain push, which omits it.
                        sealed.tipDone = false;
                        co_await api.push(std::move(sealed), "device-token");
                    },
                    "/api/push",
                    R"({"v":2,"sealed":"AgICAgICAgICAgICfPSsPy85tY7x9ueVcIWx18zBkJvJi69A5LDQ1kj)"
                    R"(KWU9GKy4HV1+T1XceCMviraDofS4TVsDoyJtZWzRnsg==","keys":{},"tipDone":false})",
                    true},
        RequestCase{"removeScreen",
                    [](const TolvoAPI &api) -> QCoro::Task<> {
                        co_await api.removeScreen("garage", "device-token");
                    },
                    "/api/device/screen/remove",
                    R"({"id":"garage"})",
                    true},
        RequestCase{"linkPut",
                    [](const TolvoAPI &api) -> QCoro::Task<> {
                        co_await api.linkPut("link", "eph", "box");
                    },
                    "/api/link/put",
                    R"({"id":"link","eph":"eph","sealed":"box"})",
                    false},
        RequestCase{"linkSayWithoutKeep",
                    [](const TolvoAPI &api) -> QCoro::Task<> {
                        co_await api.linkSay("mailbox", "note", std::nullopt);
                    },
                    "/api/link/say",
                    R"({"id":"mailbox","sealed":"note"})",
                    false},
        RequestCase{"linkSayKeepZero",
                    [](const TolvoAPI &api) -> QCoro::Task<> {
                        // Zero is a value of its own and must be sent; treating it as unset would
                        // give the body of the case above.
                        co_await api.linkSay("mailbox", "note", 0);
                    },
                    "/api/link/say",
                    R"({"id":"mailbox","sealed":"note","keep":0})",
                    false},
        RequestCase{"linkSayKeep",
                    [](const TolvoAPI &api) -> QCoro::Task<> {
                        co_await api.linkSay("mailbox", "note", 2592000);
                    },
                    "/api/link/say",
                    R"({"id":"mailbox","sealed":"note","keep":2592000})",
                    false},
        RequestCase{"linkHear",
                    [](const TolvoAPI &api) -> QCoro::Task<> { co_await api.linkHear("mailbox"); },
                    "/api/link/hear",
                    R"({"id":"mailbox"})",
                    false},
        RequestCase{
            "deleteDevice",
            [](const TolvoAPI &api) -> QCoro::Task<> { co_await api.deleteDevice("device-token"); },
            "/api/device/delete",
            R"({})",
            true},
        RequestCase{"registerAPNs",
                    [](const TolvoAPI &api) -> QCoro::Task<> {
                        co_await api.registerAPNs("apns", "production", "device-token");
                    },
                    "/api/device/apns",
                    R"({"apnsToken":"apns","apnsEnv":"production"})",
                    true}),
    CaseName());

TEST_F(TolvoAPITest, ReadsEachCallsReply)
{
    // ok is false, yet the call returns normally with the rest of the reply. A reply without ok
    // would be refused instead, as completeWithoutOk shows.
    http.enqueue(reply(200,
                       R"({"ok":false,"pushToken":"p","screenId":"garage",)"
                       R"("screens":[{"id":"garage","paired":"2025-01-02T03:04:05Z"}]})"));
    const TolvoAPI::CompleteReply completed =
        runTask(api.completePairing("ABCDEFGH", std::nullopt, std::nullopt, "production"));
    EXPECT_EQ(completed,
              (TolvoAPI::CompleteReply{
                  .pushToken = "p",
                  .screenId = "garage",
                  .screens = std::vector{
                      PairedScreen{.id = "garage", .paired = "2025-01-02T03:04:05Z"}}}));

    http.enqueue(reply(200, R"({"ok":true,"screens":[{"id":"street","paired":"x"}]})"));
    const PairedScreen street{.id = "street", .paired = "x"};
    EXPECT_EQ(runTask(api.removeScreen("garage", "t")), std::vector{street});

    http.enqueue(reply(200, R"({"ok":true,"withLink":2,"carJoins":5})"));
    EXPECT_EQ(runTask(api.push(plainAgenda(), false, "t")),
              (PushResult{.ok = true, .withLink = 2, .carJoins = 5}));
}

struct ReplyCase
{
    std::string name;
    std::function<QCoro::Task<>(const TolvoAPI &)> call;
    std::string body;
    std::optional<TolvoError> error;
};

class TolvoAPIReply : public TolvoAPITest, public testing::WithParamInterface<ReplyCase>
{};

TEST_P(TolvoAPIReply, IsReadStrictly)
{
    // The status is 200 in each case, so an expected error can come from nothing but the body.
    http.enqueue(reply(200, GetParam().body));
    EXPECT_EQ(failureOf(GetParam().call(api)), GetParam().error) << GetParam().body;
}

// Awaits the call and drops its value, which gives calls with different results the one Task<>
// type that the table's std::function expects. api is held by reference and must live until the
// task ends; failureOf runs the task to its end while the fixture still exists.
QCoro::Task<> completing(const TolvoAPI &api)
{
    co_await api.completePairing("ABCDEFGH", std::nullopt, std::nullopt, "production");
}

QCoro::Task<> removing(const TolvoAPI &api)
{
    co_await api.removeScreen("garage", "t");
}

QCoro::Task<> deleting(const TolvoAPI &api)
{
    co_await api.deleteDevice("t");
}

// The rules differ by call. Pairing needs ok and pushToken, and a null screens counts as absent.
// Removing needs ok and a real list, so null is refused there. Deleting needs ok alone. Both cases
// with ok false succeed, because the field has to be present but its value does not decide the
// outcome.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    TolvoAPIReply,
    testing::Values(
        ReplyCase{"completeWithoutToken", completing, R"({"ok":true})", unexpected},
        ReplyCase{"completeWithoutOk", completing, R"({"pushToken":"p"})", unexpected},
        ReplyCase{"completeTokenNull", completing, R"({"ok":true,"pushToken":null})", unexpected},
        ReplyCase{"completeScreenIdANumber",
                  completing,
                  R"({"ok":true,"pushToken":"p","screenId":3})",
                  unexpected},
        ReplyCase{"completeScreensNull",
                  completing,
                  R"({"ok":true,"pushToken":"p","screens":null})",
                  std::nullopt},
        ReplyCase{"removeWithoutScreens", removing, R"({"ok":true})", unexpected},
        ReplyCase{"removeWithoutOk", removing, R"({"screens":[]})", unexpected},
        ReplyCase{"removeScreensNull", removing, R"({"ok":true,"screens":null})", unexpected},
        ReplyCase{"removeOkFalse", removing, R"({"ok":false,"screens":[]})", std::nullopt},
        ReplyCase{"deleteOkFalse", deleting, R"({"ok":false})", std::nullopt},
        ReplyCase{"deleteWithoutOk", deleting, R"({})", unexpected}),
    CaseName());

struct HearCase
{
    std::string name;
    std::string body;
    std::optional<std::string> sealed;
    // When true, sealed is ignored and the call must end in the unexpected error.
    bool unexpectedReply = false;
};

class TolvoAPIHear : public TolvoAPITest, public testing::WithParamInterface<HearCase>
{};

TEST_P(TolvoAPIHear, GivesTheNoteOnlyWhenReady)
{
    http.enqueue(reply(200, GetParam().body));
    // Not being ready returns an empty optional, while an unreadable reply throws, so the two need
    // separate checks.
    if (GetParam().unexpectedReply) {
        EXPECT_EQ(failureOf(api.linkHear("mailbox")), unexpected);
    } else {
        EXPECT_EQ(runTask(api.linkHear("mailbox")), GetParam().sealed);
    }
}

// A note comes back when status is exactly ready and sealed is text; Ready with a capital counts
// as not ready. A waiting reply gives nothing even though it includes sealed. A missing or null
// sealed is also an empty result, but a sealed of the wrong kind or a missing status makes the
// reply unreadable.
INSTANTIATE_TEST_SUITE_P(
    Cases,
    TolvoAPIHear,
    testing::Values(
        HearCase{"ready", R"({"status":"ready","sealed":"note"})", "note"},
        HearCase{"capitalReady", R"({"status":"Ready","sealed":"note"})", std::nullopt},
        HearCase{"waiting", R"({"status":"waiting","sealed":"note"})", std::nullopt},
        HearCase{"readyWithoutSealed", R"({"status":"ready"})", std::nullopt},
        HearCase{"readySealedNull", R"({"status":"ready","sealed":null})", std::nullopt},
        HearCase{"withoutStatus", R"({"sealed":"note"})", std::nullopt, true},
        HearCase{"sealedANumber", R"({"status":"ready","sealed":5})", std::nullopt, true}),
    CaseName());

TEST_F(TolvoAPITest, JoinsTheBaseAndThePathWithOneSlash)
{
    // The fixture's usual base has no trailing slash, and the request cases cover that form. With
    // one present, plain joining would put two slashes before api.
    api.base = "https://pendrowel.example/";
    http.enqueue(reply(200, R"({"ok":true})"));
    runTask(api.deleteDevice("t"));
    EXPECT_EQ(http.requests().at(0).url, "https://pendrowel.example/api/device/delete");
}

// Such a token is one the service could never accept: it fails as a refused one does.
TEST_F(TolvoAPITest, SendsNoTokenThatWouldBreakItsHeader)
{
    // A line break would end the header early and begin another. A tab, an empty token and bytes
    // outside ASCII are turned down as well. No answer is queued, since no request may reach the
    // transport.
    for (const char *token : {"abc\r\nX-Injected: 1", "tab\there", "", "caf\xC3\xA9"}) {
        EXPECT_EQ(failureOf(api.deleteDevice(token)), TolvoError::unauthorized()) << token;
    }
    EXPECT_TRUE(http.requests().empty());
}

TEST_F(TolvoAPITest, SendsNothingThatCannotBeEncoded)
{
    std::vector<AgendaEvent> broken = plainAgenda();
    // The byte FF cannot occur in UTF-8, so writing the body as JSON throws. The space after it
    // also ends the hex escape; a letter from a to f there would be taken as part of it.
    broken[0].title = "bad \xFF byte";
    // The JSON library's own exception comes through rather than a TolvoError, so failureOf could
    // not catch it.
    EXPECT_THROW(runTask(api.push(broken, false, "t")), Json::type_error);
    EXPECT_TRUE(http.requests().empty());
}

TEST_F(TolvoAPITest, ACallOutlivesTheValueItWasMadeOn)
{
    // The reply is held back until release, so the call is still waiting when the value it was
    // made on goes away.
    http.enqueueDeferred();
    std::optional<QCoro::Task<std::optional<std::string>>> call;
    {
        const TolvoAPI copy = api;
        // The task is kept outside the block, while copy is destroyed at its end. Whatever the
        // call needs after it resumes must therefore belong to the task and not be read through
        // copy.
        call = copy.linkHear("mailbox");
    }
    ASSERT_TRUE(http.release(reply(200, R"({"status":"ready","sealed":"note"})")));
    EXPECT_EQ(runTask(std::move(*call)), "note");
}

} // namespace
