// The start's offer and the receiver's answer: one complete offer after a bounded gathering
// wait, posted to the service, the poll for the answer, and the answer applied.
#include <chrono>
#include <exception>
#include <optional>

#include "Link.h"
#include "StartSequence.h"
#include "StartTexts.h"
#include "TolvoStream/start/PhoneHub.h"
#include "TolvoStream/start/SdpCandidates.h"
#include "TolvoStream/start/SessionFailure.h"
#include "core/Detached.h"
#include "core/LogText.h"
#include "core/Placeholders.h"
#include "core/Scheduler.h"
#include "platform/rtc/PeerConnection.h"

using namespace std::chrono_literals;

namespace {

// Carries the two session descriptions between this computer and the receiver. exchange() creates
// the offer, lets waitForGathering() collect candidates, posts the result and stores what
// pollAnswer() brings back. The gathering wait has three ends, namely the link's gathered handler,
// a refused local description and the time limit, and the first two cancel one shared token. The
// offer and answer kept in m_start are read again by prove(), so they have to stay exactly as
// stored here.
constexpr auto gatheringLimit = 4s;
// With no failed requests the pauses add up to 30 x 0.5 s + 80 x 1.5 s = 135 s, plus the time the
// requests take.
constexpr int pollAttempts = 110;
constexpr int fastWaits = 30;
constexpr auto fastWait = 500ms;
constexpr auto slowWait = 1500ms;
// Three failures in a row are each followed by a slow wait; the fourth ends the poll with its own
// error.
constexpr int failuresToGiveUp = 4;
constexpr std::string_view offerCommand = "offer";
constexpr std::string_view pollCommand = "answer-poll";

// The end of the gathering wait, and the error that ended it, if one did.
struct Gathering
{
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
    // Success does not end the wait: that is left to the gathered handler or the time limit.
    if (!refused) {
        co_return;
    }
    // Posted to the main thread, where the start's values belong. The link is held weakly because
    // this detached task may outlast the start.
    main.post([link, gathering, refused] {
        const std::shared_ptr<Link> held = link.lock();
        // A handler that is still set means the wait is still on. Once waitForGathering() has
        // cleared it, a late refusal is dropped.
        if (held && held->gathered) {
            held->gathered = nullptr;
            // Stored before the cancel, so the woken wait finds it.
            gathering->error = refused;
            gathering->done.cancel();
        }
    });
}

} // namespace

QCoro::Task<> StartSequence::exchange()
{
    std::optional<rtc::SessionDescription> offer = co_await m_start.connection->createOffer();
    if (!offer) {
        throw SessionFailure(std::string(startTexts::noOffer));
    }
    co_await waitForGathering(std::move(*offer));
    checkRunning();
    // Read back from the connection because this description holds the candidates gathered since;
    // the offer passed in above was made before them.
    const std::optional<rtc::SessionDescription> local = m_start.connection->localDescription();
    if (!local) {
        throw SessionFailure(std::string(startTexts::noLocalDescription));
    }
    m_start.offer = local->sdp;
    m_session.log(
        fillIn(startTexts::offerReady, {{"candidates", sdpCandidates::typeCounts(m_start.offer)}}));
    // Only this copy may gain the phone's candidate. The proof and the check number are made from
    // m_start.offer, which stays without it.
    std::string posted = m_start.offer;
    if (!m_session.options.relayOnly && PhoneHub::onHotspot(m_session.platform.interfaces)) {
        m_session.log(startTexts::onHotspot);
        // Tells prove() to add the phone's candidate on this side as well.
        m_start.phonePath = true;
        posted = PhoneHub::offering(m_start.offer, m_session.platform.defaults);
    }
    Json body = {{"room", m_session.options.room}, {"sdp", posted}};
    co_await rendezvous::api(m_session.platform.service,
                             std::string(offerCommand),
                             std::move(body));
    m_start.answer = co_await pollAnswer();
    // The answer is the car's own text.
    m_session.log(fillIn(startTexts::answerReceived,
                         {{"candidates", oneLine(sdpCandidates::typeCounts(m_start.answer))}}));
    // Made before the co_await: GCC 12 cannot keep a braced list alive across one.
    rtc::SessionDescription answer{rtc::SdpType::answer, m_start.answer};
    co_await m_start.connection->setRemoteDescription(std::move(answer));
}

QCoro::Task<> StartSequence::waitForGathering(rtc::SessionDescription offer)
{
    const auto gathering = std::make_shared<Gathering>();
    // Installed before the local description is set, since setting it starts the gathering, which
    // may finish at once.
    m_start.link->gathered = [gathering] {
        gathering->done.cancel();
    };
    detach(setLocal(m_start.connection,
                    std::move(offer),
                    m_start.link,
                    gathering,
                    m_session.platform.main),
           "the local description");
    // Whichever ends it, gathering counts as done from here on.
    co_await m_start.waitFor(m_session.platform.main, gatheringLimit, gathering->done);
    // Cleared before anything can throw, so no handler outlives the wait. A cancelled start then
    // ends as cancelled even if the description was refused too.
    m_start.link->gathered = nullptr;
    m_start.throwIfCancelled();
    // Running into the time limit is no error: the offer goes out with the candidates found so
    // far.
    if (gathering->error) {
        std::rethrow_exception(gathering->error);
    }
}

QCoro::Task<std::string> StartSequence::pollAnswer()
{
    std::optional<std::string> answer;
    int waits = 0; // after replies without an answer
    int failuresInARow = 0;
    for (int attempt = 0; attempt < pollAttempts; ++attempt) {
        checkRunning();
        std::optional<Json> reply;
        // Carried out of the catch block because the pause below needs a co_await, which C++ does
        // not allow inside a handler.
        std::exception_ptr failure;
        try {
            Json body = {{"room", m_session.options.room}};
            reply = co_await rendezvous::api(m_session.platform.service,
                                             std::string(pollCommand),
                                             std::move(body));
        } catch (const std::exception &) {
            failure = std::current_exception();
        }
        if (!reply) {
            if (++failuresInARow == failuresToGiveUp) {
                std::rethrow_exception(failure);
            }
            co_await m_start.sleep(m_session.platform.main, slowWait);
            continue;
        }
        failuresInARow = 0;
        if (const auto found = reply->find("answer"); found != reply->end() && found->is_string()) {
            answer = found->get<std::string>();
            break;
        }
        // An expired room ends the poll early, with the same failure as running out of attempts.
        if (const auto status = reply->find("status"); status != reply->end() && status->is_string()
            && status->get<std::string>() == "expired") {
            break;
        }
        // Failed requests do not count here, so they use up attempts but no fast waits. The 30th
        // reply without an answer still waits 500 ms, the 31st 1500 ms.
        const std::chrono::nanoseconds wait = waits < fastWaits ? fastWait : slowWait;
        ++waits;
        co_await m_start.sleep(m_session.platform.main, wait);
    }
    checkRunning();
    if (!answer) {
        throw SessionFailure(std::string(startTexts::noAnswer));
    }
    co_return *answer;
}
