// The start's offer and the receiver's answer: one complete offer after a bounded gathering
// wait, posted to the service, the poll for the answer, and the answer applied.
#include <chrono>
#include <exception>
#include <optional>

#include "SdpCandidates.h"
#include "Link.h"
#include "PhoneHub.h"
#include "SessionLog.h"
#include "SessionStart.h"
#include "StartTexts.h"
#include "StreamSession.h"
#include "core/Detached.h"
#include "core/Scheduler.h"
#include "platform/rtc/PeerConnection.h"

using namespace std::chrono_literals;

namespace {

// exchange drives the whole handshake: it creates the offer, lets waitForGathering apply it and
// collect candidates, posts the resulting local description, and applies the text that pollAnswer
// brings back. Running out of gathering time is no error; the offer goes out with the candidates
// found so far. Running out of polls is one. Because stop() can run during a wait, the stages look
// again before they go on, and the texts of offer and answer stay in the start for later stages.
constexpr auto gatheringLimit = 4s;
// With no failed request this allows 30 waits of 0.5 s and 80 of 1.5 s, so 15 + 120 = 135 s of
// waiting, besides the time of the requests themselves.
constexpr int pollAttempts = 110;
constexpr int fastWaits = 30;
constexpr auto fastWait = 500ms;
constexpr auto slowWait = 1500ms;
constexpr int failuresToGiveUp = 4;
constexpr std::string_view offerCommand = "offer";
constexpr std::string_view pollCommand = "answer-poll";

// The end of the gathering wait, and the error that ended it, if one did.
struct Gathering
{
    // Cancelled to wake the wait, on success as well as on failure; `error` tells the two apart.
    CancelToken done;
    std::exception_ptr error;
};

// A refused local description ends the gathering wait with its error, unless it ended already.
QCoro::Task<> setLocal(std::shared_ptr<rtc::PeerConnection> connection,
                       rtc::SessionDescription offer,
                       std::weak_ptr<Link> link,
                       std::shared_ptr<Gathering> gathering,
                       Scheduler &main)
{
    std::exception_ptr refused;
    try {
        co_await connection->setLocalDescription(std::move(offer));
    } catch (const std::exception &) {
        refused = std::current_exception();
    }
    if (!refused) {
        co_return;
    }
    // Posted because the link's handler and the gathering state are touched on the main thread
    // only.
    main.post([link, gathering, refused] {
        const std::shared_ptr<Link> held = link.lock();
        // An empty handler means the wait is already over, by completion or by the time limit, and
        // a late refusal is dropped.
        if (held && held->gathered) {
            held->gathered = nullptr;
            gathering->error = refused;
            gathering->done.cancel();
        }
    });
}

} // namespace

QCoro::Task<> StreamSession::exchange(Start &start)
{
    std::optional<rtc::SessionDescription> offer = co_await start.connection->createOffer();
    if (!offer) {
        throw Failure(std::string(startTexts::noOffer));
    }
    co_await waitForGathering(start, std::move(*offer));
    checkRunning(start);
    // Read back from the connection and not taken from the created offer, because only the local
    // description contains the gathered candidates.
    const std::optional<rtc::SessionDescription> local = start.connection->localDescription();
    if (!local) {
        throw Failure(std::string(startTexts::noLocalDescription));
    }
    start.offer = local->sdp;
    log(std::string(startTexts::offerReady) + sdpCandidates::typeCounts(start.offer)
        + std::string(startTexts::closing));
    std::string posted = start.offer;
    // On the phone's hotspot the service gets an altered copy, while start.offer keeps the text as
    // the connection has it. With relay only, this path is not used.
    if (!m_options.relayOnly && PhoneHub::onHotspot(m_platform.interfaces)) {
        log(startTexts::onHotspot);
        start.phonePath = true;
        posted = PhoneHub::offering(start.offer, m_platform.defaults);
    }
    Json body = {{"room", m_options.room}, {"sdp", posted}};
    co_await rendezvous::api(m_platform.service, std::string(offerCommand), std::move(body));
    start.answer = co_await pollAnswer(start);
    // The answer is the car's own text.
    log(std::string(startTexts::answerReceived) + oneLine(sdpCandidates::typeCounts(start.answer))
        + std::string(startTexts::closing));
    // Made before the co_await: GCC 12 cannot keep a braced list alive across one.
    rtc::SessionDescription answer{rtc::SdpType::answer, start.answer};
    co_await start.connection->setRemoteDescription(std::move(answer));
}

QCoro::Task<> StreamSession::waitForGathering(Start &start, rtc::SessionDescription offer)
{
    const auto gathering = std::make_shared<Gathering>();
    // Set before the description is applied, since applying it starts the gathering, which may
    // finish quickly.
    start.link->gathered = [gathering] {
        gathering->done.cancel();
    };
    // Runs beside the wait, so the time limit also covers a description that is slow to be
    // applied.
    detach(setLocal(start.connection, std::move(offer), start.link, gathering, m_platform.main),
           "the local description");
    // Whichever ends it, gathering counts as done from here on.
    co_await start.waitFor(m_platform.main, gatheringLimit, gathering->done);
    // Tells setLocal that the wait is over, and keeps a late completion from signalling again.
    start.link->gathered = nullptr;
    start.throwIfCancelled();
    if (gathering->error) {
        std::rethrow_exception(gathering->error);
    }
}

QCoro::Task<std::string> StreamSession::pollAnswer(Start &start)
{
    std::optional<std::string> answer;
    int waits = 0; // after replies without an answer
    int failuresInARow = 0;
    for (int attempt = 0; attempt < pollAttempts; ++attempt) {
        checkRunning(start);
        std::optional<Json> reply;
        std::exception_ptr failure;
        try {
            Json body = {{"room", m_options.room}};
            reply = co_await rendezvous::api(m_platform.service, std::string(pollCommand), std::move(body));
        } catch (const std::exception &) {
            failure = std::current_exception();
        }
        // The reply is empty exactly when the request threw, so `failure` is set here.
        if (!reply) {
            // Only failures in a row count: three failures, a good reply and another failure leave
            // the count at 1. The fourth in a row passes its own error on.
            if (++failuresInARow == failuresToGiveUp) {
                std::rethrow_exception(failure);
            }
            // A failed request uses up an attempt but none of the fast waits.
            co_await start.sleep(m_platform.main, slowWait);
            continue;
        }
        failuresInARow = 0;
        // An "answer" that is not a string is treated as not there yet, and polling goes on.
        if (const auto found = reply->find("answer"); found != reply->end() && found->is_string()) {
            answer = found->get<std::string>();
            break;
        }
        // An expired room ends the polling early, with the same failure as running out of
        // attempts.
        if (const auto status = reply->find("status"); status != reply->end() && status->is_string()
            && status->get<std::string>() == "expired") {
            break;
        }
        const std::chrono::nanoseconds wait = waits < fastWaits ? fastWait : slowWait;
        ++waits;
        co_await start.sleep(m_platform.main, wait);
    }
    // Comes before the test for an answer, so a stop during the last wait is reported as a stop
    // and not as a missing answer.
    checkRunning(start);
    if (!answer) {
        throw Failure(std::string(startTexts::noAnswer));
    }
    co_return *answer;
}
