#include <memory>

#include <gtest/gtest.h>

#include "TolvoStream/link/MacLinker.h"
#include "core/Json.h"
#include "harness/ReceiverHarness.h"
#include "harness/RunTask.h"
#include "harness/TestCertificates.h"
#include "platform/crypto/X25519.h"
#include "platform/http/QtHttpTransport.h"
#include "platform/time/EventLoopScheduler.h"
#include "support/CaseName.h"
#include "support/LinkServiceStandIn.h"

namespace {

using MacLink::Channel::Note;
using testCases::PrintTo;

// Which stand-in of the service answers: the C++ tests' own, or the site of tests/e2e that the
// run command serves beside the receiver page, so that a local run links as it would against
// the service.
struct ServiceCase
{
    std::string name;
    bool site;
};

// The Mac's linker against a stand-in service over real HTTPS, with the phone played by the
// test: it reads the link text, seals its hand-over with MacLink::seal and uses the mailboxes.
class MacLinkerWithService : public testing::TestWithParam<ServiceCase>
{
protected:
    std::string origin() const { return site ? site->origin() : ownService->origin(); }

    HttpTransport &http() { return site ? site->transport() : ownHttp; }

    // The phone removes the Mac of that mailbox.
    void removeMac(const std::string &mailbox)
    {
        if (site) {
            site->removeMac(mailbox);
        } else {
            ownService->removeMac(mailbox);
        }
    }

    // What the phone sends through the service; the phone's own client is not the Mac's.
    HttpResponse phonePost(const std::string &path, const Json &body)
    {
        const auto outcome = runTask(http().send({.method = HttpRequest::Method::post,
                                                  .url = origin() + path,
                                                  .headers = {{"content-type", "application/json"}},
                                                  .body = writeCompact(body)}));
        EXPECT_TRUE(std::holds_alternative<HttpResponse>(outcome));
        return std::get<HttpResponse>(outcome);
    }

    std::unique_ptr<LinkServiceStandIn> ownService = GetParam().site
        ? nullptr
        : std::make_unique<LinkServiceStandIn>(TestCertificates::forThisRun());
    std::unique_ptr<ReceiverHarness> site =
        GetParam().site ? std::make_unique<ReceiverHarness>() : nullptr;
    QtHttpTransport ownHttp{QList{TestCertificates::forThisRun().ca}};
    EventLoopScheduler scheduler;
    SystemClock clock;
    MacLinker::Platform platform{http(), scheduler, clock, origin()};
};

TEST_P(MacLinkerWithService, LinksHearsSaysAndReadsTheStatus)
{
    MacLinker linker(platform, "Studio Mac");
    runTask(linker.open());

    // The link text names the service's host without the port it listens on.
    EXPECT_TRUE(linker.link().starts_with("https://127.0.0.1/l/" + linker.id() + "#k="))
        << linker.link();
    const std::optional<MacLink::Request> request =
        MacLink::parse(linker.link(), MacLink::hosts(origin()));
    ASSERT_NE(request, std::nullopt);
    EXPECT_EQ(request->name, "Studio Mac");

    const MacLink::Secrets screens = {{"car-a", Bytes(32, 0xA1)}, {"car-b", Bytes(32, 0xB2)}};
    const MacLink::Sealed handOver = MacLink::seal(screens,
                                                   {{"car-a", "Family car"}},
                                                   *request,
                                                   clock.wallNow(),
                                                   crypto::X25519PrivateKey::generate());
    EXPECT_EQ(phonePost("/api/link/put",
                        {{"id", request->id}, {"eph", handOver.eph}, {"sealed", handOver.sealed}})
                  .status,
              200);

    const MacLinker::Received received = runTask(linker.wait());
    EXPECT_EQ(received.checkNumber, handOver.checkNumber) << "both screens show the same number";
    EXPECT_EQ(received.channel, handOver.channel);
    EXPECT_EQ(received.screens, screens);
    EXPECT_EQ(received.names, (MacLink::Names{{"car-a", "Family car"}}));
    const Bytes &channel = received.channel;

    // The phone asks the Mac to start; the Mac hears the note with its nonce.
    const std::string start = MacLink::Channel::seal("start", channel, {}, {}, clock.wallNow());
    phonePost("/api/link/say", {{"id", MacLink::Channel::mailbox(channel)}, {"sealed", start}});
    const std::optional<Note> heard = runTask(MacLinker::hear(platform, channel));
    ASSERT_NE(heard, std::nullopt);
    EXPECT_EQ(heard->kind, "start");
    EXPECT_EQ(heard->nonce, MacLink::Channel::open(start, channel, clock.wallNow(), 90)->nonce);

    // The Mac tells the phone it is sending.
    runTask(MacLinker::say(platform, "sending", channel));
    const Json fromMac = Json::parse(
        phonePost("/api/link/hear", {{"id", MacLink::Channel::statusMailbox(channel)}}).body);
    ASSERT_EQ(fromMac["status"], "ready");
    const auto sending =
        MacLink::Channel::open(fromMac["sealed"].get<std::string>(), channel, clock.wallNow(), 90);
    ASSERT_NE(sending, std::nullopt);
    EXPECT_EQ(sending->kind, "sending");

    // The phone renames its screens, then removes this Mac.
    const std::string names = MacLink::Channel::seal("names",
                                                     channel,
                                                     MacLink::Names{{"car-b", "Van"}},
                                                     std::vector<std::string>{"car-b"},
                                                     clock.wallNow());
    phonePost("/api/link/say",
              {{"id", MacLink::Channel::namesMailbox(channel)}, {"sealed", names}});
    const auto heardNames = runTask(MacLinker::hearNames(platform, channel));
    ASSERT_NE(heardNames, std::nullopt);
    EXPECT_EQ(heardNames->names, (MacLink::Names{{"car-b", "Van"}}));
    EXPECT_EQ(heardNames->screens, std::vector<std::string>{"car-b"});

    EXPECT_EQ(runTask(MacLinker::status(platform, channel))->removed, false);
    removeMac(MacLink::Channel::mailbox(channel));
    const std::optional<MacLinker::Status> status = runTask(MacLinker::status(platform, channel));
    ASSERT_NE(status, std::nullopt);
    EXPECT_TRUE(status->removed);

    if (ownService) { // the one that keeps the requests' headers
        for (const auto &sent : ownService->server.requests()) {
            if (sent.header("user-agent") == "Pendrowel Display") {
                EXPECT_EQ(sent.header("content-type"), "application/json") << sent.path;
            }
        }
        EXPECT_EQ(ownService->server.requestsFor("/api/link/open").at(0).header("user-agent"),
                  "Pendrowel Display");
    }
}

INSTANTIATE_TEST_SUITE_P(Services,
                         MacLinkerWithService,
                         testing::Values(ServiceCase{"testsOwn", false},
                                         ServiceCase{"runCommandsSite", true}),
                         CaseName());

} // namespace
