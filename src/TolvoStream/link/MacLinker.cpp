// One linking attempt: announce the link id, then poll for the phone's sealed hand-over.
#include "MacLinker.h"

#include <exception>

#include "LinkRequests.h"
#include "LinkTexts.h"
#include "core/CancelToken.h"
#include "platform/crypto/X25519.h"

namespace {

using Failure = MacLinker::Failure;

Failure failure(std::string_view text)
{
    return Failure(std::string(text));
}

} // namespace

struct MacLinker::Attempt
{
    Platform platform;
    crypto::X25519PrivateKey privateKey = crypto::X25519PrivateKey::generate(); // never stored
    std::string id = MacLink::newID();
    std::optional<std::string> macName;
    bool cancelled = false;
    CancelToken dropped{}; // the owner let go of the attempt: a wait between polls ends at once

    // The shared request of open() and the polls: a failed request, or a reply with a status
    // above 399, throws.
    static QCoro::Task<Json> api(Platform platform, std::string word, std::string linkId)
    {
        // Built before the co_await: GCC 12 cannot keep a braced list alive across one.
        HttpRequest request = linkRequest(platform.origin,
                                          "/api/link/" + word,
                                          Json{{"id", linkId}},
                                          linkCallTimeout);
        const HttpOutcome<HttpResponse> outcome = co_await platform.http.send(std::move(request));
        if (const auto *error = std::get_if<HttpError>(&outcome)) {
            throw TransportFailure(describe(*error));
        }
        const auto &response = std::get<HttpResponse>(outcome);
        Json reply = replyObject(response.body);
        if (std::optional<std::string> refused = refusal(response, reply)) {
            throw Failure(std::move(*refused));
        }
        co_return reply;
    }

    Received opened(const Json &reply) const
    {
        const Field<std::string> eph = readField<std::string>(reply, "eph");
        const Field<std::string> sealed = readField<std::string>(reply, "sealed");
        try {
            if (eph && sealed) {
                MacLink::Opened handOver = MacLink::open(*eph.value, *sealed.value, id, privateKey);
                return {std::move(handOver.screens),
                        std::move(handOver.checkNumber),
                        std::move(handOver.channel),
                        std::move(handOver.names)};
            }
        } catch (...) {
            // Whatever failed, the hand-over was not sealed for this attempt.
        }
        throw failure(linkTexts::notSealedForThisMac);
    }

    // A coroutine of its own that holds the attempt, so that it may outlive its MacLinker.
    static QCoro::Task<Received> poll(std::shared_ptr<Attempt> attempt)
    {
        int polls = 0;
        int failuresInRow = 0;
        for (;;) {
            if (attempt->cancelled) {
                throw failure(linkTexts::cancelled);
            }
            ++polls;
            std::optional<Json> reply;
            std::exception_ptr failed; // keeps the failure's own type
            try {
                reply = co_await api(attempt->platform, "take", attempt->id);
            } catch (const Failure &) {
                failed = std::current_exception();
            }
            if (failed) {
                if (failuresInRow == failuresPassedOver) {
                    std::rethrow_exception(failed);
                }
                ++failuresInRow;
            } else {
                const Field<std::string> status = readField<std::string>(*reply, "status");
                if (status.value == "ready") {
                    co_return attempt->opened(*reply);
                }
                if (status.value == "expired") {
                    throw failure(linkTexts::expired);
                }
                failuresInRow = 0;
            }
            const bool dropped =
                co_await attempt->platform.scheduler.sleep(pollInterval, attempt->dropped);
            if (dropped) {
                throw failure(linkTexts::cancelled);
            }
            // At most maxPolls polls, each followed by its wait.
            if (polls == maxPolls) {
                throw failure(linkTexts::expired);
            }
        }
    }
};

MacLinker::MacLinker(Platform platform, std::optional<std::string> macName)
    : m_attempt(std::make_shared<Attempt>(
        Attempt{.platform = std::move(platform), .macName = std::move(macName)}))
{}

MacLinker::~MacLinker()
{
    m_attempt->cancelled = true;
    // Posted, so that whoever awaits wait() learns of it outside this destructor.
    m_attempt->platform.scheduler.post(
        [dropped = m_attempt->dropped]() mutable { dropped.cancel(); });
}

const std::string &MacLinker::id() const
{
    return m_attempt->id;
}

std::string MacLinker::link() const
{
    return MacLink::link(m_attempt->platform.origin,
                         m_attempt->id,
                         m_attempt->privateKey.publicKey(),
                         m_attempt->macName);
}

QCoro::Task<> MacLinker::open()
{
    co_await Attempt::api(m_attempt->platform, "open", m_attempt->id);
}

QCoro::Task<MacLinker::Received> MacLinker::wait()
{
    return Attempt::poll(m_attempt);
}

void MacLinker::cancel()
{
    m_attempt->cancelled = true;
}
