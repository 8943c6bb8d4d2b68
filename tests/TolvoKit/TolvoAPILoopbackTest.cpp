// The client over the real HTTPS transport, against a loopback server with the test CA: what
// actually goes over the wire.
#include <functional>

#include <gtest/gtest.h>

#include "TolvoKit/TolvoAPI.h"
#include "harness/RunTask.h"
#include "harness/TestCertificates.h"
#include "platform/http/QtHttpTransport.h"
#include "support/CaseName.h"
#include "support/LoopbackHttpsServer.h"

namespace {

using testCases::PrintTo;

// Gives each test its own running server and client. Members are built in the order written: api's
// initialiser calls origin(), which reads the server's address, and api works through transport,
// so both must stand above it. Destruction runs in reverse, which removes api before the things it
// uses.
class TolvoAPILoopback : public testing::Test
{
protected:
    std::string origin() const { return server.url(""); }

    LoopbackHttpsServer server{TestCertificates::forThisRun()};
    QtHttpTransport transport{QList{TestCertificates::forThisRun().ca}};
    TolvoAPI api{origin(), transport};
};

struct WireCase
{
    std::string name;
    std::function<QCoro::Task<>(const TolvoAPI &)> call;
    std::string path;
    // When false, the Authorization header must be missing altogether, not merely empty.
    bool bearer;
};

class TolvoAPIWire : public TolvoAPILoopback, public testing::WithParamInterface<WireCase>
{};

TEST_P(TolvoAPIWire, CarriesTheBearerOnlyOnTheDevicesOwnCalls)
{
    const WireCase &c = GetParam();
    // One body suits the whole table: completePairing needs pushToken, removeScreen needs screens
    // and linkHear needs status. Without its field, that call would throw on reading the reply and
    // the test would end before the request is looked at.
    server.answer(c.path,
                  {.status = 200,
                   .headers = {{"Content-Type", "application/json"}},
                   .body = R"({"ok":true,"pushToken":"p","status":"waiting","screens":[]})"});
    runTask(c.call(api));

    // Stops the test when the count is off, since the next line indexes the first request.
    ASSERT_EQ(server.requests().size(), 1u);
    const LoopbackHttpsServer::Request &request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, c.path);
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    EXPECT_EQ(request.header("Authorization"),
              c.bearer ? std::optional<std::string>("Bearer device-token") : std::nullopt);
    // Qt sends a default User-Agent of its own; the client adds none (see TolvoAPITest).
    EXPECT_NE(request.header("User-Agent"), "Pendrowel Display");
    EXPECT_TRUE(parseJson(request.body)) << request.body;
}

INSTANTIATE_TEST_SUITE_P(
    Calls,
    TolvoAPIWire,
    testing::Values(
        WireCase{"completePairing",
                 [](const TolvoAPI &api) -> QCoro::Task<> {
                     // A token is passed here too, but it is data for the body, so the request
                     // must still go out without the header.
                     co_await api.completePairing("ABCDEFGH",
                                                  "device-token",
                                                  std::nullopt,
                                                  "production");
                 },
                 "/api/session/complete",
                 false},
        WireCase{"push",
                 [](const TolvoAPI &api) -> QCoro::Task<> {
                     co_await api.push(std::vector<AgendaEvent>{}, false, "device-token");
                 },
                 "/api/push",
                 true},
        WireCase{"pushSealed",
                 [](const TolvoAPI &api) -> QCoro::Task<> {
                     // The sealed overload of push shares its path with the plain one. The sealed
                     // text is not compared here; the test asks that the body parses as JSON.
                     co_await api.push(EndToEnd::seal({}, {}, SystemTime(), Bytes(32, 1)),
                                       "device-token");
                 },
                 "/api/push",
                 true},
        WireCase{"removeScreen",
                 [](const TolvoAPI &api) -> QCoro::Task<> {
                     co_await api.removeScreen("garage", "device-token");
                 },
                 "/api/device/screen/remove",
                 true},
        WireCase{"linkPut",
                 [](const TolvoAPI &api) -> QCoro::Task<> { co_await api.linkPut("i", "e", "s"); },
                 "/api/link/put",
                 false},
        WireCase{"linkSay",
                 [](const TolvoAPI &api) -> QCoro::Task<> { co_await api.linkSay("i", "s", 0); },
                 "/api/link/say",
                 false},
        WireCase{"linkHear",
                 [](const TolvoAPI &api) -> QCoro::Task<> { co_await api.linkHear("i"); },
                 "/api/link/hear",
                 false},
        WireCase{
            "deleteDevice",
            [](const TolvoAPI &api) -> QCoro::Task<> { co_await api.deleteDevice("device-token"); },
            "/api/device/delete",
            true},
        WireCase{"registerAPNs",
                 [](const TolvoAPI &api) -> QCoro::Task<> {
                     co_await api.registerAPNs("apns", "production", "device-token");
                 },
                 "/api/device/apns",
                 true}),
    CaseName());

TEST_F(TolvoAPILoopback, NeverFollowsARedirectWithTheBearer)
{
    // Both paths get an answer, and the second is a valid success. If the redirect were followed,
    // push would return normally and reach ADD_FAILURE, and the server would have recorded a
    // request for /elsewhere.
    server.answer("/api/push",
                  {.status = 302, .headers = {{"Location", server.url("/elsewhere")}}});
    server.answer("/elsewhere", {.status = 200, .body = R"({"ok":true})"});
    try {
        runTask(api.push(std::vector<AgendaEvent>{}, false, "device-token"));
        ADD_FAILURE() << "the redirect counted as a success";
    } catch (const TolvoError &error) {
        EXPECT_EQ(error, TolvoError::server("Pendrowel returned an error (302)."));
    }
    EXPECT_TRUE(server.requestsFor("/elsewhere").empty());
}

TEST_F(TolvoAPILoopback, ARefusalReachesTheCallerWithTheServicesMessage)
{
    server.answer("/api/session/complete",
                  {.status = 404, .body = R"({"error":"not_found","message":"No such code"})"});
    try {
        runTask(api.completePairing("ABCDEFGH", std::nullopt, std::nullopt, "production"));
        ADD_FAILURE() << "succeeded";
    } catch (const TolvoError &error) {
        // Status 404 together with the error not_found becomes codeExpired, which has a sentence
        // of its own, so the message in the body is not what the caller gets.
        EXPECT_EQ(error, TolvoError::codeExpired());
    }
}

TEST_F(TolvoAPILoopback, AReplyTooLargeIsNotRead)
{
    // The body is complete, valid JSON with ok true, so its size is the sole ground for refusing
    // it. The padding alone reaches maxReplyBytes, and the 20 characters around it take the total
    // over the limit.
    server.answer(
        "/api/push",
        {.status = 200,
         .body = R"({"ok":true,"pad":")" + std::string(TolvoAPI::maxReplyBytes, 'x') + "\"}"});
    try {
        runTask(api.push(std::vector<AgendaEvent>{}, false, "device-token"));
        ADD_FAILURE() << "succeeded";
    } catch (const TolvoError &error) {
        EXPECT_EQ(error, TolvoError::network());
    }
}

} // namespace
