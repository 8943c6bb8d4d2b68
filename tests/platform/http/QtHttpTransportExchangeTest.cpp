/*
 * Exercises the Qt HTTP transport against an HTTPS server on the loopback interface, comparing
 * what the caller gets back with what the server recorded. An answer counts as a success whatever
 * its status and carries its body, while refused URLs, failed connections and a closed transport
 * come back as an HttpError with a kind. Answers are scripted before the request goes out. Some
 * tests also open or free a local port to show where traffic did or did not go.
 */
#include <QTcpServer>

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

#include "TransportFixture.h"
#include "harness/RunTask.h"

using namespace std::chrono_literals;
using Reply = LoopbackHttpsServer::Reply;

namespace {

using QtHttpTransportExchange = TransportFixture;

TEST_F(QtHttpTransportExchange, PostDeliversHeadersAndBodyAsGiven)
{
    server.answer("/v1/pair", {.status = 201, .body = R"({"ok":true})"});
    // The two-byte UTF-8 letter and the escaped line break would expose any re-encoding or newline
    // conversion of the body. \x63 is the letter c: written plainly after \xBC, it would be read
    // as a further digit of that escape.
    const std::string body = "{\"name\":\"K\xC3\xBC\x63he\",\"note\":\"line\\r\\nbreak\"}";

    const auto outcome = send({.method = HttpRequest::Method::post,
                               .url = server.url("/v1/pair"),
                               .headers = {{"content-type", "application/json"},
                                           {"User-Agent", "Pendrowel Display"},
                                           {"Authorization", "Bearer abc.def"}},
                               .body = body});

    ASSERT_TRUE(succeeded(outcome));
    EXPECT_EQ(std::get<HttpResponse>(outcome).status, 201);
    EXPECT_EQ(std::get<HttpResponse>(outcome).body, R"({"ok":true})");
    const auto received = server.requestsFor("/v1/pair");
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].method, "POST");
    EXPECT_EQ(received[0].header("content-type"), "application/json");
    // Looked up in lower case though sent as "User-Agent", since HTTP header names ignore case.
    EXPECT_EQ(received[0].header("user-agent"), "Pendrowel Display");
    EXPECT_EQ(received[0].header("authorization"), "Bearer abc.def");
    EXPECT_EQ(received[0].body, body);
}

// Error statuses are answers too: the service explains itself in their bodies.
TEST_F(QtHttpTransportExchange, GetReturnsAnyStatusWithItsBody)
{
    const struct
    {
        int status;
        LoopbackHttpsServer::Headers headers;
        std::string body;
    } cases[] = {
        {200, {}, "hello"},
        {204, {}, ""},
        {401, {{"WWW-Authenticate", "Bearer"}}, R"({"error":"expired"})"},
        {404, {}, "no such display"},
        {500, {}, "broken"},
        {503, {{"Retry-After", "5"}}, "later"},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(c.status);
        const std::string path = "/status/" + std::to_string(c.status);
        server.answer(path, {.status = c.status, .headers = c.headers, .body = c.body});

        const auto outcome = send({.url = server.url(path)});

        ASSERT_TRUE(succeeded(outcome));
        EXPECT_EQ(std::get<HttpResponse>(outcome).status, c.status);
        EXPECT_EQ(std::get<HttpResponse>(outcome).body, c.body);
        // Exactly one request: neither the 401 challenge nor Retry-After may set off a second
        // attempt.
        ASSERT_EQ(server.requestsFor(path).size(), 1u);
        EXPECT_EQ(server.requestsFor(path)[0].method, "GET");
    }
}

TEST_F(QtHttpTransportExchange, RedirectsComeBackAsTheyAreAndAreNotFollowed)
{
    // The target has an answer ready on the same server, so a redirect that was followed would be
    // recorded there.
    server.answer("/elsewhere", {.body = "should not be asked for"});
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        server.answer("/moved",
                      {.status = status,
                       .headers = {{"Location", server.url("/elsewhere")}},
                       .body = "moved"});

        const auto outcome = send({.url = server.url("/moved")});

        ASSERT_TRUE(succeeded(outcome));
        EXPECT_EQ(std::get<HttpResponse>(outcome).status, status);
        EXPECT_EQ(std::get<HttpResponse>(outcome).body, "moved");
    }
    EXPECT_TRUE(server.requestsFor("/elsewhere").empty());
}

TEST_F(QtHttpTransportExchange, CookiesAreNeitherKeptNorSent)
{
    // Path=/ makes the cookie valid for /next too, so a client that keeps cookies would send it
    // back.
    server.answer("/login", {.headers = {{"Set-Cookie", "session=secret; Path=/"}}});
    server.answer("/next", {});

    ASSERT_TRUE(succeeded(send({.url = server.url("/login")})));
    ASSERT_TRUE(succeeded(send({.url = server.url("/next")})));

    ASSERT_EQ(server.requestsFor("/next").size(), 1u);
    EXPECT_EQ(server.requestsFor("/next")[0].header("cookie"), std::nullopt);
}

