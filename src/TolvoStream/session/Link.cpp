#include "Link.h"

#include <utility>

#include "TolvoDisplayKit/PointerInjector.h"
#include "core/Clock.h"
#include "core/Scheduler.h"

namespace {

// Touches and scrolls alone may come at the pointer's full rate, with the rest beside them.
static_assert(Link::messagesPerSecond > 2 * PointerInjector::callsPerWindow);

// Called through a copy, so that a handler may replace or clear its own field.
template<class Callback, class... Arguments>
void call(const Callback &callback, const Arguments &...arguments)
{
    if (callback) {
        Callback held = callback;
        held(arguments...);
    }
}

} // namespace

std::shared_ptr<Link> Link::make(Scheduler &scheduler, const Clock &clock)
{
    return std::shared_ptr<Link>(new Link(scheduler, clock));
}

Link::Link(Scheduler &scheduler, const Clock &clock)
    : m_scheduler(scheduler)
    , m_clock(clock)
{}

std::string_view Link::stateName(rtc::IceConnectionState state)
{
    switch (state) {
    case rtc::IceConnectionState::newState:
        return "new";
    case rtc::IceConnectionState::checking:
        return "checking";
    case rtc::IceConnectionState::connected:
        return "connected";
    case rtc::IceConnectionState::completed:
        return "completed";
    case rtc::IceConnectionState::failed:
        return "failed";
    case rtc::IceConnectionState::disconnected:
        return "disconnected";
    case rtc::IceConnectionState::closed:
        return "closed";
    }
    return "count";
}

void Link::later(std::function<void(Link &)> work)
{
    m_scheduler.post([link = weak_from_this(), work = std::move(work)] {
        // Held for the whole call: the work may make the session let go of the link.
        if (const std::shared_ptr<Link> held = link.lock()) {
            work(*held);
        }
    });
}

void Link::completeGathering()
{
    if (auto taken = std::exchange(gathered, nullptr)) {
        taken();
    }
}

void Link::onIceConnectionChange(rtc::IceConnectionState state)
{
    later([name = std::string(stateName(state))](Link &link) { call(link.onState, name); });
}

void Link::onIceGatheringChange(rtc::IceGatheringState state)
{
    if (state == rtc::IceGatheringState::complete) {
        later([](Link &link) { link.completeGathering(); });
    }
}

void Link::onIceCandidate(const rtc::IceCandidate &candidate)
{
    if (candidate.sdp.find(" typ relay") == std::string::npos) {
        return;
    }
    // Every relay candidate has its own step; only the first to run finds the callback.
    m_relaySteps.push_back(m_scheduler.after(relayGatheringDelay, [link = weak_from_this()] {
        if (const std::shared_ptr<Link> held = link.lock()) {
            held->completeGathering();
        }
    }));
}

void Link::ChannelEvents::onStateChange(rtc::DataChannelState state)
{
    m_link.channelStateChanged(state);
}

// Text and binary messages are read alike.
void Link::ChannelEvents::onMessage(std::string_view data, bool)
{
    m_link.messageReceived(data);
}

void Link::channelStateChanged(rtc::DataChannelState state)
{
    if (state == rtc::DataChannelState::open) {
        later([](Link &link) { call(link.onOpen); });
    } else if (state == rtc::DataChannelState::closed) {
        later([](Link &link) { call(link.onClosed); });
    }
}

void Link::messageReceived(std::string_view data)
{
    // Counted before it is read: a flood costs no more than the budget.
    if (!m_messages.allow(m_clock.uptimeSeconds())) {
        if (!std::exchange(m_flooded, true)) {
            later([](Link &link) { call(link.onFlood); });
        }
        return;
    }
    std::optional<CarMessage> message = CarMessage::parse(data);
    if (!message) {
        return;
    }
    if (std::optional<CarMessage::ProofReply> reply = message->proofReply()) {
        later([tag = std::move(reply->tag)](Link &link) { call(link.onAuth, tag); });
    }
    // The view and the hand-on in one queued call: a touch waits for no other turn of the loop.
    later([message = std::move(*message)](Link &link) {
        if (const std::optional<View> reported = message.view()) {
            link.view = reported;
        }
        call(link.onMessage, message);
    });
}
