/*
 * Drives the transport against a loopback server to pin down when a request has to be given up:
 * after silence, after too much total time, or once the body is too big. A test first sets the
 * reply for a path, then sends a request to it and checks which error kind comes back. A body that
 * fits the cap has to arrive whole.
 */
#include <gtest/gtest.h>

#include "TransportFixture.h"

using namespace std::chrono_literals;
using Reply = LoopbackHttpsServer::Reply;

namespace {

using QtHttpTransportLimits = TransportFixture;

TEST_F(QtHttpTransportLimits, ServerThatNeverAnswersTimesOut)
{
    server.answer("/silent", {.delivery = Reply::Delivery::never});

    // The 300 ms lies far below the fixture's 20 s safety net, which would close the transport and
    // fail the test.
    const auto outcome = send({.url = server.url("/silent"), .inactivityTimeout = 300ms});

    EXPECT_TRUE(failedWith(outcome, HttpError::Kind::timedOut));
}

// Bytes keep moving, so only the overall limit can end this; the whole trickle would take ten
// seconds.
TEST_F(QtHttpTransportLimits, ReplyThatTricklesPastTheOverallLimitTimesOut)
{
    server.answer("/slow",
                  {.body = std::string(400, 'x'),
                   .framing = Reply::Framing::chunked,
                   .delivery = Reply::Delivery::trickle,
                   .trickleBytes = 1,
                   .trickleInterval = 25ms});

    // Gaps of 25 ms stay well inside the 5 s inactivity limit; by 300 ms only about 12 of the 400
    // bytes have been sent.
    const auto outcome =
        send({.url = server.url("/slow"), .inactivityTimeout = 5s, .overallTimeout = 300ms});

    EXPECT_TRUE(failedWith(outcome, HttpError::Kind::timedOut));
}

TEST_F(QtHttpTransportLimits, BodiesAboveTheCapAreRefusedWithOrWithoutContentLength)
{
    constexpr std::size_t cap = 64 * 1024;

    // The cap is inclusive under both framings: 65,536 bytes pass and 65,537 do not.
    const struct
    {
        Reply::Framing framing;
        std::size_t bodyBytes;
        bool accepted;
    } cases[] = {
        {Reply::Framing::contentLength, cap, true},
        {Reply::Framing::contentLength, cap + 1, false},
        {Reply::Framing::contentLength, 16 * cap, false},
        {Reply::Framing::chunked, cap, true},
        {Reply::Framing::chunked, cap + 1, false},
        {Reply::Framing::chunked, 16 * cap, false},
    };

    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "chunked " << (c.framing == Reply::Framing::chunked)
                                        << ", " << c.bodyBytes << " bytes");
        const std::string body(c.bodyBytes, 'b');
        server.answer("/big", {.body = body, .framing = c.framing});

        const auto outcome = send({.url = server.url("/big"), .maxBodyBytes = cap});

        if (c.accepted) {
            // This has to be fatal, because std::get would throw on an outcome that holds an
            // error.
            ASSERT_TRUE(succeeded(outcome));
            EXPECT_EQ(std::get<HttpResponse>(outcome).body, body);
        } else {
            EXPECT_TRUE(failedWith(outcome, HttpError::Kind::tooLarge));
        }
    }
}

// A chunked body gives no length up front, and this one would trickle for minutes: the cap
// has to cut it while it arrives, not once it is complete.
TEST_F(QtHttpTransportLimits, TricklingBodyIsCutOnceItPassesTheCap)
{
    server.answer("/endless",
                  {.body = std::string(100'000, 'y'),
                   .framing = Reply::Framing::chunked,
                   .delivery = Reply::Delivery::trickle,
                   .trickleBytes = 10,
                   .trickleInterval = 25ms});

    // Ten bytes per 25 ms pass the cap of 30 with the fourth piece, after about 100 ms; all
    // 100,000 would take 250 s.
    const auto outcome = send({.url = server.url("/endless"), .maxBodyBytes = 30});

    EXPECT_TRUE(failedWith(outcome, HttpError::Kind::tooLarge));
}

} // namespace
