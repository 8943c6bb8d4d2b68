// libFuzzer target for the service's replies as the program reads them: any rendezvous command's
// reply (status and body), the list of waiting screens that answers a knock, and the replies of
// the note mailboxes and the link status. The first byte picks the reader, the second the HTTP
// status; the rest is the reply body. In the list of waiting screens, "RID-A" and "RID-B" stand
// for the rendezvous ids of the two screens asked about, so that the fuzzer reaches the matching
// entries. Built only by scripts/fuzz.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <QCoreApplication>

#include "TolvoStream/link/MacLinker.h"
#include "TolvoStream/start/Rendezvous.h"
#include "TolvoStream/start/SessionFailure.h"
#include "TolvoStream/start/Verification.h"
#include "core/Clock.h"
#include "core/OutsideBounds.h"
#include "harness/RunTask.h"
#include "platform/time/EventLoopScheduler.h"

namespace {

constexpr std::string_view origin = "https://pendrowel.example";

void require(bool holds)
{
    if (!holds) {
        std::abort();
    }
}

// Answers every request at once with the reply under test.
class ReplyTransport final : public HttpTransport
{
public:
    HttpResponse reply;

    QCoro::Task<HttpOutcome<HttpResponse>> send(HttpRequest) override { co_return reply; }

    QCoro::Task<HttpOutcome<DownloadResponse>>
    download(HttpRequest, std::filesystem::path, std::uint64_t) override
    {
        co_return HttpError{HttpError::Kind::network, "no downloads here"};
    }
};

struct World
{
    SystemClock clock;
    EventLoopScheduler scheduler;
    ReplyTransport transport;
    const std::vector<Bytes> secrets{Bytes(verification::secretSize, 0xA1),
                                     Bytes(verification::secretSize, 0xB2)};
    const Bytes channel = Bytes(32, 0x43);

    rendezvous::Service service() { return {transport, std::string(origin)}; }

    MacLinker::Platform linker() { return {transport, scheduler, clock, std::string(origin)}; }
};

World *world = nullptr;

std::string withRendezvousIds(std::string body)
{
    const std::pair<std::string_view, const Bytes &> names[] = {{"RID-A", world->secrets[0]},
                                                                {"RID-B", world->secrets[1]}};
    for (const auto &[name, secret] : names) {
        const std::string rid = *verification::rendezvousID(secret);
        for (std::size_t at = body.find(name); at != std::string::npos; at = body.find(name, at)) {
            body.replace(at, name.size(), rid);
            at += rid.size();
        }
    }
    return body;
}

// A reply below 400 reads as an object; from 400 on it is a refusal with words.
void readCommandReply(int status)
{
    try {
        const Json reply = runTask(rendezvous::api(world->service(), "answer-poll", {}));
        require(status < 400 && reply.is_object());
    } catch (const SessionFailure &refused) {
        require(status >= 400 && !refused.description().empty());
        require(refused.description().size() <= outsideBounds::logTextMaxBytes);
    }
}

// The screen found is one of those asked about, in a room that was named.
void readWaitingScreens()
{
    const auto found = runTask(rendezvous::findWaitingScreen(world->service(), world->secrets));
    require(!found || found->secret == world->secrets[0] || found->secret == world->secrets[1]);
}

void readMailboxes()
{
    runTask(MacLinker::hear(world->linker(), world->channel));
    if (const auto heard = runTask(MacLinker::hearNames(world->linker(), world->channel))) {
        require(!heard->screens || heard->screens->size() < 1'000'000);
    }
    runTask(MacLinker::status(world->linker(), world->channel));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv); // the scheduler's timers want one
    static World made;
    world = &made;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 2) {
        return 0;
    }
    constexpr int statuses[] = {200, 204, 302, 400, 403, 404, 410, 500};
    const int status = statuses[data[1] % std::size(statuses)];
    std::string body(reinterpret_cast<const char *>(data + 2), size - 2);
    switch (data[0] % 3) {
    case 0:
        world->transport.reply = {status, std::move(body)};
        readCommandReply(status);
        break;
    case 1:
        world->transport.reply = {status, withRendezvousIds(std::move(body))};
        readWaitingScreens();
        break;
    case 2:
        world->transport.reply = {status, std::move(body)};
        readMailboxes();
        break;
    }
    return 0;
}