TEST_F(QtHttpTransportExchange, AnythingButHttpsIsRefusedBeforeAnythingIsSent)
{
    // Stands where a refused request would have gone.
    QTcpServer trap;
    ASSERT_TRUE(trap.listen(QHostAddress::LocalHost, 0));
    const std::string trapAddress = "127.0.0.1:" + std::to_string(trap.serverPort());

    // Besides other schemes, the list has an address without a scheme, an https URL without a
    // host, and plain text.
    for (const std::string &url : {"http://" + trapAddress + "/v1/pair",
                                   "ftp://" + trapAddress + "/v1/pair",
                                   "//" + trapAddress + "/v1/pair",
                                   std::string("https:///v1/pair"),
                                   std::string("not a url")}) {
        SCOPED_TRACE(url);
        // Called on the transport directly to get hold of the task itself, since send() hands back
        // the finished outcome.
        auto task = transport->send({.method = HttpRequest::Method::post, .url = url});

        EXPECT_TRUE(task.isReady()) << "the refusal must not wait for the network";
        EXPECT_TRUE(failedWith(run(std::move(task)), HttpError::Kind::insecure));
    }

    // A request that goes out after them arrives after anything they might have started.
    server.answer("/after", {});
    ASSERT_TRUE(succeeded(send({.url = server.url("/after")})));
    EXPECT_FALSE(trap.hasPendingConnections());
}

TEST_F(QtHttpTransportExchange, ServerWithUntrustedCertificateIsANetworkError)
{
    server.answer("/v1/pair", {});
    // Built without the test run's CA, so certificate verification fails during the TLS handshake,
    // before an HTTP request can be sent.
    QtHttpTransport trustingOnlyTheSystem;

    const auto outcome = run(trustingOnlyTheSystem.send({.url = server.url("/v1/pair")}));

    EXPECT_TRUE(failedWith(outcome, HttpError::Kind::network));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(QtHttpTransportExchange, RefusedConnectionIsANetworkError)
{
    quint16 closedPort = 0;
    {
        // Listening briefly yields a port number that was free; leaving the scope closes it again,
        // so a connection there is refused.
        QTcpServer gone;
        ASSERT_TRUE(gone.listen(QHostAddress::LocalHost, 0));
        closedPort = gone.serverPort();
    }

    const auto outcome = send({.url = "https://127.0.0.1:" + std::to_string(closedPort) + "/"});

    EXPECT_TRUE(failedWith(outcome, HttpError::Kind::network));
}

TEST_F(QtHttpTransportExchange, ClosingTheTransportEndsRequestsInFlight)
{
    server.answer("/silent", {.delivery = Reply::Delivery::never});
    auto task = transport->send({.url = server.url("/silent")});
    // Waits until the server has the request, so that the transport is closed with an answer
    // outstanding and not while still connecting. The wait is bounded by safetyNet, and an empty
    // result means it ran out.
    const auto arrived = runTask(qCoro(&server, &LoopbackHttpsServer::requestReceived, safetyNet));
    ASSERT_TRUE(arrived.has_value());

    transport.reset();

    // Destroying the transport must itself complete the task; one left suspended would keep its
    // caller waiting.
    ASSERT_TRUE(task.isReady());
    EXPECT_TRUE(failedWith(runTask(std::move(task)), HttpError::Kind::network));
}

} // namespace

namespace {

// Service URLs carry no port; tests reach the loopback server through a route for one host.
TEST_F(QtHttpTransportExchange, ALoopbackRouteTakesOnlyItsHostOnPort443)
{
    server.answer("/mac/latest.json", {.status = 200, .body = "routed"});
    // The test CA is passed again because a routed request still goes through TLS to the loopback
    // server.
    transport = std::make_unique<QtHttpTransport>(
        QList{TestCertificates::forThisRun().ca},
        QtHttpTransport::LoopbackRoute{"pendrowel.example", server.port()});

    const auto routed = send({.url = "https://pendrowel.example/mac/latest.json"});
    ASSERT_TRUE(succeeded(routed));
    EXPECT_EQ(std::get<HttpResponse>(routed).body, "routed");
    // 443 is the default port of https, so writing it out must not keep the route from applying.
    const auto explicitPort = send({.url = "https://pendrowel.example:443/mac/latest.json"});
    ASSERT_TRUE(succeeded(explicitPort));

    // Another port or another host goes where it says: here, to ports nothing listens on.
    EXPECT_FALSE(succeeded(send({.url = "https://pendrowel.example:1/mac/latest.json"})));
    EXPECT_FALSE(succeeded(send({.url = "https://localhost/mac/latest.json"})));
    // These are the two routed requests; the failed ones never reached this server.
    EXPECT_EQ(server.requestsFor("/mac/latest.json").size(), 2u);
}

} // namespace
